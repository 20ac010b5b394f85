// The typed exchanges of the Server Resource (registration, connect,
// behaviour report, topology report), what their replies change, the debug
// switches of the debug ini and the schedule of the topology reports.
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CC2AOpenBrowserMsg.h"
#include "CProtocolReport.h"
#include "CCCMPTopology.h"
#include "CCMPClientBehavior.h"
#include "CCMPConnect.h"
#include "CCMPRegister.h"
#include "CClassFactory.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CIPAddr.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CNetProf.h"
#include "CPartitionsDatabase.h"
#include "CPartitionsManager.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "CSoftwareUpdateManager.h"
#include "CSoftwareUpdateParams.h"
#include "CStatisticsDatabase.h"
#include "CTimer.h"
#include "CUserPrefs.h"
#include "CVerifiedSitesList.h"
#include "CZuvoIni.h"
#include "CZuvoOutput.h"
#include "EngineTrace.h"
#include "ISystemInformation.h"
#include "IZuvoHTTP.h"
#include "platform/NetWaits.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "SDefaultApView.h"
#include "SendHitUtil.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "WebAddress.h"

namespace {

constexpr unsigned FILE_TYPED = 56;
constexpr unsigned FILE_NETWORK = 57;
constexpr unsigned FILE_SCHEDULE = 58;
constexpr unsigned MSG_NOT_GOOD = 675;
constexpr unsigned MSG_UNREADABLE = 676;
constexpr unsigned MSG_PARTITION_SIZE = 677;
// Warning: the connect reply's spot page is no plain web address; not opened.
constexpr unsigned MSG_SPOT_URL_REFUSED = 9970;
constexpr unsigned MSG_NO_NETWORK = 689;
constexpr unsigned MSG_DUE_PERIOD = 690;
constexpr unsigned MSG_DUE_CHANGE = 691;
constexpr unsigned MSG_DUE_FORCED = 692;
constexpr unsigned MSG_NOT_DUE = 693;
constexpr unsigned MSG_LOG_FILES = 694;
constexpr unsigned MSG_SCHEDULE_STEP = 695;
constexpr unsigned MSG_ARM = 696;

constexpr const WCHAR* DEBUG_SECTION = u"Debug";
constexpr const WCHAR* SERVICE_PATH = u"/remoting/HessianService";
constexpr DWORD TYPED_TIMEOUT_MS = 30000;
constexpr DWORD SCHEDULE_SOON_MS = 5000;
constexpr DWORD SCHEDULE_MS = 20000;
constexpr DWORD MAC_RETRY_MS = 1000;
constexpr unsigned COOKIE_CHARS = 256;  // 512 bytes

// Client flag bits.
constexpr uint64_t FLAG_DRIVER_MASK = 0x7;
constexpr uint64_t FLAG_EMPTY_MAP = 0x10;
constexpr uint64_t FLAG_WIRED = 0x20;
constexpr uint64_t FLAG_DEFAULT_AP = 0x40;
constexpr uint64_t FLAG_TOOLBAR = 0x100;
constexpr uint64_t FLAG_AD_HOC = 0x800;
constexpr uint64_t FLAG_NO_DISCLAIMER = 0x1000;

std::u16string Widen(const std::string& text) {
    std::u16string out;
    for (const char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out += static_cast<char>(c);
    return out;
}

bool EqualsNoCase(const std::u16string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != static_cast<char16_t>(y)) return false;
    }
    return true;
}

std::u16string IniText(const WCHAR* key) {
    WCHAR buffer[CZuvoIni::READ_BUFFER_CHARS] = {};
    CZuvoIni::GetInstance().Read(DEBUG_SECTION, key, buffer, u"");
    buffer[CZuvoIni::READ_BUFFER_CHARS - 1] = 0;
    return std::u16string(buffer);
}

