// Placeholder: portal classification and WISPr login are not built yet, so a
// captive portal is never classified and nobody is logged in.
#include "CHotspotHandling.h"

bool CHotspotHandling::CheckCaptive(bool& isWISPr, bool& loginOk) {
    isWISPr = false;
    loginOk = false;
    return false;
}

void CHotspotHandling::SetCaptiveType(bool) {}
void CHotspotHandling::AcceptTermsDetected(SAPInfo*) {}
void CHotspotHandling::AutoLogin(CHotspotGateClient&, SAPInfo*, const std::string&, bool& loginOk) { loginOk = false; }
bool CHotspotHandling::GetProviderCredentials(SAPInfo*, std::string&, std::string&, bool& set) {
    set = false;
    return false;
}
bool CHotspotHandling::GetAPCredentials(SAPInfo*, const std::string&, std::string&, std::string&, bool& valid) {
    valid = false;
    return false;
}
bool CHotspotHandling::DoWISPrLogin(CHotspotGateClient&, SAPInfo*, const std::string&, const std::string&) {
    return false;
}
void CHotspotHandling::MarkProviderCredentials(SAPInfo*, bool) {}
bool CHotspotHandling::CanAskCredentials(SAPInfo*) { return false; }
void CHotspotHandling::AskCredentials(const std::string&, bool) {}
