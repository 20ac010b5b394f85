// The build-time switches of the maker's Configuration library. Every getter
// takes no argument and gives the same answer for the whole run; callers
// neither set nor store them.
#pragma once

#define CONFIGURATION_API __attribute__((visibility("default")))

class CONFIGURATION_API CConfiguration {
public:
    static CConfiguration& GetInstance();

    // Defaults of the five connection preferences, used while the user has
    // not set them: "Auto other", "Auto accept terms", "Auto credentials",
    // "Detect accept terms" and "Detect credentials".
    static bool GetDefAutoConnectToOther();
    static bool GetDefAutoConnectToAccept();
    static bool GetDefAutoConnectToCredentials();
    static bool GetDefAutoDetectAccept();
    static bool GetDefAutoDetectCredentials();

    // True: access points are classified, ordered and shown by category;
    // false: by accessibility.
    static bool GetUseCategories();
    // True in the SDK build: premium spots are joined without asking the user.
    static bool GetSDKVersion();
    // The desktop window's bottom banner and the user's brand bitmap.
    static bool GetDisplayBanner();
    static bool GetDisplayBranding();

    CConfiguration(const CConfiguration&) = delete;
    CConfiguration& operator=(const CConfiguration&) = delete;

private:
    CConfiguration() = default;
};
