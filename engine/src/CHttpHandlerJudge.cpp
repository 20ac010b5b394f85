// How one answer of a verified site is judged: the site's own rule on a
// 200, a redirected home site's "Location" split at its first "?". Pure
// functions over the answer, shared by the check threads and the fuzz target.
#include <string>

#include "CHTTPUtils.h"
#include "CHttpHandler.h"
#include "CVerifiedSite.h"
#include "platform/Text.h"

namespace {

// Each wide character as its low byte: the rules match header text byte for byte.
std::string LowBytes(const WCHAR* wide) {
    std::string out;
    if (!wide) return out;
    for (; *wide; ++wide) out.push_back(static_cast<char>(*wide & 0xFF));
    return out;
}

// A gateway chooses the length of its "Location": what the record and the
// server take is kept, never half of a surrogate pair.
void CutRedirectText(std::u16string& text) {
    if (text.size() <= CHttpHandler::MAX_REDIRECT_CHARS) return;
    size_t keep = CHttpHandler::MAX_REDIRECT_CHARS;
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
}

}  // namespace

std::string CHttpHandler::ReportSsid(const std::string& ssid) {
    std::string out = ssid.substr(0, ssid.find('\0'));
    if (out.size() > 32) out.resize(32);
    return out;
}

std::u16string CHttpHandler::ReportSsidText(const std::string& ssid) {
    const std::string bytes = ReportSsid(ssid);
    std::u16string text = zuvo::text::FromUtf8(bytes);
    // Bytes that are no UTF-8 stand for themselves.
    if (text.find(u'\uFFFD') != std::u16string::npos) text = zuvo::text::Widen(bytes);
    return text;
}

void CHttpHandler::SplitLocation(const std::u16string& location, std::u16string& url, std::u16string& params) {
    const size_t mark = location.find(u'?');
    if (mark == std::u16string::npos) {
        url = location;
        params.clear();
        return;
    }
    url = location.substr(0, mark);
    params = location.substr(mark + 1);
}

CHttpHandler::SJudgement CHttpHandler::Judge(const CVerifiedSite& site, EZuvoHTTPReturnCode rc, const WCHAR* rawHeaders,
                                             const BYTE* body, DWORD length) {
    SJudgement j;
    j.result = CHECK_FAILED;
    if (rc == eHTTPSuccess) {
        const std::string headers = LowBytes(rawHeaders);
        // The client's length counts one terminating byte beyond the body.
        const size_t bodyLength = body && length > 0 ? length - 1 : 0;
        if (site.IsVerified(rawHeaders ? headers.c_str() : nullptr, reinterpret_cast<const char*>(body), bodyLength)) {
            j.result = CHECK_INTERNET;
            j.report = SJudgement::REPORT_VERIFIED;
        } else if (site.IsHomeSite()) {
            j.result = CHECK_CAPTIVE;
            j.report = SJudgement::REPORT_CAPTIVE;
        }
    } else if (rc == eHTTPRedirect) {
        if (site.IsHomeSite()) {
            j.result = CHECK_CAPTIVE;
            j.report = SJudgement::REPORT_CAPTIVE;
            std::u16string location;
            if (CHTTPUtils::GetHttpHeaderValue(rawHeaders, u"Location", location)) {
                // The value runs to the line's end; a CR of a CRLF is not part of it.
                while (!location.empty() && (location.back() == u'\r' || location.back() == u'\n')) location.pop_back();
                SplitLocation(location, j.redirectURL, j.redirectParams);
                CutRedirectText(j.redirectURL);
                CutRedirectText(j.redirectParams);
                j.redirected = true;
            } else {
                j.noLocation = true;
            }
        }
    } else {
        j.report = SJudgement::REPORT_FAILED;
    }
    return j;
}
