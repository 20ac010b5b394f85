// The plug-in's campaign values come from the browsers' files, outside
// input of any shape: the first byte chooses the reader. 0: a Netscape
// "cookies.txt" fed in pieces of the sizes the following bytes give (lines
// split anywhere); 1: a cookie file of the other browser (records ended by
// "*"); 2: the Firefox "profiles.ini" read for its first profile's path,
// name and relative flag with the plug-in's buffer sizes; 3: one campaign
// cookie's value. Each must end, keep every parameter's text to its bound
// and read nothing past its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CookieScan.h"
#include "platform/PrivateProfile.h"
#include "support/FuzzRoot.h"

namespace {

void CheckBounds(const helper::CampaignParameters& parameters) {
    for (const auto& [key, text] : parameters)
        if (text.size() > helper::kMaxParameterChars) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 4;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (kind) {
    case 0: {
        helper::CookiesTxtScanner scanner;
        // The first bytes of the rest give the piece sizes (1..16), the
        // rest after them is the file.
        const size_t sizes = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % 8;
        const std::string_view file = rest.size() > sizes + 1 ? rest.substr(sizes + 1) : std::string_view();
        size_t at = 0, piece = 0;
        while (at < file.size()) {
            const size_t n = sizes ? static_cast<unsigned char>(rest[1 + piece++ % sizes]) % 16 + 1 : file.size();
            scanner.Feed(file.substr(at, n));
            at += n;
        }
        scanner.Finish();
        CheckBounds(scanner.Parameters());
        break;
    }
    case 1: {
        helper::CampaignParameters parameters;
        helper::ReadBrowserCookieFile(rest, parameters);
        CheckBounds(parameters);
        break;
    }
    case 2: {
        zuvo::fuzz::FuzzRoot::WriteFile("profiles.ini", data + 1, size - 1);
        static const std::u16string ini = zuvo::fuzz::FuzzRoot::Wide("profiles.ini");
        WCHAR path[MAX_PATH] = {}, name[MAX_PATH] = {}, relative[8] = {};
        GetPrivateProfileStringW(u"Profile0", u"Path", u"", path, MAX_PATH, ini.c_str());
        GetPrivateProfileStringW(u"Profile0", u"Name", u"", name, MAX_PATH, ini.c_str());
        GetPrivateProfileStringW(u"Profile0", u"IsRelative", u"", relative, 8, ini.c_str());
        if (path[MAX_PATH - 1] || name[MAX_PATH - 1] || relative[7]) std::abort();  // always terminated
        break;
    }
    default: {
        helper::CampaignParameters parameters;
        helper::ReadCampaignValue(rest, parameters);
        CheckBounds(parameters);
        break;
    }
    }
    return 0;
}
