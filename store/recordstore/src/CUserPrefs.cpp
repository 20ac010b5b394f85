#include "CUserPrefs.h"

#include <algorithm>
#include <cstring>

#include "CLogger.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "LittleEndian.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "UsageTraceIds.h"
#include "WideField.h"

const WCHAR* const PREFS_FOLDER = u"Users";
const WCHAR* const PREFS_FILE_EXT = u".inf";
const WCHAR* const USER_PROP_PATH = u"Software\\Telvora\\Zuvo\\UserId%d";
const WORD USER_PREFS_CURRENT_VERSION = 0;
const WORD USER_PREFS_VERSION_0_START = 0;

const WCHAR* const CUserPrefs::GUEST_USER_NAME = u"guest@guest.zuvo.example";
const WCHAR* const CUserPrefs::GUEST_PASSWORD_SETTING = u"GuestPassword";

namespace {
constexpr unsigned FILE_ID = NUsageTrace::FILE_USER_PREFS;
constexpr unsigned MSG_MISSING = 1159;
constexpr unsigned MSG_LOADED = 1160;
constexpr unsigned MSG_SAVED = 1161;
constexpr unsigned MSG_BAD_NAME = 4231;
constexpr unsigned MSG_DAMAGED = 4234;

// The password the service's servers hold for the guest account; the
// default of GUEST_PASSWORD_SETTING.
const WCHAR* const GUEST_PASSWORD_DEFAULT = u"pinkorchards";

// Longest encoded file name kept: with the user's folder, "Users" and ".inf"
// the path stays within the 260-character paths of the system.
constexpr size_t MAX_FILE_NAME_CHARS = 160;
// Bytes of the reserved MAC and IP slots at the end of the file.
constexpr unsigned RESERVED_MAC_BYTES = 6;
constexpr unsigned RESERVED_IP_BYTES = 8;

// The "Users" folder in the user's own folder of the machine, created when
// missing: only a desktop process keeps profiles, and it may not write the
// data folder. Empty when the user's folder is refused; the profile is then
// neither read nor written anywhere else.
std::u16string UsersFolder() {
    std::u16string folder = NFileOpers::GetUserFullPath(PREFS_FOLDER);
    if (!folder.empty()) NFileOpers::CreateFolder(folder.c_str());
    return folder;
}

// The 8-bit form of a code unit; one above 255 has none.
char Narrow(WCHAR c) { return c <= 0xFF ? static_cast<char>(c) : '?'; }

template <size_t N>
void ToArray(const CZuvoString& text, char (&out)[N]) {
    std::memset(out, 0, N);
    size_t n = std::min<size_t>(static_cast<size_t>(text.Length()), N);
    for (size_t i = 0; i < n; ++i) out[i] = Narrow(text.c_str()[i]);
}

bool IsKeptChar(WCHAR c) {
    // Upper-case letters are escaped: the data folder's names compare
    // without regard to case, and "Ann" must not open "ann"'s profile.
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'@' || c == u'-' || c == u'_' || c == u'.';
}
}  // namespace

CUserPrefs& CUserPrefs::GetInstance() {
    static CUserPrefs instance;
    return instance;
}

CUserPrefs::CUserPrefs() {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_PER_USER);
    // The profile holds the user's password; its layout has a fixed size.
    KeepToOwner();
    LimitContent(FILE_BYTES);
}

CUserPrefs::~CUserPrefs() { Terminate(); }

std::u16string CUserPrefs::EncodeFileName(const std::u16string& userName) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    for (size_t i = 0; i < userName.size(); ++i) {
        WCHAR c = userName[i];
        if (IsKeptChar(c) && !(i == 0 && c == u'.')) {
            out += c;
            continue;
        }
        out += u'%';
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
    }
    return out;
}

bool CUserPrefs::SetPrefsPath(const WCHAR* userName) {
    std::u16string file = EncodeFileName(userName ? userName : u"");
    if (file.empty() || file.size() > MAX_FILE_NAME_CHARS) {
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_BAD_NAME, "%u|",
                            static_cast<unsigned>(file.size()));
        return false;
    }
    std::u16string path = UsersFolder();
    if (path.empty()) return false;
    if (path.back() != u'\\' && path.back() != u'/') path += u'\\';
    path += file;
    path += PREFS_FILE_EXT;
    m_encryptedPath = path.c_str();
    m_plainPath = (path + u".enc").c_str();
    return true;
}

void CUserPrefs::SetRegistryPath(UINT userId) {
    std::u16string key = u"Software\\Telvora\\Zuvo\\UserId";
    for (char c : std::to_string(static_cast<int>(userId))) key += static_cast<char16_t>(c);
    NRegEntries::SetPropUserId(key.c_str());
}

CZuvoString CUserPrefs::GuestPassword() {
    WCHAR buffer[257] = {};
    CMachineProperty setting(GUEST_PASSWORD_SETTING, NRegEntries::APP_PROP_PATH);
    if (setting.GetStr(buffer, 257) && buffer[0]) return CZuvoString(buffer);
    return CZuvoString(GUEST_PASSWORD_DEFAULT);
}

