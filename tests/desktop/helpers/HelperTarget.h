// The engine's side of the desktop's command queue for the helpers' tests:
// the provider's stored credentials it answers, and the topology requests
// it received.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "CGUIToCore.h"

// Stands in for the engine behind a CGUIToCore queue, so that dialog code can issue commands with
// no engine running. Most overrides ignore their arguments and report success; the exceptions
// count a request, fill output parameters or check which credentials are asked for. The browser
// dialog tests construct it before the queue that takes it, so it is destroyed after that queue.
class HelperTarget : public IGUIToCoreTarget {
public:
    // Plain strings without a lock: set them before a command that reads them can run on another
    // thread.
    std::string user;
    std::string password;
    // Atomic, so a test can poll it while commands are still being delivered.
    std::atomic<int> topologyRequests{0};

    bool ActivateManualMode() override { return true; }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool IgnoreOtherWifiManager(bool) override { return true; }
    bool ConnectByBSSID(const std::string&, const std::u16string&) override { return true; }
    bool EnableLogs() override { return true; }
    bool DisableLogs() override { return true; }
    bool SetIdleMode() override { return true; }
    bool Login(const std::string&, const std::string&) override { return true; }
    bool Logout() override { return true; }
    bool CancelLogin() override { return true; }
    bool RestartEngine() override { return true; }
    bool RetrievePassword(const std::string&) override { return true; }
    bool SetCaptureHtmlEvent() override { return true; }
    bool RestartDriver(bool) override { return true; }
    bool SetAutoLoginCredDlgOpen(const std::string&, bool) override { return true; }
    bool SetAutoLoginCredDlgState(const std::string&, bool) override { return true; }
    bool RemoveAutoLoginCred(const std::string&, const std::u16string&) override { return true; }
    bool SetAutoLoginCred(const std::string&, const std::u16string&, const std::string&, const std::string&,
                          bool) override {
        return true;
    }
    bool SetIsToolbarInstalled(bool) override { return true; }
    bool SetTechWinState(bool) override { return true; }
    bool SetPreferences(const SGUIToCorePreferences&) override { return true; }
    bool SetConfirmationData(const std::string&, int32_t, bool) override { return true; }
    // Counts each call, repeats included, so a test can expect exactly one request.
    bool SetForceTopology() override {
        ++topologyRequests;
        return true;
    }
    bool SetOpenBrowser(const std::string&, bool) override { return true; }
    bool RemoveProfiles(const std::vector<std::string>&, int32_t& status) override {
        status = 0;
        return true;
    }
    bool CreateProfile(const std::string&, const std::u16string&, int32_t, int32_t, int32_t, int32_t& status) override {
        status = 0;
        return true;
    }
    // Succeeds without touching the list, so a caller's empty list stays empty.
    bool GetProfiles(std::vector<std::string>&) override { return true; }
    // An empty BSSID or one of only zeros and separators, such as "00:00:00:00:00:00", passes;
    // "00:1A:00:00:00:00" fails at the "1". The provider must match exactly, case included. On
    // refusal the outputs keep the caller's values; on success they may be empty strings if the
    // test set none.
    bool GetAutoLoginCred(const std::string& bssid, const std::u16string& provider, std::string& u, std::string& p,
                          bool& shared) override {
        // The provider's own credentials: asked without an access point.
        if (bssid.find_first_not_of("0:-") != std::string::npos || provider != u"Trustive") return false;
        u = user;
        p = password;
        shared = false;
        return true;
    }
    // The return value says the query worked; the answer is in the output, and stays false even
    // when user and password are filled.
    bool IsAutoLoginCredSet(const std::string&, bool& set) override {
        set = false;
        return true;
    }
};
