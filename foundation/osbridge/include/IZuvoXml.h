// One XML document: parsed once from text or a file, serialised back, and
// asked with XPath for the markup or text of the first or of every matching
// node. Every operation answers false rather than throwing.
#pragma once

#include <vector>

#include "CZuvoString.h"
#include "IBaseInt.h"

class OSBRIDGE_API IZuvoXml : public IBaseInt {
public:
    ~IZuvoXml() override;
    // The whole document as markup into *out (emptied first); false for a
    // null out or before a successful parse.
    virtual bool ToXml(CZuvoString* out) = 0;
    // Loads the text as the document; false when a document was already
    // parsed (it stays), on a parse error, or without a document object.
    virtual bool Parse(const WCHAR* xml) = 0;
    // The same, loading the document from a file.
    virtual bool ParseFile(const WCHAR* path) = 0;
    // The markup or text of the first node the XPath selects, into *out
    // (emptied first); false for a null out, before a parse, or when nothing
    // matches.
    virtual bool GetElementXml(const WCHAR* xpath, CZuvoString* out) = 0;
    virtual bool GetElementText(const WCHAR* xpath, CZuvoString* out) = 0;
    // Appends the markup or text of every selected node in document order to
    // *out (cleared first); false for a null out, before a parse, or when the
    // query fails or selects nothing.
    virtual bool GetElementsXml(const WCHAR* xpath, std::vector<CZuvoString>* out) = 0;
    virtual bool GetElementsText(const WCHAR* xpath, std::vector<CZuvoString>* out) = 0;
};
