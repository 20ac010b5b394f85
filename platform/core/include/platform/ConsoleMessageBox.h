// Message boxes of programs without windows (a service, a registration
// switch): "caption: text" on standard error, answered at once with IDOK.
// Such a program links this and never the dialog library's boxes, which
// would wait for a click nobody can give on a headless display.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Messages.h"
#include "platform/Text.h"

#ifndef MB_OK
#define MB_OK 0x00000000u
#endif
#ifndef IDOK
#define IDOK 1
#endif

inline int MessageBoxW(HWND /*owner*/, LPCWSTR text, LPCWSTR caption, UINT /*type*/) {
    const std::string line = (caption ? zuvo::text::ToUtf8(caption) : std::string("Error")) + ": " +
                             (text ? zuvo::text::ToUtf8(text) : std::string()) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return IDOK;
}
