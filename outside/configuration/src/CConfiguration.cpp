#include "CConfiguration.h"

CConfiguration& CConfiguration::GetInstance() {
    static CConfiguration instance;
    return instance;
}

bool CConfiguration::GetDefAutoConnectToOther() { return ZUVO_CFG_DEF_AUTO_CONNECT_TO_OTHER != 0; }
bool CConfiguration::GetDefAutoConnectToAccept() { return ZUVO_CFG_DEF_AUTO_CONNECT_TO_ACCEPT != 0; }
bool CConfiguration::GetDefAutoConnectToCredentials() { return ZUVO_CFG_DEF_AUTO_CONNECT_TO_CREDENTIALS != 0; }
bool CConfiguration::GetDefAutoDetectAccept() { return ZUVO_CFG_DEF_AUTO_DETECT_ACCEPT != 0; }
bool CConfiguration::GetDefAutoDetectCredentials() { return ZUVO_CFG_DEF_AUTO_DETECT_CREDENTIALS != 0; }
bool CConfiguration::GetUseCategories() { return ZUVO_CFG_USE_CATEGORIES != 0; }
bool CConfiguration::GetSDKVersion() { return ZUVO_CFG_SDK_VERSION != 0; }
bool CConfiguration::GetDisplayBanner() { return ZUVO_CFG_DISPLAY_BANNER != 0; }
bool CConfiguration::GetDisplayBranding() { return ZUVO_CFG_DISPLAY_BRANDING != 0; }
