// Reading the maker's campaign cookies. Cookie files are outside input:
// only cookies of the maker's domain (it or a host under it) named as a
// campaign cookie count, a line or record that is not in its file's layout
// is skipped, and each parameter's text is held to one block.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace helper {

// The maker's cookie domain.
inline constexpr std::string_view kMakerDomain = "zuvo.example";
// The most characters a parameter's text keeps.
inline constexpr size_t kMaxParameterChars = 1023;

using CampaignParameters = std::map<std::string, std::string>;

// Whether a cookie's domain ("." in front allowed, any case) is the maker's
// domain or a host under it.
bool IsMakerDomain(std::string_view domain);
// Whether the name marks a campaign cookie.
bool IsCampaignCookieName(std::string_view name);
// Adds the parameters of a campaign cookie's value: after its first "|",
// "key=text" pairs separated by "|"; a text ends at "|", a tab, the end, or
// a "." not followed by a digit; "||" ends the list. A key already found
// keeps its first text.
void ReadCampaignValue(std::string_view value, CampaignParameters& out);

// The Netscape "cookies.txt" layout, fed in pieces of any size (lines may
// be split across them): domain, flag, path, secure, expiry, name and value
// separated by tabs; "#HttpOnly_" before a domain is allowed, other lines
// starting with "#" are comments.
class CookiesTxtScanner {
public:
    void Feed(std::string_view piece);
    // The end of the file: its last line if it had no line end.
    void Finish();
    const CampaignParameters& Parameters() const { return m_parameters; }

private:
    void Line(std::string_view line);
    std::string m_line;
    bool m_overlong = false;
    CampaignParameters m_parameters;
};

// A cookie file of the other browser: records of lines (name, value,
// host and path, flags and times) each ended by a line "*". Whether its
// first record is a campaign cookie of the maker's domain; the parameters
// of all its campaign cookies of that domain then go to `out`.
bool ReadBrowserCookieFile(std::string_view content, CampaignParameters& out);

}  // namespace helper
