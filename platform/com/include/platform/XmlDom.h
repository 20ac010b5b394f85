// The XML DOM document class, reached through CoCreateInstance: a document
// loaded from text, walked by first child, child lists and attributes, as
// the product reads the command lists its web pages hand it. It stands on
// the XML documents of platform/shell, so it keeps their safe loading rules
// (no document type declaration, nothing fetched) and drops blank text
// between elements.
#pragma once

#include "platform/Com.h"
#include "platform/Variant.h"

// {2933BF90-7B36-11D2-B20E-00C04F983E60}
extern const CLSID CLSID_DOMDocument;
extern const IID IID_IXMLDOMNode;
extern const IID IID_IXMLDOMDocument;
extern const IID IID_IXMLDOMNodeList;
extern const IID IID_IXMLDOMNamedNodeMap;

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;

// A node: the document, an element, a text, comment or processing
// instruction, or an attribute. Getters of a node that is not there give
// S_FALSE and a null pointer.
struct IXMLDOMNode : IUnknown {
    // An attribute's value, a text's or comment's text, as VT_BSTR; VT_EMPTY
    // for the document and for elements.
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    // The children in document order (an attribute has none).
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    // An element's attributes; null for every other node.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;

protected:
    ~IXMLDOMNode() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
    // Replaces the document by the parsed text: *ok VARIANT_TRUE and S_OK,
    // or VARIANT_FALSE and S_FALSE when the text is not a well-formed
    // document (the document is then empty).
    virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) = 0;

protected:
    ~IXMLDOMDocument() = default;
};

struct IXMLDOMNodeList : IUnknown {
    virtual HRESULT get_length(LONG* length) = 0;
    // S_FALSE and null outside 0 .. length-1.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
    // The next item of the list's own cursor; S_FALSE and null after the last.
    virtual HRESULT nextNode(IXMLDOMNode** item) = 0;
    virtual HRESULT reset() = 0;

protected:
    ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IUnknown {
    // The attribute of that name, or S_FALSE and null.
    virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) = 0;

protected:
    ~IXMLDOMNamedNodeMap() = default;
};