void CUserPrefs::Reset() {
    m_acnr = CAcnrInf();
    std::memset(m_acnr.m_text, 0, sizeof m_acnr.m_text);
    m_userName.Empty();
    m_nickName.Empty();
    m_password.Empty();
    m_tagLine.Empty();
    m_location.Empty();
    m_userId = 0;
}

bool CUserPrefs::Load(const WCHAR* userName, bool setRegistryPath) {
    std::lock_guard<std::mutex> hold(m_lock);
    return LoadLocked(userName, setRegistryPath);
}

bool CUserPrefs::LoadLocked(const WCHAR* userName, bool setRegistryPath) {
    Reset();
    if (!SetPrefsPath(userName)) return false;
    if (!NFileOpers::FileExists(m_encryptedPath.c_str())) {
        if (IsGuest(userName)) {
            m_userName = GUEST_USER_NAME;
            m_password = GuestPassword();
            SaveLocked(GUEST_USER_NAME);
        }
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_MISSING, "%S|",
                            m_encryptedPath.c_str());
        return false;
    }
    std::vector<BYTE> plain;
    if (!DecryptToMemory(plain)) return false;
    // Every field has its place in the layout: content cut short (or empty)
    // is a damaged profile, not one of blank fields, and leaves the fields
    // reset.
    if (plain.size() < FILE_BYTES) {
        std::fill(plain.begin(), plain.end(), BYTE{0});
        CLogger& logger = CLogger::GetInstance();
        if (logger.IsEnabled())
            logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_WARNING, MSG_DAMAGED, "%S|%u|",
                            m_encryptedPath.c_str(), static_cast<unsigned>(plain.size()));
        return false;
    }

    NLittleEndian::CReader in(plain);
    in.Get(m_version);
    in.Get(m_acnr.m_id);
    in.GetBytes(static_cast<char*>(m_acnr.m_mac), CMacAddr::BUFFER_SIZE);
    in.GetBytes(static_cast<char*>(m_acnr.m_ssid), CSsid::BUFFER_SIZE);
    in.Get(m_acnr.m_number);
    in.Get(m_acnr.m_byte1);
    in.Get(m_acnr.m_byte2);
    in.GetBytes(m_acnr.m_text, CAcnrInf::TEXT_BYTES);
    in.Get(m_userId);
    NWideField::Get(in, m_userName, NAME_UNITS);
    NWideField::Get(in, m_nickName, NAME_UNITS);
    NWideField::Get(in, m_password, NAME_UNITS);
    BYTE reserved[RESERVED_MAC_BYTES + RESERVED_IP_BYTES];
    in.GetBytes(reserved, sizeof reserved);
    std::fill(plain.begin(), plain.end(), BYTE{0});

    if (setRegistryPath) SetRegistryPath(m_userId);
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_LOADED, "%S|%d|",
                        m_userName.c_str(), static_cast<int>(m_userId));
    return true;
}

void CUserPrefs::Save(const WCHAR* userName) {
    std::lock_guard<std::mutex> hold(m_lock);
    SaveLocked(userName);
}

void CUserPrefs::SaveLocked(const WCHAR* userName) {
    CZuvoString name = userName ? CZuvoString(userName) : m_userName;
    if (!SetPrefsPath(name.c_str())) return;
    std::vector<BYTE> plain;
    plain.reserve(FILE_BYTES);
    NLittleEndian::Put<WORD>(plain, USER_PREFS_CURRENT_VERSION);
    NLittleEndian::Put<UINT64>(plain, m_acnr.m_id);
    const char* mac = m_acnr.m_mac;
    plain.insert(plain.end(), mac, mac + CMacAddr::BUFFER_SIZE);
    const char* ssid = m_acnr.m_ssid;
    plain.insert(plain.end(), ssid, ssid + CSsid::BUFFER_SIZE);
    NLittleEndian::Put<WORD>(plain, m_acnr.m_number);
    NLittleEndian::Put<BYTE>(plain, m_acnr.m_byte1);
    NLittleEndian::Put<BYTE>(plain, m_acnr.m_byte2);
    plain.insert(plain.end(), m_acnr.m_text, m_acnr.m_text + CAcnrInf::TEXT_BYTES);
    NLittleEndian::Put<DWORD>(plain, m_userId);
    NWideField::Put(plain, m_userName, NAME_UNITS);
    NWideField::Put(plain, m_nickName, NAME_UNITS);
    NWideField::Put(plain, m_password, NAME_UNITS);
    plain.insert(plain.end(), RESERVED_MAC_BYTES + RESERVED_IP_BYTES, BYTE{0});

    // A failed save leaves the previous profile whole.
    EncryptFromMemory(plain.data(), static_cast<DWORD>(plain.size()));
    std::fill(plain.begin(), plain.end(), BYTE{0});
    CLogger& logger = CLogger::GetInstance();
    if (logger.IsEnabled())
        logger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, LOG_LEVEL_TRACE, MSG_SAVED, "%S|%d|", name.c_str(),
                        static_cast<int>(m_userId));
}

