// The internal operations of the user's account, the engine's connection
// machinery and the client's identity: logins and password retrieval, the
// engine's restarts, the extended access-point records, the application
// server and the software update.
//
// The pending login request is handed to the engine whole (one lock on its
// side): the engine's client manager may read it while a new one is written.
// Passwords are never traced.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CA2CLoginReq.h"
#include "CA2CMsg.h"
#include "CAPDatabase.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CPartitionsDatabase.h"
#include "CRuntimeDatabase.h"
#include "CSoftwareUpdateManager.h"
#include "CSoftwareUpdateParams.h"
#include "CUserPrefs.h"
#include "CZuvoEngInt.h"
#include "EngineCall.h"
#include "ITrigger.h"
#include "NucleusTrace.h"
#include "SAPInfo.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"

#define ACCOUNT_TRACE(level, id, ...) \
    NUCLEUS_TRACE(::zuvo::zuvoeng::trace::FILE_INTERNAL_OPERATIONS, level, id, __VA_ARGS__)

namespace zuvo::zuvoeng {

namespace {

std::string AccountNarrow(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) out.push_back(static_cast<char>(static_cast<unsigned char>(*text & 0xFF)));
    return out;
}

// Posts a request without payload; traces 802 with the type and marker
// when it was not posted.
bool PostInternal(EA2CMsgType type, int marker) {
    if (utils::NotifyCore(type, nullptr)) return true;
    ACCOUNT_TRACE(LOG_LEVEL_ERROR, trace::NOT_POSTED, "%d|%d|", static_cast<int>(type), marker);
    return false;
}

// Copies text's bytes into a field of size bytes, cut after size, the rest zero.
void FillField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

bool IsGuestName(const std::string& email) {
    const WCHAR* guest = CUserPrefs::GUEST_USER_NAME;
    size_t i = 0;
    for (; guest[i] && i < email.size(); ++i)
        if (static_cast<unsigned char>(email[i]) != guest[i]) return false;
    return !guest[i] && i == email.size();
}

}  // namespace

// ---- Account ----

bool CZuvoEngInt::IntLogin(const CUserInfo& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntLogin", call.Started(), in.GetIntKey(), out, true)) return false;
    CA2CLoginReq request;
    FillField(request.m_user, CA2CLoginReq::USER_SIZE, in.GetEmail());
    FillField(request.m_password, CA2CLoginReq::PASSWORD_SIZE, in.GetPassword());
    // The guest account's password is the machine's setting, which members
    // do not read: a guest login takes it here, whatever the caller sent.
    if (IsGuestName(in.GetEmail())) {
        const CZuvoString guest = CUserPrefs::GuestPassword();
        std::string narrow;
        for (const WCHAR* c = guest.c_str(); *c; ++c) narrow += static_cast<char>(*c & 0xFF);
        FillField(request.m_password, CA2CLoginReq::PASSWORD_SIZE, narrow);
        std::fill(narrow.begin(), narrow.end(), '\0');
    }
    request.m_passwordEnd = 0;
    request.m_loginFlag = true;
    request.m_number = 0;
    CDatabaseManagerGeneric::GetInstance().SetLoginReqInfo(request);
    // The copy's password is not left in memory.
    volatile char* wipe = request.m_password;
    for (unsigned i = 0; i < CA2CLoginReq::PASSWORD_SIZE; ++i) wipe[i] = 0;
    return PostInternal(A2C_LoginReq, 0);
}

bool CZuvoEngInt::IntCancelLogin(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntCancelLogin", call.Started(), in.GetIntKey(), out, true)) return false;
    return PostInternal(A2C_CancelLoginReq, 0);
}

bool CZuvoEngInt::IntLogout(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntLogout", call.Started(), in.GetIntKey(), out, true)) return false;
    return PostInternal(A2C_LogoutReq, 0);
}

