#include "CZuvoString.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/Format.h"
#include "platform/Text.h"

const int CZuvoString::m_max_buffer = 1024;

namespace {

bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// Reads [white space][sign]digits as the runtime's decimal parsers do,
// saturating at the limits of the target type.
int64_t ParseInteger(const std::u16string& s, int64_t lo, int64_t hi) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = (s[i++] == u'-');
    uint64_t v = 0;
    bool overflow = false;
    const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        unsigned d = s[i] - u'0';
        if (v > (limit - d) / 10) overflow = true;
        if (!overflow) v = v * 10 + d;
    }
    if (overflow) return negative ? lo : hi;
    return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

void FormatInto(std::u16string& target, bool append, size_t capacity, const WCHAR* format, va_list args) {
    if (!format) return;
    WCHAR stackBuf[1024];
    std::vector<WCHAR> heapBuf;
    WCHAR* buf = stackBuf;
    if (capacity > sizeof stackBuf / sizeof stackBuf[0]) {
        heapBuf.resize(capacity);
        buf = heapBuf.data();
    }
    int n = ZuvoVFormatW(buf, capacity, format, args);
    if (n < 0) n = 0;
    size_t kept = static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity - 1;
    if (append) target.append(buf, kept);
    else target.assign(buf, kept);
}

CZuvoString FromFormat(const WCHAR* format, ...) {
    WCHAR buf[100];
    va_list args;
    va_start(args, format);
    int n = ZuvoVFormatW(buf, 100, format, args);
    va_end(args);
    return CZuvoString(buf, n < 100 ? static_cast<size_t>(n) : 99);
}

}  // namespace

CZuvoString::CZuvoString() = default;
CZuvoString::CZuvoString(WCHAR c) : m_str(1, c) {}
CZuvoString::CZuvoString(const CZuvoString& other) = default;
CZuvoString::CZuvoString(const WCHAR* text) {
    if (text) m_str = text;
}
CZuvoString::CZuvoString(const WCHAR* text, size_t n) {
    if (text) m_str.assign(text, n);
}
CZuvoString::CZuvoString(const char* text) {
    if (text) m_str = zuvo::text::Widen(text);
}
CZuvoString::CZuvoString(const char* text, size_t n) {
    if (text) m_str = zuvo::text::Widen(std::string_view(text, n));
}
CZuvoString::~CZuvoString() = default;

CZuvoString& CZuvoString::operator=(const WCHAR* text) {
    if (!text) m_str.clear();
    else if (text < m_str.data() || text > m_str.data() + m_str.size()) m_str = text;
    else m_str = std::u16string(text);  // text inside our own buffer
    return *this;
}

CZuvoString& CZuvoString::operator=(const char* text) {
    if (!text) m_str.clear();
    else m_str = zuvo::text::Widen(text);
    return *this;
}

CZuvoString& CZuvoString::operator=(const CZuvoString& other) {
    if (this != &other) m_str = other.m_str;
    return *this;
}

CZuvoString& CZuvoString::Assign(const WCHAR* text, size_t n) {
    if (!text) m_str.clear();
    else m_str = std::u16string(text, n);
    return *this;
}

CZuvoString& CZuvoString::Assign(const char* text, size_t n) {
    if (!text) m_str.clear();
    else m_str = zuvo::text::Widen(std::string_view(text, n));
    return *this;
}

CZuvoString& CZuvoString::operator+=(const WCHAR* text) {
    if (text) m_str += std::u16string(text);
    return *this;
}

CZuvoString& CZuvoString::operator+=(const char* text) {
    if (text) m_str += zuvo::text::Widen(text);
    return *this;
}

CZuvoString& CZuvoString::Append(const WCHAR* text, size_t n) {
    if (text) m_str += std::u16string(text, n);
    return *this;
}

void CZuvoString::Format(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(m_str, false, m_max_buffer, format, args);
    va_end(args);
}

void CZuvoString::AppendFormat(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(m_str, true, m_max_buffer, format, args);
    va_end(args);
}

void CZuvoString::Format(int size, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(m_str, false, static_cast<size_t>(size < 0 ? 0 : size) + 1, format, args);
    va_end(args);
}

void CZuvoString::AppendFormat(int size, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(m_str, true, static_cast<size_t>(size < 0 ? 0 : size) + 1, format, args);
    va_end(args);
}

int CZuvoString::Length() const { return static_cast<int>(m_str.size()); }
bool CZuvoString::IsEmpty() const { return m_str.empty(); }
void CZuvoString::Empty() { m_str.clear(); }
void CZuvoString::Reserve(int n) {
    if (n > 0) m_str.reserve(static_cast<size_t>(n));
}
const WCHAR* CZuvoString::c_str() const { return m_str.c_str(); }
CZuvoString::operator const WCHAR*() const { return m_str.c_str(); }