// The operating system as the machine profile reports it.
template <class TMessage>
bool PrepareOsInfo(TMessage& msg) {
    auto* info = dynamic_cast<ISystemInformation*>(CClassFactory::GetInterface(EInterfaceType::SystemInformation));
    if (!info) return false;
    char edition[128] = {};
    info->GetOsEdition(edition);
    edition[sizeof edition - 1] = 0;
    const bool ok = msg.PrepareRequestBodyOsInfo(
        static_cast<int>(info->GetOsMajorVersion()), static_cast<int>(info->GetOsMinorVersion()),
        static_cast<int>(info->GetServicePack()), static_cast<int>(info->GetOsBuild()),
        static_cast<int>(info->GetOsRevision()), static_cast<int>(info->GetLanguage()), edition);
    delete info;
    return ok;
}

}  // namespace

DWORD CServerResource::TopologyPeriodFromSeconds(int seconds) {
    if (seconds <= 0) return 0;
    if (seconds < 10) seconds = 10;
    return static_cast<DWORD>(seconds) * 1000;
}

void CServerResource::ReadDebugValues() {
    CZuvoIni& ini = CZuvoIni::GetInstance();
    m_fixedVersion = ini.Read(DEBUG_SECTION, u"VersionUpdateSoftwareVersion", 0);
    m_upgradePolicy = IniText(u"VersionUpdateUpgradePolicy");
    m_updatePath = IniText(u"VersionUpdateSoftwarePath");
    m_bDumpConnect = ini.Read(DEBUG_SECTION, u"DumpConnectResponse", 0) != 0;
    m_bDontSendTopology = ini.Read(DEBUG_SECTION, u"DontSendTopology", 0) != 0;
    m_bDontSendConnect = ini.Read(DEBUG_SECTION, u"DontSendConnect", 0) != 0;
    m_bDontSendRegister = ini.Read(DEBUG_SECTION, u"DontSendRegister", 0) != 0;
    m_topologyPeriodMs = TopologyPeriodFromSeconds(ini.Read(DEBUG_SECTION, u"TopologyFrequency", 0));
}

void CServerResource::FreeReply() {
    delete[] m_reply;
    m_reply = nullptr;
    m_replyLen = 0;
}

bool CServerResource::PostTyped(zuvo_protocol::CCMPMessage& msg, WORD reportType, const CIPAddr& server,
                                DWORD replyCapacity, WORD responseType) {
    CZuvoOutput output(512);
    if (!msg.BuildRequest(output)) return false;
    FreeReply();
    m_reply = new (std::nothrow) unsigned char[replyCapacity];
    if (!m_reply) return false;
    RaiseCcmpReport(REPORT_STATE_CONNECTING, reportType, static_cast<ULONG>(server), m_port, 0, true);
    auto* web = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
    EZuvoHTTPReturnCode code = eHTTPOtherFailure;
    DWORD length = replyCapacity;
    WCHAR cookie[COOKIE_CHARS] = {};
    if (web) {
        const CZuvoString host = server.ToString();
        // As every post: ended by its time limit or by the exchange's cancel.
        zuvo::net::WaitLimits limits;
        limits.requestMs = m_postTimeLimitMs.load();
        limits.cancel = CancelHandle();
        zuvo::net::ScopedWaitLimits bounded(limits);
        code = web->PostHTTPReq(host.c_str(), SERVICE_PATH, output.GetData(), output.GetLength(), m_port, m_reply,
                                &length, cookie, TYPED_TIMEOUT_MS);
    }
    const bool ok = code == eHTTPSuccess;
    if (ok) {
        m_lastResType = responseType;
        m_rxHeader.SetType(responseType);
        m_replyLen = length;
    } else {
        RaiseCcmpReport(REPORT_STATE_CONNECTING, reportType, static_cast<ULONG>(server), m_port, 1, true);
        FreeReply();
    }
    delete web;
    return ok;
}

bool CServerResource::NetworkPresent() {
    return CRuntimeDatabase::GetInstance().IsLanConnected() || CDatabaseManager::GetInstance().GetDefaultAP();
}

uint64_t CServerResource::ClientFlags() {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    uint64_t flags = static_cast<uint64_t>(runtime.GetDriverStatusExt()) & FLAG_DRIVER_MASK;
    if (const SDefaultApView ap = SDefaultApView::Take(); ap.present) {
        flags |= FLAG_DEFAULT_AP;
        if (ap.adHoc) flags |= FLAG_AD_HOC;
    }
    if (runtime.IsLanConnected()) flags |= FLAG_WIRED;
    if (CAPDatabase::GetInstance().GetApNum() == 0) flags |= FLAG_EMPTY_MAP;
    if (runtime.GetIsToolBarInstalled()) flags |= FLAG_TOOLBAR;
    // A machine-wide value (the installer writes it for every user).
    if (static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH)) == 1)
        flags |= FLAG_NO_DISCLAIMER;
    return flags;
}

