#include "CGUIToCore.h"

#include <string.h>

#include <cstdio>
#include <new>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CConductorDatabase.h"
#include "CInsiderApiSingleton.h"
#include "CLogger.h"
#include "CPartnerApiSingleton.h"
#include "CUserPrefs.h"
#include "ConductorTrace.h"
#include "ILock.h"
#include "NStrOpers.h"
#include "SGuiAPInfo.h"
#include "platform/Threads.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

// Source-file id of this file's trace records.
constexpr unsigned FILE_ID = 21;
// "%u|": the milliseconds waited for the worker, which is left running.
constexpr unsigned MSG_WORKER_LEFT = 3105;

// Secrets leave no copy behind in freed memory.
template <typename Text>
void Wipe(Text& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size() * sizeof(typename Text::value_type));
}

// Each character becomes its low 8 bits, as the server expects: no code
// page is applied, so characters beyond Latin-1 change.
std::string LowBytes(const std::u16string& text) {
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) narrow[i] = static_cast<char>(text[i] & 0xff);
    return narrow;
}

std::string BssidText(const CMacAddr& bssid) {
    std::string text;
    bssid.ToStdString(text);
    return text;
}

// The engine through the two SDK singletons.
class CSdkTarget final : public IGUIToCoreTarget {
public:
    bool ActivateManualMode() override { return Public().ActivateManualMode(); }
    bool Connect() override { return Public().Connect(); }
    bool Disconnect() override { return Public().Disconnect(); }
    bool IgnoreOtherWifiManager(bool ignore) override { return Public().IgnoreOtherWifiManager(ignore); }
    bool ConnectByBSSID(const std::string& bssid, const std::u16string& key) override {
        return Public().ConnectByBSSID(bssid, key);
    }
    bool EnableLogs() override { return Public().EnableLogs(); }
    bool DisableLogs() override { return Public().DisableLogs(); }
    bool SetIdleMode() override { return Public().SetIdleMode(); }

    bool Login(const std::string& user, const std::string& password) override {
        return Internal().Login(user, password);
    }
    bool Logout() override { return Internal().Logout(); }
    bool CancelLogin() override { return Internal().CancelLogin(); }
    bool RestartEngine() override { return Internal().RestartEngine(); }
    bool RetrievePassword(const std::string& email) override { return Internal().RetrievePassword(email); }
    bool SetCaptureHtmlEvent() override { return Internal().SetCaptureHtmlEvent(); }
    bool RestartDriver(bool state) override { return Internal().RestartDriver(state); }
    bool SetAutoLoginCredDlgOpen(const std::string& bssid, bool open) override {
        return Internal().SetAutoLoginCredDlgOpen(bssid, open);
    }
    bool SetAutoLoginCredDlgState(const std::string& bssid, bool state) override {
        return Internal().SetAutoLoginCredDlgState(bssid, state);
    }
    bool RemoveAutoLoginCred(const std::string& bssid, const std::u16string& provider) override {
        return Internal().RemoveAutoLoginCred(bssid, provider);
    }
    bool SetAutoLoginCred(const std::string& bssid, const std::u16string& provider, const std::string& user,
                          const std::string& password, bool shared) override {
        return Internal().SetAutoLoginCred(bssid, provider, user, password, shared);
    }
    bool SetIsToolbarInstalled(bool installed) override { return Internal().SetIsToolbarInstalled(installed); }
    bool SetTechWinState(bool state) override { return Internal().SetTechWinState(state); }
    bool SetPreferences(const SGUIToCorePreferences& v) override {
        return Internal().SetPreferences(v.autoOther, v.autoAccept, v.autoCredentials, v.detectAccept,
                                         v.detectCredentials, v.storeCredentials, v.manualConnectTimeout,
                                         v.manualObtainTimeout, v.autoConnectTimeout, v.autoObtainTimeout,
                                         v.disconnectTimeout, v.autoHttpDetectFirstTimeout, v.autoHttpDetectTimeout,
                                         v.manualHttpDetectTimeout, v.httpDelayTimeout);
    }
    bool SetConfirmationData(const std::string& bssid, int32_t answer, bool flag) override {
        return Internal().SetConfirmationData(bssid, answer, flag);
    }
    bool SetForceTopology() override { return Internal().SetForceTopology(); }
    bool SetOpenBrowser(const std::string& bssid, bool captive) override {
        return Internal().SetOpenBrowser(bssid, captive);
    }

