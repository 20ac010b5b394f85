#include "CWISPrUtils.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& text, size_t pos, const std::string& word) {
    if (text.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(text[pos + i]) != LowerAscii(word[i])) return false;
    return true;
}

// The five parts of a URI reference (RFC 3986, appendix B); an undefined
// part differs from an empty one.
struct UriParts {
    bool hasScheme = false, hasAuthority = false, hasQuery = false;
    std::string scheme, authority, path, query;
};

UriParts SplitUri(const std::string& ref) {
    UriParts p;
    size_t end = ref.find('#');
    std::string rest = ref.substr(0, end);
    size_t colon = rest.find(':');
    if (colon != std::string::npos && colon > 0 && rest.find_first_of("/?#") > colon) {
        p.hasScheme = true;
        p.scheme = rest.substr(0, colon);
        rest.erase(0, colon + 1);
    }
    if (rest.compare(0, 2, "//") == 0) {
        p.hasAuthority = true;
        size_t stop = rest.find_first_of("/?", 2);
        p.authority = rest.substr(2, stop == std::string::npos ? std::string::npos : stop - 2);
        rest.erase(0, stop == std::string::npos ? rest.size() : stop);
    }
    size_t question = rest.find('?');
    if (question != std::string::npos) {
        p.hasQuery = true;
        p.query = rest.substr(question + 1);
        rest.erase(question);
    }
    p.path = rest;
    return p;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string in) {
    std::string out;
    while (!in.empty()) {
        if (in.compare(0, 3, "../") == 0) in.erase(0, 3);
        else if (in.compare(0, 2, "./") == 0) in.erase(0, 2);
        else if (in.compare(0, 3, "/./") == 0) in.erase(0, 2);
        else if (in == "/.") in = "/";
        else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") in.clear();
        else {
            size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

}  // namespace

std::string CWISPrUtils::GetHttpHeader(const std::string& headers, const std::string& name) {
    if (name.empty()) return {};
    for (size_t line = 0; line < headers.size();) {
        if (EqualNoCase(headers, line, name) && line + name.size() < headers.size() &&
            headers[line + name.size()] == ':') {
            size_t pos = line + name.size() + 1;
            while (pos < headers.size() && headers[pos] == ' ') ++pos;
            size_t end = headers.find_first_of("\r\n", pos);
            return headers.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        }
        size_t lf = headers.find('\n', line);
        if (lf == std::string::npos) break;
        line = lf + 1;
    }
    return {};
}

std::string CWISPrUtils::ResolveUrl(const std::string& base, const std::string& reference) {
    UriParts b = SplitUri(base);
    if (!b.hasScheme) return {};
    UriParts r = SplitUri(reference);
    UriParts t;
    if (r.hasScheme) {
        t = r;
        t.path = RemoveDotSegments(r.path);
    } else {
        if (r.hasAuthority) {
            t.hasAuthority = true;
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.hasQuery = r.hasQuery || b.hasQuery;
                t.query = r.hasQuery ? r.query : b.query;
            } else {
                if (r.path[0] == '/') {
                    t.path = RemoveDotSegments(r.path);
                } else {
                    // Merge (section 5.2.3): the base's path up to its last "/".
                    std::string merged;
                    if (b.hasAuthority && b.path.empty()) merged = "/" + r.path;
                    else {
                        size_t slash = b.path.rfind('/');
                        merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
                    }
                    t.path = RemoveDotSegments(merged);
                }
                t.hasQuery = r.hasQuery;
                t.query = r.query;
            }
            t.hasAuthority = b.hasAuthority;
            t.authority = b.authority;
        }
        t.hasScheme = true;
        t.scheme = b.scheme;
    }
    std::string scheme;
    for (char c : t.scheme) scheme.push_back(LowerAscii(c));
    if ((scheme != "http" && scheme != "https") || !t.hasAuthority || t.authority.empty()) return {};
    std::string out = t.scheme + "://" + t.authority + t.path;
    if (t.hasQuery) out += "?" + t.query;
    return out;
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