bool CServerResource::PrepareTypedHeader(zuvo_protocol::CCMPMessage& msg, bool lanAware) {
    CClientPrefs& prefs = CClientPrefs::GetInstance();
    int64_t cnr = 0;
    if (const SDefaultApView ap = SDefaultApView::Take(); ap.present) {
        if (!lanAware || (!CRuntimeDatabase::GetInstance().IsLanConnected() && !ap.adHoc))
            cnr = static_cast<int64_t>(ap.topology.GetCNRID());
    }
    int platform = 0;
    if (auto* info = dynamic_cast<ISystemInformation*>(
            CClassFactory::GetInterface(EInterfaceType::SystemInformation))) {
        platform = static_cast<int>(info->GetPlatform());
        delete info;
    }
    return msg.PrepareRequestHeader(static_cast<int>(prefs.GetClientID()), static_cast<int>(prefs.GetUserID()), cnr,
                                    platform, static_cast<int>(prefs.GetSessionID()));
}

CMacAddr CServerResource::RegistrationMac() {
    CDrvResource& driver = CDrvResource::GetInstance();
    CMacAddr mac;
    driver.GetLocalMacAddress(mac);
    if (mac.IsEmpty()) {
        // The adapter may just be coming up: ask once more a moment later.
        Sleep(MAC_RETRY_MS);
        driver.GetLocalMacAddress(mac);
    }
    if (!mac.IsEmpty()) return mac;
    driver.GetValidMacAddress(mac);
    if (!mac.IsEmpty()) {
        // Another adapter's address, marked by its first byte.
        SendHitUtil::SendURL(eHitMacFromSecondSource);
        mac.SetAt(0, 0x44);
        return mac;
    }
    // No adapter has an address: a made-up one, marked by its first byte,
    // from a generator of its own (the process-wide one is not ours to seed).
    std::mt19937 generator(static_cast<unsigned>(std::time(nullptr)));
    mac.SetAt(0, 0x55);
    for (unsigned i = 1; i < 6; ++i) mac.SetAt(i, static_cast<unsigned char>(generator() % 256));
    return mac;
}

bool CServerResource::SendRegistration() {
    if (m_bDontSendRegister || !NetworkPresent()) return false;
    zuvo_protocol::CCMPRegister msg;
    CClientPrefs& prefs = CClientPrefs::GetInstance();
    if (!PrepareTypedHeader(msg, true)) return false;
    if (!msg.PrepareRequestBody(static_cast<int>(prefs.GetSWVer()), static_cast<int64_t>(ClientFlags()),
                                RegistrationMac()))
        return false;
    if (!PrepareOsInfo(msg)) return false;
    WCHAR referring[256] = {};
    CClientPrefs::GetReferingUrl(referring, 256);
    referring[255] = 0;
    const std::string url = Narrow(referring);
    if (!msg.PrepareRequestBodyCampaign(
            static_cast<int>(CClientPrefs::GetChannelID()), static_cast<int>(CClientPrefs::GetCampaignID()),
            static_cast<int>(CClientPrefs::GetKeywordID()), static_cast<int>(CClientPrefs::GetCreativeID()),
            url.c_str(), static_cast<int>(CClientPrefs::GetLandingPageID()), ""))
        return false;
    return PostTyped(msg, 24, GetServerAddress(SERVER_ACCESS, false), 8192, 24);
}

