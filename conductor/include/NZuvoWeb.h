// The service's web pages in the user's browser: addresses built from one
// base address (the debug ini's [Web] "Web Page", else our default), a page
// id and the client's identifiers, checked and handed to the browser; a few
// page ids open help pages shipped beside the program instead.
#pragma once

#include <cstdint>

#include "CZuvoString.h"
#include "ConductorApi.h"
#include "platform/WinTypes.h"

namespace NZuvoWeb {

// The page id, appended to the base address in decimal. Only the pages the
// logic itself names are listed; any other int is a page of the site too.
enum EWebPagesId : int32_t {
    WEB_PAGE_PROFILE = 6,          // another user's profile
    WEB_PAGE_OWN_PROFILE = 7,      // the logged-in user's own profile
    WEB_PAGE_NOTES = 8,            // a spot's notes
    WEB_PAGE_SPOT = 9,             // a spot
    WEB_PAGE_HELP_DISABLED = 18,   // help: the Wi-Fi adapter is disabled
    WEB_PAGE_HELP_CONFLICT = 19,   // help: another Wi-Fi manager
    WEB_PAGE_HELP_SERVICE = 20,    // help: the Wi-Fi service
    WEB_PAGE_SPOTS_OF_USER = 23,   // the spots of a user
    WEB_PAGE_HELP_COMMUNITY = 24,  // help: the community
    WEB_PAGE_EDIT_SPOT = 25,       // editing a spot
    WEB_PAGE_MAP_SPOT = 26,        // a spot on the map
    WEB_PAGE_HELP_MANAGER = 29,    // help: the connection manager
    WEB_PAGE_HELP_PREMIUM = 80,    // help: premium spots
};

// The result of the opening functions.
enum EWebErr : int32_t {
    WEB_ERR_OK = 0,             // handed to the browser
    WEB_ERR_NO_NETWORK = 1,     // neither the internet nor a local network is connected
    WEB_ERR_NOT_LOGGED_IN = 2,  // the page needs a logged-in user (none, or a login in progress)
    WEB_ERR_BAD_URL = 3,        // the address built is no valid web address
};

// Opens a page: a help page of the program's folder (no network check), or
// base + page (pages 30 and 60) or base + page + client query. Pages 5, 16,
// 26, 44 and 45 need a logged-in user.
CONDUCTOR_API EWebErr GoToWebPage(EWebPagesId page);
// Spot pages: base + page + client query + "&r=" spot id.
CONDUCTOR_API EWebErr GoToSpotPage(UINT64 spotId);
CONDUCTOR_API EWebErr GoToMapSpotPage(UINT64 spotId);
CONDUCTOR_API EWebErr GoToEditSpotPage(UINT64 spotId);
CONDUCTOR_API EWebErr GoToNotesPage(UINT64 spotId);
// A user's profile: page 7 for the logged-in user's own id, else page 6,
// with the client query and "&userid=" the id.
CONDUCTOR_API EWebErr GoToProfilePage(DWORD userId);
// The spots of a user: page 23 with the client query and "&userid=" the id.
CONDUCTOR_API EWebErr GoToSpotPageUser(DWORD userId);
// Addresses without any check: base + page; base + page + client query +
// "&r=" item.
CONDUCTOR_API CZuvoString GetWebPage(EWebPagesId page);
CONDUCTOR_API CZuvoString GetWebPage(EWebPagesId page, UINT64 item);
// Network check, then the address itself to the browser.
CONDUCTOR_API EWebErr OpenURL(const WCHAR* url);
// An http or https address with a host, an optional port of 1 to 65535 and
// no quote, blank or control character; false for null.
CONDUCTOR_API bool ValidateURL(const WCHAR* url);

// Forgets the base address read, so that the next address reads the debug
// ini again (the base is otherwise read once per process).
CONDUCTOR_API void ReloadBaseAddress();

}  // namespace NZuvoWeb
