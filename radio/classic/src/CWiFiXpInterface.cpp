#include "CWiFiXpInterface.h"

#include <cstring>
#include <map>
#include <memory>

#include "CBssidListReader.h"
#include "CClassFactory.h"
#include "CIPHelperIF.h"
#include "CSsid.h"
#include "CThreadsMan.h"
#include "CWZCClient.h"
#include "ECStatus.h"
#include "ILock.h"
#include "IServiceManager.h"
#include "ITrigger.h"
#include "NTriggers.h"
#include "RadioClassicTrace.h"
#include "SendHitUtil.h"
#include "platform/FileApi.h"
#include "platform/Ndis.h"
#include "platform/Sync.h"
#include "platform/WinError.h"

namespace {

constexpr unsigned FILE_ID = 391;
constexpr unsigned MSG_SERVICE_DOWN = 39100;
constexpr unsigned MSG_ADAPTERS = 39101;
constexpr unsigned MSG_NOT_MANAGED = 39102;
constexpr unsigned MSG_DEVICE_NOT_OPEN = 39103;
constexpr unsigned MSG_QUERY_FAILED = 39104;
constexpr unsigned MSG_NOT_VISIBLE = 39105;
constexpr unsigned MSG_NO_EVENT = 39106;
constexpr unsigned MSG_WAIT_RESULT = 39107;
constexpr unsigned MSG_NO_SERVICE_MANAGER = 39108;

constexpr const WCHAR* WZC_SERVICE = u"WZCSVC";
// The association and disconnection waits look at the adapter this often.
constexpr unsigned POLL_MS = 200;

using namespace NStatusDefs;

// Holds the object's lock for a scope.
class Hold {
public:
    explicit Hold(ILock* lock) : m_lock(lock) {
        if (m_lock) m_lock->Lock();
    }
    ~Hold() { Release(); }
    void Release() {
        if (m_lock) m_lock->Unlock();
        m_lock = nullptr;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    ILock* m_lock;
};

std::string SsidText(const unsigned char (&ssid)[32]) {
    return std::string(reinterpret_cast<const char*>(ssid), CSsid::Size(ssid));
}

}  // namespace

CWiFiXpInterface::CWiFiXpInterface() {
    m_client = new CWZCClient();
    m_lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
}

CWiFiXpInterface::~CWiFiXpInterface() {
    CloseDevice();
    delete m_lock;
    m_lock = nullptr;
    delete m_client;
    m_client = nullptr;
}

WORD CWiFiXpInterface::Config(bool initial) {
    std::unique_ptr<IServiceManager> services(
        dynamic_cast<IServiceManager*>(CClassFactory::GetInterface(EInterfaceType::ServiceManager)));
    if (!services) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_SERVICE_MANAGER, "");
        return CS_GENERAL_FAILURE;
    }
    if (!services->IsServiceRunning(WZC_SERVICE)) {
        RC_TRACE(FILE_ID, LOG_LEVEL_WARNING, MSG_SERVICE_DOWN, "");
        return CS_WIFI_SERVICE_DOWN;
    }
    size_t n;
    {
        Hold hold(m_lock);
        // The names point into the list: they go with it.
        m_adapterName = nullptr;
        m_wideGuid = nullptr;
        m_wifiAdapters.clear();
        CWZCClient::EnumInterfaces(m_client, m_wifiAdapters);
        n = m_wifiAdapters.size();
    }
    RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_ADAPTERS, "%u|%d|", static_cast<unsigned>(n), initial ? 1 : 0);
    if (initial) SendHitUtil::SendURL(n == 0 ? eHitNoAdapter : n == 1 ? eHitOneAdapter : eHitManyAdapters);
    if (n == 0) return CS_NO_WIFI_ADAPTER;
    WORD status = Select();
    if (status != CS_SUCCESS) return status;
    if (!IsManaged()) {
        RC_TRACE(FILE_ID, LOG_LEVEL_WARNING, MSG_NOT_MANAGED, "%d|", initial ? 1 : 0);
        if (initial) MakeManaged();
    }
    return IsManaged() ? CS_SUCCESS : CS_WIFI_SERVICE_DOWN;
}

WORD CWiFiXpInterface::Select() {
    Hold hold(m_lock);
    if (m_wifiAdapters.empty()) return CS_GENERAL_FAILURE;
    m_adapterName = m_wifiAdapters.front().m_name;
    m_wideGuid = m_wifiAdapters.front().m_wideName;
    CIPHelperIF::GetIP(m_adapterName, m_ip, m_mask, m_gateway);
    return OpenDevice() ? CS_SUCCESS : CS_GENERAL_FAILURE;
}

bool CWiFiXpInterface::OpenDevice() {
    CloseDevice();
    if (!m_wideGuid) return false;
    std::u16string path = std::u16string(DEVICE_PREFIX) + m_wideGuid;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_DEVICE_NOT_OPEN, "%u|", GetLastError());
        return false;
    }
    m_device = h;
    return true;
}