WORD CServerResource::HandleRegistrationReply() {
    if (!m_reply || m_replyLen == 0) return 1;
    zuvo_protocol::CCMPRegister msg;
    int status = 0;
    std::u16string description;
    bool good = msg.ReadResponse(reinterpret_cast<const char*>(m_reply), m_replyLen);
    if (!good) ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_ERROR, MSG_UNREADABLE, "%s|", "Registration");
    else good = msg.IsResponseOk(status, description);
    if (!good)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_ERROR, MSG_NOT_GOOD, "%s|%d|%S|", "Registration", status,
                     description.c_str());
    RaiseCcmpReport(REPORT_STATE_CONNECTED, 24, 0, 0, good ? 0 : 1, true);
    if (good) {
        int cnc = 0;
        msg.GetCNC(cnc);
        CClientPrefs::GetInstance().SetClientID(static_cast<unsigned>(cnc));
        CClientPrefs::GetInstance().Save();
        CMachineProperty(NRegEntries::PROP_FORCE_REGISTRATION, 1, true, NRegEntries::APP_PROP_PATH);
    }
    FreeReply();
    return good ? 0 : 1;
}

bool CServerResource::SendConnect() {
    if (m_bDontSendConnect) return false;
    if (!NetworkPresent()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_NETWORK, LOG_LEVEL_ERROR, MSG_NO_NETWORK, "");
        return false;
    }
    zuvo_protocol::CCMPConnect msg;
    if (!PrepareTypedHeader(msg, false)) return false;
    unsigned char ssid[32] = {};
    CMacAddr bssid;
    if (const SDefaultApView ap = SDefaultApView::Take(); ap.present) {
        std::memcpy(ssid, static_cast<const unsigned char(&)[32]>(ap.topology.GetCNRSSID()), sizeof ssid);
        bssid = ap.topology.GetMacAddress();
    }
    m_connectBssid = bssid;
    const int version = m_fixedVersion ? m_fixedVersion : static_cast<int>(CClientPrefs::GetInstance().GetSWVer());
    if (!msg.PrepareRequestBody(version, static_cast<int64_t>(ClientFlags()), ssid, bssid)) return false;
    if (!PrepareOsInfo(msg)) return false;
    ReportDownload(u"SW: CCMP Connect request. Client version [%u]", static_cast<unsigned>(version));
    return PostTyped(msg, 23, GetServerAddress(SERVER_COMMUNICATION, false), 8192, 21);
}

