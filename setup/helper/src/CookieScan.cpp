#include "CookieScan.h"

#include <vector>

namespace helper {
namespace {

// A line longer than this is no cookie line: it is skipped whole.
constexpr size_t kMaxLineChars = 16 * 1024;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// The first `N` fields of a line split at `separator`, without allocating;
// the number of fields the line has (more than `N` when it has more).
template <size_t N>
size_t SplitInto(std::string_view text, char separator, std::string_view (&fields)[N]) {
    size_t count = 0, start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (count < N)
            fields[count] = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        ++count;
        if (at == std::string_view::npos) return count;
        start = at + 1;
    }
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace

bool IsMakerDomain(std::string_view domain) {
    if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (EqualsNoCase(domain, kMakerDomain)) return true;
    return domain.size() > kMakerDomain.size() + 1 && domain[domain.size() - kMakerDomain.size() - 1] == '.' &&
           EqualsNoCase(domain.substr(domain.size() - kMakerDomain.size()), kMakerDomain);
}

bool IsCampaignCookieName(std::string_view name) {
    return name == "USER_CAMPAIGN_INITIAL" || name == "USER_URL_INITIAL";
}

void ReadCampaignValue(std::string_view value, CampaignParameters& out) {
    size_t at = value.find('|');
    while (at != std::string_view::npos) {
        // "||": the list ends.
        if (at + 1 < value.size() && value[at + 1] == '|') return;
        const size_t keyStart = at + 1;
        const size_t equals = value.find('=', keyStart);
        if (equals == std::string_view::npos) return;
        const std::string_view key = value.substr(keyStart, equals - keyStart);
        size_t end = equals + 1;
        while (end < value.size()) {
            const char c = value[end];
            if (c == '|' || c == '\t' || c == '\r' || c == '\n') break;
            if (c == '.' && !(end + 1 < value.size() && value[end + 1] >= '0' && value[end + 1] <= '9')) break;
            ++end;
        }
        std::string_view text = value.substr(equals + 1, end - equals - 1);
        if (text.size() > kMaxParameterChars) text = text.substr(0, kMaxParameterChars);
        if (!key.empty() && key.find('|') == std::string_view::npos) out.emplace(std::string(key), std::string(text));
        at = end < value.size() && value[end] == '|' ? end : std::string_view::npos;
    }
}

void CookiesTxtScanner::Feed(std::string_view piece) {
    while (!piece.empty()) {
        const size_t newline = piece.find('\n');
        const std::string_view part = piece.substr(0, newline);
        // A line wholly inside the piece is read where it lies.
        if (m_line.empty() && !m_overlong && newline != std::string_view::npos) {
            if (part.size() <= kMaxLineChars) Line(part);
            piece.remove_prefix(newline + 1);
            continue;
        }
        if (!m_overlong) {
            if (m_line.size() + part.size() > kMaxLineChars) {
                m_overlong = true;
                m_line.clear();
            } else {
                m_line.append(part);
            }
        }
        if (newline == std::string_view::npos) return;
        if (!m_overlong) Line(m_line);
        m_line.clear();
        m_overlong = false;
        piece.remove_prefix(newline + 1);
    }
}

void CookiesTxtScanner::Finish() {
    if (!m_overlong && !m_line.empty()) Line(m_line);
    m_line.clear();
    m_overlong = false;
}

void CookiesTxtScanner::Line(std::string_view line) {
    line = WithoutLineEnd(line);
    constexpr std::string_view kHttpOnly = "#HttpOnly_";
    if (line.substr(0, kHttpOnly.size()) == kHttpOnly) line.remove_prefix(kHttpOnly.size());
    else if (!line.empty() && line.front() == '#') return;
    std::string_view fields[7];
    if (SplitInto(line, '\t', fields) != 7) return;
    if (!IsMakerDomain(fields[0]) || !IsCampaignCookieName(fields[5])) return;
    ReadCampaignValue(fields[6], m_parameters);
}

bool ReadBrowserCookieFile(std::string_view content, CampaignParameters& out) {
    std::vector<std::string_view> record;
    bool first = true, firstIsCampaign = false;
    CampaignParameters found;
    for (std::string_view line : Split(content, '\n')) {
        line = WithoutLineEnd(line);
        if (line != "*") {
            record.push_back(line);
            continue;
        }
        // name, value, host and path, flags and four times.
        const bool campaign = record.size() >= 4 && IsCampaignCookieName(record[0]) &&
                              IsMakerDomain(record[2].substr(0, record[2].find('/')));
        if (first) firstIsCampaign = campaign;
        first = false;
        if (!firstIsCampaign) return false;
        if (campaign) ReadCampaignValue(record[1], found);
        record.clear();
    }
    if (!firstIsCampaign) return false;
    for (auto& [key, text] : found) out.emplace(key, text);
    return true;
}

}  // namespace helper
