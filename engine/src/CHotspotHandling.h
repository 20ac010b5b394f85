// What the HTTP handler thread does about a hotspot once a verification pass
// has met a captive portal or settled a connection: classify the portal, log
// in to WISPr with stored credentials, ask the user for credentials, mark
// accept-terms portals, show the disclaimer of an unknown open network, open
// the browser, and give up an access point that is of no use. Everything
// here runs on the HTTP handler thread and keeps no state of its own.
#pragma once

#include <string>

struct SAPInfo;
class CHotspotGateClient;

class CHotspotHandling {
public:
    // Classifies the default access point's portal and, for WISPr, logs in.
    // True when the classification was completed.
    static bool CheckCaptive(bool& isWISPr, bool& loginOk);
    // Marks the default access point (and its SSID's siblings) captive type 2
    // for WISPr, 1 otherwise.
    static void SetCaptiveType(bool isWISPr);
    static void AcceptTermsDetected(SAPInfo* ap);
    static void AutoLogin(CHotspotGateClient& client, SAPInfo* ap, const std::string& loginURL, bool& loginOk);
    static bool GetProviderCredentials(SAPInfo* ap, std::string& user, std::string& password, bool& set);
    static bool GetAPCredentials(SAPInfo* ap, const std::string& loginURL, std::string& user, std::string& password,
                                 bool& valid);
    static bool DoWISPrLogin(CHotspotGateClient& client, SAPInfo* ap, const std::string& user,
                             const std::string& password);
    static void MarkProviderCredentials(SAPInfo* ap, bool valid);
    static bool CanAskCredentials(SAPInfo* ap);
    static void AskCredentials(const std::string& bssidText, bool rejected);
    // Parks the detectors, tells the connection manager (message 28, ApChange
    // false) and marks the access point given up (connection state 4).
    static void StopDetector(SAPInfo* ap);
    // Asks the desktop application to open the search page, or a premium
    // spot's create-account link (C2A 5).
    static void OpenBrowser(SAPInfo* ap);
    static void CheckDisclaimer(SAPInfo* ap);
};