WORD CServerResource::HandleConnectReply() {
    if (!m_reply || m_replyLen == 0) return 1;
    zuvo_protocol::CCMPConnect msg;
    int status = 0;
    std::u16string description;
    bool good = msg.ReadResponse(reinterpret_cast<const char*>(m_reply), m_replyLen);
    if (!good) ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_ERROR, MSG_UNREADABLE, "%s|", "Connect");
    else good = msg.IsResponseOk(status, description);
    if (!good)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_ERROR, MSG_NOT_GOOD, "%s|%d|%S|", "Connect", status,
                     description.c_str());
    RaiseCcmpReport(REPORT_STATE_CONNECTED, 23, 0, 0, good ? 0 : 1, true);
    if (!good) {
        FreeReply();
        return 1;
    }
    if (m_bDumpConnect) msg.DumpResponse();
    CAPDatabase& aps = CAPDatabase::GetInstance();
    if (!m_connectBssid.IsEmpty()) {
        // The scan merges read and write the record under the lock.
        CAPInfoMapLocker hold;
        if (SAPInfo* ap = aps.GetAPByMacAddr(m_connectBssid, true)) {
            const uint64_t cnr = msg.GetCNR();
            if (ap->m_topology.GetCNRID() == 0 || ap->m_topology.GetCNRID() != cnr) ap->m_topology.SetCNRID(cnr);
        }
    }
    std::vector<zuvo_data_layer::SVerifiedSiteItem> sites;
    msg.GetVerificationData(sites);
    if (!sites.empty()) CVerifiedSitesList::GetInstance().SetSites(sites);
    int retries = 0, timeout = 0, topologyPeriod = 0, scanPeriod = 0, maxResults = 0;
    msg.GetNetworkParameters(retries, timeout, topologyPeriod, scanPeriod, maxResults);
    CNetProf profile;
    profile.SetCcmpRetries(static_cast<SHORT>(retries & 0xFFFF));
    profile.SetCcmpTimeout(static_cast<SHORT>(timeout & 0xFFFF));
    profile.SetTopologyFrequency(static_cast<DWORD>(topologyPeriod));
    profile.SetScanFrequency(static_cast<DWORD>(scanPeriod));
    profile.SetMaxTopologyResults(static_cast<SHORT>(maxResults & 0xFFFF));
    profile.ValidateData();
    CRuntimeDatabase::GetInstance().SetNetworkProfile(profile, true);
    uint32_t partitionSize = 0;
    msg.GetPartitionSize(partitionSize);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_TRACE, MSG_PARTITION_SIZE, "%u|", partitionSize);
    aps.SetMaxApCacheSize(partitionSize);
    int fileSize = 0;
    int64_t serverTime = 0;
    msg.GetLoggingParams(fileSize, serverTime);
    CLogger::GetInstance().SetLoggerProfile(static_cast<unsigned>(fileSize), static_cast<UINT64>(serverTime));
    CStatisticsDatabase::GetInstance().SetServerTime(serverTime);
    bool force = false;
    std::u16string url;
    msg.GetSpotURLData(force, url);
    if (!url.empty() && !NWebAddress::IsPlainWebAddress(url)) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_WARNING, MSG_SPOT_URL_REFUSED, "%u|",
                     static_cast<unsigned>(url.size()));
    } else if (!url.empty()) {
        const SDefaultApView ap = SDefaultApView::Take();
        if (ap.present && !ap.browserOpen) {
            std::string mac;
            ap.topology.GetMacAddress().ToStdString(mac);
            for (char& c : mac)
                if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
            if (auto* open = new (std::nothrow) CC2AOpenBrowserMsg(mac, url.c_str(), force, false)) RaiseC2AMsg(open);
        }
    }
    zuvo_data_layer::SVerUpdateParams update;
    msg.GetClientSwUpdateData(update);
    CSoftwareUpdateParams& params = CSoftwareUpdateParams::GetInstance();
    params.SetData(update);
    static const WCHAR* const kinds[] = {u"No update", u"Optional", u"Critical", u"Silent"};
    const WCHAR* kind = update.updateKind >= 0 && update.updateKind <= 3 ? kinds[update.updateKind] : kinds[0];
    ReportDownload(u"SW: CCMP Connect response. Title: [%s], Info: [%s]", update.title.c_str(),
                   update.description.c_str());
    ReportDownload(u"SW: Host: [%s], Path: [%s]", update.host.c_str(), update.path.c_str());
    ReportDownload(u"SW: Version: [%lld], Type: [%s]", static_cast<long long>(update.version), kind);
    if (EqualsNoCase(m_upgradePolicy, "Force")) {
        params.DebugSetForceUpdate();
        ReportDownload(u"Software update set to 'forced' by user");
    } else if (EqualsNoCase(m_upgradePolicy, "Optional")) {
        params.DebugSetOptionalUpdate();
        ReportDownload(u"Software update set to 'optional' by user");
    } else if (EqualsNoCase(m_upgradePolicy, "Silent")) {
        params.DebugSetSilentUpdate();
        ReportDownload(u"Software update set to 'Silent' by user");
    }
    if (!m_updatePath.empty()) {
        params.DebugSetVersionUpdatePath(m_updatePath.c_str());
        ReportDownload(u"Software version download location changed to [%s] by user", m_updatePath.c_str());
    }
    PostLoginResult(0);
    SetLoginFlag(true);
    if (params.IsUpdateAvailable()) CSoftwareUpdateManager::GetInstance().SoftwareUpdateParametersReady();
    FreeReply();
    return 0;
}

bool CServerResource::SendBehaviour() {
    zuvo_protocol::CCMPClientBehavior msg;
    bool posted = false;
    if (PrepareTypedHeader(msg, false)) {
        if (!CStatisticsDatabase::GetInstance().Serialize(&msg)) m_bBehaviourEmpty = true;
        else posted = PostTyped(msg, 26, GetServerAddress(SERVER_COMMUNICATION, false), 8192, 26);
    }
    if (!posted) m_bBehaviourNotPosted = true;
    m_lastResType = 26;
    m_rxHeader.SetType(26);
    return true;
}

