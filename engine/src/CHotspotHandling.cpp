// Portal classification, WISPr auto-login and the credentials request of
// the HTTP handler thread. Passwords travel only from the credential stores
// to the captive-portal client: no trace or report line carries one.
#include "CHotspotHandling.h"

#include <new>
#include <string>

#include "CAPDatabase.h"
#include "CAutoLoginData.h"
#include "CC2AAutoLoginMsg.h"
#include "CDatabaseManager.h"
#include "CEventsManager.h"
#include "CHotspotGateClient.h"
#include "CHttpHandler.h"
#include "CMeasurementSession.h"
#include "CProviderAutoLoginData.h"
#include "CRuntimeDatabase.h"
#include "CZuvoWiFiProvider.h"
#include "EngineTrace.h"
#include "NMeasureAbort.h"
#include "SAPInfo.h"

namespace {

constexpr unsigned FILE_ID = 50;
// Error "%s|": the operation that found no access point.
constexpr unsigned MSG_NO_AP = 8690;
// "%d|%d|%s|": the classification (WISPr, accept terms, login URL).
constexpr unsigned MSG_CLASSIFIED = 8691;
// Warning "%s|": the operation stopped because the work on the connection ends.
constexpr unsigned MSG_ABORTED = 8692;
// "%d|%d|": the credentials chosen for the login (0 none, 1 the provider's,
// 2 the access point's) and whether they are flagged usable.
constexpr unsigned MSG_CREDENTIALS = 8693;
// Warning "%s|%s|": the provider's credentials are withheld because the
// login URL's host (second) is not one of the provider's (first) login hosts.
constexpr unsigned MSG_HOST_NOT_LISTED = 8694;
// "%d|%d|": the WISPr login's result and the client's last error.
constexpr unsigned MSG_LOGIN_RESULT = 8695;
// Warning "%s|": the provider has no element in the provider credential store.
constexpr unsigned MSG_NO_PROVIDER_ELEMENT = 8696;
// Error "%s|": the provider's credentials could not be marked (no element).
constexpr unsigned MSG_MARK_FAILED = 8697;
// "%d|": why the user may not be asked for credentials: 1 neither manual
// mode, white-listed nor automatic; 2 a dialog is open; 3 the user asked
// never to be shown it; 4 credentials are not stored and not a premium spot;
// 5 the work on the connection ends.
constexpr unsigned MSG_MAY_NOT_ASK = 8698;
// Error: a notification could not be allocated.
constexpr unsigned MSG_ALLOC_FAILED = 8699;
// "%d|": the captive type the default access point is marked with.
constexpr unsigned MSG_CAPTIVE_TYPE = 8700;
// "%d|%d|": the access point's WISPr error set (1), and the reason: 1 a
// premium spot without usable credentials, 2 the provider's login failed.
constexpr unsigned MSG_WISPR_ERROR = 8701;

#define HSH_TRACE(level, id, ...) ENGINE_TRACE(LOG_MODULE_WEB_CHECK, FILE_ID, level, id, __VA_ARGS__)

enum ECredentialSource { SOURCE_NONE = 0, SOURCE_PROVIDER = 1, SOURCE_ACCESS_POINT = 2 };

// The scan merges rewrite a record's name, encryption and provider, and the
// server's topology results its id and portal fields, under the knowledge
// base's lock from their own threads: every field read here from the record
// is a copy taken under that lock (which is recursive). The BSSID never
// changes once the record is made.
std::string SsidText(const SAPInfo* ap) {
    CAPInfoMapLocker hold;
    return ap->m_topology.GetCNRSSID().GetAsStdString();
}

bool IsPremium(const SAPInfo* ap) {
    CAPInfoMapLocker hold;
    return ap->IsPremiumSpot();
}

// The twelve lower-case hex digits the credential stores and the clients
// know an access point by.
std::string BssidText(const SAPInfo* ap) {
    std::string text;
    ap->MacAddress().ToStdString(text);
    return text;
}

std::u16string WideProviderName(const SAPInfo* ap) {
    std::u16string name;
    CAPInfoMapLocker hold;
    ap->m_runtime.GetProvider(name);
    return name;
}

std::string ProviderName(const SAPInfo* ap) {
    const std::u16string name = WideProviderName(ap);
    return std::string(name.begin(), name.end());
}

INT64 NetworkId(const SAPInfo* ap) {
    CAPInfoMapLocker hold;
    return static_cast<INT64>(ap->m_topology.GetCNRID());
}

// The name as report lines show it.
std::u16string ShownSsid(const SAPInfo* ap) { return CHttpHandler::ReportSsidText(SsidText(ap)); }

CZuvoString WideSsid(const SAPInfo* ap) {
    std::u16string wide;
    for (unsigned char byte : SsidText(ap)) wide += static_cast<WCHAR>(byte);
    return CZuvoString(wide.c_str());
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The host a WISPr login URL names, as the web transport reaches it:
// http or https, the authority up to the path, query or fragment, without a
// port. Empty for anything else (another scheme, a user part, a bracketed
// address, a backslash), so that an unusual URL is never taken for a
// listed host.
std::string LoginHost(const std::string& url) {
    std::string lower;
    for (char c : url) lower += LowerAscii(c);
    size_t start;
    if (lower.rfind("https://", 0) == 0) start = 8;
    else if (lower.rfind("http://", 0) == 0) start = 7;
    else return {};
    size_t end = lower.find_first_of("/?#", start);
    std::string authority = lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find_first_of("@\\[]") != std::string::npos) return {};
    size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        std::string port = authority.substr(colon + 1);
        if (port.find_first_not_of("0123456789") != std::string::npos) return {};
        authority.erase(colon);
    }
    return authority;
}

