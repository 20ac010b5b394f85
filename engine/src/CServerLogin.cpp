// The login sequence of the Server Resource and its CCMP exchanges: access,
// login, connection report and log-file report, with what their replies
// change. The login packet carries the user's password as the servers expect
// it: it is never traced. The requests read the default access point through
// a copy taken under the knowledge base's lock (SDefaultApView).
#include <cstring>
#include <new>
#include <string>

#include "CA2CLoginReq.h"
#include "CProtocolReport.h"
#include "CC2CForceTopology.h"
#include "CCcmpAccessReq.h"
#include "CCcmpAccessRes.h"
#include "CCcmpConReport.h"
#include "CCcmpConnReportRes.h"
#include "CCcmpLogFileReportRes.h"
#include "CCcmpLoginReq.h"
#include "CCcmpLoginRes.h"
#include "CCcmpReportLogFileReq.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CCoreMsg.h"
#include "CCutDumpFiles.h"
#include "CDatabaseManager.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CRuntimeDatabase.h"
#include "CSendHit.h"
#include "CServerResource.h"
#include "CSsid.h"
#include "CTopologyBasic.h"
#include "CcmpFormat.h"
#include "EngineTrace.h"
#include "SDefaultApView.h"

namespace {

constexpr unsigned FILE_STEPS = 55;
constexpr unsigned MSG_CONNECT_STEP = 640;
constexpr unsigned MSG_LOGIN_START = 642;
constexpr unsigned FILE_LOGIN = 56;
constexpr unsigned FILE_REPORT = 57;
constexpr unsigned MSG_FIXED_ADDRESS = 672;
constexpr unsigned MSG_USER_ID = 673;
constexpr unsigned MSG_CONN_REPORT = 679;
constexpr unsigned MSG_NO_DEFAULT_AP = 680;
constexpr unsigned MSG_DUMP = 681;
constexpr unsigned MSG_NO_DUMP = 682;
constexpr unsigned MSG_NO_NETWORK_ACCESS = 683;
constexpr unsigned MSG_NO_NETWORK_LOGIN = 684;

// A login reply whose communication server is this address names no usable
// server (the service's way of refusing a login without saying why); an
// address of the documentation range, which no real server has.
constexpr unsigned char UNUSABLE_SERVER[4] = {192, 0, 2, 1};

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

void CServerResource::StartLogin() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_STEPS, LOG_LEVEL_TRACE, MSG_LOGIN_START, "");
    const bool ok = SendWithRetries(NCcmp::CCMP_TYPE_ACCESS);
    EndExchange(ok ? 0 : 1);
    ArmSchedule(true);
}

void CServerResource::ConnectStep() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_STEPS, LOG_LEVEL_TRACE, MSG_CONNECT_STEP, "");
    if (!CRuntimeDatabase::GetInstance().IsSCMLoginFlag()) {
        StartLogin();
        return;
    }
    const bool ok = SendWithRetries(NCcmp::CCMP_TYPE_CONNECTION_REPORT);
    EndExchange(ok ? 0 : 1);
    ScheduleStep();
}

void CServerResource::ContinueSequence() {
    switch (m_lastResType) {
    case 8:
    case 9:
    case 21:
    case 24: {
        bool done = false;
        while (!done) {
            const bool ok = NextStep(done);
            if (ok && !done) {
                const WORD result = HandleReply();
                RaiseCcmpReport(REPORT_STATE_FINISHED, m_rxHeader.GetType(), 0, 0, result, true);
            }
        }
        break;
    }
    case 19:
    case 25: ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_LOGIN, LOG_LEVEL_TRACE, 669, "%u|", m_lastTopologyMs); break;
    default: break;
    }
}

bool CServerResource::NextStep(bool& done) {
    WORD next = 0;
    switch (m_lastResType) {
    case 8: next = CClientPrefs::GetInstance().GetClientID() == 0 ? 24 : 9; break;
    case 24: next = 9; break;
    case 9: next = 21; break;
    case 21: next = 26; break;
    case 26:
        if (auto* msg = new (std::nothrow) CC2CForceTopology) msg->Send(GetIndex());
        m_bTopologyForced = true;
        done = true;
        return true;
    default: done = true; return false;
    }
    const bool ok = SendWithRetries(next);
    if (!ok) done = true;
    return ok;
}

bool CServerResource::SendAccessRequest() {
    const SDefaultApView ap = SDefaultApView::Take();
    const bool wired = CRuntimeDatabase::GetInstance().IsLanConnected();
    if (!ap.present && !wired) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_REPORT, LOG_LEVEL_ERROR, MSG_NO_NETWORK_ACCESS, "");
        return false;
    }
    CCcmpAccessReq request;
    if (wired || ap.adHoc) request.PrepareReq(CSsid(), CMacAddr());
    else request.PrepareReq(ap.topology.GetCNRSSID(), ap.topology.GetMacAddress());
    return SendCcmp(request, SERVER_DEFAULT, true);
}

