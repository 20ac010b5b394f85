#include "CWISPrSession.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CWISPrUtils.h"
#include "HotspotGateSettings.h"
#include "HotspotGateTrace.h"
#include "IHTTPTransport.h"
#include "ILogger.h"
#include "Win32Sleep.h"

namespace {

enum : int32_t {
    MSG_INITIAL = 100,
    MSG_PROXY = 110,
    MSG_AUTH_REPLY = 120,
    MSG_LOGOFF_REPLY = 130,
    MSG_POLL_REPLY = 140,
    MSG_ABORT_REPLY = 150,
};

enum : int32_t {
    CODE_NO_ERROR = 0,
    CODE_LOGIN_SUCCEEDED = 50,
    CODE_LOGIN_FAILED = 100,
    CODE_RADIUS_ERROR = 102,
    CODE_LOGOFF_SUCCEEDED = 150,
    CODE_PROXY_DETECTION = 200,
    CODE_AUTH_PENDING = 201,
    CODE_ACCESS_GATEWAY_ERROR = 255,
};

ISleep* MakeWin32Sleep() { return new (std::nothrow) Win32Sleep(); }

CWISPrSession::SleeperFactory g_sleeperFactory = &MakeWin32Sleep;
std::atomic<uint32_t> g_loginTimeLimitMs{CWISPrSession::DEFAULT_LOGIN_TIME_LIMIT_MS};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

void CWISPrSession::SetSleeperFactory(SleeperFactory factory) {
    g_sleeperFactory = factory ? factory : &MakeWin32Sleep;
}

void CWISPrSession::SetLoginTimeLimit(uint32_t milliseconds) {
    g_loginTimeLimitMs = milliseconds ? milliseconds : DEFAULT_LOGIN_TIME_LIMIT_MS;
}

int64_t CWISPrSession::TimeLeftMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now()).count();
}

CWISPrSession::CWISPrSession(IHTTPTransport* transport, ILogger* logger) : m_pTransport(transport), m_pLogger(logger) {}

void CWISPrSession::Log(const std::string& line) {
    if (m_pLogger) m_pLogger->Write(line);
}

void CWISPrSession::LogMissingTag(const char* tag) {
    Log(Printf("Error: expected XML tag [%s] is missing", tag));
    HGTRACE(LOG_LEVEL_WARNING, 5020, "%hs|", tag);
}

std::string CWISPrSession::Tag(const char* tag) const { return CWISPrUtils::GetTagValue(m_body, tag); }

bool CWISPrSession::ParseReply(const std::string* body) {
    const std::string& text = body ? *body : m_body;
    std::string type = CWISPrUtils::GetTagValue(text, "MessageType");
    if (type.empty()) {
        LogMissingTag("MessageType");
        SetError(WISPR_MISSING_TAG);
        return false;
    }
    m_messageType = std::atoi(type.c_str());
    std::string code = CWISPrUtils::GetTagValue(text, "ResponseCode");
    if (code.empty()) {
        LogMissingTag("ResponseCode");
        SetError(WISPR_MISSING_TAG);
        return false;
    }
    m_responseCode = std::atoi(code.c_str());
    return true;
}

bool CWISPrSession::Request(bool askStatus, const char* failed) {
    if (m_bHasDeadline) {
        int64_t left = TimeLeftMs();
        if (left <= 0 || !m_pTransport->SetTimeLimit(static_cast<uint32_t>(std::min<int64_t>(left, UINT32_MAX)))) {
            m_errorText = "The login's time limit has passed";
            if (failed) Log(failed);
            Log(m_errorText);
            HGTRACE(LOG_LEVEL_WARNING, 5022, "login time limit|");
            SetError(WISPR_SEND_FAILED);
            return false;
        }
    }
    if (!m_pTransport->Perform(m_headers, m_body, askStatus ? &m_httpStatus : nullptr)) {
        m_errorText = m_pTransport->GetErrorText();
        if (failed) Log(failed);
        Log(m_errorText);
        SetError(WISPR_SEND_FAILED);
        return false;
    }
    Log(m_headers);
    Log(m_body);
    return true;
}