WORD CServerResource::HandleBehaviourReply() {
    const bool hadReply = !m_bBehaviourNotPosted && m_reply && m_replyLen;
    bool good = false;
    if (hadReply) {
        zuvo_protocol::CCMPClientBehavior msg;
        int status = 0;
        std::u16string description;
        good = msg.ReadResponse(reinterpret_cast<const char*>(m_reply), m_replyLen) &&
               msg.IsResponseOk(status, description);
        if (good) CStatisticsDatabase::GetInstance().Purge();
        else
            ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_ERROR, MSG_NOT_GOOD, "%s|%d|%S|", "ClientBehavior",
                         status, description.c_str());
    }
    if (!m_bBehaviourEmpty) RaiseCcmpReport(REPORT_STATE_CONNECTED, 26, 0, 0, good ? 0 : 1, true);
    m_bBehaviourEmpty = false;
    m_bBehaviourNotPosted = false;
    FreeReply();
    return hadReply && !good ? 1 : 0;
}

bool CServerResource::SendTopology() {
    if (m_bDontSendTopology) return false;
    if (!NetworkPresent()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_NETWORK, LOG_LEVEL_ERROR, MSG_NO_NETWORK, "");
        return false;
    }
    zuvo_protocol::CCCMPTopology msg;
    if (!PrepareTypedHeader(msg, false)) return false;
    const SDefaultApView defaultAp = SDefaultApView::Take();
    const bool lan = CRuntimeDatabase::GetInstance().IsLanConnected() || (defaultAp.present && defaultAp.adHoc);
    msg.SetLan(lan ? 1 : 0);
    msg.SetCommCacheError(u"");
    std::map<CZuvoString, UINT64> partitions;
    CPartitionsDatabase::GetInstance().GetPartitionsTimestamp(&partitions);
    for (const auto& [name, stamp] : partitions)
        if (!msg.AddRequestPartitionElement(std::u16string(name.c_str()), stamp, 0)) return false;
    CAPDatabase& aps = CAPDatabase::GetInstance();
    bool ok = true;
    aps.LockAPInfoMap();
    for (const auto& [bssid, ap] : aps.GetAPInfoMap_WithoutLock()) {
        if (!ap || ap->m_runtime.GetAging() != 0 || ap->IsAdHoc()) continue;
        if (!msg.ResetApElement()) {
            ok = false;
            break;
        }
        const CTopologyBasic& t = ap->m_topology;
        msg.SetElementScanReqInfo(static_cast<int64_t>(t.GetCNRID()), t.GetMacAddress(), t.GetCNRSSID(),
                                  static_cast<int>(t.GetNetworkBand()), static_cast<int>(t.GetAPEncryptType()), 0);
        // The map is keyed by the address: the default one is the record of its address.
        const bool connected = defaultAp.present && bssid == defaultAp.topology.GetMacAddress();
        if (connected || ap->m_runtime.GetGotF3DHCP()) {
            const int16_t accessibility = lan ? 0 : ap->m_runtime.GetAccessabilityToReport();
            // The connectivity record keeps no DNS server: its text is empty.
            msg.SetElementConnectReqInfo(connected, accessibility, u"",
                                         std::u16string(ap->m_connectivity.GetClientIPAddress().ToString().c_str()));
            if (accessibility != 0 && ap->IsHotspotGate()) {
                std::u16string domain, parameter;
                ap->GetRedirectData(domain, parameter);
                msg.SetElementCaptiveInfo(
                    static_cast<zuvo::enumarations::eServiceType>(1),
                    static_cast<zuvo::enumarations::eCaptiveLoginType>(t.GetAPLoginType() == 1 ? 1 : 0),
                    static_cast<zuvo::enumarations::eCaptivePayType>(0),
                    static_cast<zuvo::enumarations::eCaptiveProtocolType>(0), domain, parameter);
                if (ap->IsWISPrPortal()) {
                    std::string a, b, c, d, e;
                    bool flag = false;
                    ap->m_runtime.GetWISPrData(a, b, c, d, e, flag);
                    msg.SetElementWisprInfo(Widen(a), Widen(b), Widen(c), Widen(d), flag ? 1 : 0, Widen(e));
                }
            }
        }
        msg.SetElementLocationInfo(0, static_cast<int>(ap->m_location.GetMappingType()),
                                   ap->m_location.GetLocationLat(), ap->m_location.GetLocationLong());
        msg.SetElementPublicInfo(0, u"", u"", u"");
        msg.SetElementGeneralInfo(u"");
        if (!msg.AddApElement()) {
            ok = false;
            break;
        }
    }
    aps.UnLockAPInfoMap();
    if (!ok) return false;
    return PostTyped(msg, 25, GetServerAddress(SERVER_COMMUNICATION, false), 32768, 25);
}

