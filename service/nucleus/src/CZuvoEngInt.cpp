// The engine core's life (the engine's start and stop), the common pattern
// of the operations, the shared functions and the five session operations.
#include "CZuvoEngInt.h"

#include <new>

#include "CA2CMsg.h"
#include "CAPDatabase.h"
#include "CClientPrefs.h"
#include "CClientSessions.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CProviderAutoLoginData.h"
#include "CSendHit.h"
#include "CStatisticsDatabase.h"
#include "CThreadsMan.h"
#include "NCommonExports.h"
#include "NEngineExports.h"
#include "NRegEntries.h"
#include "EngineCall.h"
#include "NucleusTrace.h"
#include "SAPInfo.h"
#include "SendHitUtil.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng {

namespace {
// The machine value that makes the engine start in idle mode (1).
const WCHAR* const kStartupModeValue = u"Startup Mode";
}  // namespace

bool CZuvoEngInt::NeedToTerminate = false;

CZuvoEngInt& CZuvoEngInt::GetInstance() {
    NeedToTerminate = true;
    static CZuvoEngInt instance;
    // The first caller starts the engine; a caller that comes meanwhile gets
    // the object, which refuses every operation until the start is done.
    static std::atomic<bool> startClaimed{false};
    if (!startClaimed.exchange(true)) instance.Start();
    return instance;
}

CZuvoEngInt::CZuvoEngInt() = default;

CZuvoEngInt::~CZuvoEngInt() { Terminate(); }

bool CZuvoEngInt::StartZuvoEngService(long) { return true; }
bool CZuvoEngInt::StopZuvoEngService() { return true; }

void CZuvoEngInt::Start() {
    m_isStarted = false;
    m_isTerminated = false;
    // The service keeps no crash copy of the previous log.
    CLogger::GetInstance().Config(false);
    CORE_TRACE(LOG_LEVEL_TRACE, trace::START_BEGINS, "");

    CSendHit& hits = CSendHit::GetInstance();
    hits.SetCampaign(static_cast<int>(::CClientPrefs::GetCampaignID()),
                     static_cast<int>(::CClientPrefs::GetChannelID()));
    hits.SetCNU(::CClientPrefs::GetInstance().GetUserID());
    // Hits only on the first start after the value was set to 1; it is
    // written back as 0 at once.
    SendHitUtil::TakeSendTrackHits(CSendHit::REG_SEND_TRACK_HITS_ENG);
    SendHitUtil::SendURL(eHitEngineCoreStarting);

    const uint32_t status = NEngineExports::LoadCore();
    m_loadStatus = status;
    const uint32_t low = status & 0xFFFF;
    if (low != ECINIT_OK && low != ECINIT_DRIVER_NOT_CONFIGURED) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::ENGINE_NOT_LOADED, "");
        SendHitUtil::SendURL(eHitEngineLoadFailed);
        return;
    }
    SendHitUtil::SendURL(eHitEngineLoaded);
    CORE_TRACE(LOG_LEVEL_TRACE, trace::ENGINE_LOADED, "");

    // Idle mode from the start when the user chose it, before the first scan.
    if (static_cast<DWORD>(CMachineProperty(kStartupModeValue, NRegEntries::APP_PROP_PATH)) == 1)
        CDatabaseManager::GetInstance().SetIdleMode();
    m_isStarted = true;
    utils::NotifyCore(CORE_MSG_SCAN, 0, nullptr, true);
}

void CZuvoEngInt::Terminate() {
    std::lock_guard<std::mutex> once(m_terminateLock);
    if (m_isTerminated.load() || !m_isStarted.load()) return;
    m_isTerminated = true;
    // From here every call is refused; the calls still running end first.
    m_stopping = true;
    { std::unique_lock<std::shared_mutex> drained(m_callLock); }

    CClientSessions::GetInstance().Close();
    CThreadsMan::GetInstance().Terminate();
    NEngineExports::TerminateEngine();
    CStatisticsDatabase::GetInstance().Terminate();
    CLogger::GetInstance().PrepareToClose();
    CProviderAutoLoginData::GetInstance().Terminate();
    CProperty::Release();
    CMachineProperty::Release();
}