// The login URL as the access points of one hotspot operator share it.
std::string UniqueId(const std::string& loginURL) { return loginURL.substr(0, loginURL.find('?')); }

void SetWisprLoginError(SAPInfo* ap, int reason) {
    ap->m_runtime.SetWisprError(SAPRuntimeParams::WISPR_ERROR_LOGIN);
    HSH_TRACE(LOG_LEVEL_TRACE, MSG_WISPR_ERROR, "%d|%d|", static_cast<int>(SAPRuntimeParams::WISPR_ERROR_LOGIN),
              reason);
}

}  // namespace

bool CHotspotHandling::CheckCaptive(bool& isWISPr, bool& loginOk) {
    isWISPr = false;
    loginOk = false;
    SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%s|", "CheckCaptive");
        return false;
    }
    const std::string ssid = SsidText(ap);
    const std::string bssid = BssidText(ap);
    ReportHTTP(u"Checking for WISPr tag");
    CHotspotGateClient client;
    SCaptiveInfo info = client.GetCaptiveInfo(bssid.c_str(), ssid.c_str());
    HSH_TRACE(LOG_LEVEL_TRACE, MSG_CLASSIFIED, "%d|%d|%s|", info.m_bWISPr ? 1 : 0, info.m_bAcceptTerms ? 1 : 0,
              info.m_loginURL.c_str());
    if (!info.m_bWISPr) ReportHTTP(u"No WISPr tag found");
    if (NMeasureAbort::ShouldAbort(ap)) {
        HSH_TRACE(LOG_LEVEL_WARNING, MSG_ABORTED, "%s|", "CheckCaptive");
        return false;
    }
    if (info.m_bWISPr || info.m_bAcceptTerms) {
        ap->m_runtime.SetWisprError(SAPRuntimeParams::WISPR_ERROR_NONE);
        // A page may be both: it is marked both ways.
        if (info.m_bAcceptTerms) AcceptTermsDetected(ap);
        if (info.m_bWISPr) AutoLogin(client, ap, info.m_loginURL, loginOk);
    }
    isWISPr = info.m_bWISPr;
    return true;
}

void CHotspotHandling::SetCaptiveType(bool isWISPr) {
    SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%s|", "SetCaptiveType");
        return;
    }
    const EAPCaptiveType type = isWISPr ? AP_CAPTIVE_WISPR : AP_CAPTIVE_PORTAL;
    HSH_TRACE(LOG_LEVEL_TRACE, MSG_CAPTIVE_TYPE, "%d|", static_cast<int>(type));
    // Marks the other BSSIDs of the network alike.
    CAPDatabase::GetInstance().SetHotspotGate(ap, type);
}

void CHotspotHandling::AcceptTermsDetected(SAPInfo* ap) {
    if (!ap) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%s|", "AcceptTermsDetected");
        return;
    }
    ReportHTTP(u"Detected Accept Terms on [%s]", ShownSsid(ap).c_str());
    // A new BSSID of the network in a scan, and the topology results, set the
    // login type under the lock too.
    CAPInfoMapLocker hold;
    ap->m_topology.SetAPLoginType(AP_LOGIN_ACCEPT_TERMS);
}

