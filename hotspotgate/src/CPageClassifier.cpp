#include "CPageClassifier.h"

#include <memory>
#include <vector>

#include "CClassFactory.h"
#include "CWISPrUtils.h"
#include "HotspotGateTrace.h"
#include "IZuvoXml.h"

bool CPageClassifier::IsAcceptTermsPortal(const std::string& body) {
    // The cheap check first: a form of the kind needs an element named
    // "input", whose name no reference can spell. Most pages judged (the open
    // test page, WISPr pages) have none, and building a document is the
    // costly part.
    if (body.find("input") == std::string::npos) return false;
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::Xml));
    auto* xml = dynamic_cast<IZuvoXml*>(base.get());
    if (!xml) {
        HGTRACE(LOG_LEVEL_ERROR, 5040, "no XML object|");
        return false;
    }
    // Bytes become the code units of the same value; a NUL ends the text.
    std::u16string text;
    text.reserve(body.size());
    for (unsigned char c : body) {
        if (c == 0) break;
        text.push_back(static_cast<char16_t>(c));
    }
    if (!xml->Parse(text.c_str())) return false;
    std::vector<CZuvoString> nodes;
    if (xml->GetElementsXml(u"//*[local-name()=\"input\"][@type=\"text\"]", &nodes) && nodes.size() > 1) return false;
    size_t buttons = 0;
    nodes.clear();
    if (xml->GetElementsXml(u"//*[local-name()=\"input\"][@type=\"submit\"]", &nodes)) buttons += nodes.size();
    nodes.clear();
    if (xml->GetElementsXml(u"//*[local-name()=\"input\"][@type=\"button\"]", &nodes)) buttons += nodes.size();
    return buttons > 0;
}

bool CPageClassifier::IsWISPrPage(const std::string& body, std::string& loginURL) {
    if (CWISPrUtils::GetTagValue(body, "MessageType").empty() || CWISPrUtils::GetTagValue(body, "ResponseCode").empty())
        return false;
    std::string url = CWISPrUtils::GetTagValue(body, "LoginURL");
    loginURL = url.substr(0, url.find('?'));
    return true;
}
