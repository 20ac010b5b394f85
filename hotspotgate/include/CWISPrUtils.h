// Text helpers for gateway replies: raw header lookup, WISPr tag values,
// and the split of a login URL's query.
#pragma once

#include <string>
#include <vector>

#include "HotspotGateApi.h"

class HOTSPOTGATE_API CWISPrUtils {
public:
    CWISPrUtils() = delete;
    // The value of the first header line named name (ASCII case ignored, as
    // HTTP header names are): "name:" at the start of a line, then any
    // spaces; up to the next CR, LF or end. Empty when absent.
    static std::string GetHttpHeader(const std::string& headers, const std::string& name);
    // The URL reference (a Location value, absolute or relative) resolved
    // against the absolute URL base as RFC 3986 section 5.2 says, without
    // its fragment; empty when the result is not an http or https URL.
    static std::string ResolveUrl(const std::string& base, const std::string& reference);
    // The text between the first "<tag>" and the first "</tag>" after it;
    // empty when either is missing. No entity decoding.
    static std::string GetTagValue(const std::string& text, const std::string& tag);
    // True when body holds a non-empty MessageType; then *loginURL (when
    // given) takes LoginURL cut before its first "?".
    static bool IsWISPr(const std::string* body, std::string* loginURL);
    // Splits a URL query at "&"; an XML-escaped "&amp;" counts as one
    // separator.
    static void SplitParams(const std::string& query, std::vector<std::string>& params);
    // Form encoding of application/x-www-form-urlencoded.
    static std::string FormEncode(const std::string& text);
};
