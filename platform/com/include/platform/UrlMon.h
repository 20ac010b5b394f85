// CoInternetParseUrl: the URL parsing service of the internet moniker layer,
// as far as the product asks for it (canonical form with escapes removed).
#pragma once

#include "platform/ComTypes.h"

enum PARSEACTION : DWORD {
    PARSE_CANONICALIZE = 1,
};

// With URL_UNESCAPE the canonical form has every "%XX" escape (two hex
// digits) replaced by the character of that value; other "%" signs stay.
#define URL_UNESCAPE 0x10000000u

// The default action is what the caller must fall back to: this layer
// answers no other action.
constexpr HRESULT INET_E_DEFAULT_ACTION = static_cast<HRESULT>(0x800C0011u);

// Writes the result and its terminator into `result` (`resultChars`
// characters) and its length without the terminator into *resultLength.
// A buffer too small gives E_POINTER with *resultLength the characters
// needed, terminator included. Without URL_UNESCAPE the text is copied as it
// stands.
HRESULT CoInternetParseUrl(LPCWSTR url, PARSEACTION action, DWORD flags, LPWSTR result, DWORD resultChars,
                           DWORD* resultLength, DWORD reserved);