void CHotspotHandling::AutoLogin(CHotspotGateClient& client, SAPInfo* ap, const std::string& loginURL, bool& loginOk) {
    if (!ap) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%s|", "AutoLogin");
        return;
    }
    loginOk = false;
    const std::string ssid = SsidText(ap);
    const std::string bssid = BssidText(ap);
    const std::u16string shown = CHttpHandler::ReportSsidText(ssid);
    ReportHTTP(u"Detected WISPr on [%s]", shown.c_str());

    std::string user, password;
    bool flagged = false;
    ECredentialSource source = SOURCE_NONE;
    if (GetProviderCredentials(ap, user, password, flagged)) {
        // A provider's account goes only to the login pages its list names:
        // any access point may carry the provider's SSID and name a gateway.
        const std::string host = LoginHost(loginURL);
        if (CZuvoWiFiProvider::GetInstance().IsLoginHost(WideProviderName(ap), host)) {
            source = SOURCE_PROVIDER;
            // The login fetches the gateway's page again: it must name the
            // same host, or nothing is sent.
            client.RequireLoginHost(host.c_str());
        } else {
            HSH_TRACE(LOG_LEVEL_WARNING, MSG_HOST_NOT_LISTED, "%s|%s|", ProviderName(ap).c_str(), host.c_str());
            password.assign(password.size(), '\0');
            user.clear();
            password.clear();
            flagged = false;
        }
    }
    if (source == SOURCE_NONE && GetAPCredentials(ap, loginURL, user, password, flagged)) source = SOURCE_ACCESS_POINT;
    const bool usable = source != SOURCE_NONE && flagged;
    HSH_TRACE(LOG_LEVEL_TRACE, MSG_CREDENTIALS, "%d|%d|", static_cast<int>(source), usable ? 1 : 0);

    if (usable) {
        ReportHTTP(u"WISPr login to [%s] with user [%S]", shown.c_str(), user.c_str());
        loginOk = DoWISPrLogin(client, ap, user, password);
        password.assign(password.size(), '\0');
        const eWISPrErrors error = client.GetLastError();
        HSH_TRACE(LOG_LEVEL_TRACE, MSG_LOGIN_RESULT, "%d|%d|", loginOk ? 1 : 0, static_cast<int>(error));
        if (NMeasureAbort::ShouldAbort(ap)) {
            HSH_TRACE(LOG_LEVEL_WARNING, MSG_ABORTED, "%s|", "AutoLogin");
            loginOk = false;
            return;
        }
        const std::u16string provider = WideProviderName(ap);
        if (loginOk) {
            ReportHTTP(u"Successful WISPr login to [%s] with user [%S]", shown.c_str(), user.c_str());
            if (source == SOURCE_PROVIDER) {
                CAPDatabase::SetProviderCredentialsStatus(provider, AP_CREDENTIALS_STORED);
                CMeasurementSession::GetInstance().ProviderEvent(true, NetworkId(ap), WideSsid(ap), 0);
            }
            return;
        }
        ReportHTTP(u"Failed WISPr login to [%s] for user [%S]. Error code: [%d]", shown.c_str(), user.c_str(),
                   static_cast<int>(error));
        if (error == WISPR_LOGIN_REJECTED && source == SOURCE_PROVIDER) {
            MarkProviderCredentials(ap, false);
            CAPDatabase::SetProviderCredentialsStatus(provider, AP_CREDENTIALS_REJECTED);
            CMeasurementSession::GetInstance().ProviderEvent(false, NetworkId(ap), WideSsid(ap), WISPR_LOGIN_REJECTED);
        }
        if (source == SOURCE_ACCESS_POINT && error == WISPR_LOGIN_REJECTED && CanAskCredentials(ap))
            AskCredentials(bssid, true);
        else if (source == SOURCE_PROVIDER) SetWisprLoginError(ap, 2);
        return;
    }
    password.assign(password.size(), '\0');
    if (IsPremium(ap)) SetWisprLoginError(ap, 1);
    else if (CanAskCredentials(ap)) AskCredentials(bssid, false);
}