    bool RemoveProfiles(const std::vector<std::string>& ssids, int32_t& status) override {
        zuvo::zuvoeng::CStatus answer;
        const bool ok = Internal().RemoveProfiles(ssids, answer);
        status = answer.GetStatus();
        return ok;
    }
    bool CreateProfile(const std::string& ssid, const std::u16string& key, int32_t enc, int32_t auth, int32_t network,
                       int32_t& status) override {
        zuvo::zuvoeng::CStatus answer;
        const bool ok = Internal().CreateProfile(ssid, key, static_cast<zuvo::zuvoeng::EENC_TYPE>(enc),
                                                 static_cast<zuvo::zuvoeng::EAUTH_TYPE>(auth),
                                                 static_cast<zuvo::zuvoeng::ENETWORK_TYPE>(network), answer);
        status = answer.GetStatus();
        return ok;
    }
    bool GetProfiles(std::vector<std::string>& names) override {
        zuvo::zuvoeng::CSsidVec profiles;
        if (!Internal().GetProfiles(profiles)) return false;
        names = profiles.GetSsidVec();
        return true;
    }
    bool GetAutoLoginCred(const std::string& bssid, const std::u16string& provider, std::string& user,
                          std::string& password, bool& shared) override {
        return Internal().GetAutoLoginCred(bssid, provider, user, password, shared);
    }
    bool IsAutoLoginCredSet(const std::string& bssid, bool& set) override {
        return Internal().IsAutoLoginCredSet(bssid, set);
    }

private:
    static CPartnerApiSingleton& Public() { return CPartnerApiSingleton::GetInstance(); }
    static CInsiderApiSingleton& Internal() { return CInsiderApiSingleton::GetInstance(); }
};

template <typename Payload>
const Payload* As(const CGUIToCoreMsg& message) {
    return dynamic_cast<const Payload*>(message.GetPayload());
}

}  // namespace

SGUIToCorePayload::~SGUIToCorePayload() = default;
SGUIToCoreBssidKey::~SGUIToCoreBssidKey() { Wipe(key); }
SGUIToCoreLogin::~SGUIToCoreLogin() { Wipe(password); }
SGUIToCoreCredentials::~SGUIToCoreCredentials() { Wipe(password); }
IGUIToCoreTarget::~IGUIToCoreTarget() = default;

// What the instance and its worker share. The worker holds its own
// reference, so a worker left running by Terminate never meets freed
// events or a freed lock.
struct CGUIToCore::SQueue {
    explicit SQueue(IGUIToCoreTarget& t) : target(t) {}
    ~SQueue() {
        for (CGUIToCoreMsg* message : messages) delete message;
        if (messageEvent) CloseHandle(messageEvent);
        if (exitEvent) CloseHandle(exitEvent);
        delete lock;
    }
    SQueue(const SQueue&) = delete;
    SQueue& operator=(const SQueue&) = delete;

    // Takes every queued message, oldest first.
    std::vector<CGUIToCoreMsg*> TakeAll() {
        std::vector<CGUIToCoreMsg*> taken;
        CAutoLock hold(lock);
        taken.swap(messages);
        return taken;
    }

    IGUIToCoreTarget& target;
    ILock* lock = nullptr;
    HANDLE messageEvent = nullptr;
    HANDLE exitEvent = nullptr;
    // Both under the lock.
    std::vector<CGUIToCoreMsg*> messages;
    bool terminated = false;
};

CGUIToCore& CGUIToCore::GetInstance() {
    static CSdkTarget sdk;
    static CGUIToCore instance(sdk);
    return instance;
}

CGUIToCore::CGUIToCore(IGUIToCoreTarget& target, uint32_t terminateWaitMs)
    : m_target(target), m_terminateWaitMs(terminateWaitMs), m_queue(std::make_shared<SQueue>(target)) {
    SQueue& q = *m_queue;
    q.lock = dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock));
    if (!q.lock) return;
    q.messageEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    q.exitEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!q.messageEvent || !q.exitEvent) return;
    auto* reference = new (std::nothrow) std::shared_ptr<SQueue>(m_queue);
    if (!reference) return;
    DWORD id = 0;
    m_thread = CreateThread(nullptr, 0, &CGUIToCore::GUIToCoreThread, reference, 0, &id);
    if (!m_thread) delete reference;
}

CGUIToCore::~CGUIToCore() { Terminate(); }

