#include "CProviderAutoLoginData.h"

#include <algorithm>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CLogger.h"
#include "ILock.h"
#include "NFileOpers.h"
#include "TraceIds.h"

const WCHAR* const CProviderAutoLoginData::sm_prefs_file = u"ZuvoProviderAutoLogin.inf";
const WCHAR* const CProviderAutoLoginData::sm_prefs_file_unencrypted = u"ZuvoProviderAutoLogin.inf.enc";

namespace {
constexpr unsigned FILE_ID = NRecordStoreTrace::FILE_PROVIDER_AUTO_LOGIN;
constexpr unsigned MSG_FILE_DAMAGED = 4131;
constexpr unsigned MSG_SAVE_FAILED = 4132;

void PutCount(std::vector<BYTE>& out, size_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(n >> (8 * i)));
}

bool GetCount(const std::vector<BYTE>& in, size_t& pos, size_t unit, DWORD& n) {
    if (in.size() - pos < 4) return false;
    n = in[pos] | in[pos + 1] << 8 | in[pos + 2] << 16 | static_cast<DWORD>(in[pos + 3]) << 24;
    pos += 4;
    // The count is checked against the bytes left before anything is read.
    return static_cast<UINT64>(n) * unit <= in.size() - pos;
}

bool GetString(const std::vector<BYTE>& in, size_t& pos, std::string& text) {
    DWORD n;
    if (!GetCount(in, pos, 1, n)) return false;
    text.assign(reinterpret_cast<const char*>(in.data() + pos), n);
    pos += n;
    return true;
}

bool GetWide(const std::vector<BYTE>& in, size_t& pos, std::u16string& text) {
    DWORD n;
    if (!GetCount(in, pos, 2, n)) return false;
    text.clear();
    for (DWORD i = 0; i < n; ++i, pos += 2) text += static_cast<WCHAR>(in[pos] | in[pos + 1] << 8);
    return true;
}
}  // namespace

CProviderAutoLoginData& CProviderAutoLoginData::GetInstance() {
    static CProviderAutoLoginData instance;
    return instance;
}

CProviderAutoLoginData::CProviderAutoLoginData()
    : m_lock(static_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    SetPath();
    Load();
}

CProviderAutoLoginData::~CProviderAutoLoginData() {
    Terminate();
    delete m_lock;
}

void CProviderAutoLoginData::SetPath() {
    m_encryptedPath = NFileOpers::GetFullPath(sm_prefs_file);
    m_plainPath = NFileOpers::GetFullPath(sm_prefs_file_unencrypted);
}

void CProviderAutoLoginData::Load() {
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
    std::fill(plain.begin(), plain.end(), BYTE{0});
}

bool CProviderAutoLoginData::LoadAutoLoginData(const std::vector<BYTE>& plain) {
    size_t pos = 0;
    while (pos < plain.size()) {
        if (plain[pos++] != static_cast<BYTE>(sm_bracket_open)) return false;
        SProviderAutoLoginElement element;
        std::u16string provider;
        std::string user, password;
        if (!GetWide(plain, pos, provider) || !GetString(plain, pos, user) || !GetString(plain, pos, password) ||
            plain.size() - pos < 3)
            return false;
        element.SetProvider(provider);
        element.SetUser(user);
        element.SetPassword(password);
        element.SetValid(plain[pos] != 0);
        element.SetSet(plain[pos + 1] != 0);
        if (plain[pos + 2] != static_cast<BYTE>(sm_bracket_close)) return false;
        pos += 3;
        m_elements.push_back(element);
    }
    return true;
}

bool CProviderAutoLoginData::Save() {
    CAutoLock hold(m_lock);
    std::vector<BYTE> plain;
    for (const SProviderAutoLoginElement& e : m_elements) {
        if (!e.GetSet()) continue;
        plain.push_back(static_cast<BYTE>(sm_bracket_open));
        PutCount(plain, e.GetProvider().size());
        for (WCHAR c : e.GetProvider()) {
            plain.push_back(static_cast<BYTE>(c & 0xFF));
            plain.push_back(static_cast<BYTE>(c >> 8));
        }
        PutCount(plain, e.GetUser().size());
        plain.insert(plain.end(), e.GetUser().begin(), e.GetUser().end());
        PutCount(plain, e.GetPassword().size());
        plain.insert(plain.end(), e.GetPassword().begin(), e.GetPassword().end());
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

const SProviderAutoLoginElement* CProviderAutoLoginData::Find(const std::u16string& provider) const {
    for (const SProviderAutoLoginElement& e : m_elements)
        if (e.GetProvider() == provider) return &e;
    return nullptr;
}

SProviderAutoLoginElement* CProviderAutoLoginData::Find(const std::u16string& provider) {
    for (SProviderAutoLoginElement& e : m_elements)
        if (e.GetProvider() == provider) return &e;
    return nullptr;
}

void CProviderAutoLoginData::AddElement(const SProviderAutoLoginElement& element) {
    CAutoLock hold(m_lock);
    if (SProviderAutoLoginElement* e = Find(element.GetProvider())) {
        e->SetUser(element.GetUser());
        e->SetPassword(element.GetPassword());
        e->SetValid(element.GetValid());
        e->SetSet(element.GetSet());
    } else {
        m_elements.push_back(element);
    }
    Save();
}

bool CProviderAutoLoginData::GetData(const std::u16string& provider, SProviderAutoLoginElement& out) const {
    CAutoLock hold(m_lock);
    const SProviderAutoLoginElement* e = Find(provider);
    if (!e) return false;
    out = *e;
    return true;
}

void CProviderAutoLoginData::DeleteCredentials(const std::u16string& provider) {
    CAutoLock hold(m_lock);
    SProviderAutoLoginElement* e = Find(provider);
    if (!e) return;
    // Nothing of a removed secret stays: not in memory, and the file (whose
    // rewrite leaves out unset elements) keeps no copy.
    e->ForgetCredentials();
    Save();
}

bool CProviderAutoLoginData::MarkCredentialsValidity(const std::u16string& provider, bool valid) {
    CAutoLock hold(m_lock);
    SProviderAutoLoginElement* e = Find(provider);
    if (!e) return false;
    e->SetValid(valid);
    if (e->GetSet()) Save();
    return true;
}

bool CProviderAutoLoginData::IsPremiumUser() const {
    CAutoLock hold(m_lock);
    return std::any_of(m_elements.begin(), m_elements.end(), [](const auto& e) { return e.GetSet(); });
}

bool CProviderAutoLoginData::Terminate() {
    CAutoLock hold(m_lock);
    if (m_terminated) return true;
    m_terminated = true;
    Save();
    return true;
}

void CProviderAutoLoginData::SetCredentials(const std::u16string& provider, const std::string& user,
                                            const std::string& password) {
    CAutoLock hold(m_lock);
    SProviderAutoLoginElement* e = Find(provider);
    if (!e) return;
    e->SetSet(true);
    e->SetValid(true);
    e->SetUser(user);
    e->SetPassword(password);
    Save();
}

bool CProviderAutoLoginData::AreCredentialsSet(const std::u16string& provider) const {
    CAutoLock hold(m_lock);
    const SProviderAutoLoginElement* e = Find(provider);
    return e && e->GetSet();
}

bool CProviderAutoLoginData::AreCredentialsValid(const std::u16string& provider) const {
    CAutoLock hold(m_lock);
    const SProviderAutoLoginElement* e = Find(provider);
    return e && e->GetValid();
}
