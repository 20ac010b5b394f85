#include "CAutoLoginData.h"

#include <algorithm>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "TraceIds.h"

const WCHAR* const CAutoLoginData::sm_prefs_file = u"ZuvoAutoLogin.inf";
const WCHAR* const CAutoLoginData::sm_prefs_file_unencrypted = u"ZuvoAutoLogin.inf.enc";
const std::string CAutoLoginData::sm_zuvo_ssid = "Zuvo - Free WiFi";
const WCHAR* const CAutoLoginData::FREE_WIFI_USER_SETTING = u"FreeWifiUser";
const WCHAR* const CAutoLoginData::FREE_WIFI_PASSWORD_SETTING = u"FreeWifiPassword";

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_AUTO_LOGIN;
constexpr unsigned MSG_FILE_DAMAGED = 4151;
constexpr unsigned MSG_SAVE_FAILED = 4152;

// The free network's published login, the defaults of its settings.
const WCHAR* const FREE_WIFI_USER_DEFAULT = u"kqa_tomlo";
const WCHAR* const FREE_WIFI_PASSWORD_DEFAULT = u"Q58mowt3";

std::string MachineText(const WCHAR* name, const WCHAR* fallback) {
    WCHAR buffer[257] = {};
    CMachineProperty setting(name, NRegEntries::APP_PROP_PATH);
    const WCHAR* text = setting.GetStr(buffer, 257) && buffer[0] ? buffer : fallback;
    std::string out;
    for (const WCHAR* p = text; *p; ++p) out += static_cast<char>(*p & 0xFF);
    return out;
}

void PutString(std::vector<BYTE>& out, const std::string& text) {
    DWORD n = static_cast<DWORD>(text.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(n >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
}

// A persisted string: its count is checked against the bytes left.
bool GetString(const std::vector<BYTE>& in, size_t& pos, std::string& text) {
    if (in.size() - pos < 4) return false;
    DWORD n = in[pos] | in[pos + 1] << 8 | in[pos + 2] << 16 | static_cast<DWORD>(in[pos + 3]) << 24;
    pos += 4;
    if (in.size() - pos < n) return false;
    text.assign(reinterpret_cast<const char*>(in.data() + pos), n);
    pos += n;
    return true;
}

void Wipe(std::vector<BYTE>& bytes) {
    std::fill(bytes.begin(), bytes.end(), BYTE{0});
    bytes.clear();
}
}  // namespace

CAutoLoginData& CAutoLoginData::GetInstance() {
    static CAutoLoginData instance;
    return instance;
}

CAutoLoginData::CAutoLoginData() : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    SetPath();
    Load();
}

CAutoLoginData::~CAutoLoginData() {
    Save();
    delete m_lock;
}

void CAutoLoginData::SetPath() {
    m_encryptedPath = NFileOpers::GetFullPath(sm_prefs_file);
    m_plainPath = NFileOpers::GetFullPath(sm_prefs_file_unencrypted);
}

void CAutoLoginData::Load() {
    CAutoLock hold(m_lock);
    m_elements.clear();
    std::vector<BYTE> plain;
    if (!ReadCredentials(plain)) return;
    if (!LoadAutoLoginData(plain)) {
        m_elements.clear();
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_FILE_DAMAGED, "%u|",
                            static_cast<unsigned>(plain.size()));
    } else {
        KeepAsStored(plain);
    }
    Wipe(plain);
}

bool CAutoLoginData::LoadAutoLoginData(const std::vector<BYTE>& plain) {
    size_t pos = 0;
    while (pos < plain.size()) {
        if (plain[pos++] != static_cast<BYTE>(sm_bracket_open)) return false;
        SAutoLoginElement element;
        std::string bssid, uniqueId, user, password, logoff;
        if (!GetString(plain, pos, bssid) || !GetString(plain, pos, uniqueId) || !GetString(plain, pos, user) ||
            !GetString(plain, pos, password) || !GetString(plain, pos, logoff) || plain.size() - pos < 4)
            return false;
        element.SetBssid(bssid);
        element.SetUniqueId(uniqueId);
        element.SetUser(user);
        element.SetPassword(password);
        element.SetLogoffURL(logoff);
        element.SetShared(plain[pos] != 0);
        element.SetValid(plain[pos + 1] != 0);
        element.SetSet(plain[pos + 2] != 0);
        if (plain[pos + 3] != static_cast<BYTE>(sm_bracket_close)) return false;
        pos += 4;
        m_elements.push_back(element);
    }
    return true;
}

bool CAutoLoginData::Save() {
    CAutoLock hold(m_lock);
    std::vector<BYTE> plain;
    for (const SAutoLoginElement& e : m_elements) {
        if (!e.GetSet()) continue;
        plain.push_back(static_cast<BYTE>(sm_bracket_open));
        PutString(plain, e.GetBssid());
        PutString(plain, e.GetUniqueId());
        PutString(plain, e.GetUser());
        PutString(plain, e.GetPassword());
        PutString(plain, e.GetLogoffURL());
        plain.push_back(e.GetShared() ? 1 : 0);
        plain.push_back(e.GetValid() ? 1 : 0);
        plain.push_back(e.GetSet() ? 1 : 0);
        plain.push_back(static_cast<BYTE>(sm_bracket_close));
    }
    bool saved = WriteCredentials(plain);
    if (!saved) {
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_ERROR, MSG_SAVE_FAILED, "");
    }
    return saved;
}

