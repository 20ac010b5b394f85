#include "NConductorGlobals.h"

#include "CConductorDatabase.h"
#include "CUserPrefs.h"

CSysEventsMan* NConductorGlobals::SysEventsMan = nullptr;
CMessageQueue NConductorGlobals::TxMessagesMan;

namespace {

// Codes 33 to 126: a space, control characters and anything beyond ASCII
// are never part of an address outside a quoted string.
bool IsPrintable(WCHAR c) { return c >= 33 && c <= 126; }

bool IsSpecial(WCHAR c) {
    switch (c) {
    case u'(':
    case u')':
    case u'<':
    case u'>':
    case u'@':
    case u',':
    case u';':
    case u':':
    case u'\\':
    case u'"':
    case u'[':
    case u']': return true;
    default: return false;
    }
}

}  // namespace

bool NConductorGlobals::IsValidEmailAddress(const WCHAR* address) {
    if (!address) return false;
    const WCHAR* c = address;
    // The local part: words and quoted strings separated by dots, up to the
    // at sign.
    while (*c != u'@') {
        if (*c == 0) return false;
        const bool quoteMayOpen = c == address || c[-1] == u'.' || c[-1] == u'"';
        if (*c == u'"' && quoteMayOpen) {
            ++c;
            while (*c != u'"') {
                if (*c == 0) return false;
                if (*c == u'\\') {
                    ++c;
                    // An escaped space is part of the name; nothing else
                    // unprintable is, escaped or not.
                    if (*c == 0) return false;
                    if (*c != u' ' && !IsPrintable(*c)) return false;
                } else if (!IsPrintable(*c)) {
                    return false;
                }
                ++c;
            }
            ++c;  // past the closing quote
            if (*c == u'@') break;
            if (*c != u'.') return false;
            ++c;
            continue;
        }
        if (!IsPrintable(*c) || IsSpecial(*c)) return false;
        ++c;
    }
    if (c == address || c[-1] == u'.') return false;
    // The domain: dot-separated labels, at least two.
    const WCHAR* domain = c + 1;
    if (*domain == 0) return false;
    bool sawDot = false;
    for (const WCHAR* d = domain; *d; ++d) {
        if (!IsPrintable(*d) || IsSpecial(*d)) return false;
        if (*d == u'.') {
            if (d == domain || d[-1] == u'.') return false;
            sawDot = true;
        }
    }
    return sawDot;
}

bool NConductorGlobals::IsUserLogin() {
    return CConductorDatabase::GetInstance().IsCAPConnected() && !CUserPrefs::GetInstance().IsGuest();
}

bool NConductorGlobals::IsLoginNewUserReqAndNotLogginInState() {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    return model.IsLoginNewUser() && !model.IsLoggingIn();
}
