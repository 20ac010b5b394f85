// The engine's captive-portal client: classifies the network just joined by
// fetching the service's test page without following redirects, and logs in
// to and out of WISPr hotspots. Made for one classification, login or logout
// and destroyed afterwards; never copied.
#pragma once

#include <string>

#include "HotspotGateApi.h"
#include "SCaptiveInfo.h"
#include "eWISPrErrors.h"

class ILogger;
class ILock;
class IHTTPTransport;

class HOTSPOTGATE_API CHotspotGateClient {
public:
    CHotspotGateClient();
    ~CHotspotGateClient();
    CHotspotGateClient(const CHotspotGateClient&) = delete;
    CHotspotGateClient& operator=(const CHotspotGateClient&) = delete;

    // bssid and ssid only name the page dump.
    SCaptiveInfo GetCaptiveInfo(const char* bssid, const char* ssid);
    bool WISPrLogin(const char* user, const char* password);
    // The following logins send credentials only to a login page on this
    // host (ASCII case ignored); null or empty: any host.
    void RequireLoginHost(const char* host);
    bool WISPrLogout(const char* logoffURL);
    void GetWISPrData(std::string& loginURLBase, std::string& locationName, std::string& loginURL,
                      std::string& abortLoginURL, std::string& logoffURL, bool& proxied) const;
    eWISPrErrors GetLastError() const { return m_lastError; }
    void SetLogging(const char* path);

private:
    bool Init();
    void SetLastError(eWISPrErrors e);
    bool GetCaptiveInfoInternal(const std::string& url, std::string& headers, std::string& body, int32_t& httpStatus,
                                SCaptiveInfo& info);
    void CheckAcceptTermsPortal(const std::string& body, bool& acceptTerms);
    void CheckIfWISPr(const std::string& headers, const std::string& body, int32_t httpStatus, bool& isWISPr,
                      std::string& loginURL);

    eWISPrErrors m_lastError = WISPR_NO_ERROR;
    ILogger* m_pLogger = nullptr;
    IHTTPTransport* m_pTransport = nullptr;
    bool m_bInitialized = false;
    std::string m_loginURLBase;
    std::string m_locationName;
    std::string m_loginURL;
    std::string m_abortLoginURL;
    std::string m_logoffURL;
    bool m_bProxied = false;
    std::string m_requiredLoginHost;
    ILock* m_pLock = nullptr;
};