void CZuvoString::ToUpperCase() {
    for (auto& c : m_str) c = zuvo::text::FoldUpper(c);
}

void CZuvoString::ToLowerCase() {
    for (auto& c : m_str) c = zuvo::text::FoldLower(c);
}

int CZuvoString::ToAnsi(char** out) const {
    if (!out) return 0;
    size_t size = m_str.size() + 1;
    char* buf = new (std::nothrow) char[size];
    *out = buf;
    if (!buf) return 0;
    std::string narrow;
    if (zuvo::text::Narrow(m_str, narrow)) {
        std::copy(narrow.begin(), narrow.end(), buf);
        buf[narrow.size()] = 0;
    } else {
        buf[0] = 0;  // never a partial conversion
    }
    return static_cast<int>(size);
}

bool CZuvoString::ToAnsi(char* buffer, int size) const {
    if (!buffer || size < 0 || static_cast<size_t>(size) < m_str.size() + 1) return false;
    std::string narrow;
    if (zuvo::text::Narrow(m_str, narrow)) {
        std::copy(narrow.begin(), narrow.end(), buffer);
        buffer[narrow.size()] = 0;
    } else {
        buffer[0] = 0;
    }
    return true;
}

bool CZuvoString::operator==(const CZuvoString& other) const { return m_str == other.m_str; }
bool CZuvoString::operator!=(const CZuvoString& other) const { return m_str != other.m_str; }

bool CZuvoString::operator==(const WCHAR* text) const {
    return text && zuvo::text::EqualsNoCase(m_str, std::u16string_view(text));
}

bool CZuvoString::operator!=(const WCHAR* text) const { return !(*this == text); }

int CZuvoString::ToInt(const CZuvoString& s) { return static_cast<int>(ParseInteger(s.m_str, INT_MIN, INT_MAX)); }
LONG CZuvoString::ToLong(const CZuvoString& s) { return static_cast<LONG>(ParseInteger(s.m_str, INT_MIN, INT_MAX)); }
UINT64 CZuvoString::ToInt64(const CZuvoString& s) {
    return static_cast<UINT64>(ParseInteger(s.m_str, INT64_MIN, INT64_MAX));
}

double CZuvoString::ToDouble(const CZuvoString& s) {
    // Only the decimal form counts: [white space][sign]digits[.digits][e[sign]digits].
    const std::u16string& t = s.m_str;
    size_t i = 0;
    while (i < t.size() && IsSpace(t[i])) ++i;
    std::string num;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) num.push_back(static_cast<char>(t[i++]));
    size_t digits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++digits) num.push_back(static_cast<char>(t[i]));
    if (i < t.size() && t[i] == u'.') {
        num.push_back('.');
        for (++i; i < t.size() && IsDigit(t[i]); ++i, ++digits) num.push_back(static_cast<char>(t[i]));
    }
    if (digits == 0) return 0.0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) exp.push_back(static_cast<char>(t[j++]));
        size_t expDigits = 0;
        for (; j < t.size() && IsDigit(t[j]); ++j, ++expDigits) exp.push_back(static_cast<char>(t[j]));
        if (expDigits) num += exp;
    }
    return std::strtod(num.c_str(), nullptr);
}

float CZuvoString::ToFloat(const CZuvoString& s) { return static_cast<float>(ToDouble(s)); }

bool CZuvoString::ToBool(const CZuvoString& s) { return s.m_str == u"1"; }

CZuvoString CZuvoString::FromInt(int v) { return FromFormat(u"%d", v); }
CZuvoString CZuvoString::FromLong(LONG v) { return FromFormat(u"%ld", v); }
CZuvoString CZuvoString::FromInt64(UINT64 v) { return FromFormat(u"%lld", static_cast<long long>(v)); }
CZuvoString CZuvoString::FromDouble(double v) { return FromFormat(u"%lf", v); }
CZuvoString CZuvoString::FromFloat(float v) { return FromFormat(u"%f", static_cast<double>(v)); }
CZuvoString CZuvoString::FromBool(bool v) { return CZuvoString(v ? u"1" : u"0"); }

bool operator<(const CZuvoString& a, const CZuvoString& b) {
    return std::u16string_view(a.c_str(), a.Length()) < std::u16string_view(b.c_str(), b.Length());
}
bool operator<=(const CZuvoString& a, const CZuvoString& b) { return !(b < a); }
bool operator>(const CZuvoString& a, const CZuvoString& b) { return b < a; }
bool operator>=(const CZuvoString& a, const CZuvoString& b) { return !(a < b); }