void CWiFiXpInterface::CloseDevice() {
    if (m_device) CloseHandle(m_device);
    m_device = nullptr;
}

DWORD CWiFiXpInterface::QueryOid(DWORD oid, void* out, DWORD size, DWORD& returned) {
    Hold hold(m_lock);
    for (int attempt = 0; attempt < 2; ++attempt) {
        returned = 0;
        DWORD error = ERROR_INVALID_HANDLE;
        if (m_device &&
            DeviceIoControl(m_device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof oid, out, size, &returned, nullptr))
            return ERROR_SUCCESS;
        if (m_device) error = GetLastError();
        if (attempt == 1 || (error != ERROR_INVALID_HANDLE && error != ERROR_INVALID_PARAMETER)) {
            if (error != ERROR_GEN_FAILURE) RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_QUERY_FAILED, "%u|%u|", oid, error);
            return error;
        }
        OpenDevice();
    }
    return ERROR_INVALID_HANDLE;
}

bool CWiFiXpInterface::GetBssid(BYTE* bssid) {
    BYTE mac[6];
    DWORD returned = 0;
    DWORD error = QueryOid(OID_802_11_BSSID, mac, sizeof mac, returned);
    if (error == ERROR_GEN_FAILURE) return true;  // not associated: nothing written
    if (error || returned < sizeof mac || !bssid) return false;
    std::memcpy(bssid, mac, sizeof mac);
    return true;
}

WORD CWiFiXpInterface::GetSsid(char* ssid) {
    NDIS_802_11_SSID s{};
    DWORD returned = 0;
    DWORD error = QueryOid(OID_802_11_SSID, &s, sizeof s, returned);
    if (error == ERROR_GEN_FAILURE) {
        // Not associated: the caller reads an empty name, not the last one.
        if (ssid) ssid[0] = 0;
        return CS_SUCCESS;
    }
    if (error || returned < sizeof s || !ssid) return CS_GENERAL_FAILURE;
    ULONG length = std::min<ULONG>(s.SsidLength, sizeof s.Ssid);
    std::memset(ssid, 0, sizeof s.Ssid);
    std::memcpy(ssid, s.Ssid, length);
    return CS_SUCCESS;
}

WORD CWiFiXpInterface::Scan(EScanType type, std::vector<SWiFiApInfo>& results) {
    if (type == SCAN_TYPE_START) {
        Hold hold(m_lock);
        return m_client->RequestScan(m_wideGuid);
    }
    if (type != SCAN_TYPE_COLLECT) return CS_GENERAL_FAILURE;
    std::map<CSsid, SWiFiApInfo> visible;
    {
        Hold hold(m_lock);
        if (WORD status = m_client->ReadVisibleNetworks(m_wideGuid, visible)) return status;
    }
    if (visible.empty()) return CS_SUCCESS;
    std::unique_ptr<BYTE[]> list(new BYTE[BSSID_LIST_BYTES]);
    DWORD returned = 0;
    if (QueryOid(OID_802_11_BSSID_LIST, list.get(), BSSID_LIST_BYTES, returned) != ERROR_SUCCESS)
        return CS_GENERAL_FAILURE;
    CBssidListReader::Read(list.get(), returned, [&](const BYTE(&mac)[6], const std::string& ssid) {
        SWiFiApInfo info;
        std::memcpy(info.m_ssid, ssid.data(), ssid.size());
        std::memcpy(info.m_bssid, mac, sizeof mac);
        auto known = visible.find(CSsid(info.m_ssid));
        if (known == visible.end()) {
            RC_TRACE(FILE_ID, LOG_LEVEL_WARNING, MSG_NOT_VISIBLE, "");
            return;
        }
        info.m_rssi = known->second.m_rssi;
        info.m_encType = known->second.m_encType;
        info.m_routerType = known->second.m_routerType;
        info.m_authMode = known->second.m_authMode;
        results.push_back(info);
    });
    return CS_SUCCESS;
}

WORD CWiFiXpInterface::Associate(const SWiFiApInfo& request, const std::string& key, unsigned timeoutMs,
                                 bool* profileWritten) {
    const std::string ssid = SsidText(request.m_ssid);
    const bool encrypted = request.m_encType != ENC_TYPE_NONE;
    const bool keyGiven = !key.empty();
    Hold hold(m_lock);
    bool existing = false;
    WORD check = m_client->CheckProfile(m_wideGuid, ssid, request.m_encType);
    if (check == CS_SUCCESS) existing = true;
    else if (check == CS_PROFILE_CIPHER_MISMATCH) m_client->DeleteProfile(m_wideGuid, ssid);
    const bool mayWrite = !existing && (!encrypted || keyGiven);
    WORD status = CS_SUCCESS;
    if (!existing && !mayWrite) {
        // A secured network without a key and without a preferred network.
        status = CS_SSID_OR_KEY_INVALID;
    } else {
        if ((encrypted && keyGiven) || mayWrite) {
            status = m_client->WriteProfile(m_wideGuid, request, key);
            if (status == CS_SUCCESS && profileWritten) *profileWritten = true;
        }
        if (status == CS_SUCCESS) {
            if (!m_connectedEvent || !m_cancelConnectionEvent) {
                RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_EVENT, "%d|", 1);
                return CS_GENERAL_FAILURE;
            }
            m_connectedEvent->Reset();
            m_cancelConnectionEvent->Reset();
            status = m_client->Connect(m_wideGuid, ssid);
        }
    }
    hold.Release();
    if (status == CS_SUCCESS) status = WaitForAssociation(timeoutMs);
    if (status == CS_WZC_8021X_FAILED) {
        DeleteProfile(ssid.c_str());
        if (profileWritten) *profileWritten = false;
    }
    return status;
}

