// The raw headers of a verification check come from whatever answers behind
// an access point: the header rule of a verified site and the split of a
// redirect's "Location" must stay inside the text and give parts that put
// together make the header's value. The input is the raw header text as
// UTF-16LE units, one byte pair each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CHTTPUtils.h"
#include "CHttpHandler.h"
#include "CVerifiedSite.h"

namespace {

const CVerifiedSiteByBody kHome(u"Home", u"home.example", u"/test.html", u"Zuvo test page!");
const CVerifiedSiteByHeader kIcon(u"Icon", u"icon.example", u"/favicon.ico", u"Content-Type", u"image/x-icon");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string headers;
    for (size_t i = 0; i + 1 < size; i += 2) headers.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const WCHAR* raw = headers.c_str();

    // A header site on a 200: verified or failed, never a portal or a redirect.
    const CHttpHandler::SJudgement icon = CHttpHandler::Judge(kIcon, eHTTPSuccess, raw, nullptr, 0);
    if (icon.result != CHttpHandler::CHECK_INTERNET && icon.result != CHttpHandler::CHECK_FAILED) abort();
    if (icon.redirected || !icon.redirectURL.empty()) abort();

    // A redirected home site: captive, and the split gives back the value.
    const CHttpHandler::SJudgement home = CHttpHandler::Judge(kHome, eHTTPRedirect, raw, nullptr, 0);
    if (home.result != CHttpHandler::CHECK_CAPTIVE || home.redirected == home.noLocation) abort();
    std::u16string location;
    const bool found = CHTTPUtils::GetHttpHeaderValue(raw, u"Location", location);
    if (found != home.redirected) abort();
    if (home.redirected) {
        // Each part is the start of its own piece of the value, whole when it
        // fits the record's 255 characters.
        if (home.redirectURL.find(u'?') != std::u16string::npos) abort();
        if (home.redirectURL.size() > CHttpHandler::MAX_REDIRECT_CHARS) abort();
        if (home.redirectParams.size() > CHttpHandler::MAX_REDIRECT_CHARS) abort();
        const size_t mark = location.find(u'?');
        const std::u16string urlPart = location.substr(0, mark);
        const std::u16string paramPart = mark == std::u16string::npos ? u"" : location.substr(mark + 1);
        if (urlPart.compare(0, home.redirectURL.size(), home.redirectURL) != 0) abort();
        if (paramPart.compare(0, home.redirectParams.size(), home.redirectParams) != 0) abort();
        if (mark != std::u16string::npos && urlPart.size() <= CHttpHandler::MAX_REDIRECT_CHARS &&
            home.redirectURL != urlPart)
            abort();
    }
    return 0;
}
