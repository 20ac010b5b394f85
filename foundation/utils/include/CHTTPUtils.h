// Picks values out of raw HTTP response headers.
#pragma once

#include <string>

#include "UtilsApi.h"
#include "platform/WinTypes.h"

class UTILS_API CHTTPUtils {
public:
    CHTTPUtils& operator=(const CHTTPUtils&) { return *this; }
    // The value of the first "name:" anywhere in headers (case-sensitive),
    // after the colon and the one blank that follows it, up to the line's
    // end. False for null texts or when the name does not occur.
    static bool GetHttpHeaderValue(const WCHAR* headers, const WCHAR* name, std::u16string& value);
};