bool CServerResource::SendLoginRequest() {
    const SDefaultApView ap = SDefaultApView::Take();
    const bool wired = CRuntimeDatabase::GetInstance().IsLanConnected();
    if (!ap.present && !wired) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_REPORT, LOG_LEVEL_ERROR, MSG_NO_NETWORK_LOGIN, "");
        return false;
    }
    const CA2CLoginReq login = CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo();
    const CTopologyBasic empty;
    const CTopologyBasic& topology = (wired || ap.adHoc) ? empty : ap.topology;
    std::string user = FieldText(login.m_user, sizeof login.m_user);
    std::string password = FieldText(login.m_password, sizeof login.m_password);
    CCcmpLoginReq request;
    request.PrepareReq(topology, login.m_loginFlag, static_cast<uint32_t>(login.m_number), user.c_str(),
                       password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    return SendCcmp(request, SERVER_ACCESS, false);
}

bool CServerResource::SendConnectionReport() {
    const SDefaultApView ap = SDefaultApView::Take();
    if (!ap.present) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_REPORT, LOG_LEVEL_ERROR, MSG_NO_DEFAULT_AP, "");
        return false;
    }
    CCcmpConReport request;
    request.PrepareReq(ap.topology, ap.clientAddress, static_cast<uint8_t>(ClientFlags() & 0xFF));
    // The connectivity record keeps no subnet mask: its field is empty.
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_REPORT, LOG_LEVEL_TRACE, MSG_CONN_REPORT, "%s|%S|%S|",
                 ap.topology.GetCNRSSID().GetAsStdString().c_str(), ap.clientAddress.ToString().c_str(), u"");
    return SendCcmp(request, SERVER_COMMUNICATION, false);
}

bool CServerResource::SendLogFileReport() {
    unsigned short length = 0;
    SLogReport* header = nullptr;
    unsigned char* content = CCutDumpFiles::GetInstance().SendFileToServer(&m_dumpIndex, &length, &header);
    if (!content || !header) {
        delete[] content;
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_REPORT, LOG_LEVEL_ERROR, MSG_NO_DUMP, "");
        return false;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_REPORT, LOG_LEVEL_TRACE, MSG_DUMP, "%u|%u|",
                 static_cast<unsigned>(m_dumpIndex), static_cast<unsigned>(length));
    CCcmpReportLogFileReq request;
    request.LoadReportParams(header, 0, length, content);
    delete[] content;
    return SendCcmp(request, SERVER_SYSTEM_LOG, false);
}

WORD CServerResource::HandleLogFileReply() {
    CCcmpLogFileReportRes res;
    const WORD result = ParseCcmpResponse(res);
    if (result == 0) CCutDumpFiles::GetInstance().HandleTransactionDone(m_dumpIndex);
    return result;
}

WORD CServerResource::HandleAccessReply() {
    CCcmpAccessRes res;
    const WORD result = ParseCcmpResponse(res);
    if (result == 0) CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, res.GetIPAddr());
    return result;
}

WORD CServerResource::HandleLoginReply() {
    CCcmpLoginRes res;
    const WORD result = ParseCcmpResponse(res);
    if (result != 0) return result;
    CDatabaseManagerGeneric& logins = CDatabaseManagerGeneric::GetInstance();
    if (!res.IsValidUser()) {
        PostLoginResult(18);
        logins.SetLoginReqInfo(CDatabaseManagerGeneric::GuestLoginReq());
        return 0;
    }
    CIPAddr unusable;
    unusable.SetIPAddress(UNUSABLE_SERVER[0], UNUSABLE_SERVER[1], UNUSABLE_SERVER[2], UNUSABLE_SERVER[3]);
    const CIPAddr comm = res.GetCommSrvIPAddr();
    if (static_cast<ULONG>(comm) == static_cast<ULONG>(unusable)) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_LOGIN, LOG_LEVEL_WARNING, MSG_FIXED_ADDRESS, "");
        return 1;
    }
    CCommonDBman& db = CCommonDBman::GetInstance();
    db.SetSrvIPAddr(SERVER_COMMUNICATION, comm);
    db.SetSrvIPAddr(SERVER_APPLICATION, res.GetAppSrvIPAddr());
    db.SetSrvIPAddr(SERVER_SYSTEM_LOG, res.GetSysLogSvrIPAddr());
    CClientPrefs& prefs = CClientPrefs::GetInstance();
    prefs.SetSessionID(res.GetSessionID());
    const CA2CLoginReq login = logins.GetLoginReqInfo();
    const std::string user = FieldText(login.m_user, sizeof login.m_user);
    std::u16string wide;
    for (const char c : user) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    prefs.SetLastUserName(wide.c_str());
    prefs.SetUserID(res.GetCNUID());
    prefs.Save();
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_LOGIN, LOG_LEVEL_TRACE, MSG_USER_ID, "%d|", static_cast<int>(res.GetCNUID()));
    CSendHit::GetInstance().SetCNU(res.GetCNUID());
    return 0;
}

WORD CServerResource::HandleConnReportReply() {
    CCcmpConnReportRes res;
    return ParseCcmpResponse(res);
}
