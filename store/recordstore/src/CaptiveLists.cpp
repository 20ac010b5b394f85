#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CCaptiveConnectFile.h"
#include "CCaptiveDump.h"
#include "CClassFactory.h"
#include "IConfFile.h"
#include "NFileOpers.h"
#include "platform/PrivateProfile.h"

const WCHAR* const CCaptiveConnectFile::FILE_NAME = u"ZuvoCaptive.inf";
const WCHAR* const CCaptiveConnectFile::PLAIN_NAME = u"ZuvoCaptive.inf.enc";
const WCHAR* const CCaptiveConnectFile::SECTION = u"HotspotGateUrls";
const WCHAR* const CCaptiveDump::FILE_NAME = u"ZuvoCaptiveDump.inf";
const WCHAR* const CCaptiveDump::PLAIN_NAME = u"ZuvoCaptiveDump.inf.enc";
const WCHAR* const CCaptiveDump::SECTION = u"CaptiveDump";

namespace {
const WCHAR* const KEY_COUNT = u"Num";
const WCHAR* const KEY_PORTAL = u"HotspotGate";
const WCHAR* const KEY_DUMP = u"CaptiveDump";

std::unique_ptr<IConfFile> Ini(const WCHAR* path) {
    std::unique_ptr<IConfFile> ini(static_cast<IConfFile*>(CClassFactory::GetInterface(EInterfaceType::ConfFile)));
    if (ini) ini->SetConfFileName(path);
    return ini;
}

std::u16string WithIndex(const WCHAR* prefix, size_t index) {
    std::u16string key = prefix;
    for (char c : std::to_string(index)) key += static_cast<WCHAR>(c);
    return key;
}

CZuvoString Text(IConfFile* ini, const WCHAR* section, const WCHAR* key) {
    WCHAR buffer[257] = {};
    int n = ini->Read(section, key, buffer, u"");
    return n > 0 ? CZuvoString(buffer, static_cast<size_t>(n)) : CZuvoString();
}

// The entries a list file can hold: every entry takes more than one byte of
// the plain file, so a damaged count never makes the reader run on.
int EntryCount(IConfFile* ini, const WCHAR* section, const WCHAR* plainPath) {
    int n = ini->Read(section, KEY_COUNT, 0);
    DWORD bytes = 0;
    if (n <= 0 || !NFileOpers::GetFileSize(plainPath, &bytes)) return 0;
    return static_cast<int>(std::min<DWORD>(static_cast<DWORD>(n), bytes));
}

// A value of parsed ini content as the ini reader gives it: at most 255
// characters.
CZuvoString ContentText(const zuvo::fs::ProfileContent& ini, const WCHAR* section, const WCHAR* key) {
    constexpr size_t MAX_VALUE_CHARS = 255;
    std::u16string value;
    if (!ini.Value(section, key, value)) return CZuvoString();
    return CZuvoString(value.c_str(), std::min(value.size(), MAX_VALUE_CHARS));
}

// EntryCount over parsed content of `bytes` plain bytes.
size_t ContentEntryCount(const zuvo::fs::ProfileContent& ini, const WCHAR* section, size_t bytes) {
    int n = static_cast<int>(ini.Int(section, KEY_COUNT, 0));
    return n <= 0 ? 0 : std::min(static_cast<size_t>(n), bytes);
}

bool HasLineBreak(const CZuvoString& text) {
    const WCHAR* p = text.c_str();
    return std::any_of(p, p + text.Length(), [](WCHAR c) { return c == u'\r' || c == u'\n' || c == 0; });
}

bool IsAsciiDigits(const WCHAR* p) {
    if (!*p) return false;
    for (; *p; ++p)
        if (*p < u'0' || *p > u'9') return false;
    return true;
}

// Whether the name starts with prefix, ASCII letters compared without case.
bool StartsWithNoCase(const CZuvoString& name, const WCHAR* prefix, const WCHAR** rest) {
    const WCHAR* p = name.c_str();
    for (; *prefix; ++prefix, ++p) {
        auto fold = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
        if (fold(*p) != fold(*prefix)) return false;
    }
    *rest = p;
    return true;
}

// A portal name is written as a key of its own: it must not break the ini
// line or land on one of the list's index keys.
bool IsWritablePortalName(const CZuvoString& name) {
    if (name.IsEmpty() || HasLineBreak(name)) return false;
    const WCHAR* p = name.c_str();
    if (std::find(p, p + name.Length(), u'=') != p + name.Length()) return false;
    if (p[0] == u'[' || p[0] == u';' || p[0] == u' ' || p[name.Length() - 1] == u' ') return false;
    if (name == KEY_COUNT) return false;
    const WCHAR* rest = nullptr;
    return !(StartsWithNoCase(name, KEY_PORTAL, &rest) && IsAsciiDigits(rest));
}
}  // namespace

// --- URL list ---

CCaptiveConnectFile::CCaptiveConnectFile() {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    SetPrefsPath();
}

CCaptiveConnectFile::~CCaptiveConnectFile() = default;

