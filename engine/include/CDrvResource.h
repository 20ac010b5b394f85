// The engine's one owner of the machine's Wi-Fi adapter: creates the driver
// object at start-up, keeps it for the engine's life and puts every driver
// operation the engine needs behind one process-wide object.
//
// From PrepareToClose on, every operation but Config, StopDriver and
// GetCurrRoamAP refuses (status 1, false or nothing). The object itself is
// never destroyed (threads that are never killed may still call it at
// exit); the driver object, whose destructor gives other Wi-Fi managers
// back, is deleted at the end of the engine's termination instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>

#include "CSsid.h"
#include "EngineApi.h"
#include "platform/WinTypes.h"

class ILock;
class IWiFi;
struct SAPInfo;
class CZuvoClientManager;

class ENGINE_API CDrvResource {
public:
    static CDrvResource& GetInstance();

    // Creates and configures the driver (once); stores the status in the
    // run-time settings. True when it is 0.
    bool Config();
    // Deletes the profiles still pending deletion, stops the driver, gives the
    // profiles back their earlier connection modes; afterwards every guarded
    // operation refuses. True when the driver closed cleanly.
    bool PrepareToClose();
    // Cancels any wait inside the driver and asks a running connect or scan
    // to stop.
    void StopDriver();
    // Deletes the operating-system profile of the SSID; a failed deletion
    // (status 1) is remembered and tried again at close.
    WORD DeleteProfile(const CSsid& ssid);
    // Byte counters of the Wi-Fi and of the cellular adapter.
    bool GetRxTxUsage(INT64& rx, INT64& tx);
    bool GetCellularRxTxUsage(INT64& rx, INT64& tx);
    void TerminateOtherWifiManagers();
    // The access point of the last or current connection attempt.
    SAPInfo* GetCurrRoamAP() const { return m_pCurrAP; }

    CDrvResource(const CDrvResource&) = delete;
    CDrvResource& operator=(const CDrvResource&) = delete;

private:
    friend class CZuvoClientManager;  // deletes the driver object at the end of termination
    friend class CDriverUse;

    CDrvResource();
    ~CDrvResource();

    WORD InitDriver();
    bool CloseDriver();
    // Deletes the driver object once closing, when every thread that calls
    // it has left (callersLeft) and no call is inside it; otherwise the
    // object is left alive (traced) and the result is false.
    bool Terminate(bool callersLeft);
    void SetAllProfilesToManual();
    void AddDeleteProfile(const CSsid& ssid);
    void DeleteProfiles();
    void SendTechWinReport(BYTE state, WORD status, DWORD aoTime, DWORD aoId, const CSsid& ssid, const WCHAR* details);

    ILock* m_pLock;
    std::atomic<IWiFi*> m_pDriver{nullptr};
    SAPInfo* m_pCurrAP = nullptr;
    std::atomic<bool> m_bStopRequested{false};
    std::set<CSsid> m_pendingDeletions;
    std::atomic<bool> m_bClosing{false};
    // Guarded operations inside the driver object right now.
    std::atomic<int> m_inUse{0};
};
