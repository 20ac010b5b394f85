// One WISPr 1.0 login or logout: walks the gateway's messages until the
// login succeeds or fails. Made on the stack by CHotspotGateClient.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "HotspotGateApi.h"
#include "eWISPrErrors.h"

class IHTTPTransport;
class ILogger;
class ISleep;

class HOTSPOTGATE_API CWISPrSession {
public:
    CWISPrSession(IHTTPTransport* transport, ILogger* logger);
    CWISPrSession(const CWISPrSession&) = delete;
    CWISPrSession& operator=(const CWISPrSession&) = delete;

    bool Login(const char* user, const char* password);
    // Sends credentials only to a login page on this host (ASCII case
    // ignored; empty: any host the other rules allow).
    void RequireLoginHost(const std::string& host);
    bool Logout(const std::string& url);
    // Reads MessageType and ResponseCode of body (the last reply when null).
    bool ParseReply(const std::string* body = nullptr);

    eWISPrErrors GetError() const { return m_error; }
    int32_t GetMessageType() const { return m_messageType; }
    int32_t GetResponseCode() const { return m_responseCode; }
    const std::string& GetLoginURL() const { return m_loginURL; }
    const std::string& GetAbortLoginURL() const { return m_abortLoginURL; }
    const std::string& GetLogoffURL() const { return m_logoffURL; }
    const std::string& GetLoginURLBase() const { return m_loginURLBase; }
    const std::string& GetLocationName() const { return m_locationName; }
    bool IsProxied() const { return m_bProxied; }

    // Makes the sleeper for a gateway delay; replaced by tests.
    using SleeperFactory = ISleep* (*)();
    static void SetSleeperFactory(SleeperFactory factory);

    // The longest a whole login exchange may take, requests and delays
    // together, so a gateway holds the caller's thread no longer than this:
    // each request keeps its own time-outs and is cut at the login's end, a
    // delay that would run past it is refused.
    static constexpr uint32_t DEFAULT_LOGIN_TIME_LIMIT_MS = 120000;
    // Sets the limit for the logins that start afterwards (0: the default);
    // for tests.
    static void SetLoginTimeLimit(uint32_t milliseconds);

private:
    bool Start();
    bool Authenticate();
    bool Proxy();
    bool AuthenticationReply();
    bool Poll();
    bool PollReply();
    bool DelayFor(const std::string& delayText);
    bool Get(const std::string& url, bool askStatus, const char* sending, const char* failed);
    bool Request(bool askStatus, const char* failed);
    bool FollowLocationAfterParseFailure();
    // Milliseconds left of the login's time limit; negative or zero when it
    // has passed. Only meaningful while a login runs.
    int64_t TimeLeftMs() const;
    void SetError(eWISPrErrors e) { m_error = e; }
    void Log(const std::string& line);
    void LogMissingTag(const char* tag);
    std::string Tag(const char* tag) const;

    IHTTPTransport* m_pTransport;
    ILogger* m_pLogger;
    std::string m_requestURL;  // of the last request: relative Locations resolve against it
    bool m_bHasDeadline = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_user;
    std::string m_password;
    std::string m_headers;
    std::string m_body;
    std::string m_errorText;
    int32_t m_messageType = 0;
    int32_t m_responseCode = 0;
    int32_t m_httpStatus = 0;
    bool m_bContinue = false;
    std::string m_loginURL;
    std::string m_abortLoginURL;
    std::string m_logoffURL;
    std::string m_resultsURL;
    std::string m_loginURLBase;
    std::string m_locationName;
    bool m_bProxied = false;
    std::string m_requiredLoginHost;  // lower case; empty: any
    int32_t m_maxDelay = 5;
    eWISPrErrors m_error = WISPR_NO_ERROR;
};