DWORD CGUIToCore::GUIToCoreThread(LPVOID arg) {
    std::unique_ptr<std::shared_ptr<SQueue>> reference(static_cast<std::shared_ptr<SQueue>*>(arg));
    SQueue& queue = **reference;
    // The message event first: commands queued before Terminate run before
    // the worker leaves.
    HANDLE events[2] = {queue.messageEvent, queue.exitEvent};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0) SendGUIToCoreMsg(queue);
        if (woke == WAIT_OBJECT_0 + 1) return 0;
    }
}

void CGUIToCore::SendGUIToCoreMsg(SQueue& queue) {
    // Commands queued meanwhile set the event again and form the next batch.
    for (CGUIToCoreMsg* message : queue.TakeAll()) {
        if (!message) continue;
        Execute(queue.target, *message);
        delete message;
    }
}

void CGUIToCore::Execute(IGUIToCoreTarget& target, const CGUIToCoreMsg& message) {
    // The SDK's answer is not used: results arrive as engine notifications.
    switch (message.GetId()) {
    case GUI_TO_CORE_ACTIVATE_MANUAL_MODE: target.ActivateManualMode(); break;
    case GUI_TO_CORE_ACTIVATE_OPTIMIZER: target.Connect(); break;
    case GUI_TO_CORE_DISCONNECT_AP: target.Disconnect(); break;
    case GUI_TO_CORE_IGNORE_OTHER_WIFI_MANAGER:
        if (auto* p = As<SGUIToCoreFlag>(message)) target.IgnoreOtherWifiManager(p->flag);
        break;
    case GUI_TO_CORE_CONNECT_AP:
        if (auto* p = As<SGUIToCoreBssidKey>(message)) target.ConnectByBSSID(p->bssid, p->key);
        break;
    case GUI_TO_CORE_ENABLE_LOGS:
        if (auto* p = As<SGUIToCoreFlag>(message)) p->flag ? target.EnableLogs() : target.DisableLogs();
        break;
    case GUI_TO_CORE_LOGIN:
        if (auto* p = As<SGUIToCoreLogin>(message)) target.Login(p->user, p->password);
        break;
    case GUI_TO_CORE_LOGOUT: target.Logout(); break;
    case GUI_TO_CORE_CANCEL_LOGIN: target.CancelLogin(); break;
    case GUI_TO_CORE_START_CMM: target.RestartEngine(); break;
    case GUI_TO_CORE_RET_PASSWORD:
        if (auto* p = As<SGUIToCoreEmail>(message)) target.RetrievePassword(p->email);
        break;
    case GUI_TO_CORE_SET_CAPTURE_HTML_EVENT: target.SetCaptureHtmlEvent(); break;
    case GUI_TO_CORE_RESTART_DRIVER:
        if (auto* p = As<SGUIToCoreFlag>(message)) target.RestartDriver(p->flag);
        break;
    case GUI_TO_CORE_SET_AUTO_LOGIN_CRED_DLG_OPEN:
        if (auto* p = As<SGUIToCoreBssidFlag>(message)) target.SetAutoLoginCredDlgOpen(p->bssid, p->flag);
        break;
    case GUI_TO_CORE_SET_AUTO_LOGIN_CRED_DLG_STATE:
        if (auto* p = As<SGUIToCoreBssidFlag>(message)) target.SetAutoLoginCredDlgState(p->bssid, p->flag);
        break;
    case GUI_TO_CORE_REMOVE_AUTO_LOGIN_CRED:
        if (auto* p = As<SGUIToCoreBssidProvider>(message)) target.RemoveAutoLoginCred(p->bssid, p->provider);
        break;
    case GUI_TO_CORE_SET_AUTO_LOGIN_CRED:
        if (auto* p = As<SGUIToCoreCredentials>(message))
            target.SetAutoLoginCred(p->bssid, p->provider, p->user, p->password, p->shared);
        break;
    case GUI_TO_CORE_SET_IS_TOOLBAR_INSTALLED:
        if (auto* p = As<SGUIToCoreFlag>(message)) target.SetIsToolbarInstalled(p->flag);
        break;
    case GUI_TO_CORE_SET_TECH_WIN_STATE:
        if (auto* p = As<SGUIToCoreFlag>(message)) target.SetTechWinState(p->flag);
        break;
    case GUI_TO_CORE_SET_PREFERENCES:
        if (auto* p = As<SGUIToCorePreferences>(message)) target.SetPreferences(*p);
        break;
    case GUI_TO_CORE_SET_CONFIRMATION:
        if (auto* p = As<SGUIToCoreConfirmation>(message)) target.SetConfirmationData(p->bssid, p->answer, p->flag);
        break;
    case GUI_TO_CORE_SET_FORCE_TOPOLOGY: target.SetForceTopology(); break;
    case GUI_TO_CORE_SET_IDLE_MODE: target.SetIdleMode(); break;
    case GUI_TO_CORE_SET_OPEN_BROWSER:
        if (auto* p = As<SGUIToCoreBssidFlag>(message)) target.SetOpenBrowser(p->bssid, p->flag);
        break;
    default:
        // Not a command: freed without effect.
        break;
    }
}

