#include "CHTTPUtils.h"

bool CHTTPUtils::GetHttpHeaderValue(const WCHAR* headers, const WCHAR* name, std::u16string& value) {
    if (!headers || !name) return false;
    std::u16string_view text(headers);
    std::u16string wanted = std::u16string(name) + u":";
    size_t at = text.find(wanted);
    if (at == text.npos) return false;
    size_t start = at + wanted.size();
    // The blank after the colon of a well-formed line is skipped unseen.
    start = start < text.size() ? start + 1 : start;
    size_t end = text.find_first_of(u"\r\n", start);
    value.assign(text.substr(start, end == text.npos ? text.npos : end - start));
    return true;
}