bool CHotspotHandling::GetProviderCredentials(SAPInfo* ap, std::string& user, std::string& password, bool& set) {
    set = false;
    if (!ap || !IsPremium(ap)) return false;
    const std::u16string provider = WideProviderName(ap);
    SProviderAutoLoginElement element;
    if (!CProviderAutoLoginData::GetInstance().GetData(provider, element)) {
        HSH_TRACE(LOG_LEVEL_WARNING, MSG_NO_PROVIDER_ELEMENT, "%s|", ProviderName(ap).c_str());
        return false;
    }
    user = element.GetUser();
    password = element.GetPassword();
    // The spot's prefix or suffix decorates the account's user name.
    if (IWiFiProvider* directory = CWiFiProviderFactory::GetWiFiProviderFactory()) {
        if (IWiFiProviderData* data = directory->GetProviderData(provider))
            user = data->GetLoginUser(SsidText(ap), user);
    }
    set = element.GetSet();
    return true;
}

bool CHotspotHandling::GetAPCredentials(SAPInfo* ap, const std::string& loginURL, std::string& user,
                                        std::string& password, bool& valid) {
    valid = false;
    if (!ap) return false;
    SAutoLoginElement element;
    element.SetBssid(BssidText(ap));
    element.SetSsid(SsidText(ap));
    element.SetUniqueId(UniqueId(loginURL));
    CAutoLoginData::GetInstance().SetElement(element);
    if (!element.GetSet()) return false;
    valid = element.GetValid();
    user = element.GetUser();
    password = element.GetPassword();
    return true;
}

bool CHotspotHandling::DoWISPrLogin(CHotspotGateClient& client, SAPInfo* ap, const std::string& user,
                                    const std::string& password) {
    const bool ok = client.WISPrLogin(user.c_str(), password.c_str());
    if (!ap) return ok;
    std::string loginURLBase, locationName, loginURL, abortLoginURL, logoffURL;
    bool proxied = false;
    client.GetWISPrData(loginURLBase, locationName, loginURL, abortLoginURL, logoffURL, proxied);
    // The connection manager's disconnection reads and clears the login
    // state from its own thread: both sides hold the database's lock.
    CAPInfoMapLocker hold;
    ap->m_runtime.SetWISPrLogin(ok);
    // A gateway that names no logoff URL this time keeps the one it gave before.
    if (logoffURL.empty()) logoffURL = ap->m_runtime.GetLogoffURL();
    ap->m_runtime.SetWISPrData(loginURLBase, locationName, loginURL, abortLoginURL, logoffURL, proxied);
    return ok;
}

void CHotspotHandling::MarkProviderCredentials(SAPInfo* ap, bool valid) {
    if (!ap) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%s|", "MarkProviderCredentials");
        return;
    }
    if (!CProviderAutoLoginData::GetInstance().MarkCredentialsValidity(WideProviderName(ap), valid))
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_MARK_FAILED, "%s|", ProviderName(ap).c_str());
}

bool CHotspotHandling::CanAskCredentials(SAPInfo* ap) {
    if (!ap) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_NO_AP, "%s|", "CanAskCredentials");
        return false;
    }
    bool white = false, automatic = false, canShow = false, doNotShow = false, premium = false;
    {
        CAPInfoMapLocker hold;
        white = ap->InWhiteList();
        automatic = ap->IsAutoConnectToCP();
        canShow = ap->CanShowCredentialsDialog();
        doNotShow = ap->m_runtime.GetDoNotShowDialog();
        premium = ap->IsPremiumSpot();
    }
    int refusal = 0;
    if (!CDatabaseManager::GetInstance().IsManualMode() && !white && !automatic) refusal = 1;
    else if (!canShow) refusal = 2;
    else if (doNotShow) refusal = 3;
    else if (!CRuntimeDatabase::GetInstance().GetStoreCredentials() && !premium) refusal = 4;
    else if (NMeasureAbort::ShouldAbort(ap)) {
        HSH_TRACE(LOG_LEVEL_WARNING, MSG_ABORTED, "%s|", "CanAskCredentials");
        refusal = 5;
    }
    if (refusal == 0) return true;
    HSH_TRACE(LOG_LEVEL_TRACE, MSG_MAY_NOT_ASK, "%d|", refusal);
    return false;
}

void CHotspotHandling::AskCredentials(const std::string& bssidText, bool rejected) {
    ReportHTTP(u"Show Credentials");
    // Kind 1: stored credentials were rejected; 0: none could be used.
    auto* msg = new (std::nothrow)
        CC2AAutoLoginMsg(bssidText, static_cast<CC2AAutoLoginMsg::eMessageType>(rejected ? 1 : 0));
    if (!msg) {
        HSH_TRACE(LOG_LEVEL_ERROR, MSG_ALLOC_FAILED, "");
        return;
    }
    RaiseC2AMsg(msg);
}