bool CGUIToCore::PassMsgToThread(std::unique_ptr<CGUIToCoreMsg> message) {
    SQueue& q = *m_queue;
    if (!message || !m_thread || !q.messageEvent) return false;
    try {
        CAutoLock hold(q.lock);
        if (q.terminated) return false;
        q.messages.push_back(message.get());
        message.release();
        // Set under the lock: a command accepted before Terminate has its
        // event set before the exit event, and so runs before the worker leaves.
        SetEvent(q.messageEvent);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CGUIToCore::Queue(int32_t id, std::unique_ptr<SGUIToCorePayload> payload) {
    std::unique_ptr<CGUIToCoreMsg> message(new (std::nothrow) CGUIToCoreMsg(id, std::move(payload)));
    if (!message) return false;
    return PassMsgToThread(std::move(message));
}

namespace {

// Makes a payload record; null when memory ran out.
template <typename Payload>
std::unique_ptr<Payload> Make() {
    return std::unique_ptr<Payload>(new (std::nothrow) Payload());
}

}  // namespace

bool CGUIToCore::ActivateManualMode() { return Queue(GUI_TO_CORE_ACTIVATE_MANUAL_MODE); }
bool CGUIToCore::ActivateOptimizer() { return Queue(GUI_TO_CORE_ACTIVATE_OPTIMIZER); }
bool CGUIToCore::DisconnectAP() { return Queue(GUI_TO_CORE_DISCONNECT_AP); }
bool CGUIToCore::Logout() { return Queue(GUI_TO_CORE_LOGOUT); }
bool CGUIToCore::CancelLogin() { return Queue(GUI_TO_CORE_CANCEL_LOGIN); }
bool CGUIToCore::StartCMM() { return Queue(GUI_TO_CORE_START_CMM); }
bool CGUIToCore::SetCaptureHtmlEvent() { return Queue(GUI_TO_CORE_SET_CAPTURE_HTML_EVENT); }
bool CGUIToCore::SetForceTopology() { return Queue(GUI_TO_CORE_SET_FORCE_TOPOLOGY); }
bool CGUIToCore::SetIdleMode() { return Queue(GUI_TO_CORE_SET_IDLE_MODE); }

bool CGUIToCore::QueueFlag(int32_t id, bool flag) {
    auto p = Make<SGUIToCoreFlag>();
    if (!p) return false;
    p->flag = flag;
    return Queue(id, std::move(p));
}

bool CGUIToCore::IgnoreOtherWifiManager(bool ignore) {
    return QueueFlag(GUI_TO_CORE_IGNORE_OTHER_WIFI_MANAGER, ignore);
}

bool CGUIToCore::ConnectAP(const CMacAddr& bssid, const CEncKey& key) {
    try {
        auto p = Make<SGUIToCoreBssidKey>();
        if (!p) return false;
        p->bssid = BssidText(bssid);
        p->key = key.ToWString();
        return Queue(GUI_TO_CORE_CONNECT_AP, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::EnableLogs(bool enable) {
    // The process's own logger first; its persisted switch in the machine
    // hive is the service's to write and may fail here without effect.
    CLogger::GetInstance().EnableLogs(enable, true);
    return QueueFlag(GUI_TO_CORE_ENABLE_LOGS, enable);
}

bool CGUIToCore::Login(const std::u16string& user, const std::u16string& password) {
    try {
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.Load(user.c_str(), true);
        prefs.SetUserName(user.c_str());
        prefs.SetPassword(password.c_str());
        prefs.Save(nullptr);
        auto p = Make<SGUIToCoreLogin>();
        if (!p) return false;
        p->user = LowBytes(user);
        p->password = LowBytes(password);
        if (!Queue(GUI_TO_CORE_LOGIN, std::move(p))) return false;
        if (CUserPrefs::IsGuest(user.c_str())) m_guestLoginDue.store(true);
        else m_userLoginDue.store(true);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::RetPassword(const std::u16string& email) {
    try {
        auto p = Make<SGUIToCoreEmail>();
        if (!p) return false;
        p->email = LowBytes(email);
        return Queue(GUI_TO_CORE_RET_PASSWORD, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::RestartDriver(bool state) { return QueueFlag(GUI_TO_CORE_RESTART_DRIVER, state); }

namespace {

std::unique_ptr<SGUIToCoreBssidFlag> BssidFlag(const std::string& bssid, bool flag) {
    auto p = Make<SGUIToCoreBssidFlag>();
    if (!p) return nullptr;
    p->bssid = bssid;
    p->flag = flag;
    return p;
}

}  // namespace

bool CGUIToCore::SetAutoLoginCredDlgOpen(const CMacAddr& bssid, bool open) {
    try {
        auto p = BssidFlag(BssidText(bssid), open);
        return p && Queue(GUI_TO_CORE_SET_AUTO_LOGIN_CRED_DLG_OPEN, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::SetAutoLoginCredDlgState(const CRefCountPtr<SGuiAPInfo>& ap, bool state) {
    if (!ap) return false;
    // The window thread is the record's only writer of this flag.
    if (ap->m_displayFlag2 == state) return true;
    ap->m_displayFlag2 = state;
    try {
        auto p = BssidFlag(BssidText(ap->m_bssid), state);
        return p && Queue(GUI_TO_CORE_SET_AUTO_LOGIN_CRED_DLG_STATE, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::RemoveAutoLoginCred(const CMacAddr& bssid, const std::u16string& provider) {
    try {
        auto p = Make<SGUIToCoreBssidProvider>();
        if (!p) return false;
        // One or the other: a provider's credentials, or one access point's.
        if (provider.empty()) p->bssid = BssidText(bssid);
        else p->provider = provider;
        return Queue(GUI_TO_CORE_REMOVE_AUTO_LOGIN_CRED, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::SetAutoLoginCred(const CMacAddr& bssid, const std::u16string& provider, const std::string& user,
                                  const std::string& password, bool shared) {
    try {
        auto p = Make<SGUIToCoreCredentials>();
        if (!p) return false;
        p->bssid = BssidText(bssid);
        p->provider = provider;
        p->user = user;
        p->password = password;
        p->shared = shared;
        return Queue(GUI_TO_CORE_SET_AUTO_LOGIN_CRED, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::SetIsToolbarInstalled(bool installed) {
    return QueueFlag(GUI_TO_CORE_SET_IS_TOOLBAR_INSTALLED, installed);
}

bool CGUIToCore::SetTechWinState(bool open) {
    CConductorDatabase::GetInstance().SetIsTechWinOpen(open);
    return QueueFlag(GUI_TO_CORE_SET_TECH_WIN_STATE, open);
}

bool CGUIToCore::SetPreferences(bool autoOther, bool autoAccept, bool autoCredentials, bool detectAccept,
                                bool detectCredentials, bool storeCredentials, int manualConnectTimeout,
                                int manualObtainTimeout, int autoConnectTimeout, int autoObtainTimeout,
                                int disconnectTimeout, int autoHttpDetectFirstTimeout, int autoHttpDetectTimeout,
                                int manualHttpDetectTimeout, int httpDelayTimeout) {
    auto p = Make<SGUIToCorePreferences>();
    if (!p) return false;
    p->autoOther = autoOther;
    p->autoAccept = autoAccept;
    p->autoCredentials = autoCredentials;
    p->detectAccept = detectAccept;
    p->detectCredentials = detectCredentials;
    p->storeCredentials = storeCredentials;
    p->manualConnectTimeout = manualConnectTimeout;
    p->manualObtainTimeout = manualObtainTimeout;
    p->autoConnectTimeout = autoConnectTimeout;
    p->autoObtainTimeout = autoObtainTimeout;
    p->disconnectTimeout = disconnectTimeout;
    p->autoHttpDetectFirstTimeout = autoHttpDetectFirstTimeout;
    p->autoHttpDetectTimeout = autoHttpDetectTimeout;
    p->manualHttpDetectTimeout = manualHttpDetectTimeout;
    p->httpDelayTimeout = httpDelayTimeout;
    return Queue(GUI_TO_CORE_SET_PREFERENCES, std::move(p));
}

bool CGUIToCore::SetConfirmation(const std::string& bssid, int32_t answer, bool flag) {
    try {
        auto p = Make<SGUIToCoreConfirmation>();
        if (!p) return false;
        p->bssid = bssid;
        p->answer = answer;
        p->flag = flag;
        return Queue(GUI_TO_CORE_SET_CONFIRMATION, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CGUIToCore::SetOpenBrowser(const std::string& bssid, bool captive) {
    try {
        auto p = BssidFlag(bssid, captive);
        return p && Queue(GUI_TO_CORE_SET_OPEN_BROWSER, std::move(p));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int32_t CGUIToCore::MapEncType(int32_t enc) { return enc >= 0 && enc <= 4 ? enc : 0; }

int32_t CGUIToCore::MapAuthMode(int32_t auth) {
    switch (auth) {
    case AUTH_MODE_SHARED_KEY: return 1;
    case AUTH_MODE_WPA: return 2;
    case AUTH_MODE_WPA_PSK: return 3;
    case AUTH_MODE_RSNA: return 4;
    case AUTH_MODE_RSNA_PSK: return 5;
    default: return 0;  // open, none and anything else
    }
}

int32_t CGUIToCore::MapRouterType(int32_t network) { return network == ROUTER_TYPE_ADHOC ? 1 : 0; }

uint16_t CGUIToCore::RemoveProfiles(const std::vector<CSsid>& ssids) {
    std::vector<std::string> names;
    names.reserve(ssids.size());
    for (const CSsid& ssid : ssids) names.push_back(ssid.GetAsStdString());
    int32_t status = 0;
    if (!m_target.RemoveProfiles(names, status)) return 1;
    return static_cast<uint16_t>(status);
}

uint16_t CGUIToCore::CreateProfile(const CSsid& ssid, const CEncKey& key, EEncType enc, EAuthMode auth,
                                   ERouterType network) {
    std::u16string wideKey = key.ToWString();
    int32_t status = 0;
    const bool ok = m_target.CreateProfile(ssid.GetAsStdString(), wideKey, MapEncType(enc), MapAuthMode(auth),
                                           MapRouterType(network), status);
    Wipe(wideKey);
    return ok ? static_cast<uint16_t>(status) : 1;
}

bool CGUIToCore::GetProfiles(std::vector<CSsid>* out) {
    if (!out) return false;
    std::vector<std::string> names;
    if (!m_target.GetProfiles(names)) return false;
    for (const std::string& name : names) {
        // Widened and narrowed back into the SSID's 32 bytes.
        WCHAR wide[MAX_PATH] = {};
        NStrOpers::AnsiToUnicode(name.c_str(), MAX_PATH, wide);
        CSsid ssid;
        ssid = wide;
        out->push_back(ssid);
    }
    return true;
}

bool CGUIToCore::GetAutoLoginCred(const CMacAddr& bssid, const std::u16string& provider, std::string& user,
                                  std::string& password, bool& shared) {
    return m_target.GetAutoLoginCred(BssidText(bssid), provider, user, password, shared);
}

bool CGUIToCore::IsAutoLoginCredSet(const CMacAddr& bssid, bool& set) {
    return m_target.IsAutoLoginCredSet(BssidText(bssid), set);
}

void CGUIToCore::Terminate() {
    {
        std::lock_guard<std::mutex> once(m_terminateLock);
        if (m_terminated) return;
        m_terminated = true;
    }
    SQueue& q = *m_queue;
    if (q.lock) {
        CAutoLock hold(q.lock);
        q.terminated = true;
    }
    if (m_thread && q.exitEvent && SetEvent(q.exitEvent)) {
        if (WaitForSingleObject(m_thread, m_terminateWaitMs) != WAIT_OBJECT_0) {
            // Nothing may end a thread from outside: it keeps the queue's
            // objects alive through its own reference and frees them as it leaves.
            std::fprintf(stderr, "zuvo: the command queue's worker did not end within %u ms and is left running\n",
                         static_cast<unsigned>(m_terminateWaitMs));
            CAP_TRACE(LOG_LEVEL_ERROR, MSG_WORKER_LEFT, "%u|", static_cast<unsigned>(m_terminateWaitMs));
        }
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    // Whatever is still queued is freed unexecuted.
    if (q.lock)
        for (CGUIToCoreMsg* message : q.TakeAll()) delete message;
}
