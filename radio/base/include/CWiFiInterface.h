// The Wi-Fi adapter object: the waits of the connection phases with their
// cancel events, the address sampling, and enabling or disabling the adapter
// through the system's network connections. The OS adapter libraries derive
// their Wi-Fi objects from it.
#pragma once

#include <mutex>
#include <vector>

#include "CNetworkInterface.h"
#include "SAdaptorInfo.h"
#include "WiFiScanRecords.h"

class ITrigger;

class RADIOBASE_API CWiFiInterface : public CNetworkInterface {
public:
    // Creates the five auto-reset events.
    CWiFiInterface();
    // The events belong to one object: a copy would release them twice.
    CWiFiInterface(const CWiFiInterface&) = delete;
    CWiFiInterface& operator=(const CWiFiInterface&) = delete;
    ~CWiFiInterface() override;

    WORD Config(bool initial) override = 0;
    virtual bool GetBssid(BYTE* bssid) = 0;
    virtual WORD GetSsid(char* ssid) = 0;
    virtual WORD Disconnect(unsigned timeoutMs) = 0;
    virtual WORD DeleteProfile(const char* ssid) = 0;
    virtual WORD GetProfilesNames(std::vector<SProfileName>& out) = 0;
    virtual WORD SetProfilesConnectionMode(const std::vector<SProfileName>& in) = 0;

    // Each signals one cancel event; called from other threads than the waits.
    void CancelWaitForIp();
    void CancelWaitForConnection();
    void CancelWaitForDisconnect();
    // Polls every 200 ms for an address: 0 address, 1 none in time or adapter
    // unknown, 76 cancelled or the program is ending.
    WORD CheckIP(unsigned timeoutMs);
    // Takes one address sample into the ring of the last five. With
    // anyOfRecent, hasIp tells whether any of the five had an address. False
    // (hasIp untouched) when the adapter is unknown.
    bool GetIsIPExists(bool& hasIp, bool anyOfRecent);
    // Whether the adapter had an address in any of the last five samples;
    // true when the adapter is unknown.
    bool GetImmediateLANConnectionState();
    // Connects or disconnects the adapter's network connection; false when the
    // network-connections manager is not there.
    bool EnableAdapter(bool enable);

protected:
    // Whether the registry names the connection's medium as wireless.
    bool IsWirelessAdapter(const WCHAR* guid);

    static constexpr unsigned IP_SAMPLES = 5;

    const WCHAR* m_wideGuid = nullptr;  // braced; set by the OS subclass
    ITrigger* m_connectedEvent = nullptr;
    ITrigger* m_disconnectedEvent = nullptr;
    ITrigger* m_cancelIpEvent = nullptr;
    ITrigger* m_cancelConnectionEvent = nullptr;
    ITrigger* m_cancelDisconnectEvent = nullptr;
    // The detector samples while a connection's CheckIP polls: the ring is
    // changed and read under its own lock.
    std::mutex m_ipSampleLock;
    bool m_ipSamples[IP_SAMPLES] = {};
    unsigned m_ipSampleIndex = 0;
    std::vector<SAdaptorInfo> m_wifiAdapters;
    // Whether the constructor's COM initialisation needs its matching release.
    bool m_comInitialized = false;
    // After enabling or disabling, the connection's status is traced this
    // many times at this interval (15 seconds in all).
    unsigned m_statusTraceCount = 30;
    DWORD m_statusTraceIntervalMs = 500;
};
