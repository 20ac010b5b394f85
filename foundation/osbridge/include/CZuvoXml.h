// IZuvoXml over the platform's DOM document. A copy shares the document
// (one more reference) and copies the flags.
#pragma once

#include "IZuvoXml.h"

namespace zuvo::shell {
class XmlDocument;
}

class OSBRIDGE_API CZuvoXml : public IZuvoXml {
public:
    CZuvoXml();
    CZuvoXml(const CZuvoXml& other);
    CZuvoXml& operator=(const CZuvoXml& other);
    ~CZuvoXml() override;

    bool ToXml(CZuvoString* out) override;
    bool Parse(const WCHAR* xml) override;
    bool ParseFile(const WCHAR* path) override;
    bool GetElementXml(const WCHAR* xpath, CZuvoString* out) override;
    bool GetElementText(const WCHAR* xpath, CZuvoString* out) override;
    bool GetElementsXml(const WCHAR* xpath, std::vector<CZuvoString>* out) override;
    bool GetElementsText(const WCHAR* xpath, std::vector<CZuvoString>* out) override;

private:
    void Release();
    bool GetElement(const WCHAR* xpath, CZuvoString* out, bool text);
    bool GetElements(const WCHAR* xpath, std::vector<CZuvoString>* out, bool text);

    bool m_parsed = false;
    bool m_released = false;
    // The document; null when it could not be made.
    zuvo::shell::XmlDocument* m_doc = nullptr;
};
