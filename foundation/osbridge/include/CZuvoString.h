// The wide-character string of the whole system: UTF-16 text with bounded
// printf-style formatting, byte-for-code-unit 8-bit conversion, number
// conversions and ASCII-only case handling.
#pragma once

#include <string>

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API CZuvoString {
public:
    // Size in characters of the buffer that Format and AppendFormat use.
    static const int m_max_buffer;

    CZuvoString();
    CZuvoString(WCHAR c);
    CZuvoString(const CZuvoString& other);
    CZuvoString(const WCHAR* text);
    CZuvoString(const WCHAR* text, size_t n);
    CZuvoString(const char* text);
    CZuvoString(const char* text, size_t n);
    virtual ~CZuvoString();

    CZuvoString& operator=(const WCHAR* text);
    CZuvoString& operator=(const char* text);
    CZuvoString& operator=(const CZuvoString& other);
    CZuvoString& Assign(const WCHAR* text, size_t n);
    CZuvoString& Assign(const char* text, size_t n);
    CZuvoString& operator+=(const WCHAR* text);
    CZuvoString& operator+=(const char* text);
    CZuvoString& Append(const WCHAR* text, size_t n);

    // Formats into a buffer of m_max_buffer characters (results are limited
    // to 1023 characters; a longer one is cut) and replaces or appends.
    void Format(const WCHAR* format, ...);
    void AppendFormat(const WCHAR* format, ...);
    // The same with a buffer of size+1 characters: results up to size characters.
    void Format(int size, const WCHAR* format, ...);
    void AppendFormat(int size, const WCHAR* format, ...);

    int Length() const;
    bool IsEmpty() const;
    void Empty();
    void Reserve(int n);
    const WCHAR* c_str() const;
    operator const WCHAR*() const;
    void ToUpperCase();
    void ToLowerCase();

    // Allocates Length()+1 bytes (freed by the caller with delete[]) holding
    // the 8-bit text; text with a code unit above 255 becomes an empty 8-bit
    // text. Returns Length()+1, or 0 when out is null or allocation fails.
    int ToAnsi(char** out) const;
    // Converts into a caller's buffer; false when it is smaller than Length()+1.
    bool ToAnsi(char* buffer, int size) const;

    // Exact comparison with another string.
    bool operator==(const CZuvoString& other) const;
    bool operator!=(const CZuvoString& other) const;
    // ASCII case-insensitive comparison with raw wide text; null never equals.
    bool operator==(const WCHAR* text) const;
    bool operator!=(const WCHAR* text) const;

    static int ToInt(const CZuvoString& s);
    static LONG ToLong(const CZuvoString& s);
    static UINT64 ToInt64(const CZuvoString& s);
    static double ToDouble(const CZuvoString& s);
    static float ToFloat(const CZuvoString& s);
    static bool ToBool(const CZuvoString& s);
    static CZuvoString FromInt(int v);
    static CZuvoString FromLong(LONG v);
    static CZuvoString FromInt64(UINT64 v);
    static CZuvoString FromDouble(double v);
    static CZuvoString FromFloat(float v);
    static CZuvoString FromBool(bool v);

private:
    std::u16string m_str;
};

// Order of the unsigned code units, a proper prefix first: the order of every
// map keyed by a string.
OSBRIDGE_API bool operator<(const CZuvoString& a, const CZuvoString& b);
OSBRIDGE_API bool operator<=(const CZuvoString& a, const CZuvoString& b);
OSBRIDGE_API bool operator>(const CZuvoString& a, const CZuvoString& b);
OSBRIDGE_API bool operator>=(const CZuvoString& a, const CZuvoString& b);
