// A driver object whose answers a test scripts, for what the Vista/7 driver
// over the simulated machine never answers: the "partly done" status 56 of
// association and of the profile-mode changes, and the association status
// 262. It honours the program's exit trigger and its own cancel calls
// during association (76), as every driver must. Only a test binary that
// links no OS adapter library and makes this its driver factory uses it.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "IWiFi.h"

namespace zuvo::test {

class ScriptedWiFi : public IWiFi {
public:
    ScriptedWiFi();
    ~ScriptedWiFi() override;

    // The object the factory made last (null before or after it).
    static ScriptedWiFi* Current();
    // Runs on each object as it is made (the engine makes it inside Config,
    // whose first calls a test may want to script).
    static void OnMade(std::function<void(ScriptedWiFi&)> script);

    // Scripted answers: association (every call while the queue is empty
    // gives the standing answer), and the two profile-mode changes (each
    // queued answer once, then 0).
    void SetAssociationAnswer(WORD status);
    void QueueProfilesToManualAnswer(WORD status);
    void QueueOriginalModeAnswer(WORD status);

    int AssociationCalls() const { return m_associationCalls.load(); }
    int ProfilesToManualCalls() const { return m_toManualCalls.load(); }
    int OriginalModeCalls() const { return m_originalModeCalls.load(); }
    // Runs once, on the caller's thread: the hook of the next scan read
    // (inside it, before its answer) and the hook of the next stop of the
    // driver (inside its last cancel call).
    void OnNextScanRead(std::function<void()> hook);
    void OnNextStop(std::function<void()> hook);
    // The time-out of the last disconnection, -1 before any.
    long LastDisconnectTimeout() const { return m_lastDisconnectTimeout.load(); }

    WORD Config(bool initial) override;
    bool RepairAdaptor() override { return true; }
    bool RepairWifiManager() override { return true; }
    NStatusDefs::ECStatus StartWifiServices(bool) override { return NStatusDefs::CS_SUCCESS; }
    void PrepareToClose() override {}
    // One open access point, 02:00:00:00:09:01 "Scripted".
    WORD Scan(EScanType type, std::vector<SWiFiApInfo>& results, unsigned& count) override;
    WORD F1Association(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth, ERouterType router,
                       unsigned timeoutMs, bool* profileWritten) override;
    WORD ApDisconnect(unsigned timeoutMs) override;
    WORD GetSSID(BYTE* ssid) override;
    WORD GetAPBSsid(BYTE* bssid) override;
    unsigned GetProfilesNames(std::vector<SProfileName>& profiles) override;
    WORD SetProfilesConnectionMode(const std::vector<SProfileName>&) override { return 0; }
    WORD SetAllProfilesToManual() override;
    WORD SetAllProfilesToOriginalMode() override;
    WORD DeleteProfile(CSsid) override { return 0; }
    WORD CreateProfile(const CSsid&, EEncType, const CEncKey&, EAuthMode, ERouterType) override { return 0; }
    WORD GetAdapterMac(BYTE* mac) override;
    WORD GetValidAdapterMac(BYTE* mac) override { return GetAdapterMac(mac); }
    void CancelF1() override { m_cancelF1 = true; }
    void CancelF3() override {}
    void CancelDisconnect() override;
    WORD F3Dhcp(BYTE* apBssid, BYTE* gateway, BYTE* mask, BYTE* ip, unsigned timeoutMs) override;
    bool GetImmediateIPExists() override { return m_associated.load(); }
    bool IsLanConnected() override { return false; }
    bool IsWifiServiceOk() override { return true; }
    bool IsDHCPServiceOk() override { return true; }
    bool IsWifiAdaptorOk() override { return true; }
    bool IsWifiManagerOk() override { return true; }
    bool IsOtherWifiManagerExist() override { return false; }
    bool TerminateOtherWifiManagers() override { return true; }
    bool GetIPMac(const BYTE (&)[8], BYTE*) override { return false; }
    bool GetRxTxUsage(int64_t& rx, int64_t& tx) override;
    bool GetCellularRxTxUsage(int64_t& rx, int64_t& tx) override;
    WORD SearchCellularAdapter() override { return 0; }

    static constexpr unsigned char kBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x09, 0x01};
    static constexpr const char* kSsid = "Scripted";

private:
    static WORD Next(std::deque<WORD>& answers);

    mutable std::mutex m_lock;
    WORD m_associationAnswer = 0;
    std::deque<WORD> m_toManualAnswers;
    std::deque<WORD> m_originalModeAnswers;
    std::atomic<int> m_associationCalls{0};
    std::atomic<int> m_toManualCalls{0};
    std::atomic<int> m_originalModeCalls{0};
    std::atomic<long> m_lastDisconnectTimeout{-1};
    std::atomic<bool> m_cancelF1{false};
    std::atomic<bool> m_associated{false};
    std::function<void()> m_scanReadHook;
    std::function<void()> m_stopHook;
};

}  // namespace zuvo::test
