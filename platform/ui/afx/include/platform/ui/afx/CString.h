// The framework's text class: wide (UTF-16) text with the operations the
// product's windows use. Formatting goes through the platform's one
// formatter, so %s is wide and %S narrow as the product expects; a CString
// argument may be passed where the format takes %s. Case folding touches
// ASCII letters only.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/Format.h"
#include "platform/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const WCHAR* text);  // null gives the empty string
    CString(const WCHAR* text, int length);
    // 8-bit text: each byte becomes the code unit of the same value.
    CString(const char* text);
    CString(WCHAR ch, int repeat = 1);
    CString(std::u16string text) : m_text(std::move(text)) {}
    CString(std::u16string_view text) : m_text(text) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const WCHAR* text);
    CString& operator=(const char* text);
    CString& operator=(WCHAR ch);

    // Terminated text, valid until the string next changes.
    operator const WCHAR*() const { return m_text.c_str(); }
    const WCHAR* GetString() const { return m_text.c_str(); }
    const std::u16string& Str() const { return m_text; }

    // String `id` of the framework's resource search (AfxResources.h); FALSE
    // and empty when no module has it.
    BOOL LoadString(UINT id);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    // Out-of-range positions throw std::out_of_range, where the original
    // library reported an invalid argument.
    WCHAR GetAt(int index) const;
    WCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, WCHAR ch);

    CString& operator+=(const CString& text);
    CString& operator+=(const WCHAR* text);
    CString& operator+=(const char* text);
    CString& operator+=(WCHAR ch);
    void Append(const WCHAR* text) { *this += text; }
    void AppendChar(WCHAR ch) { m_text.push_back(ch); }

    // Ordinal comparison of code units: <0, 0, >0.
    int Compare(const WCHAR* text) const;
    int CompareNoCase(const WCHAR* text) const;

    // Finding: the index of the first match at or after `start`, or -1.
    int Find(WCHAR ch, int start = 0) const;
    int Find(const WCHAR* sub, int start = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(const WCHAR* chars) const;

    // Extraction: counts and positions are clamped to the text, as the
    // original library does.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const WCHAR* chars) const;
    CString SpanExcluding(const WCHAR* chars) const;
    // The next token after `start` separated by any of `delims`; `start`
    // moves past it, and becomes -1 (with an empty result) at the end.
    CString Tokenize(const WCHAR* delims, int& start) const;

    // Editing; each returns the new length or the number of changes.
    int Replace(WCHAR oldCh, WCHAR newCh);
    int Replace(const WCHAR* oldText, const WCHAR* newText);  // empty oldText changes nothing
    int Remove(WCHAR ch);
    int Insert(int index, WCHAR ch);
    int Insert(int index, const WCHAR* text);
    int Delete(int index, int count = 1);
    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();
    // White space is space, tab, CR, LF, VT and FF.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(WCHAR ch);
    CString& TrimLeft(WCHAR ch);
    CString& TrimRight(WCHAR ch);
    CString& Trim(const WCHAR* chars);
    CString& TrimLeft(const WCHAR* chars);
    CString& TrimRight(const WCHAR* chars);

    // Direct buffer access: GetBuffer returns room for at least minLength
    // code units plus a terminator; ReleaseBuffer(-1) takes the length up
    // to the first terminator written, else the given length (clamped).
    WCHAR* GetBuffer(int minLength = 0);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    void FormatV(const WCHAR* format, va_list args);
    void AppendFormatV(const WCHAR* format, va_list args);
    template <class... Args>
    void Format(const WCHAR* format, const Args&... args) {
        m_text = ZuvoStrFormatW(format, PassArg(args)...);
    }
    template <class... Args>
    void AppendFormat(const WCHAR* format, const Args&... args) {
        m_text += ZuvoStrFormatW(format, PassArg(args)...);
    }

private:
    // A CString argument is passed to the formatter as its text, the way the
    // original class passes through a variable argument list.
    static const WCHAR* PassArg(const CString& s) { return s.GetString(); }
    template <class T>
    static auto PassArg(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values and CString go to Format");
        return v;
    }

    std::u16string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const WCHAR* b);
CString operator+(const WCHAR* a, const CString& b);
CString operator+(const CString& a, WCHAR b);
CString operator+(WCHAR a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const WCHAR* b);
bool operator==(const WCHAR* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const WCHAR* b);
bool operator!=(const WCHAR* a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, const WCHAR* b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, const WCHAR* b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);