void CUserPrefs::SetGuestUser() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (LoadLocked(GUEST_USER_NAME, true)) return;
    m_userName = GUEST_USER_NAME;
    m_password = GuestPassword();
    SaveLocked(GUEST_USER_NAME);
}

bool CUserPrefs::IsGuest() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_userName == GUEST_USER_NAME;
}

bool CUserPrefs::IsGuest(const WCHAR* name) { return name && CZuvoString(name) == GUEST_USER_NAME; }

void CUserPrefs::ClearACNRInfo() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_acnr = CAcnrInf();
    std::memset(m_acnr.m_text, 0, sizeof m_acnr.m_text);
    SaveLocked(nullptr);
}

UINT CUserPrefs::GetUserID() const { return Locked(m_userId); }

void CUserPrefs::SetUserID(UINT id) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_userId = id;
    SetRegistryPath(id);
}

CZuvoString CUserPrefs::GetUserNameW() const { return Locked(m_userName); }

void CUserPrefs::SetUserName(const WCHAR* name) { SetLocked(m_userName, CZuvoString(name ? name : u"")); }

CZuvoString CUserPrefs::GetNickName() const { return Locked(m_nickName); }

void CUserPrefs::GetNickName(char (&out)[32]) const {
    std::lock_guard<std::mutex> hold(m_lock);
    ToArray(m_nickName, out);
}

void CUserPrefs::SetNickName(const WCHAR* name) { SetLocked(m_nickName, CZuvoString(name ? name : u"")); }

void CUserPrefs::SetNickName(const char* name) { SetLocked(m_nickName, CZuvoString(name ? name : "")); }

CZuvoString CUserPrefs::GetPassword() const { return Locked(m_password); }

void CUserPrefs::SetPassword(const WCHAR* password) { SetLocked(m_password, CZuvoString(password ? password : u"")); }

CZuvoString CUserPrefs::GetTagLine() const { return Locked(m_tagLine); }

void CUserPrefs::GetTagLine(char (&out)[64]) const {
    std::lock_guard<std::mutex> hold(m_lock);
    ToArray(m_tagLine, out);
}

void CUserPrefs::SetTagLine(const WCHAR* text) { SetLocked(m_tagLine, CZuvoString(text ? text : u"")); }

void CUserPrefs::SetTagLine(const char* text) { SetLocked(m_tagLine, CZuvoString(text ? text : "")); }

CZuvoString CUserPrefs::GetLocation() const { return Locked(m_location); }

void CUserPrefs::SetLocation(const WCHAR* location) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_location = location ? location : u"";
    // At most 254 characters, so the record's text always ends in a zero.
    std::memset(m_acnr.m_text, 0, sizeof m_acnr.m_text);
    size_t n = std::min<size_t>(static_cast<size_t>(m_location.Length()), CAcnrInf::TEXT_BYTES - 1);
    for (size_t i = 0; i < n; ++i) m_acnr.m_text[i] = Narrow(m_location.c_str()[i]);
}

BYTE CUserPrefs::GetGender() const { return Locked(m_gender); }

void CUserPrefs::SetGender(BYTE gender) { SetLocked(m_gender, gender); }

BYTE CUserPrefs::GetAge() const { return Locked(m_age); }

void CUserPrefs::SetAge(BYTE age) { SetLocked(m_age, age); }

CAcnrInf CUserPrefs::GetACNRInfo() const { return Locked(m_acnr); }

void CUserPrefs::SetACNRInfo(const CAcnrInf& info) { SetLocked(m_acnr, info); }

namespace {
DWORD UserDword(const WCHAR* name) { return CProperty(name, u""); }
void SetUserDword(const WCHAR* name, BYTE value) { CProperty(name, u"").Set(static_cast<DWORD>(value)); }
}  // namespace

bool CUserPrefs::IsDoAutoMap() { return UserDword(NRegEntries::PROP_DO_AUTO_MAP) == 1; }
void CUserPrefs::SetDoAutoMap(BYTE value) { SetUserDword(NRegEntries::PROP_DO_AUTO_MAP, value); }
bool CUserPrefs::IsCreditAutoMap() { return UserDword(NRegEntries::PROP_CREDIT_AUTO_MAP) == 1; }
void CUserPrefs::SetCreditAutoMap(BYTE value) { SetUserDword(NRegEntries::PROP_CREDIT_AUTO_MAP, value); }
BYTE CUserPrefs::GetSeenBy() { return static_cast<BYTE>(UserDword(NRegEntries::PROP_SEEN_BY_VAL) & 0xFF); }
void CUserPrefs::SetSeenBy(BYTE value) { SetUserDword(NRegEntries::PROP_SEEN_BY_VAL, value); }
BYTE CUserPrefs::GetShowFriendsTo() {
    return static_cast<BYTE>(UserDword(NRegEntries::PROP_SHOW_FRIENDS_TO_VAL) & 0xFF);
}
void CUserPrefs::SetShowFriendsTo(BYTE value) { SetUserDword(NRegEntries::PROP_SHOW_FRIENDS_TO_VAL, value); }