void CAutoLoginData::SaveLocked() { Save(); }

SAutoLoginElement* CAutoLoginData::Find(const std::string& bssid) {
    for (SAutoLoginElement& e : m_elements)
        if (e.GetBssid() == bssid) return &e;
    return nullptr;
}

bool CAutoLoginData::FindElement(const std::string& bssid, SAutoLoginElement& out) const {
    CAutoLock hold(m_lock);
    for (const SAutoLoginElement& e : m_elements) {
        if (e.GetBssid() == bssid) {
            out = e;
            return true;
        }
    }
    return false;
}

size_t CAutoLoginData::GetElementCount() const {
    CAutoLock hold(m_lock);
    return m_elements.size();
}

void CAutoLoginData::SetElement(SAutoLoginElement& element) {
    if (element.GetSsid() == sm_zuvo_ssid) {
        element.SetUser(MachineText(FREE_WIFI_USER_SETTING, FREE_WIFI_USER_DEFAULT));
        element.SetPassword(MachineText(FREE_WIFI_PASSWORD_SETTING, FREE_WIFI_PASSWORD_DEFAULT));
        element.SetValid(true);
        element.SetSet(true);
        return;
    }
    CAutoLock hold(m_lock);
    auto take = [&element](const SAutoLoginElement& from) {
        element.SetUser(from.GetUser());
        element.SetPassword(from.GetPassword());
        element.SetLogoffURL(from.GetLogoffURL());
        element.SetShared(from.GetShared());
        element.SetValid(from.GetValid());
        element.SetSet(from.GetSet());
    };
    if (const SAutoLoginElement* stored = Find(element.GetBssid())) {
        if (element.GetUniqueId().empty()) element.SetUniqueId(stored->GetUniqueId());
        take(*stored);
        return;
    }
    if (!element.GetUniqueId().empty()) {
        for (const SAutoLoginElement& e : m_elements) {
            if (e.GetUniqueId() == element.GetUniqueId() && e.GetShared()) {
                take(e);
                break;
            }
        }
    }
    m_elements.push_back(element);
    if (element.GetSet()) SaveLocked();
}

void CAutoLoginData::SetCredentials(const std::string& bssid, const std::string& user, const std::string& password,
                                    bool shared) {
    CAutoLock hold(m_lock);
    SAutoLoginElement* first = Find(bssid);
    if (!first) return;
    first->SetSet(true);
    first->SetValid(true);
    first->SetUser(user);
    first->SetPassword(password);
    first->SetShared(shared);
    const std::string uniqueId = first->GetUniqueId();
    if (shared && !uniqueId.empty()) {
        for (SAutoLoginElement& e : m_elements) {
            if (e.GetUniqueId() != uniqueId || !e.GetShared() || e.GetBssid() == bssid) continue;
            e.SetValid(true);
            e.SetSet(true);
            e.SetUser(user);
            e.SetPassword(password);
            e.SetShared(true);
        }
    }
    SaveLocked();
}

void SAutoLoginElement::ForgetCredentials() {
    for (std::string* text : {&m_user, &m_password}) {
        volatile char* bytes = text->data();
        for (size_t i = 0; i < text->size(); ++i) bytes[i] = 0;
        text->clear();
    }
    m_set = false;
    m_valid = false;
}

void CAutoLoginData::DeleteCredentials(const std::string& bssid) {
    CAutoLock hold(m_lock);
    SAutoLoginElement* first = Find(bssid);
    if (!first) return;
    const bool wasShared = first->GetShared();
    const std::string uniqueId = first->GetUniqueId();
    first->ForgetCredentials();
    first->SetShared(false);
    if (wasShared && !uniqueId.empty()) {
        for (SAutoLoginElement& e : m_elements) {
            if (e.GetUniqueId() != uniqueId || !e.GetShared()) continue;
            e.ForgetCredentials();
            e.SetShared(false);
        }
    }
    SaveLocked();
}

bool CAutoLoginData::AreCredentialsSet(const std::string& bssid) {
    CAutoLock hold(m_lock);
    const SAutoLoginElement* e = Find(bssid);
    return e && e->GetSet();
}

bool CAutoLoginData::AreCredentialsValid(const std::string& bssid) {
    CAutoLock hold(m_lock);
    const SAutoLoginElement* e = Find(bssid);
    return e && e->GetValid();
}

void CAutoLoginData::UpdateData(const SAutoLoginElement& element) {
    CAutoLock hold(m_lock);
    SAutoLoginElement* e = Find(element.GetBssid());
    if (!e) return;
    e->SetValid(element.GetValid());
    e->SetLogoffURL(element.GetLogoffURL());
    e->SetUniqueId(element.GetUniqueId());
    if (e->GetSet()) SaveLocked();
}

bool CAutoLoginData::MarkCredentialsStatus(const std::string& bssid, bool) {
    CAutoLock hold(m_lock);
    SAutoLoginElement* e = Find(bssid);
    if (!e) return false;
    e->SetValid(false);
    if (e->GetSet()) SaveLocked();
    return true;
}