WORD CServerResource::HandleTopologyReply() {
    if (!m_reply || m_replyLen == 0) return 1;
    zuvo_protocol::CCCMPTopology msg;
    const bool read = msg.ReadResponse(reinterpret_cast<const char*>(m_reply), m_replyLen);
    bool relogin = false, resend = false;
    if (read) {
        relogin = msg.ClientNeedsToReLogin();
        resend = msg.ClientNeedsToResendTopology();
    } else {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TYPED, LOG_LEVEL_ERROR, MSG_UNREADABLE, "%s|", "Topology");
    }
    const WORD reported = !read ? 1 : resend ? 73 : relogin ? 72 : 0;
    RaiseCcmpReport(REPORT_STATE_CONNECTED, 25, 0, 0, reported, true);
    if (read && !relogin && !resend) {
        std::vector<zuvo_protocol::resultFileStruct> files;
        msg.GetResultFiles(files);
        for (const auto& file : files)
            CPartitionsManager::GetInstance().DownloadPartitionFile(CZuvoString((file.url + file.fileName).c_str()));
        CAPDatabase& aps = CAPDatabase::GetInstance();
        // The answers go into the records under the lock the scan merges
        // hold; nothing in this loop waits on anything else.
        CAPInfoMapLocker hold;
        const int count = msg.GetNumOfApsElements();
        for (int i = 0; i < count && msg.GetNextElement(); ++i) {
            uint64_t cnr = 0;
            CMacAddr bssid;
            int quality = 0;
            msg.GetElementScanInfo(cnr, bssid, quality);
            SAPInfo* ap = aps.GetAPByMacAddr(bssid, true);
            if (!ap) continue;  // an access point this machine does not know
            CApDataNewTopology& data = ap->m_apData;
            data.SetUpdatedOnResponse();
            data.SetCNR(cnr);
            data.SetMacAddr(bssid);
            data.SetSysQuality(static_cast<WORD>(quality));
            int accessibility = 0, devices = 0, timeIp = 0, timeInet = 0, users = 0, bandwidth = 0;
            uint64_t freshness = 0;
            std::u16string dns, client;
            if (msg.GetElementConnectInfo(accessibility, dns, client, devices, timeIp, timeInet, users, bandwidth,
                                          freshness)) {
                data.SetAccessibilty(static_cast<WORD>(accessibility));
                data.SetDNS(dns.c_str(), static_cast<unsigned>(dns.size()));
                data.SetClientIpAddr(client.c_str(), static_cast<unsigned>(client.size()));
                data.SetWiFiDevConnected(devices);
                data.SetConnectTimeIp(timeIp);
                data.SetConnectTimeInternet(timeInet);
                data.SetConnectedUsers(users);
                data.SetBandwidth(bandwidth);
                data.SetFreshness(static_cast<INT64>(freshness));
            }
            int service = 0, login = 0, pay = 0, protocol = 0;
            if (msg.GetElementCaptiveInfo(service, login, pay, protocol)) {
                data.SetServiceType(service);
                data.SetLoginType(login);
                data.SetPayType(pay);
                data.SetProtocolType(protocol);
            }
            std::u16string networkId;
            if (msg.GetElementWisprInfo(networkId))
                data.SetWISPrNetworkId(networkId.c_str(), static_cast<unsigned>(networkId.size()));
            double lat = 0, longt = 0;
            int mapType = 0, mapper = 0;
            if (msg.GetElementApLocation(lat, longt, mapType, mapper)) {
                data.SetLatitude(lat);
                data.SetLongitude(longt);
                data.SetMapType(mapType);
                data.SetMapperCNU(mapper);
            }
            int category = 0;
            std::u16string name, description;
            if (msg.GetElementApPublicInfo(category, name, description)) {
                data.SetCategory(category);
                data.SetApName(name.c_str(), static_cast<unsigned>(name.size()));
                data.SetApDescription(description.c_str(), static_cast<unsigned>(description.size()));
            }
            std::u16string country, state, city, address;
            if (msg.GetElementAddress(country, state, city, address)) {
                data.SetCountry(country.c_str(), static_cast<unsigned>(country.size()));
                data.SetState(state.c_str(), static_cast<unsigned>(state.size()));
                data.SetCity(city.c_str(), static_cast<unsigned>(city.size()));
                data.SetAddress(address.c_str(), static_cast<unsigned>(address.size()));
            }
            std::u16string organization, externalIp, apUrl;
            if (msg.GetElementGeneralInfoRes(organization, externalIp, apUrl)) {
                data.SetOrganization(organization.c_str(), static_cast<unsigned>(organization.size()));
                data.SetExterntalIp(externalIp.c_str(), static_cast<unsigned>(externalIp.size()));
                data.SetApURL(apUrl.c_str(), static_cast<unsigned>(apUrl.size()));
            }
        }
    }
    FreeReply();
    WORD result = read ? 0 : 1;
    if (resend) {
        result = 1;
    } else if (relogin) {
        CCoreMsg::Send(CORE_MSG_LOGIN, 0, nullptr);
        m_bRelogin = true;
        result = 0;
    }
    if (result == 0) {
        m_lastTopologyMs = GetTickCount();
        if (!m_bRelogin) {
            {
                // The default record stays in the map until the results are in.
                CAPInfoMapLocker hold;
                CAPDatabase::GetInstance().HandleTopologyResults(CDatabaseManager::GetInstance().GetDefaultAP());
            }
            RaiseC2A(C2A_RefreshList, 0);
        }
    }
    return result;
}

