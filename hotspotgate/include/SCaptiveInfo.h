// What a classification found out about the network just joined.
#pragma once

#include <string>

#include "HotspotGateApi.h"

struct HOTSPOTGATE_API SCaptiveInfo {
    bool m_bWISPr = false;        // the last page judged carried WISPr tags
    std::string m_loginURL;       // its LoginURL cut before the first "?"
    bool m_bAcceptTerms = false;  // the last page judged is an accept-terms form
};
