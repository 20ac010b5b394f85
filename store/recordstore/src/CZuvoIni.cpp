#include "CZuvoIni.h"

#include <string>

#include "CClassFactory.h"
#include "IConfFile.h"
#include "NFileOpers.h"
#include "NTrustedFiles.h"

namespace {
constexpr const WCHAR* SECTION_DEBUG = u"Debug";

WCHAR FoldAscii(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

bool EqualNoCase(const std::u16string& a, const WCHAR* b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (!b[i] || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return b[i] == 0;
}

bool IsBlank(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// One decimal integer as the formatted-input "%d" reads it: blanks skipped,
// one sign, at least one digit. Values past 32 bits wrap.
bool ScanInt(const std::u16string& text, size_t& pos, INT& out) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) negative = text[pos++] == u'-';
    size_t start = pos;
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos)
        value = value * 10u + static_cast<uint32_t>(text[pos] - u'0');
    if (pos == start) return false;
    out = static_cast<INT>(negative ? 0u - value : value);
    return true;
}
}  // namespace

CZuvoIni& CZuvoIni::GetInstance() {
    static CZuvoIni instance;
    return instance;
}

CZuvoIni::CZuvoIni() {
    m_file = static_cast<IConfFile*>(CClassFactory::GetInterface(EInterfaceType::ConfFile));
    if (m_file) m_file->SetConfFileName(FILE_NAME);
    InitReadDebugAP();
}

CZuvoIni::~CZuvoIni() { delete m_file; }

bool CZuvoIni::IsTrusted() const {
    // The file changes whom the engine talks to: an untrusted one reads as absent.
    return m_file && NTrustedFiles::IsTrustedPlainFile(NFileOpers::GetFullPath(FILE_NAME));
}

int CZuvoIni::Read(const WCHAR* section, const WCHAR* key, int defaultValue) {
    return IsTrusted() ? m_file->Read(section, key, defaultValue) : defaultValue;
}

int CZuvoIni::Read(const WCHAR* section, const WCHAR* key, WCHAR* buffer, const WCHAR* defaultText) {
    if (!buffer) return 0;
    if (IsTrusted()) {
        int n = m_file->Read(section, key, buffer, defaultText ? defaultText : u"");
        if (n >= 0) return n;
    }
    // No reader: the default, cut to what the buffer holds.
    unsigned n = 0;
    for (; defaultText && defaultText[n] && n < READ_BUFFER_CHARS - 2; ++n) buffer[n] = defaultText[n];
    buffer[n] = 0;
    return static_cast<int>(n);
}

void CZuvoIni::InitReadDebugAP() {
    if (!IsTrusted()) return;
    ReadDebugAP(u"DebugAP", m_debugAP);
    ReadDebugAP(u"DebugAPDontConnect", m_debugAPDontConnect);
    ReadDebugAP(u"DebugAPMapIt", m_debugAPMapIt);
    ReadDebugCategory();
}

void CZuvoIni::ReadDebugAP(const WCHAR* prefix, std::vector<std::u16string>& list) {
    if (!m_file) return;
    WCHAR value[READ_BUFFER_CHARS];
    for (int i = 0; i < MAX_LIST_ENTRIES; ++i) {
        std::u16string key = prefix;
        for (char c : std::to_string(i)) key += static_cast<WCHAR>(c);
        if (m_file->Read(SECTION_DEBUG, key.c_str(), value, u"") <= 0) break;
        list.emplace_back(value);
    }
}

void CZuvoIni::ReadDebugCategory() {
    if (!m_file) return;
    WCHAR value[READ_BUFFER_CHARS];
    for (int i = 0; i < MAX_LIST_ENTRIES; ++i) {
        std::u16string key = u"DebugAPCategory";
        for (char c : std::to_string(i)) key += static_cast<WCHAR>(c);
        if (m_file->Read(SECTION_DEBUG, key.c_str(), value, u"") <= 0) break;
        std::u16string ssid;
        SDebugAPCategory category;
        if (ParseDebugCategory(value, ssid, category)) m_categories[ssid] = category;
    }
}

bool CZuvoIni::ParseDebugCategory(const std::u16string& value, std::u16string& ssid, SDebugAPCategory& out) {
    std::u16string text = value;
    for (WCHAR& c : text)
        if (c == u'/') c = u' ';
    // The SSID: one blank-delimited word of at most MAX_CATEGORY_SSID_CHARS;
    // a longer word leaves its tail to the number that follows.
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]) && pos - start < MAX_CATEGORY_SSID_CHARS) ++pos;
    if (pos == start) return false;
    std::u16string word = text.substr(start, pos - start);
    INT numbers[5];
    for (INT& number : numbers)
        if (!ScanInt(text, pos, number)) return false;
    ssid = word;
    out.m_apType = numbers[0];
    out.m_category = numbers[1];
    out.m_loginType = numbers[2];
    out.m_cost = numbers[3];
    out.m_apInfo = numbers[4];
    return true;
}

bool CZuvoIni::Matches(const std::vector<std::u16string>& list, const WCHAR* ssid) {
    if (!ssid) return false;
    for (const std::u16string& entry : list)
        if (EqualNoCase(entry, u"All") || EqualNoCase(entry, ssid)) return true;
    return false;
}

bool CZuvoIni::IsDebugAP(const WCHAR* ssid) const { return Matches(m_debugAP, ssid); }
bool CZuvoIni::IsDebugAPDontConnect(const WCHAR* ssid) const { return Matches(m_debugAPDontConnect, ssid); }
bool CZuvoIni::IsDebugAPMapIt(const WCHAR* ssid) const { return Matches(m_debugAPMapIt, ssid); }

bool CZuvoIni::GetDebugCategory(const WCHAR* ssid, SDebugAPCategory& out) const {
    if (!ssid) return false;
    auto found = m_categories.find(ssid);
    if (found == m_categories.end()) return false;
    out = found->second;
    return true;
}