bool CWISPrSession::Get(const std::string& url, bool askStatus, const char* sending, const char* failed) {
    m_headers.clear();
    m_body.clear();
    m_errorText.clear();
    m_requestURL = url;
    if (sending) Log(sending);
    // Certificate and host checks stay on for every request: a gateway that
    // cannot prove who it is gets no credentials and no logoff.
    if (!m_pTransport->SetGet(url) || !m_pTransport->SetOption(HTTP_OPTION_FOLLOW_REDIRECTS, false)) {
        if (failed) Log(failed);
        SetError(WISPR_SEND_FAILED);
        return false;
    }
    return Request(askStatus, failed);
}

bool CWISPrSession::FollowLocationAfterParseFailure() {
    SetError(WISPR_NO_ERROR);
    // A relative reference is resolved against the request that answered;
    // only an http or https target is followed.
    std::string location = CWISPrUtils::GetHttpHeader(m_headers, "Location");
    if (!location.empty()) location = CWISPrUtils::ResolveUrl(m_requestURL, location);
    if (location.empty()) {
        SetError(WISPR_NO_LOCATION);
        return false;
    }
    if (!Get(location, true, Printf("Sending GET request to [%.400s]", location.c_str()).c_str(),
             "Failed to send arbitrary request"))
        return false;
    return ParseReply();
}

void CWISPrSession::RequireLoginHost(const std::string& host) {
    m_requiredLoginHost = host;
    for (char& c : m_requiredLoginHost)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

bool CWISPrSession::Login(const char* user, const char* password) {
    SetError(WISPR_NO_ERROR);
    Log("WISPr Login started");
    if (!user || !password || !m_pTransport) {
        SetError(WISPR_BAD_ARGUMENTS);
        return false;
    }
    m_bContinue = true;
    m_bHasDeadline = true;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_loginTimeLimitMs.load());
    m_user = user;
    m_password = password;
    bool result = Start();
    while (result && m_bContinue) {
        Log(Printf("WISPr state machine. Message Type: [%d], Response Code: [%d]", m_messageType, m_responseCode));
        switch (m_messageType) {
        case MSG_INITIAL: result = Authenticate(); break;
        case MSG_PROXY: result = Proxy(); break;
        case MSG_AUTH_REPLY: result = AuthenticationReply(); break;
        case MSG_POLL_REPLY: result = PollReply(); break;
        case MSG_ABORT_REPLY: result = false; break;
        default:
            SetError(WISPR_UNEXPECTED_REPLY);
            result = false;
            break;
        }
    }
    Log(Printf("Login completed. Status: [%d], Error code: [%d]", result ? 1 : 0, static_cast<int>(m_error)));
    m_bHasDeadline = false;
    // The password is not kept beyond the exchange.
    m_password.assign(m_password.size(), '\0');
    m_password.clear();
    return result;
}

bool CWISPrSession::Start() {
    SetError(WISPR_NO_ERROR);
    std::string url = NHotspotGateSettings::TestPageUrl();
    if (!Get(url, true, Printf("Sending GET request to [%.400s]", url.c_str()).c_str(),
             "Failed to send arbitrary request"))
        return false;
    if (!ParseReply()) {
        if (m_httpStatus != 302) return false;  // error 8 from the parse
        if (!FollowLocationAfterParseFailure()) return false;
    }
    if (m_messageType != MSG_INITIAL && m_messageType != MSG_PROXY) {
        SetError(WISPR_UNEXPECTED_REPLY);
        return false;
    }
    if (m_messageType == MSG_INITIAL) {
        m_locationName = Tag("LocationName");
        m_bProxied = false;
    } else {
        m_bProxied = true;
    }
    return true;
}