WORD CWiFiXpInterface::WaitForAssociation(unsigned timeoutMs) {
    const unsigned polls = timeoutMs / POLL_MS;
    ITrigger* exitEvent = CThreadsMan::GetInstance().GetExitTrigger();
    if (!m_cancelConnectionEvent || !exitEvent) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_EVENT, "%d|", 2);
        return CS_GENERAL_FAILURE;
    }
    ITrigger* ends[2] = {m_cancelConnectionEvent, exitEvent};
    for (unsigned i = 0; i < polls; ++i) {
        if (NTriggers::WaitForSomeTriggers(ends, 2, POLL_MS)) {
            RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_WAIT_RESULT, "%u|%u|", CS_CANCELLED, i);
            return CS_CANCELLED;
        }
        // Any network counts: the service joined what it was asked to.
        char ssid[32] = {};
        if (GetSsid(ssid) == CS_SUCCESS && ssid[0]) return CS_SUCCESS;
    }
    RC_TRACE(FILE_ID, LOG_LEVEL_TRACE, MSG_WAIT_RESULT, "%u|%u|", CS_ASSOCIATION_TIMEOUT, polls);
    return CS_ASSOCIATION_TIMEOUT;
}

WORD CWiFiXpInterface::Disconnect(unsigned timeoutMs) {
    if (!m_cancelDisconnectEvent) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_EVENT, "%d|", 3);
        return CS_GENERAL_FAILURE;
    }
    m_cancelDisconnectEvent->Reset();
    WORD status;
    {
        Hold hold(m_lock);
        status = m_client->Disconnect(m_wideGuid);
    }
    if (status == CS_NOT_ASSOCIATED) return CS_SUCCESS;
    if (timeoutMs > POLL_MS) return WaitForDisconnection(timeoutMs);
    return status;
}

WORD CWiFiXpInterface::WaitForDisconnection(unsigned timeoutMs) {
    const unsigned polls = timeoutMs / POLL_MS;
    ITrigger* exitEvent = CThreadsMan::GetInstance().GetExitTrigger();
    if (!m_cancelDisconnectEvent || !exitEvent) {
        RC_TRACE(FILE_ID, LOG_LEVEL_ERROR, MSG_NO_EVENT, "%d|", 4);
        return CS_GENERAL_FAILURE;
    }
    ITrigger* ends[2] = {m_cancelDisconnectEvent, exitEvent};
    for (unsigned i = 0; i < polls; ++i) {
        if (NTriggers::WaitForSomeTriggers(ends, 2, POLL_MS)) return CS_CANCELLED;
        char ssid[32];
        std::memset(ssid, 1, sizeof ssid);
        if (GetSsid(ssid) == CS_SUCCESS && !ssid[0]) return CS_SUCCESS;
    }
    return CS_DISCONNECT_TIMEOUT;
}

WORD CWiFiXpInterface::DeleteProfile(const char* ssid) {
    if (!ssid) return CS_GENERAL_FAILURE;
    Hold hold(m_lock);
    return m_client->DeleteProfile(m_wideGuid, std::string(ssid, CSsid::Size(ssid)));
}

WORD CWiFiXpInterface::GetProfilesNames(std::vector<SProfileName>& out) {
    Hold hold(m_lock);
    return m_client->ListProfiles(m_wideGuid, out);
}

WORD CWiFiXpInterface::SetProfilesConnectionMode(const std::vector<SProfileName>& in) {
    Hold hold(m_lock);
    return m_client->SetProfilesModes(m_wideGuid, in);
}

WORD CWiFiXpInterface::WriteProfile(const SWiFiApInfo& request, const std::string& key) {
    Hold hold(m_lock);
    return m_client->WriteProfile(m_wideGuid, request, key);
}

bool CWiFiXpInterface::IsManaged() {
    Hold hold(m_lock);
    return m_client->IsManaged(m_wideGuid);
}

WORD CWiFiXpInterface::MakeManaged() {
    Hold hold(m_lock);
    return m_client->MakeManaged(m_wideGuid);
}

bool CWiFiXpInterface::IsAdaptorPresent() {
    std::vector<SAdaptorInfo> fresh;
    Hold hold(m_lock);
    CWZCClient::EnumInterfaces(m_client, fresh);
    return !fresh.empty();
}