bool CZuvoEngInt::IntRetrievePassword(const CUserInfo& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntRetrievePassword", call.Started(), in.GetIntKey(), out, true)) return false;
    // Each byte taken as a signed 8-bit value.
    std::u16string wide;
    for (char c : in.GetEmail())
        wide.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
    CRuntimeDatabase::GetInstance().SetReqPassUserName(wide.c_str());
    return PostInternal(A2C_PassRetReq, 0);
}

bool CZuvoEngInt::IntGetRetrievePasswordStatus(const CIntKey& in, CStatus* out) {
    CCall call(*this);
    if (!Admit("IntGetRetrievePasswordStatus", call.Started(), in.GetIntKey(), out, true)) return false;
    out->SetStatus(static_cast<int32_t>(CRuntimeDatabase::GetInstance().GetRetPassStatus()));
    return true;
}

bool CZuvoEngInt::IntGetLoginState(const CIntKey& in, CLoginState* out) {
    CCall call(*this);
    if (!Admit("IntGetLoginState", call.Started(), in.GetIntKey(), out, true)) return false;
    const WORD status = CRuntimeDatabase::GetInstance().GetLoginStatus();
    const CZuvoString last = ::CClientPrefs::GetInstance().GetLastUserName();
    const bool guest = CUserPrefs::IsGuest(last.c_str());
    if (status == 0) out->SetLoginState(guest ? LOGIN_STATE_LOGGING_IN_AS_GUEST : LOGIN_STATE_LOGGING_IN_AS_USER);
    else out->SetLoginState(guest ? LOGIN_STATE_LOGGED_OUT_AS_GUEST : LOGIN_STATE_LOGGED_OUT_AS_USER);
    out->SetStatus(static_cast<int32_t>(status));
    return true;
}

bool CZuvoEngInt::IntGetUserInfo(const CIntKey& in, CUserInfo* out) {
    CCall call(*this);
    return Admit("IntGetUserInfo", call.Started(), in.GetIntKey(), out, true);
}

// ---- Engine control ----

bool CZuvoEngInt::IntRestartDriver(const CState& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntRestartDriver", call.Started(), in.GetIntKey(), out, true)) return false;
    if (in.GetState()) CRuntimeDatabase::GetInstance().SetIgnoreOtherWifiManager(true);
    return PostInternal(A2C_RestartDriverReq, 0);
}

bool CZuvoEngInt::IntRestartEngine(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntRestartEngine", call.Started(), in.GetIntKey(), out, true)) return false;
    return PostInternal(A2C_RestartEngineReq, 1);
}

bool CZuvoEngInt::IntSetForceTopology(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetForceTopology", call.Started(), in.GetIntKey(), out, true)) return false;
    return PostInternal(A2C_ForceTopologyReq, 0);
}

bool CZuvoEngInt::IntSetCaptureHtmlEvent(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    if (!Admit("IntSetCaptureHtmlEvent", call.Started(), in.GetIntKey(), out, true)) return false;
    if (ITrigger* event = CDetectionManager::GetInstance().GetInternetDetect().GetCaptureHtmlEvent()) event->Set();
    return true;
}

bool CZuvoEngInt::IntKeepAlive(const CIntKey& in, CErrorCode* out) {
    CCall call(*this);
    return Admit("IntKeepAlive", call.Started(), in.GetIntKey(), out, true);
}

// ---- Engine and client state ----

bool CZuvoEngInt::IntGetApList(const CIntKey& in, CApInfoExtVec* out) {
    CCall call(*this);
    if (!Admit("IntGetApList", call.Started(), in.GetIntKey(), out, true)) return false;
    std::vector<CApInfoExt> list;
    {
        CAPInfoMapLocker locker;
        const auto& map = CAPDatabase::GetInstance().GetAPInfoMap_WithoutLock();
        list.reserve(map.size());
        for (const auto& [bssid, ap] : map) {
            CApInfoExt record;
            if (utils::CreateApInfoExt(ap, &record)) list.push_back(std::move(record));
        }
    }
    out->SetApInfoExtVec(std::move(list));
    out->SetLatestPartitionSize(static_cast<int32_t>(CPartitionsDatabase::GetInstance().GetLatestPartitionSize()));
    return true;
}