bool CWISPrSession::Authenticate() {
    if (m_responseCode != CODE_NO_ERROR) {
        SetError(WISPR_UNEXPECTED_REPLY);
        return false;
    }
    m_abortLoginURL = Tag("AbortLoginURL");
    m_loginURL = Tag("LoginURL");
    if (m_loginURL.empty()) {
        LogMissingTag("LoginURL");
        SetError(WISPR_MISSING_TAG);
        return false;
    }
    size_t question = m_loginURL.find('?');
    m_loginURLBase = m_loginURL.substr(0, question);
    std::string query = question == std::string::npos ? std::string() : m_loginURL.substr(question + 1);
    if (!NHotspotGateSettings::MaySendCredentials(m_loginURLBase)) {
        Log(Printf("Refusing to send credentials over plain http to [%.400s]", m_loginURLBase.c_str()));
        HGTRACE(LOG_LEVEL_WARNING, 5021, "plain http login refused|");
        SetError(WISPR_INSECURE_LOGIN_URL);
        return false;
    }
    // The login exchange fetches the gateway's page anew: a page that now
    // names another host than the caller checked gets nothing.
    if (!m_requiredLoginHost.empty() && NHotspotGateSettings::UrlHost(m_loginURLBase) != m_requiredLoginHost) {
        Log(Printf("Refusing to send credentials to [%.400s]: not the allowed login host", m_loginURLBase.c_str()));
        HGTRACE(LOG_LEVEL_WARNING, 5024, "login host refused|");
        SetError(WISPR_LOGIN_HOST_REFUSED);
        return false;
    }
    std::vector<std::string> params;
    CWISPrUtils::SplitParams(query, params);
    std::string body;
    for (const std::string& p : params) body += p + "&";
    body += "UserName=" + CWISPrUtils::FormEncode(m_user);
    body += "&Password=" + CWISPrUtils::FormEncode(m_password);
    body += "&button=Login&FNAME=0&OriginatingServer=" + NHotspotGateSettings::WebSiteHost();

    m_headers.clear();
    m_body.clear();
    m_errorText.clear();
    m_requestURL = m_loginURLBase;
    Log("Sending authentication request");
    bool sent = m_pTransport->SetPost(m_loginURLBase, body) &&
                m_pTransport->AddHeader("Content-Type: application/x-www-form-urlencoded") &&
                Request(true, "Failed to send authentication request");
    body.assign(body.size(), '\0');
    if (!sent) {
        SetError(WISPR_SEND_FAILED);
        return false;
    }
    bool result = ParseReply();
    if (!result) {
        if (m_httpStatus != 302) return false;
        result = FollowLocationAfterParseFailure();
    }
    if (!result) return false;
    Log(Printf("Got authentication response. Message Type: [%d], Response Code: [%d]", m_messageType, m_responseCode));
    // The credentials go out once: after them only an authentication reply,
    // a poll reply or an abort may come. A gateway answering with a new
    // login page (100) or a proxy notification (110) would otherwise have
    // them sent again and again.
    if (m_messageType != MSG_AUTH_REPLY && m_messageType != MSG_POLL_REPLY && m_messageType != MSG_ABORT_REPLY) {
        HGTRACE(LOG_LEVEL_WARNING, 5023, "%d|", static_cast<int>(m_messageType));
        SetError(WISPR_UNEXPECTED_REPLY);
        return false;
    }
    m_logoffURL = Tag("LogoffURL");
    return true;
}

bool CWISPrSession::DelayFor(const std::string& delayText) {
    // Read as unsigned: a negative delay is above the limit.
    uint32_t seconds = static_cast<uint32_t>(std::atoi(delayText.c_str()));
    if (seconds > static_cast<uint32_t>(m_maxDelay)) {
        SetError(WISPR_DELAY_TOO_LONG);
        return false;
    }
    // A wait the login's time limit cannot hold, with a request after it.
    if (m_bHasDeadline && static_cast<int64_t>(seconds) * 1000 >= TimeLeftMs()) {
        SetError(WISPR_DELAY_TOO_LONG);
        return false;
    }
    std::unique_ptr<ISleep> sleeper(g_sleeperFactory());
    if (!sleeper) {
        SetError(WISPR_NOT_INITIALIZED);
        return false;
    }
    sleeper->Sleep(seconds);
    return true;
}

