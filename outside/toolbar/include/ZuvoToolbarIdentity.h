// The browser toolbar's identity: an outside product of the maker that the
// desktop application offers, installs and detects, and that the installer
// detects. Both take these values from here and link nothing of each other.
// Constants only.
#pragma once

namespace NZuvoToolbar {

// The machine-hive key that the toolbar's own installer creates: the
// toolbar is installed for the system browser when it opens for reading.
inline constexpr char16_t REGISTRY_KEY[] = u"Software\\ZuvoBar\\ToolBar";

// The toolbar's identifier as a browser extension: a braced GUID of 38
// characters in upper case, the name of its folder in a browser profile's
// extensions folder.
inline constexpr char16_t EXTENSION_ID[] = u"{5D107E85-F11B-4E0B-B62C-3A4AC2B97B64}";

// The toolbar's licence agreement and its maker's privacy page, on the
// product's web site.
inline constexpr char16_t LICENSE_URL[] = u"http://site.zuvo.example/toolbar/license.html";
inline constexpr char16_t PRIVACY_URL[] = u"http://site.zuvo.example/toolbar/privacy.html";

}  // namespace NZuvoToolbar
