#include "NZuvoWeb.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "CZuvoIni.h"
#include "NFileOpers.h"
#include "platform/OutsideHosts.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace {

// The help pages shipped in the program's folder.
struct SHelpPage {
    int32_t page;
    const WCHAR* file;
};
constexpr SHelpPage kHelpPages[] = {
    {NZuvoWeb::WEB_PAGE_HELP_DISABLED, u"Help\\WifiHelp\\disabled\\index.html"},
    {NZuvoWeb::WEB_PAGE_HELP_CONFLICT, u"Help\\WifiHelp\\conflicting\\index.html"},
    {NZuvoWeb::WEB_PAGE_HELP_SERVICE, u"Help\\WifiHelp\\service\\index.html"},
    {NZuvoWeb::WEB_PAGE_HELP_COMMUNITY, u"Help\\WifiHelp\\Community\\index.html"},
    {NZuvoWeb::WEB_PAGE_HELP_MANAGER, u"Help\\WifiHelp\\manager\\index.html"},
    {NZuvoWeb::WEB_PAGE_HELP_PREMIUM, u"Help\\WifiHelp\\premium\\premium.html"},
};
// Pages about the user's own account: a logged-in user is needed.
constexpr int32_t kLoginPages[] = {5, 16, 26, 44, 45};
// Pages that carry no client query.
constexpr int32_t kPlainPages[] = {30, 60};

std::mutex g_baseLock;
bool g_baseRead = false;
std::u16string g_base;

template <class List>
bool Contains(const List& list, int32_t page) {
    for (int32_t p : list)
        if (p == page) return true;
    return false;
}

// Our default for client links: the site's client page on the WEB entry's
// default host, ending in the query parameter that takes the page id.
std::u16string DefaultBase() {
    zuvo::net::HostPort web;
    if (!zuvo::net::OutsideHostDefault(zuvo::net::hosts::kWeb, web)) return std::u16string();
    std::string base = "http://" + web.host;
    if (web.port != 80) base += ":" + std::to_string(web.port);
    base += "/client?page=";
    return zuvo::text::FromUtf8(base);
}

std::u16string Base() {
    std::lock_guard<std::mutex> hold(g_baseLock);
    if (!g_baseRead) {
        WCHAR buffer[CZuvoIni::READ_BUFFER_CHARS] = {};
        const std::u16string standard = DefaultBase();
        CZuvoIni::GetInstance().Read(u"Web", u"Web Page", buffer, standard.c_str());
        g_base = buffer;
        g_baseRead = true;
    }
    return g_base;
}

std::u16string Decimal(int64_t v) { return zuvo::text::FromUtf8(std::to_string(v)); }
std::u16string Unsigned(uint64_t v) { return zuvo::text::FromUtf8(std::to_string(v)); }

std::u16string PageAddress(int32_t page) { return Base() + Decimal(page); }

// "&c=" client id, "&u=" user id, "&t=" session id, each a signed 32-bit
// decimal number as the site reads them.
std::u16string ClientQuery() {
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    return u"&c=" + Decimal(static_cast<int32_t>(model.GetClientId())) + u"&u=" +
           Decimal(static_cast<int32_t>(CUserPrefs::GetInstance().GetUserID())) + u"&t=" +
           Decimal(static_cast<int32_t>(model.GetSessionId()));
}

bool HasNetwork() {
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    return model.GetIsInternet() || model.IsLanConnected();
}

NZuvoWeb::EWebErr Open(const std::u16string& address) {
    if (!NZuvoWeb::ValidateURL(address.c_str())) return NZuvoWeb::WEB_ERR_BAD_URL;
    NFileOpers::RunLink(address.c_str());
    return NZuvoWeb::WEB_ERR_OK;
}

NZuvoWeb::EWebErr OpenSpotPage(int32_t page, UINT64 spotId) {
    if (!HasNetwork()) return NZuvoWeb::WEB_ERR_NO_NETWORK;
    return Open(PageAddress(page) + ClientQuery() + u"&r=" + Unsigned(spotId));
}

NZuvoWeb::EWebErr OpenUserPage(int32_t page, DWORD userId) {
    if (!HasNetwork()) return NZuvoWeb::WEB_ERR_NO_NETWORK;
    return Open(PageAddress(page) + ClientQuery() + u"&userid=" + Decimal(static_cast<int32_t>(userId)));
}

bool IsHostCharacter(WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' ||
           c == u'_';
}

}  // namespace