bool CZuvoEngInt::IntGetConnectedAp(const CIntKey& in, CApInfoExt* out) {
    CCall call(*this);
    if (!Admit("IntGetConnectedAp", call.Started(), in.GetIntKey(), out, true)) return false;
    // Read before a scan merge may retire the record.
    CAPInfoMapLocker locker;
    if (utils::CreateApInfoExt(CDatabaseManager::GetInstance().GetDefaultAP(), out)) return true;
    ACCOUNT_TRACE(LOG_LEVEL_ERROR, trace::NO_AP_RECORD, "");
    return false;
}

bool CZuvoEngInt::IntGetOtherWifiManager(const CIntKey& in, COtherWifiManager* out) {
    CCall call(*this);
    if (!Admit("IntGetOtherWifiManager", call.Started(), in.GetIntKey(), out, true)) return false;
    out->SetOtherWifiManager(CRuntimeDatabase::GetInstance().GetOtherWifiManager());
    return true;
}

bool CZuvoEngInt::IntGetPartitionInfo(const CIntKey& in, CPartitionInfo* out) {
    CCall call(*this);
    return Admit("IntGetPartitionInfo", call.Started(), in.GetIntKey(), out, true);
}

bool CZuvoEngInt::IntGetAppSrv(const CIntKey& in, CAppSrv* out) {
    CCall call(*this);
    if (!Admit("IntGetAppSrv", call.Started(), in.GetIntKey(), out, true)) return false;
    CCommonDBman& common = CCommonDBman::GetInstance();
    out->SetAppSrvIpAddr(AccountNarrow(common.GetSrvIPAddr(SERVER_APPLICATION).ToString().c_str()));
    out->SetAppSrvPort(static_cast<int32_t>(common.GetAppSrvPort()));
    return true;
}

bool CZuvoEngInt::IntGetClientPrefs(const CIntKey& in, CClientPrefs* out) {
    CCall call(*this);
    if (!Admit("IntGetClientPrefs", call.Started(), in.GetIntKey(), out, true)) return false;
    ::CClientPrefs& prefs = ::CClientPrefs::GetInstance();
    out->SetClientId(static_cast<int32_t>(prefs.GetClientID()));
    out->SetSessionId(static_cast<int32_t>(prefs.GetSessionID()));
    out->SetUserId(static_cast<int32_t>(prefs.GetUserID()));
    out->SetLastUserName(AccountNarrow(prefs.GetLastUserName().c_str()));
    return true;
}

bool CZuvoEngInt::IntGetClientVersionUpdate(const CIntKey& in, CClientVersionUpdate* out) {
    CCall call(*this);
    if (!Admit("IntGetClientVersionUpdate", call.Started(), in.GetIntKey(), out, true)) return false;
    CSoftwareUpdateParams& params = CSoftwareUpdateParams::GetInstance();
    if (params.IsUpdateCritical()) out->SetClientVersionUpdate(CLIENT_VERSION_UPDATE_CRITICAL);
    else if (params.IsUpdateOptional()) out->SetClientVersionUpdate(CLIENT_VERSION_UPDATE_OPTIONAL);
    else if (params.IsUpdateSilent()) out->SetClientVersionUpdate(CLIENT_VERSION_UPDATE_SILENT);
    else out->SetClientVersionUpdate(CLIENT_VERSION_UPDATE_NO_UPDATE);
    CSoftwareUpdateManager& update = CSoftwareUpdateManager::GetInstance();
    out->SetIsInstallerReady(update.isInstallerReady());
    CZuvoString path;
    update.GetInstallerPath(path);
    out->SetInstallerPath(AccountNarrow(path.c_str()));
    return true;
}

}  // namespace zuvo::zuvoeng
