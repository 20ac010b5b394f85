// The XML document object model the product queries with XPath: one
// document, loaded once from text or from a file, serialised back, and asked
// for the first node or every node an XPath 1.0 expression selects (in
// document order).
//
// Loading follows the platform DOM's safe defaults: a document type
// declaration is refused (so no entity can expand or reach outside), nothing
// is fetched from the network, and blank text between elements is not kept.
// Text handed to LoadXml is the document itself: an encoding named in its
// declaration is ignored. A file is read as its declaration or byte-order
// mark says (UTF-8 by default).
//
// Copies of an XmlDocument share one document, as references to the
// platform's reference-counted DOM object do. One document is used by one
// thread at a time; separate documents may be used on separate threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zuvo::shell {

// One selected node: its markup and its text content.
struct XmlNode {
    // The node as markup: an element with its content, an attribute as
    // name="value", a text node as escaped text.
    std::u16string xml;
    // The text content: the concatenated text below the node (an
    // attribute's value), without leading and trailing white space.
    std::u16string text;
};

class XmlDocument {
public:
    // An empty document. Valid() is false only when the platform could not
    // make one (out of memory).
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&);
    XmlDocument& operator=(const XmlDocument&);

    bool Valid() const;
    // Replaces the content with the parsed text; false (content unchanged)
    // when the text is not a well-formed document.
    bool LoadXml(std::u16string_view text);
    // The same from a file (a path of the product, see Paths.h).
    bool Load(const char16_t* path);
    // Whether a document has been loaded.
    bool Loaded() const;
    // The whole document as markup, without the XML declaration; false
    // before a load.
    bool Xml(std::u16string& out) const;
    // The first node the expression selects; false when the expression is
    // malformed, selects no node, or yields no node set.
    bool SelectSingleNode(std::u16string_view xpath, XmlNode& out) const;
    // Every node the expression selects, in document order; false as above
    // (an empty selection is true with an empty list).
    bool SelectNodes(std::u16string_view xpath, std::vector<XmlNode>& out) const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}  // namespace zuvo::shell
