#include "NStringUtils.h"

#include <climits>
#include <cstring>

#include "platform/Format.h"

namespace {
// The unbounded forms trust the caller's buffer; the formatter still needs
// a capacity.
constexpr size_t kUnbounded = INT_MAX;
}  // namespace

int NStringUtils::StrUtils_sprintf(char* buf, const char* format, ...) {
    if (!buf) return -1;
    if (!format) {
        buf[0] = 0;
        return -1;
    }
    va_list args;
    va_start(args, format);
    int n = ZuvoVFormatA(buf, kUnbounded, format, args);
    va_end(args);
    if (n < 0) buf[0] = 0;
    return n < 0 ? -1 : n;
}

int NStringUtils::StrUtils_wsprintf(WCHAR* buf, const WCHAR* format, ...) {
    if (!buf) return -1;
    if (!format) {
        buf[0] = 0;
        return -1;
    }
    va_list args;
    va_start(args, format);
    int n = ZuvoVFormatW(buf, kUnbounded, format, args);
    va_end(args);
    if (n < 0) buf[0] = 0;
    return n < 0 ? -1 : n;
}

int NStringUtils::StrUtils_vsprintf_s(char* buf, int size, const char* format, va_list args) {
    if (!buf || size <= 0) return -1;
    if (!format) {
        buf[0] = 0;
        return -1;
    }
    int n = ZuvoVFormatA(buf, static_cast<size_t>(size), format, args);
    if (n < 0 || n >= size) {
        buf[0] = 0;
        return -1;
    }
    return n;
}

int NStringUtils::StrUtils_sprintf_s(char* buf, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = StrUtils_vsprintf_s(buf, size, format, args);
    va_end(args);
    return n;
}

unsigned int NStringUtils::StrUtils_strlen(const char* text) {
    return text ? static_cast<unsigned int>(std::strlen(text)) : 0;
}
