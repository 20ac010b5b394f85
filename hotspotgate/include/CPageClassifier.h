// The judgements a classification makes of one gateway page: whether it is
// a simple accept-terms form, and whether it carries WISPr XML.
#pragma once

#include <string>

#include "HotspotGateApi.h"

class HOTSPOTGATE_API CPageClassifier {
public:
    CPageClassifier() = delete;
    // At most one text input and at least one submit or button input,
    // anywhere in a well-formed document.
    static bool IsAcceptTermsPortal(const std::string& body);
    // Non-empty MessageType and ResponseCode tags; loginURL then takes
    // LoginURL cut before its first "?".
    static bool IsWISPrPage(const std::string& body, std::string& loginURL);
};