bool CWISPrSession::Proxy() {
    if (m_responseCode != CODE_PROXY_DETECTION) {
        SetError(WISPR_UNEXPECTED_REPLY);
        return false;
    }
    std::string next = Tag("NextURL");
    std::string delay = Tag("Delay");
    if (next.empty()) {
        SetError(WISPR_MISSING_URL);
        return false;
    }
    if (!delay.empty() && !DelayFor(delay)) return false;
    if (!Get(next, false, "Sending Get to Next URL request", "Failed to send GET to Next URL")) return false;
    if (!ParseReply()) return false;
    if (m_messageType != MSG_INITIAL) {
        SetError(WISPR_PROXY_NOT_REDIRECT);
        return false;
    }
    return true;
}

bool CWISPrSession::AuthenticationReply() {
    switch (m_responseCode) {
    case CODE_LOGIN_SUCCEEDED: m_bContinue = false; return true;
    case CODE_LOGIN_FAILED: SetError(WISPR_LOGIN_REJECTED); return false;
    case CODE_RADIUS_ERROR:
    case CODE_ACCESS_GATEWAY_ERROR: SetError(WISPR_GATEWAY_ERROR); return false;
    case CODE_AUTH_PENDING:
        if (m_logoffURL.empty()) m_logoffURL = Tag("LogoffURL");
        m_resultsURL = Tag("LoginResultsURL");
        if (m_resultsURL.empty()) {
            LogMissingTag("LoginResultsURL");
            SetError(WISPR_MISSING_TAG);
            return false;
        }
        if (!Poll()) return false;
        return PollReply();
    default: SetError(WISPR_UNEXPECTED_REPLY); return false;
    }
}

bool CWISPrSession::Poll() {
    if (m_resultsURL.empty()) {
        SetError(WISPR_MISSING_URL);
        return false;
    }
    if (!Get(m_resultsURL, false, "Sending GET to Polling URL request", "Failed to send GET to Polling URL request"))
        return false;
    if (!ParseReply()) return false;
    if (m_messageType != MSG_POLL_REPLY) {
        SetError(WISPR_UNEXPECTED_REPLY);
        return false;
    }
    return true;
}

bool CWISPrSession::PollReply() {
    Log(Printf("Got authentication response. Message Type: [%d], Response Code: [%d]", m_messageType, m_responseCode));
    switch (m_responseCode) {
    case CODE_LOGIN_SUCCEEDED:
        if (m_logoffURL.empty()) m_logoffURL = Tag("LogoffURL");
        m_bContinue = false;
        return true;
    case CODE_LOGIN_FAILED: SetError(WISPR_LOGIN_REJECTED); return false;
    case CODE_RADIUS_ERROR:
    case CODE_ACCESS_GATEWAY_ERROR: SetError(WISPR_GATEWAY_ERROR); return false;
    case CODE_AUTH_PENDING: {
        std::string delay = Tag("Delay");
        if (delay.empty()) {
            LogMissingTag("Delay");
            SetError(WISPR_MISSING_TAG);
            return false;
        }
        if (!DelayFor(delay)) return false;
        // One delayed re-poll only; a poll that itself fails ends the
        // login with the poll's own error.
        if (!Poll()) return false;
        if (m_responseCode != CODE_LOGIN_SUCCEEDED) {
            SetError(WISPR_STILL_PENDING);
            return false;
        }
        return true;
    }
    default: SetError(WISPR_UNEXPECTED_REPLY); return false;
    }
}

bool CWISPrSession::Logout(const std::string& url) {
    SetError(WISPR_NO_ERROR);
    if (!m_pTransport) {
        SetError(WISPR_NOT_INITIALIZED);
        return false;
    }
    if (!Get(url, false, "Sending Logout Request", "Failed to send Logout request")) return false;
    if (!ParseReply()) return false;
    if (m_messageType != MSG_LOGOFF_REPLY || m_responseCode != CODE_LOGOFF_SUCCEEDED) {
        SetError(WISPR_UNEXPECTED_REPLY);
        return false;
    }
    return true;
}
