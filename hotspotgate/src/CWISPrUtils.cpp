#include "CWISPrUtils.h"

std::string CWISPrUtils::GetHttpHeader(const std::string& headers, const std::string& name) {
    if (name.empty()) return {};
    size_t pos = headers.find(name + ":");
    if (pos == std::string::npos) return {};
    pos += name.size() + 1;
    while (pos < headers.size() && headers[pos] == ' ') ++pos;
    size_t end = headers.find_first_of("\r\n", pos);
    return headers.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

std::string CWISPrUtils::GetTagValue(const std::string& text, const std::string& tag) {
    std::string open = "<" + tag + ">";
    size_t start = text.find(open);
    if (start == std::string::npos) return {};
    start += open.size();
    size_t end = text.find("</" + tag + ">", start);
    if (end == std::string::npos) return {};
    return text.substr(start, end - start);
}

bool CWISPrUtils::IsWISPr(const std::string* body, std::string* loginURL) {
    if (!body) return false;
    if (GetTagValue(*body, "MessageType").empty()) return false;
    if (loginURL) {
        std::string url = GetTagValue(*body, "LoginURL");
        *loginURL = url.substr(0, url.find('?'));
    }
    return true;
}

void CWISPrUtils::SplitParams(const std::string& query, std::vector<std::string>& params) {
    size_t start = 0;
    for (;;) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) break;
        params.push_back(query.substr(start, amp - start));
        start = amp + 1;
        // Only the "amp;" of an XML-escaped ampersand is stepped over; a ';'
        // further on belongs to a parameter.
        if (query.compare(start, 4, "amp;") == 0) start += 4;
    }
    if (start < query.size()) params.push_back(query.substr(start));
}

std::string CWISPrUtils::FormEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}
