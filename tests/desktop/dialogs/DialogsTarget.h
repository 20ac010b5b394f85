// The engine's side of the desktop's command queue for the dialogs' tests:
// a machine's Wi-Fi profiles, the provider's stored credentials and the
// preferences it was sent, each operation able to fail as a stopped service
// fails. Queued commands arrive on the queue's worker: read under the lock.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "CGUIToCore.h"

class DialogsTarget : public IGUIToCoreTarget {
public:
    struct SProfile {
        std::string ssid;
        std::u16string key;
        int32_t enc;
        int32_t auth;
    };
    struct SCredentials {
        std::string bssid;
        std::u16string provider;
        std::string user;
        std::string password;
        bool shared = false;
        bool set = false;
    };

    // What fails (as with Warden stopped), and the status a creation answers.
    std::atomic<bool> down{false};
    std::atomic<int32_t> createStatus{0};
    std::atomic<int32_t> removeStatus{0};

    std::vector<SProfile> Profiles() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_profiles;
    }
    void AddProfile(const std::string& ssid) {
        std::lock_guard<std::mutex> g(m_lock);
        m_profiles.push_back({ssid, u"", 0, 0});
    }
    SCredentials Credentials() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_credentials;
    }
    void StoreCredentials(const std::string& user, const std::string& password, bool set) {
        std::lock_guard<std::mutex> g(m_lock);
        m_credentials.user = user;
        m_credentials.password = password;
        m_credentials.set = set;
    }
    int Calls() const { return m_calls; }
    int CredentialCommands() const { return m_credentialCommands; }
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_commands;
    }

    bool ActivateManualMode() override { return Note("ActivateManualMode"); }
    bool Connect() override { return Note("Connect"); }
    bool Disconnect() override { return Note("Disconnect"); }
    bool IgnoreOtherWifiManager(bool) override { return Note("IgnoreOtherWifiManager"); }
    bool ConnectByBSSID(const std::string&, const std::u16string&) override { return Note("ConnectByBSSID"); }
    bool EnableLogs() override { return Note("EnableLogs"); }
    bool DisableLogs() override { return Note("DisableLogs"); }
    bool SetIdleMode() override { return Note("SetIdleMode"); }
    bool Login(const std::string&, const std::string&) override { return Note("Login"); }
    bool Logout() override { return Note("Logout"); }
    bool CancelLogin() override { return Note("CancelLogin"); }
    bool RestartEngine() override { return Note("RestartEngine"); }
    bool RetrievePassword(const std::string&) override { return Note("RetrievePassword"); }
    bool SetCaptureHtmlEvent() override { return Note("SetCaptureHtmlEvent"); }
    bool RestartDriver(bool) override { return Note("RestartDriver"); }
    bool SetAutoLoginCredDlgOpen(const std::string&, bool) override { return Note("SetAutoLoginCredDlgOpen"); }
    bool SetAutoLoginCredDlgState(const std::string&, bool) override { return Note("SetAutoLoginCredDlgState"); }
    bool RemoveAutoLoginCred(const std::string&, const std::u16string&) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_credentials.set = false;  // the texts stay, as the engine keeps them
        m_commands.push_back("RemoveAutoLoginCred");
        return true;
    }
    bool SetAutoLoginCred(const std::string& bssid, const std::u16string& provider, const std::string& user,
                          const std::string& password, bool shared) override {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_credentialCommands;
        m_credentials = {bssid, provider, user, password, shared, true};
        m_commands.push_back("SetAutoLoginCred");
        return true;
    }
    bool SetIsToolbarInstalled(bool) override { return Note("SetIsToolbarInstalled"); }
    bool SetTechWinState(bool) override { return Note("SetTechWinState"); }
    bool SetPreferences(const SGUIToCorePreferences&) override { return Note("SetPreferences"); }
    bool SetConfirmationData(const std::string&, int32_t, bool) override { return Note("SetConfirmationData"); }
    bool SetForceTopology() override { return Note("SetForceTopology"); }
    bool SetOpenBrowser(const std::string&, bool) override { return Note("SetOpenBrowser"); }

    bool RemoveProfiles(const std::vector<std::string>& ssids, int32_t& status) override {
        ++m_calls;
        if (down) return false;
        status = removeStatus;
        if (status != 0) return true;
        std::lock_guard<std::mutex> g(m_lock);
        for (const std::string& ssid : ssids)
            m_profiles.erase(
                std::remove_if(m_profiles.begin(), m_profiles.end(), [&](const SProfile& p) { return p.ssid == ssid; }),
                m_profiles.end());
        return true;
    }
    bool CreateProfile(const std::string& ssid, const std::u16string& key, int32_t enc, int32_t auth, int32_t,
                       int32_t& status) override {
        ++m_calls;
        if (down) return false;
        status = createStatus;
        if (status == 0) {
            std::lock_guard<std::mutex> g(m_lock);
            m_profiles.push_back({ssid, key, enc, auth});
        }
        return true;
    }
    bool GetProfiles(std::vector<std::string>& names) override {
        ++m_calls;
        if (down) return false;
        std::lock_guard<std::mutex> g(m_lock);
        for (const SProfile& p : m_profiles) names.push_back(p.ssid);
        return true;
    }
    bool GetAutoLoginCred(const std::string&, const std::u16string&, std::string& user, std::string& password,
                          bool& shared) override {
        ++m_calls;
        if (down) return false;
        // Answered whether set or not, as the engine does.
        std::lock_guard<std::mutex> g(m_lock);
        user = m_credentials.user;
        password = m_credentials.password;
        shared = m_credentials.shared;
        return true;
    }
    bool IsAutoLoginCredSet(const std::string&, bool& set) override {
        ++m_calls;
        if (down) return false;
        std::lock_guard<std::mutex> g(m_lock);
        set = m_credentials.set;
        return true;
    }

private:
    bool Note(const char* what) {
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.push_back(what);
        return true;
    }

    std::mutex m_lock;
    std::vector<SProfile> m_profiles;
    SCredentials m_credentials;
    std::vector<std::string> m_commands;
    std::atomic<int> m_calls{0};
    std::atomic<int> m_credentialCommands{0};
};