void CCaptiveConnectFile::SetPrefsPath() {
    m_encryptedPath = NFileOpers::GetFullPath(FILE_NAME);
    m_plainPath = NFileOpers::GetFullPath(PLAIN_NAME);
}

bool CCaptiveConnectFile::IsFileExist() { return NFileOpers::FileExists(m_encryptedPath.c_str()); }

void CCaptiveConnectFile::Load(std::list<SHotspotGate>* list) {
    if (!list) return;
    list->clear();
    SetPrefsPath();
    // Decrypted in memory: no plain copy that a second reader could delete
    // under this one, and the ini is parsed once, not once per entry.
    std::vector<BYTE> plain;
    if (!IsFileExist() || !DecryptToMemory(plain)) return;
    ReadList(plain, list);
    std::fill(plain.begin(), plain.end(), BYTE{0});
}

void CCaptiveConnectFile::ReadList(const std::vector<BYTE>& plain, std::list<SHotspotGate>* list) {
    zuvo::fs::ProfileContent ini(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    size_t n = ContentEntryCount(ini, SECTION, plain.size());
    for (size_t i = 0; i < n; ++i) {
        CZuvoString name = ContentText(ini, SECTION, WithIndex(KEY_PORTAL, i).c_str());
        if (name.IsEmpty()) continue;
        CZuvoString url = ContentText(ini, SECTION, name.c_str());
        if (url.IsEmpty()) continue;
        SHotspotGate entry;
        entry.m_name = name;
        entry.m_url = url;
        list->push_back(entry);
    }
}

void CCaptiveConnectFile::Save(const std::list<SHotspotGate>& list) {
    SetPrefsPath();
    if (!CreatePlainCopy()) return;
    {
        std::unique_ptr<IConfFile> ini = Ini(m_plainPath.c_str());
        if (!ini) {
            DeleteUnEncryptedFile();
            return;
        }
        std::vector<const SHotspotGate*> kept;
        for (const SHotspotGate& entry : list)
            if (IsWritablePortalName(entry.m_name) && !HasLineBreak(entry.m_url)) kept.push_back(&entry);
        // A write that fails (a full disk, a conflict) leaves a list cut
        // short: it must not replace the whole one on disk.
        bool written = ini->Write(SECTION, KEY_COUNT, WithIndex(u"", kept.size()).c_str());
        for (size_t i = 0; written && i < kept.size(); ++i) {
            written = ini->Write(SECTION, WithIndex(KEY_PORTAL, i).c_str(), kept[i]->m_name.c_str()) &&
                      ini->Write(SECTION, kept[i]->m_name.c_str(), kept[i]->m_url.c_str());
        }
        if (!written) {
            DeleteUnEncryptedFile();
            return;
        }
    }
    EncryptPlainCopy();
}

// --- dump list ---

CCaptiveDump::CCaptiveDump() {
    UsePassPhrase(NPassPhrases::PASS_PHRASE_COMMON);
    SetPrefsPath();
}

CCaptiveDump::~CCaptiveDump() = default;

void CCaptiveDump::SetPrefsPath() {
    m_encryptedPath = NFileOpers::GetFullPath(FILE_NAME);
    m_plainPath = NFileOpers::GetFullPath(PLAIN_NAME);
}

bool CCaptiveDump::IsFileExist() { return NFileOpers::FileExists(m_encryptedPath.c_str()); }

void CCaptiveDump::Load(std::list<CZuvoString>* list) {
    if (!list) return;
    list->clear();
    if (!IsFileExist() || !Decrypt()) return;
    ReadFile(list);
    DeleteUnEncryptedFile();
}

void CCaptiveDump::ReadFile(std::list<CZuvoString>* list) {
    std::unique_ptr<IConfFile> ini = Ini(m_plainPath.c_str());
    if (!ini) return;
    int n = EntryCount(ini.get(), SECTION, m_plainPath.c_str());
    for (int i = 0; i < n; ++i) {
        CZuvoString name = Text(ini.get(), SECTION, WithIndex(KEY_DUMP, static_cast<size_t>(i)).c_str());
        if (!name.IsEmpty()) list->push_back(name);
    }
}

void CCaptiveDump::Save(const std::list<CZuvoString>& list) {
    SetPrefsPath();
    if (!CreatePlainCopy()) return;
    {
        std::unique_ptr<IConfFile> ini = Ini(m_plainPath.c_str());
        if (!ini) {
            DeleteUnEncryptedFile();
            return;
        }
        std::vector<const CZuvoString*> kept;
        for (const CZuvoString& name : list)
            if (!name.IsEmpty() && !HasLineBreak(name)) kept.push_back(&name);
        // As for the portal list: a list cut short by a failed write never
        // replaces the whole one on disk.
        bool written = ini->Write(SECTION, KEY_COUNT, WithIndex(u"", kept.size()).c_str());
        for (size_t i = 0; written && i < kept.size(); ++i)
            written = ini->Write(SECTION, WithIndex(KEY_DUMP, i).c_str(), kept[i]->c_str());
        if (!written) {
            DeleteUnEncryptedFile();
            return;
        }
    }
    EncryptPlainCopy();
}
