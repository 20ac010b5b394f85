// Bodies still to come; every operation reports failure for now.
#include "CDriverIntBase.h"
#include "CIPHelperIF.h"
#include "CNetworkInterface.h"
#include "CWiFiInterface.h"

CNetworkInterface::CNetworkInterface() = default;
CNetworkInterface::~CNetworkInterface() = default;
bool CNetworkInterface::GetIP(char*, char*, char*) { return false; }
bool CNetworkInterface::ReleaseIP() { return false; }
bool CNetworkInterface::GetAdapterMac(BYTE*) { return false; }
bool CNetworkInterface::GetValidAdapterMac(BYTE*) { return false; }
bool CNetworkInterface::GetCurrentRxTxUsage(int64_t& rx, int64_t& tx) {
    rx = tx = -1;
    return false;
}
bool CNetworkInterface::IsGUIDEqual(const char*) const { return false; }
bool CNetworkInterface::GetAdapterIndex(ULONG&) const { return false; }

CWiFiInterface::CWiFiInterface() = default;
CWiFiInterface::~CWiFiInterface() = default;
void CWiFiInterface::CancelWaitForIp() {}
void CWiFiInterface::CancelWaitForConnection() {}
void CWiFiInterface::CancelWaitForDisconnect() {}
WORD CWiFiInterface::CheckIP(unsigned) { return 1; }
bool CWiFiInterface::GetIsIPExists(bool&, bool) { return false; }
bool CWiFiInterface::GetImmediateLANConnectionState() { return true; }
bool CWiFiInterface::EnableAdapter(bool) { return false; }
bool CWiFiInterface::IsWirelessAdapter(const WCHAR*) { return false; }

const WCHAR* const CDriverIntBase::OTHER_WIFI_MANAGERS_IGNORE_SEC = u"WifiManagersIgnoreList";
CDriverIntBase::CDriverIntBase() = default;
CDriverIntBase::CDriverIntBase(const std::u16string& folder) : m_wifiFile(folder) {}
CDriverIntBase::~CDriverIntBase() = default;
WORD CDriverIntBase::Config(bool) { return 1; }
bool CDriverIntBase::RepairAdaptor() { return false; }
NStatusDefs::ECStatus CDriverIntBase::StartWifiServices(bool) { return NStatusDefs::CS_GENERAL_FAILURE; }
WORD CDriverIntBase::ApDisconnect(unsigned) { return 1; }
WORD CDriverIntBase::GetSSID(BYTE*) { return 1; }
WORD CDriverIntBase::GetAPBSsid(BYTE*) { return 1; }
unsigned CDriverIntBase::GetProfilesNames(std::vector<SProfileName>&) { return 0; }
WORD CDriverIntBase::SetProfilesConnectionMode(const std::vector<SProfileName>&) { return 1; }
WORD CDriverIntBase::DeleteProfile(CSsid) { return 1; }
WORD CDriverIntBase::GetAdapterMac(BYTE*) { return 1; }
WORD CDriverIntBase::GetValidAdapterMac(BYTE*) { return 1; }
void CDriverIntBase::CancelF1() {}
void CDriverIntBase::CancelF3() {}
void CDriverIntBase::CancelDisconnect() {}
WORD CDriverIntBase::F3Dhcp(BYTE*, BYTE*, BYTE*, BYTE*, unsigned) { return 1; }
bool CDriverIntBase::GetImmediateIPExists() { return false; }
bool CDriverIntBase::IsLanConnected() { return false; }
bool CDriverIntBase::IsDHCPServiceOk() { return false; }
bool CDriverIntBase::IsOtherWifiManagerExist() { return false; }
bool CDriverIntBase::TerminateOtherWifiManagers() { return true; }
bool CDriverIntBase::GetIPMac(const BYTE (&)[8], BYTE*) { return false; }
bool CDriverIntBase::GetRxTxUsage(int64_t& rx, int64_t& tx) {
    rx = tx = -1;
    return false;
}
bool CDriverIntBase::GetCellularRxTxUsage(int64_t& rx, int64_t& tx) {
    rx = tx = -1;
    return false;
}
WORD CDriverIntBase::SearchCellularAdapter() { return 1; }
void CDriverIntBase::IgnoreWifiManager(const std::u16string&) {}
bool CDriverIntBase::IsManagerIgnored(const std::u16string&) { return false; }
void CDriverIntBase::StartOtherWifiManagers() {}
void CDriverIntBase::Init() {}

bool CIPHelperIF::GetAddapterMAC(const char*, BYTE*) { return false; }
bool CIPHelperIF::GetValidAdapterMac(BYTE*) { return false; }
bool CIPHelperIF::GetIP(const char*, char*, char*, char*) { return false; }
bool CIPHelperIF::GetAdapterMac(const char*, BYTE*) { return false; }
bool CIPHelperIF::GetIPMac(const BYTE (&)[8], BYTE*) { return false; }
bool CIPHelperIF::GetIsIPExists(const char*, bool&) { return false; }
bool CIPHelperIF::AdaptersWithIp(std::vector<SAdaptorInfo>&) { return false; }
bool CIPHelperIF::ReleaseIP(const char*) { return false; }
bool CIPHelperIF::RenewIP(const char*) { return false; }
bool CIPHelperIF::ReleaseRenewIP(const char*) { return false; }
