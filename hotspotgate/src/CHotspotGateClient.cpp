#include "CHotspotGateClient.h"

#include <mutex>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CPageClassifier.h"
#include "CPortalDumpCollector.h"
#include "CWISPrSession.h"
#include "CWISPrUtils.h"
#include "HotspotGateSettings.h"
#include "HotspotGateTrace.h"
#include "ILock.h"
#include "LibCURLTransport.h"
#include "ZuvoLogger.h"

namespace {

// The transport is one per process and holds one request at a time, while a
// classification and a logout may run on different threads: every use of
// it, from any client, goes through this lock.
std::recursive_mutex& TransportLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

CHotspotGateClient::CHotspotGateClient() { Init(); }

CHotspotGateClient::~CHotspotGateClient() {
    delete m_pLogger;
    delete m_pLock;
}

bool CHotspotGateClient::Init() {
    if (!m_pTransport) {
        m_pTransport = &LibCURLTransport::Instance();
        m_bInitialized = m_pTransport != nullptr;
        if (!m_bInitialized) {
            HGTRACE(LOG_LEVEL_ERROR, 5050, "no transport|");
            SetLastError(WISPR_NOT_INITIALIZED);
        }
    }
    if (!m_pLock) m_pLock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    return m_bInitialized;
}

void CHotspotGateClient::SetLastError(eWISPrErrors e) {
    HGTRACE(LOG_LEVEL_TRACE, 5051, "%d|", static_cast<int>(e));
    m_lastError = e;
}

void CHotspotGateClient::SetLogging(const char* path) {
    delete m_pLogger;
    m_pLogger = new ZuvoLogger();
    if (path) m_pLogger->Open(path);
}

void CHotspotGateClient::GetWISPrData(std::string& loginURLBase, std::string& locationName, std::string& loginURL,
                                      std::string& abortLoginURL, std::string& logoffURL, bool& proxied) const {
    loginURLBase = m_loginURLBase;
    locationName = m_locationName;
    loginURL = m_loginURL;
    abortLoginURL = m_abortLoginURL;
    logoffURL = m_logoffURL;
    proxied = m_bProxied;
}

SCaptiveInfo CHotspotGateClient::GetCaptiveInfo(const char* bssid, const char* ssid) {
    SCaptiveInfo info;
    std::string b = bssid ? bssid : "";
    std::string s = ssid ? ssid : "";
    std::string headers, body;
    int32_t status = 0;
    const std::string testPage = NHotspotGateSettings::TestPageUrl();
    if (!GetCaptiveInfoInternal(testPage, headers, body, status, info)) {
        HGTRACE(LOG_LEVEL_WARNING, 5052, "test page fetch failed|");
        return info;
    }
    CPortalDumpCollector::Instance().Dump(1, b, s, headers, body);
    if (status == 302 && !info.m_bWISPr && !info.m_bAcceptTerms) {
        // A relative reference is resolved against the test page; only an
        // http or https target is followed.
        std::string location = CWISPrUtils::GetHttpHeader(headers, "Location");
        if (!location.empty()) location = CWISPrUtils::ResolveUrl(testPage, location);
        if (!location.empty()) {
            std::string headers2, body2;
            int32_t status2 = 0;
            if (GetCaptiveInfoInternal(location, headers2, body2, status2, info))
                CPortalDumpCollector::Instance().Dump(2, b, s, headers2, body2);
            else HGTRACE(LOG_LEVEL_WARNING, 5053, "redirect fetch failed|");
        }
    }
    return info;
}

bool CHotspotGateClient::GetCaptiveInfoInternal(const std::string& url, std::string& headers, std::string& body,
                                                int32_t& httpStatus, SCaptiveInfo& info) {
    if (!m_bInitialized) return false;
    bool ok;
    {
        CAutoLock hold(m_pLock);
        std::lock_guard<std::recursive_mutex> shared(TransportLock());
        ok = m_pTransport->SetGet(url) && m_pTransport->SetOption(HTTP_OPTION_FOLLOW_REDIRECTS, false) &&
             m_pTransport->Perform(headers, body, &httpStatus);
    }
    if (!ok) {
        HGTRACE(LOG_LEVEL_WARNING, 5054, "%d|", static_cast<int>(httpStatus));
        return false;
    }
    CheckAcceptTermsPortal(body, info.m_bAcceptTerms);
    CheckIfWISPr(headers, body, httpStatus, info.m_bWISPr, info.m_loginURL);
    return true;
}

void CHotspotGateClient::CheckAcceptTermsPortal(const std::string& body, bool& acceptTerms) {
    acceptTerms = CPageClassifier::IsAcceptTermsPortal(body);
}

void CHotspotGateClient::CheckIfWISPr(const std::string& /*headers*/, const std::string& body, int32_t /*httpStatus*/,
                                      bool& isWISPr, std::string& loginURL) {
    CWISPrSession session(m_pTransport, m_pLogger);
    isWISPr = session.ParseReply(&body);
    if (isWISPr) {
        std::string url = CWISPrUtils::GetTagValue(body, "LoginURL");
        loginURL = url.substr(0, url.find('?'));
    }
}

void CHotspotGateClient::RequireLoginHost(const char* host) { m_requiredLoginHost = host ? host : ""; }

bool CHotspotGateClient::WISPrLogin(const char* user, const char* password) {
    if (!m_bInitialized) {
        SetLastError(WISPR_NOT_INITIALIZED);
        return false;
    }
    if (!user || !password) {
        SetLastError(WISPR_BAD_ARGUMENTS);
        return false;
    }
    CAutoLock hold(m_pLock);
    std::lock_guard<std::recursive_mutex> shared(TransportLock());
    CWISPrSession session(m_pTransport, m_pLogger);
    session.RequireLoginHost(m_requiredLoginHost);
    bool result = session.Login(user, password);
    m_loginURLBase = session.GetLoginURLBase();
    m_locationName = session.GetLocationName();
    m_loginURL = session.GetLoginURL();
    m_abortLoginURL = session.GetAbortLoginURL();
    m_logoffURL = session.GetLogoffURL();
    m_bProxied = session.IsProxied();
    SetLastError(session.GetError());
    return result;
}

bool CHotspotGateClient::WISPrLogout(const char* logoffURL) {
    if (!m_bInitialized) {
        SetLastError(WISPR_NOT_INITIALIZED);
        return false;
    }
    if (!logoffURL || !*logoffURL) {
        SetLastError(WISPR_BAD_ARGUMENTS);
        return false;
    }
    CAutoLock hold(m_pLock);
    std::lock_guard<std::recursive_mutex> shared(TransportLock());
    CWISPrSession session(m_pTransport, m_pLogger);
    bool result = session.Logout(logoffURL);
    SetLastError(session.GetError());
    return result;
}