namespace NZuvoWeb {

void ReloadBaseAddress() {
    std::lock_guard<std::mutex> hold(g_baseLock);
    g_baseRead = false;
    g_base.clear();
}

EWebErr GoToWebPage(EWebPagesId page) {
    for (const SHelpPage& help : kHelpPages) {
        if (help.page != page) continue;
        NFileOpers::RunLink(NFileOpers::GetFullExecutablePath(help.file));
        return WEB_ERR_OK;
    }
    if (Contains(kLoginPages, page)) {
        const CConductorDatabase& model = CConductorDatabase::GetInstance();
        if (model.IsLoggingIn() || !model.IsClientLoggedIn()) return WEB_ERR_NOT_LOGGED_IN;
    }
    if (!HasNetwork()) return WEB_ERR_NO_NETWORK;
    std::u16string address = PageAddress(page);
    if (!Contains(kPlainPages, page)) address += ClientQuery();
    return Open(address);
}

EWebErr GoToSpotPage(UINT64 spotId) { return OpenSpotPage(WEB_PAGE_SPOT, spotId); }
EWebErr GoToMapSpotPage(UINT64 spotId) { return OpenSpotPage(WEB_PAGE_MAP_SPOT, spotId); }
EWebErr GoToEditSpotPage(UINT64 spotId) { return OpenSpotPage(WEB_PAGE_EDIT_SPOT, spotId); }
EWebErr GoToNotesPage(UINT64 spotId) { return OpenSpotPage(WEB_PAGE_NOTES, spotId); }

EWebErr GoToProfilePage(DWORD userId) {
    const bool own = userId == CUserPrefs::GetInstance().GetUserID();
    return OpenUserPage(own ? WEB_PAGE_OWN_PROFILE : WEB_PAGE_PROFILE, userId);
}

EWebErr GoToSpotPageUser(DWORD userId) { return OpenUserPage(WEB_PAGE_SPOTS_OF_USER, userId); }

CZuvoString GetWebPage(EWebPagesId page) { return CZuvoString(PageAddress(page).c_str()); }

CZuvoString GetWebPage(EWebPagesId page, UINT64 item) {
    return CZuvoString((PageAddress(page) + ClientQuery() + u"&r=" + Unsigned(item)).c_str());
}

EWebErr OpenURL(const WCHAR* url) {
    if (!HasNetwork()) return WEB_ERR_NO_NETWORK;
    if (!ValidateURL(url)) return WEB_ERR_BAD_URL;
    NFileOpers::RunLink(url);
    return WEB_ERR_OK;
}

namespace {

// Characters that have no place anywhere in an address handed to the
// opener: controls (C0, DEL, C1), spaces and line or paragraph separators,
// and the format characters that change the direction text is shown in (a
// name can then show reversed, "exe.png" as "gnp.exe").
bool IsControlSeparatorOrDirection(WCHAR c) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool space = c == u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
                       c == 0x205F || c == 0x3000;
    const bool separator = c == 0x2028 || c == 0x2029;  // of lines and of paragraphs
    // Marks, embeddings, overrides and isolates.
    const bool direction = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                           (c >= 0x2066 && c <= 0x2069);
    return control || space || separator || direction;
}

}  // namespace

bool ValidateURL(const WCHAR* url) {
    // What the browser's opener takes (http or https, no quote or control
    // character), then a host and a port it can connect to: the opener
    // refuses every other kind of address silently, so the function must
    // not answer success for one.
    if (!url || !zuvo::fs::IsOpenableUrl(url)) return false;
    const std::u16string_view text(url);
    for (size_t i = 0; i < text.size(); ++i) {
        const WCHAR c = text[i];
        if (c == u'\\' || IsControlSeparatorOrDirection(c)) return false;
        // A surrogate only as the first of a pair followed by its second.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    const size_t start = text.find(u"://") + 3;
    const size_t end = std::min(text.find_first_of(u"/?#", start), text.size());
    const std::u16string_view authority = text.substr(start, end - start);
    std::u16string_view host = authority;
    std::u16string_view port;
    if (!authority.empty() && authority.front() == u'[') {
        // An IPv6 literal: hexadecimal digits, colons and dots between brackets.
        const size_t close = authority.find(u']');
        if (close == authority.npos || close < 3) return false;
        for (WCHAR c : authority.substr(1, close - 1))
            if (!(IsHostCharacter(c) || c == u':') || c == u'_' || c == u'-') return false;
        host = authority.substr(0, close + 1);
        const std::u16string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != u':') return false;
            port = rest.substr(1);
            if (port.empty()) return false;
        }
    } else {
        const size_t colon = authority.find(u':');
        if (colon != authority.npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
        if (host.empty()) return false;
        for (WCHAR c : host)
            if (!IsHostCharacter(c)) return false;  // a user part ("@") included
    }
    if (!port.empty()) {
        if (port.size() > 5) return false;
        uint32_t value = 0;
        for (WCHAR c : port) {
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + static_cast<uint32_t>(c - u'0');
        }
        if (value < 1 || value > 65535) return false;
    }
    return true;
}

}  // namespace NZuvoWeb