template <class In, class Out>
bool CZuvoEngInt::NotYetBuilt(const char* name, const In& in, Out* out) {
    CCall call(*this);
    if (!Admit(name, call.Started(), in.GetIntKey(), out, true)) return false;
    NUCLEUS_TRACE(trace::FILE_INTERNAL_OPERATIONS, LOG_LEVEL_ERROR, trace::NOT_YET_BUILT, "%s|", name);
    return false;
}

// The internal operations whose work is built elsewhere (each marked
// "~, 1"); the others are placeholders until their work is built.
#define ZUVO_BUILT_IntLogin ~, 1
#define ZUVO_BUILT_IntCancelLogin ~, 1
#define ZUVO_BUILT_IntLogout ~, 1
#define ZUVO_BUILT_IntRetrievePassword ~, 1
#define ZUVO_BUILT_IntGetRetrievePasswordStatus ~, 1
#define ZUVO_BUILT_IntGetLoginState ~, 1
#define ZUVO_BUILT_IntGetUserInfo ~, 1
#define ZUVO_BUILT_IntRestartDriver ~, 1
#define ZUVO_BUILT_IntRestartEngine ~, 1
#define ZUVO_BUILT_IntSetForceTopology ~, 1
#define ZUVO_BUILT_IntSetCaptureHtmlEvent ~, 1
#define ZUVO_BUILT_IntKeepAlive ~, 1
#define ZUVO_BUILT_IntGetApList ~, 1
#define ZUVO_BUILT_IntGetConnectedAp ~, 1
#define ZUVO_BUILT_IntGetOtherWifiManager ~, 1
#define ZUVO_BUILT_IntGetPartitionInfo ~, 1
#define ZUVO_BUILT_IntGetAppSrv ~, 1
#define ZUVO_BUILT_IntGetClientPrefs ~, 1
#define ZUVO_BUILT_IntGetClientVersionUpdate ~, 1
#define ZUVO_BUILT_IntSetAutoLoginCred ~, 1
#define ZUVO_BUILT_IntGetAutoLoginCred ~, 1
#define ZUVO_BUILT_IntRemoveAutoLoginCred ~, 1
#define ZUVO_BUILT_IntGetIsAutoLoginCredSet ~, 1
#define ZUVO_BUILT_IntSetAutoLoginCredDlgOpen ~, 1
#define ZUVO_BUILT_IntSetAutoLoginCredDlgState ~, 1
#define ZUVO_BUILT_IntGetAutoLoginMsg ~, 1
#define ZUVO_BUILT_IntGetProfiles ~, 1
#define ZUVO_BUILT_IntAddProfile ~, 1
#define ZUVO_BUILT_IntRemoveProfiles ~, 1
#define ZUVO_BUILT_IntSetPreferences ~, 1
#define ZUVO_BUILT_IntGetAutoConnectList ~, 1
#define ZUVO_BUILT_IntGetConfirmationData ~, 1
#define ZUVO_BUILT_IntSetConfirmationData ~, 1
#define ZUVO_BUILT_IntGetOpenBrowserInfo ~, 1
#define ZUVO_BUILT_IntSetBrowserOpen ~, 1
#define ZUVO_BUILT_IntGetPremiumNotifData ~, 1
#define ZUVO_BUILT_IntSetTechWinState ~, 1
#define ZUVO_BUILT_IntGetTechWinReport ~, 1
#define ZUVO_BUILT_IntSetIsToolbarInstalled ~, 1
#define ZUVO_NUCLEUS_SECOND(a, b, ...) b
#define ZUVO_NUCLEUS_SECOND_OF(...) ZUVO_NUCLEUS_SECOND(__VA_ARGS__)
#define ZUVO_NUCLEUS_IS_BUILT(Name) ZUVO_NUCLEUS_SECOND_OF(ZUVO_BUILT_##Name, 0, ~)
#define ZUVO_NUCLEUS_JOIN_(a, b) a##b
#define ZUVO_NUCLEUS_JOIN(a, b) ZUVO_NUCLEUS_JOIN_(a, b)
#define ZUVO_NUCLEUS_PLACEHOLDER_0(Name, In, Out) \
    bool CZuvoEngInt::Name(const C##In& in, C##Out* out) { return NotYetBuilt(#Name, in, out); }
#define ZUVO_NUCLEUS_PLACEHOLDER_1(Name, In, Out)
#define ZUVO_NUCLEUS_INTERNAL_Internal(Name, In, Out) \
    ZUVO_NUCLEUS_JOIN(ZUVO_NUCLEUS_PLACEHOLDER_, ZUVO_NUCLEUS_IS_BUILT(Name))(Name, In, Out)
#define ZUVO_NUCLEUS_INTERNAL_Public(Name, In, Out)
#define ZUVO_NUCLEUS_INTERNAL_Session(Name, In, Out)
#define ZUVO_NUCLEUS_DEFINE_INTERNAL(id, Name, In, Out, Access) ZUVO_NUCLEUS_INTERNAL_##Access(Name, In, Out)
ZUVO_ENG_OPERATIONS(ZUVO_NUCLEUS_DEFINE_INTERNAL)
#undef ZUVO_NUCLEUS_DEFINE_INTERNAL

// ---- Sessions ----

bool CZuvoEngInt::Init(const CIntKey& in, CIntKey* out) {
    CCall call(*this);
    if (!call.Started()) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_STARTED, "");
        return false;
    }
    if (!out) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::INPUT_REFUSED, "%s|", "Init");
        return false;
    }
    out->SetErrorCode(ERROR_CODE_NONE);
    const std::string& clientKey = in.GetIntKey();
    // Internal sessions are the product's own programs': the flag alone
    // would let any program call the internal operations.
    if (in.GetIsInternal() && clientKey != NCommonExports::BUILT_IN_CLIENT_KEY) {
        out->SetErrorCode(ERROR_CODE_KEY_NOT_VALID);
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_SESSION_OPENED, "%s|", clientKey.c_str());
        return false;
    }
    // A caller that holds as many sessions as it may is refused as a
    // request the engine does not take.
    if (!CClientSessions::GetInstance().HasRoomFor()) {
        out->SetErrorCode(ERROR_CODE_INVALID_INPUT);
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_SESSION_OPENED, "%s|", clientKey.c_str());
        return false;
    }
    std::string sessionKey;
    if (!CClientSessions::GetInstance().OpenSession(clientKey, in.GetIsInternal(), sessionKey)) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NO_SESSION_OPENED, "%s|", clientKey.c_str());
        return false;
    }
    CORE_TRACE(LOG_LEVEL_TRACE, trace::SESSION_OPENED, "%s|%s|", clientKey.c_str(),
               CClientSessions::KeyTag(sessionKey).c_str());
    out->SetIntKey(sessionKey);
    return true;
}