void CServerResource::ArmSchedule(bool soon) {
    ClearRetryCount();
    KillScheduleTimer();
    const DWORD period = soon ? SCHEDULE_SOON_MS : SCHEDULE_MS;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_ARM, "%u|", static_cast<unsigned>(period));
    m_timerKind = 0;
    m_timerId = CTimer::GetInstance().SetTimer(GetIndex(), nullptr, period);
}

void CServerResource::ScheduleStep() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_SCHEDULE_STEP, "");
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    if (!runtime.IsSCMLoginFlag()) {
        CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
        StartLogin();
    } else if (m_bPasswordPending.load()) {
        CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
        const bool ok = SendWithRetries(10);
        EndExchange(ok ? 0 : 1);
    } else if (IsTopologyDue()) {
        TopologyStep();
    } else {
        const bool logs = (static_cast<unsigned>(runtime.GetLogErrorReportRequest()) & 2) != 0;
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_LOG_FILES, "%s|", logs ? "Yes" : "No");
        if (logs) {
            CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
            const bool ok = SendWithRetries(3);
            EndExchange(ok ? 0 : 1);
        }
    }
    ArmSchedule(false);
}

bool CServerResource::IsTopologyDue() {
    DWORD period = m_topologyPeriodMs;
    if (period == 0) {
        if (const CNetProf* profile = CRuntimeDatabase::GetInstance().GetNetworkProfile())
            period = profile->GetTopologyFrequency();
    }
    const DWORD now = GetTickCount();
    if (now - m_lastTopologyMs >= period) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_DUE_PERIOD, "");
        return true;
    }
    CAPDatabase& aps = CAPDatabase::GetInstance();
    if (aps.GetAPListChangedFlag()) {
        aps.ResetAPListChangedFlag();
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_DUE_CHANGE, "");
        return true;
    }
    if (m_bTopologyForced.exchange(false)) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_DUE_FORCED, "");
        return true;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SCHEDULE, LOG_LEVEL_TRACE, MSG_NOT_DUE, "%u|%u|", now, m_lastTopologyMs);
    return false;
}

void CServerResource::TopologyStep() {
    if (!CRuntimeDatabase::GetInstance().IsSCMLoginFlag()) return;
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    const bool ok = SendWithRetries(19);
    EndExchange(ok ? 0 : 1);
}

void CServerResource::ForceTopology() {
    TopologyStep();
    ArmSchedule(false);
}
