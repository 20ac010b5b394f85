// The engine's one owner of the machine's Wi-Fi adapter: creates the driver
// object at start-up, keeps it for the engine's life and puts every driver
// operation the engine needs behind one process-wide object: the health
// check of the Wi-Fi stack, scans, the two connection phases (association,
// then the address), disconnection, the operating system's profiles and the
// adapter's addresses and counters. Around each operation it keeps the
// connection state and the phase statistics of the access point in the
// knowledge base, tells the clients of each state change and reports each
// operation to the technician window.
//
// From PrepareToClose on, every operation but Config, StopDriver and
// GetCurrRoamAP refuses (status 1, false or nothing). The object itself is
// never destroyed (threads that are never killed may still call it at
// exit); the driver object, whose destructor gives other Wi-Fi managers
// back, is deleted at the end of the engine's termination instead.
//
// Any engine thread may call it: GetCurrRoamAP, CreateProfile,
// DeleteProfile and GetWindowsProfilesList also come from the service's
// call threads while the connection manager connects and scans.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "CEncKey.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "EScanType.h"
#include "EngineApi.h"
#include "WiFiEnums.h"
#include "WiFiScanRecords.h"
#include "platform/WinTypes.h"

class ILock;
class IWiFi;
struct SAPInfo;
class CZuvoClientManager;

class ENGINE_API CDrvResource {
public:
    // Statuses of the engine's own beside the driver's (NStatusDefs::ECStatus).
    static constexpr WORD STATUS_OTHER_WIFI_MANAGER = 70;   // another vendor's Wi-Fi manager runs
    static constexpr WORD STATUS_ASSOCIATED_ANOTHER = 262;  // an association result that counts as success

    static CDrvResource& GetInstance();

    // Creates and configures the driver (once); stores the status in the
    // run-time settings. True when it is 0.
    bool Config();
    // Health of the Wi-Fi stack: 69 no usable adapter, 67 the Wi-Fi service
    // or manager is not usable, 74 the DHCP client is not running, 70 another
    // Wi-Fi manager runs, else 0. Stores the flags for Refresh.
    WORD GetDriverStatus();
    // With repair, acts on the flags the last health check stored; then
    // configures the driver again. The configuration's status.
    WORD Refresh(bool repair);
    // Type 0 reads the visible networks and merges them into the knowledge
    // base; type 1 asks the adapter for a new scan.
    WORD ScanRequest(DWORD maxResults, EScanType type);
    // Association (unless associate is false), then the address. connectedAp
    // (may be null) receives the access point joined, which may be another
    // BSSID of the same network.
    WORD Connect(SAPInfo* ap, bool associate, bool preferred, SAPInfo** connectedAp);
    WORD Disconnect();
    // Deletes the profiles still pending deletion, stops the driver, gives the
    // profiles back their earlier connection modes; afterwards every guarded
    // operation refuses. True when the driver closed cleanly.
    bool PrepareToClose();
    // Cancels any wait inside the driver and asks a running connect or scan
    // to stop.
    void StopDriver();
    WORD CreateProfile(const CSsid& ssid, const CEncKey& key, EEncType enc, EAuthMode auth, ERouterType router);
    // Deletes the operating-system profile of the SSID; a failed deletion
    // (status 1) is remembered and tried again at the next listing and at close.
    WORD DeleteProfile(const CSsid& ssid);
    // The profiles this program leaves visible, one per SSID in SSID order;
    // returns the driver's own count of profiles.
    unsigned GetWindowsProfilesList(std::vector<SProfileName>& out);
    // SSID and BSSID of the current association (all zero when none).
    CSsid GetSsid();
    bool GetAPBSsid(CMacAddr& out);
    void GetLocalMacAddress(CMacAddr& out);
    void GetValidMacAddress(CMacAddr& out);
    bool IsConnectedWithIP();
    // Byte counters of the Wi-Fi and of the cellular adapter.
    bool GetRxTxUsage(INT64& rx, INT64& tx);
    bool GetCellularRxTxUsage(INT64& rx, INT64& tx);
    bool GetIPMac(const BYTE (&ip)[8], BYTE* mac);
    void TerminateOtherWifiManagers();
    // The access point of the last or current connection attempt, looked up
    // again in the knowledge base (null once its record has left).
    SAPInfo* GetCurrRoamAP() const;

    CDrvResource(const CDrvResource&) = delete;
    CDrvResource& operator=(const CDrvResource&) = delete;

private:
    friend class CZuvoClientManager;  // deletes the driver object at the end of termination
    friend class CDriverUse;

    CDrvResource();
    ~CDrvResource();

    WORD InitDriver();
    // The driver's configuration, with no other call inside the driver.
    WORD ConfigureAlone(bool initial);
    bool CloseDriver();
    // Deletes the driver object once closing, when every thread that calls
    // it has left (callersLeft) and no call is inside it; otherwise the
    // object is left alive (traced) and the result is false.
    bool Terminate(bool callersLeft);
    void SetAllProfilesToManual();
    // The two phases and their bookkeeping, on the attempt's access point;
    // the association may move the attempt to a sibling BSSID (ap changes).
    WORD F1Connect(IWiFi* driver, SAPInfo*& ap, bool* profileCreated);
    WORD F3DHCP(IWiFi* driver, SAPInfo* ap);
    void SetConState(SAPInfo* ap, int state);
    void SetActiveAPIdle(SAPInfo* ap, bool profileCreated);
    void SetActiveAPFailed(SAPInfo* ap, bool profileCreated);
    void DeleteCreatedProfile(SAPInfo* ap, bool profileCreated);
    void SetF1Stats(SAPInfo* ap, WORD status);
    void SetF3Stats(SAPInfo* ap, WORD status);
    void SetCurrAP(const SAPInfo* ap);
    void AddDeleteProfile(const CSsid& ssid);
    void DeleteProfiles();
    void SendTechWinReport(BYTE state, WORD status, DWORD aoTime, DWORD aoId, const CSsid& ssid,
                           const std::u16string& details);

    ILock* m_pLock;  // recursive: the profile walks delete profiles under it
    std::atomic<IWiFi*> m_pDriver{nullptr};
    // The attempt's access point as its BSSID (0: none), looked up again
    // when read: the knowledge base frees records that age out.
    std::atomic<uint64_t> m_currAP{0};
    std::atomic<bool> m_bStopRequested{false};
    std::set<CSsid> m_pendingDeletions;
    // Scans come one at a time; the lists below belong to them.
    std::mutex m_scanLock;
    int32_t m_scanFailures = 0;
    std::vector<SWiFiApInfo> m_lastScan;
    std::vector<SProfileName> m_profiles;
    std::atomic<bool> m_bClosing{false};
    // Guarded operations inside the driver object right now.
    std::atomic<int> m_inUse{0};
    // A configuration enumerates the adapters again and renews the selected
    // adapter's names, which every other call reads: it takes this lock
    // alone, every other guarded operation shares it (once per thread: a
    // call made from inside another is already covered).
    std::shared_mutex m_configLock;
    // StopDriver is not refused while closing: it and the deletion of the
    // driver object exclude each other through this lock.
    std::mutex m_stopLock;
};
