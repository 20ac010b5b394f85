// The exported C functions: thin wrappers around the singleton. Except for
// ZuvoInit, ZuvoTerminate and the setters, each answers false without
// touching its outputs while no engine session is open.
#include "PartnerApi.h"

#include "CPartnerApiSingleton.h"

namespace {

CPartnerApiSingleton& Sdk() { return CPartnerApiSingleton::GetInstance(); }

template <typename F>
bool WhenOpen(F call) {
    CPartnerApiSingleton& sdk = Sdk();
    if (!CPartnerApiSingleton::IsInitialized()) return false;
    return call(sdk);
}

}  // namespace

extern "C" {

bool ZuvoInit(const char* clientKey) {
    CPartnerApiSingleton& sdk = Sdk();
    if (!sdk.Init(clientKey)) return false;
    // A program that uses only these functions gets its callbacks from now
    // on, not only after the first re-opened session. Without them it would
    // wait for callbacks that cannot come: the start fails, and the session
    // it opened is closed.
    if (!sdk.RegisterCallbacks()) {
        sdk.EndSession();
        return false;
    }
    return true;
}

bool ZuvoTerminate() {
    Sdk();
    return CPartnerApiSingleton::Terminate();
}

bool ZuvoSetStatusChangedCallback(ZuvoStatusChangedCallback callback) {
    return Sdk().SetCallbackStatusChange(callback);
}
bool ZuvoSetConnectionStatusChangedCallback(ZuvoConnectionStatusChangedCallback callback) {
    return Sdk().SetCallbackConnectStatusChange(callback);
}
bool ZuvoSetListRefreshedCallback(ZuvoListRefreshedCallback callback) {
    return Sdk().SetCallbackListRefreshed(callback);
}
bool ZuvoSetConnectionFailedCallback(ZuvoConnectionFailedCallback callback) {
    return Sdk().SetCallbackConnectionFailed(callback);
}
bool ZuvoSetConnectedCallback(ZuvoConnectedCallback callback) { return Sdk().SetCallbackConnected(callback); }
bool ZuvoSetDisconnectedCallback(ZuvoDisconnectedCallback callback) { return Sdk().SetCallbackDisconnected(callback); }
bool ZuvoSetConnectionModeChangedCallback(ZuvoConnectionModeChangedCallback callback) {
    return Sdk().SetCallbackConnectModeChange(callback);
}

bool ZuvoGetStartupMode(eZuvoStartupMode* mode) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetStartupMode(mode); });
}
bool ZuvoGetVersion(ZuvoLong* version) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetZuvoVersion(version); });
}
bool ZuvoGetRoamAp(ZuvoApInfo* ap) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetRoamAp(ap); });
}
bool ZuvoGetLocation(ZuvoApLocation* location) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetLocation(location); });
}
bool ZuvoGetConnectionStatus(eZuvoConnectionStatus* status) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetConnectionStatus(status); });
}
bool ZuvoGetConnectionMode(eZuvoConnectionMode* mode) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetConnectionMode(mode); });
}
bool ZuvoGetSeenApList(eZuvoApType type, std::vector<ZuvoApInfo>* list) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetSeenApList(type, list); });
}
bool ZuvoGetPreferredApList(std::vector<ZuvoApInfo>* list) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetPreferredApList(list); });
}
bool ZuvoGetConnectionBandwidth(ZuvoLong* bandwidth) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetConnectionBandwidth(bandwidth); });
}
bool ZuvoGetManualAp(ZuvoApInfo* ap) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetManualAp(ap); });
}
bool ZuvoGetConnectedAp(ZuvoApInfo* ap) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetConnectedAp(ap); });
}
bool ZuvoGetApBySSID(const char* ssid, ZuvoApInfo* ap) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetApBySSID(ssid, ap); });
}
bool ZuvoGetApByBSSID(const unsigned char* bssid, ZuvoApInfo* ap) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetApByBSSID(bssid, ap); });
}
bool ZuvoGetStatus(ZuvoStatus* status) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.GetZuvoStatus(status); });
}
bool ZuvoSetStartupMode(eZuvoStartupMode mode) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.SetStartupMode(mode); });
}
bool ZuvoSetIdleMode() {
    return WhenOpen([](CPartnerApiSingleton& s) { return s.SetIdleMode(); });
}
bool ZuvoActivateManualMode() {
    return WhenOpen([](CPartnerApiSingleton& s) { return s.ActivateManualMode(); });
}
bool ZuvoDisableLogs() {
    return WhenOpen([](CPartnerApiSingleton& s) { return s.DisableLogs(); });
}
bool ZuvoEnableLogs() {
    return WhenOpen([](CPartnerApiSingleton& s) { return s.EnableLogs(); });
}
bool ZuvoIgnoreOtherWifiManager(bool ignore) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.IgnoreOtherWifiManager(ignore); });
}
bool ZuvoDisconnect() {
    return WhenOpen([](CPartnerApiSingleton& s) { return s.Disconnect(); });
}
bool ZuvoConnect() {
    return WhenOpen([](CPartnerApiSingleton& s) { return s.Connect(); });
}
bool ZuvoConnectByBSSID(const unsigned char* bssid, const char* key) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.ConnectByBSSID(bssid, key); });
}
bool ZuvoConnectBySSID(const char* ssid, const char* key) {
    return WhenOpen([&](CPartnerApiSingleton& s) { return s.ConnectBySSID(ssid, key); });
}

}  // extern "C"
