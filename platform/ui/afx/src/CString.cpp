#include "platform/ui/afx/CString.h"

#include <algorithm>
#include <cstdarg>
#include <stdexcept>

#include "platform/Text.h"

namespace {

size_t Len(const WCHAR* s) { return zuvo::text::WLen(s); }

std::u16string_view View(const WCHAR* s) { return s ? std::u16string_view(s, Len(s)) : std::u16string_view(); }

bool IsSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

bool InSet(WCHAR c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

CString::CString(const WCHAR* text) : m_text(View(text)) {}

CString::CString(const WCHAR* text, int length) {
    if (text && length > 0) m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(const char* text) : m_text(text ? zuvo::text::Widen(text) : std::u16string()) {}

CString::CString(WCHAR ch, int repeat) : m_text(static_cast<size_t>(std::max(repeat, 0)), ch) {}

CString& CString::operator=(const WCHAR* text) {
    m_text.assign(View(text));
    return *this;
}

CString& CString::operator=(const char* text) {
    m_text = text ? zuvo::text::Widen(text) : std::u16string();
    return *this;
}

CString& CString::operator=(WCHAR ch) {
    m_text.assign(1, ch);
    return *this;
}

WCHAR CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
    return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, WCHAR ch) {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
    m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text) {
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(const WCHAR* text) {
    m_text += View(text);
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text) m_text += zuvo::text::Widen(text);
    return *this;
}

CString& CString::operator+=(WCHAR ch) {
    m_text.push_back(ch);
    return *this;
}

int CString::Compare(const WCHAR* text) const {
    int r = std::u16string_view(m_text).compare(View(text));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const WCHAR* text) const { return zuvo::text::CompareNoCase(m_text, View(text)); }

int CString::Find(WCHAR ch, int start) const {
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    size_t at = m_text.find(ch, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const WCHAR* sub, int start) const {
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    size_t at = m_text.find(View(sub), static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(WCHAR ch) const {
    size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const WCHAR* chars) const {
    std::u16string_view set = View(chars);
    if (set.empty()) return -1;
    size_t at = m_text.find_first_of(set);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    first = Clamp(first, 0, GetLength());
    count = Clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    count = Clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const WCHAR* chars) const {
    std::u16string_view set = View(chars);
    size_t n = 0;
    while (n < m_text.size() && InSet(m_text[n], set)) ++n;
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(const WCHAR* chars) const {
    std::u16string_view set = View(chars);
    size_t n = 0;
    while (n < m_text.size() && !InSet(m_text[n], set)) ++n;
    return Left(static_cast<int>(n));
}

CString CString::Tokenize(const WCHAR* delims, int& start) const {
    std::u16string_view set = View(delims);
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    size_t from = static_cast<size_t>(start);
    if (set.empty()) {
        start = GetLength();
        return Mid(static_cast<int>(from));
    }
    from = m_text.find_first_not_of(set, from);
    if (from == std::u16string::npos) {
        start = -1;
        return CString();
    }
    size_t end = m_text.find_first_of(set, from);
    if (end == std::u16string::npos) end = m_text.size();
    // The next search starts after the delimiter that ended this token.
    start = static_cast<int>(std::min(end + 1, m_text.size() + 1));
    if (start > GetLength()) start = GetLength();
    return CString(m_text.substr(from, end - from));
}

int CString::Replace(WCHAR oldCh, WCHAR newCh) {
    int n = 0;
    for (auto& c : m_text) {
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const WCHAR* oldText, const WCHAR* newText) {
    std::u16string_view from = View(oldText);
    std::u16string_view to = View(newText);
    if (from.empty()) return 0;
    std::u16string out;
    int n = 0;
    size_t pos = 0;
    for (size_t at; (at = m_text.find(from, pos)) != std::u16string::npos; pos = at + from.size(), ++n) {
        out.append(m_text, pos, at - pos);
        out.append(to);
    }
    if (n == 0) return 0;
    out.append(m_text, pos, std::u16string::npos);
    m_text.swap(out);
    return n;
}

int CString::Remove(WCHAR ch) {
    size_t before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, WCHAR ch) {
    index = Clamp(index, 0, GetLength());
    m_text.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const WCHAR* text) {
    index = Clamp(index, 0, GetLength());
    m_text.insert(static_cast<size_t>(index), View(text));
    return GetLength();
}

int CString::Delete(int index, int count) {
    index = std::max(index, 0);
    if (count > 0 && index < GetLength()) {
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
    }
    return GetLength();
}

CString& CString::MakeLower() {
    for (auto& c : m_text) c = zuvo::text::FoldLower(c);
    return *this;
}

CString& CString::MakeUpper() {
    for (auto& c : m_text) c = zuvo::text::FoldUpper(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_text.size() && IsSpace(m_text[n])) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimRight() {
    size_t n = m_text.size();
    while (n > 0 && IsSpace(m_text[n - 1])) --n;
    m_text.resize(n);
    return *this;
}

CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }

CString& CString::TrimLeft(WCHAR ch) {
    const WCHAR set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(WCHAR ch) {
    const WCHAR set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::Trim(const WCHAR* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft(const WCHAR* chars) {
    std::u16string_view set = View(chars);
    size_t n = 0;
    while (n < m_text.size() && InSet(m_text[n], set)) ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimRight(const WCHAR* chars) {
    std::u16string_view set = View(chars);
    size_t n = m_text.size();
    while (n > 0 && InSet(m_text[n - 1], set)) --n;
    m_text.resize(n);
    return *this;
}

WCHAR* CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

WCHAR* CString::GetBufferSetLength(int length) {
    m_text.resize(static_cast<size_t>(std::max(length, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        size_t end = m_text.find(u'\0');
        if (end != std::u16string::npos) m_text.resize(end);
    } else {
        m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
    }
}

void CString::FormatV(const WCHAR* format, va_list args) { m_text = ZuvoVStrFormatW(format, args); }

void CString::AppendFormatV(const WCHAR* format, va_list args) { m_text += ZuvoVStrFormatW(format, args); }

CString operator+(const CString& a, const CString& b) { return CString(a.Str() + b.Str()); }
CString operator+(const CString& a, const WCHAR* b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const WCHAR* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(const CString& a, WCHAR b) {
    CString r(a);
    r += b;
    return r;
}
CString operator+(WCHAR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

bool operator==(const CString& a, const CString& b) { return a.Str() == b.Str(); }
bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
bool operator==(const WCHAR* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const WCHAR* b) { return !(a == b); }
bool operator!=(const WCHAR* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, const WCHAR* b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, const WCHAR* b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