bool CZuvoEngInt::DeInit(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!call.Started()) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_STARTED, "");
        return false;
    }
    if (!out) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::INPUT_REFUSED, "%s|", "DeInit");
        return false;
    }
    out->SetErrorCode(ERROR_CODE_NONE);
    // Also true for an unknown key, or another caller's (left alone).
    CClientSessions::GetInstance().EraseSession(in.GetIntKey());
    const std::string tag = CClientSessions::KeyTag(in.GetIntKey());
    CORE_TRACE(LOG_LEVEL_TRACE, trace::SESSION_CLOSED, "%s|%s|", tag.c_str(), tag.c_str());
    return true;
}

bool CZuvoEngInt::KeepAlive(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    return Admit("KeepAlive", call.Started(), in.GetIntKey(), out, false);
}

bool CZuvoEngInt::RegisterCallbacks(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("RegisterCallbacks", call.Started(), in.GetIntKey(), out, false)) return false;
    const std::string tag = CClientSessions::KeyTag(in.GetIntKey());
    if (!CClientSessions::GetInstance().RegisterEvents(in.GetIntKey())) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_REGISTERED, "%s|", tag.c_str());
        return false;
    }
    CORE_TRACE(LOG_LEVEL_TRACE, trace::REGISTERED, "%s|", tag.c_str());
    return true;
}

