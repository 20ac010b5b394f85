// The one contract between the connection engine and the machine's Wi-Fi
// hardware. The engine gets a driver object from the OS adapter library's
// factory, owns it and deletes it through the virtual destructor. The order
// of the operations below is the layout both adapter libraries and the engine
// are built against: append nothing in between, reorder nothing.
//
// Caller buffers have fixed sizes: SSID 32 bytes, MAC 6 bytes, address 8
// bytes. Statuses are NStatusDefs::ECStatus values (0 success).
#pragma once

#include <cstdint>
#include <vector>

#include "CEncKey.h"
#include "CSsid.h"
#include "ECStatus.h"
#include "EScanType.h"
#include "IBaseInt.h"
#include "RadioBaseApi.h"
#include "WiFiEnums.h"
#include "WiFiScanRecords.h"
#include "platform/WinTypes.h"

class RADIOBASE_API IWiFi : public IBaseInt {
public:
    // Releases the adapter objects, then restarts the other Wi-Fi managers
    // that the driver stopped.
    ~IWiFi() override;

    // When initial, first StartWifiServices(true); then the Wi-Fi interface's
    // Config and SearchCellularAdapter. The Wi-Fi interface's status.
    virtual WORD Config(bool initial) = 0;
    // Disables and re-enables the Wi-Fi adapter, then flushes the address caches.
    virtual bool RepairAdaptor() = 0;
    virtual bool RepairWifiManager() = 0;
    // Makes sure the DHCP client service (74) and the system's Wi-Fi service (67) run.
    virtual NStatusDefs::ECStatus StartWifiServices(bool initial) = 0;
    virtual void PrepareToClose() = 0;
    // Type 1 starts a scan; type 0 replaces results with the visible access
    // points. count comes in as the caller's maximum (only traced) and goes
    // out as the number of records, 0 on failure.
    virtual WORD Scan(EScanType type, std::vector<SWiFiApInfo>& results, unsigned& count) = 0;
    // Association: releases the address, makes sure a matching profile exists
    // (writing one from key and setting *profileWritten), connects and waits
    // up to timeoutMs. 0, 1, 4, 54, 55, 76.
    virtual WORD F1Association(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth,
                               ERouterType router, unsigned timeoutMs, bool* profileWritten) = 0;
    virtual WORD ApDisconnect(unsigned timeoutMs) = 0;
    // An empty SSID when not connected.
    virtual WORD GetSSID(BYTE* ssid) = 0;
    // Leaves the buffer as the caller filled it when not connected.
    virtual WORD GetAPBSsid(BYTE* bssid) = 0;
    // The number of profiles; 0 on failure.
    virtual unsigned GetProfilesNames(std::vector<SProfileName>& profiles) = 0;
    virtual WORD SetProfilesConnectionMode(const std::vector<SProfileName>& profiles) = 0;
    virtual WORD SetAllProfilesToManual() = 0;
    virtual WORD SetAllProfilesToOriginalMode() = 0;
    virtual WORD DeleteProfile(CSsid ssid) = 0;
    virtual WORD CreateProfile(const CSsid& ssid, EEncType enc, const CEncKey& key, EAuthMode auth,
                               ERouterType router) = 0;
    virtual WORD GetAdapterMac(BYTE* mac) = 0;
    virtual WORD GetValidAdapterMac(BYTE* mac) = 0;
    // Called from other threads: each ends one wait with status 76.
    virtual void CancelF1() = 0;
    virtual void CancelF3() = 0;
    virtual void CancelDisconnect() = 0;
    // Address phase: waits up to timeoutMs for an address, then fills the
    // three 8-byte outputs. apBssid is not read.
    virtual WORD F3Dhcp(BYTE* apBssid, BYTE* gateway, BYTE* mask, BYTE* ip, unsigned timeoutMs) = 0;
    virtual bool GetImmediateIPExists() = 0;
    virtual bool IsLanConnected() = 0;
    virtual bool IsWifiServiceOk() = 0;
    virtual bool IsDHCPServiceOk() = 0;
    virtual bool IsWifiAdaptorOk() = 0;
    virtual bool IsWifiManagerOk() = 0;
    virtual bool IsOtherWifiManagerExist() = 0;
    virtual bool TerminateOtherWifiManagers() = 0;
    virtual bool GetIPMac(const BYTE (&ip)[8], BYTE* mac) = 0;
    virtual bool GetRxTxUsage(int64_t& rx, int64_t& tx) = 0;
    virtual bool GetCellularRxTxUsage(int64_t& rx, int64_t& tx) = 0;
    virtual WORD SearchCellularAdapter() = 0;
};
