// The half of the driver contract that does not depend on the system's
// Wi-Fi API: configuration order, the DHCP client service, adapter repair,
// the address phase, the cancel operations, disconnection, MAC and SSID
// queries, profile forwarding, LAN detection, byte counters, and the
// handling of other vendors' Wi-Fi managers. Each OS adapter library derives
// its driver object from it, creates the two adapter objects in its
// constructor, deletes them in its destructor and implements the OS slots.
#pragma once

#include <map>
#include <string>

#include "CWhiteList.h"
#include "CZuvoString.h"
#include "IWiFi.h"

class CWiFiInterface;
class CNetworkInterface;
class IServiceManager;

class RADIOBASE_API CDriverIntBase : public IWiFi {
public:
    // Registry key (machine hive, under the application key) of the managers
    // the user chose to leave alone: one DWORD per executable name.
    static const WCHAR* const OTHER_WIFI_MANAGERS_IGNORE_SEC;  // "WifiManagersIgnoreList"

    // Reads the list of Wi-Fi managers beside the executable.
    CDriverIntBase();
    // Reads the list of Wi-Fi managers in folder.
    explicit CDriverIntBase(const std::u16string& managersFolder);
    // The service manager and the adapter objects belong to one object: a
    // copy would release them twice.
    CDriverIntBase(const CDriverIntBase&) = delete;
    CDriverIntBase& operator=(const CDriverIntBase&) = delete;
    // Restores the other Wi-Fi managers that were stopped, then releases the
    // service manager. The adapter objects are the subclass's to delete.
    ~CDriverIntBase() override;

    WORD Config(bool initial) override;
    bool RepairAdaptor() override;
    NStatusDefs::ECStatus StartWifiServices(bool initial) override;
    WORD ApDisconnect(unsigned timeoutMs) override;
    WORD GetSSID(BYTE* ssid) override;
    WORD GetAPBSsid(BYTE* bssid) override;
    unsigned GetProfilesNames(std::vector<SProfileName>& profiles) override;
    WORD SetProfilesConnectionMode(const std::vector<SProfileName>& profiles) override;
    WORD DeleteProfile(CSsid ssid) override;
    WORD GetAdapterMac(BYTE* mac) override;
    WORD GetValidAdapterMac(BYTE* mac) override;
    void CancelF1() override;
    void CancelF3() override;
    void CancelDisconnect() override;
    WORD F3Dhcp(BYTE* apBssid, BYTE* gateway, BYTE* mask, BYTE* ip, unsigned timeoutMs) override;
    bool GetImmediateIPExists() override;
    bool IsLanConnected() override;
    bool IsDHCPServiceOk() override;
    bool IsOtherWifiManagerExist() override;
    bool TerminateOtherWifiManagers() override;
    bool GetIPMac(const BYTE (&ip)[8], BYTE* mac) override;
    bool GetRxTxUsage(int64_t& rx, int64_t& tx) override;
    bool GetCellularRxTxUsage(int64_t& rx, int64_t& tx) override;
    WORD SearchCellularAdapter() override;

protected:
    // Writes the ignore value 1 for the executable name.
    void IgnoreWifiManager(const std::u16string& exeName);
    // Absent or 0 means not ignored.
    bool IsManagerIgnored(const std::u16string& exeName);
    // Starts the ended programs again and gives the stopped services back
    // their former start type; run by the destructor.
    void StartOtherWifiManagers();

    CWiFiInterface* m_wifiInterface = nullptr;         // set by the subclass's constructor
    CNetworkInterface* m_cellularInterface = nullptr;  // likewise; may stay null
    IServiceManager* m_serviceManager = nullptr;       // null when the factory failed

    // Other Wi-Fi managers. Maps are never cleared during the object's life.
    std::map<DWORD, std::u16string> m_processesToEnd;   // pid -> full executable path
    std::map<DWORD, std::u16string> m_servicesToStop;   // pid -> service name
    std::map<std::u16string, bool> m_endedProcesses;    // full executable path -> true
    std::map<std::u16string, LONG> m_stoppedServices;   // service -> former start type, -1 unknown
    std::map<std::u16string, bool> m_managersSeen;      // executable name as the list gives it
    std::u16string m_lastReportedManager;               // base name as the process reports it
    bool m_detectionRan = false;
    CWifiFile m_wifiFile;
    CZuvoString m_ignoreListKey;

private:
    void Init();
};