bool CZuvoEngInt::UnRegisterCallbacks(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("UnRegisterCallbacks", call.Started(), in.GetIntKey(), out, false)) return false;
    const std::string tag = CClientSessions::KeyTag(in.GetIntKey());
    if (!CClientSessions::GetInstance().UnregisterEvents(in.GetIntKey())) {
        CORE_TRACE(LOG_LEVEL_ERROR, trace::NOT_UNREGISTERED, "%s|", tag.c_str());
        return false;
    }
    CORE_TRACE(LOG_LEVEL_TRACE, trace::UNREGISTERED, "%s|", tag.c_str());
    return true;
}

bool CZuvoEngInt::GetGeneralInfo(const CIntKey& in, CGeneralInfo* out) {
    CCall call(*this);
    if (!Admit("GetGeneralInfo", call.Started(), in.GetIntKey(), out, false)) return false;
    out->SetNumOfClients(CClientSessions::GetInstance().GetSessionCount());
    return true;
}

// ---- Shared functions ----

namespace utils {

EERROR_CODE CheckInput(bool engineStarted, const std::string& sessionKey, bool checkOutput, const void* output,
                       bool internalOnly) {
    if (!engineStarted) return ERROR_CODE_NOT_INIT;
    if (checkOutput && !output) return ERROR_CODE_INVALID_INPUT;
    return CClientSessions::GetInstance().CheckSession(sessionKey, internalOnly);
}

bool NotifyCore(EA2CMsgType type, void* payload) {
    auto* message = new (std::nothrow) CA2CMsg(type, payload);
    if (!message) return false;
    CCoreMsg::SendGUICoreApi(CORE_MSG_A2C_REQUEST, 0, message);
    return true;
}

bool NotifyCore(ECoreMsgType type, uint16_t status, void* param, bool toConnectionMgr) {
    if (toConnectionMgr) CCoreMsg::SendCmm(type, status, param);
    else CCoreMsg::Send(type, status, param);
    return true;
}

bool CheckEncKey(SAPInfo* ap, const std::u16string& key) {
    if (!ap) return false;
    EApInfo info = ::AP_INFO_NONE;
    CAPDatabase::GetInstance().GetApCategory(ap, nullptr, &info, nullptr, nullptr, nullptr);
    switch (info) {
    case ::AP_INFO_NOT_AVAILABLE_SECURED:
        if (key.empty()) return false;
        [[fallthrough]];
    case ::AP_INFO_AVAILABLE_SECURED:
    case ::AP_INFO_NOT_AVAILABLE_SECURED_PREFERRED: {
        CEncKey stored;
        stored = key.c_str();
        ap->m_runtime.SetPassKey(stored);
        return true;
    }
    default: return true;
    }
}

bool CreateApInfo(const SAPInfo* ap, CApInfo* out, bool withEncKey) {
    if (!ap || !out) return false;
    std::string bssid;
    ap->MacAddress().ToStdString(bssid);
    out->SetBssid(bssid);
    out->SetSsid(ap->m_topology.GetCNRSSID().GetAsStdString());
    switch (ap->m_topology.GetAPEncryptType()) {
    case ::ENC_TYPE_OTHER: out->SetEncType(ENC_TYPE_GENERAL); break;
    case ::ENC_TYPE_WEP: out->SetEncType(ENC_TYPE_WEP); break;
    case ::ENC_TYPE_TKIP: out->SetEncType(ENC_TYPE_WPA); break;
    case ::ENC_TYPE_AES: out->SetEncType(ENC_TYPE_WPA2); break;
    default: out->SetEncType(ENC_TYPE_NONE); break;
    }
    if (withEncKey) out->SetEncKey(ap->m_runtime.GetPassKey().ToWString());
    out->SetIsPrefered(ap->m_runtime.GetIsPrefered());
    EApInfo info = ::AP_INFO_NONE;
    CAPDatabase::GetInstance().GetApCategory(ap, nullptr, &info, nullptr, nullptr, nullptr);
    switch (info) {
    case ::AP_INFO_AVAILABLE:
    case ::AP_INFO_AVAILABLE_SECURED:
    case ::AP_INFO_AVAILABLE_PORTAL: out->SetApType(AP_TYPE_VERIFIED); break;
    case ::AP_INFO_PORTAL: out->SetApType(AP_TYPE_REQUIRE_SIGN_IN); break;
    default: out->SetApType(AP_TYPE_NONE); break;
    }
    return true;
}

}  // namespace utils
}  // namespace zuvo::zuvoeng
