// The DOM document class over the XML documents of platform/shell. A node
// is the document and the XPath location of the node in it
// ("/node()[1]/node()[2]"), so nodes stay valid while the document lives,
// and a later loadXML leaves nodes of the former document on that one.
#include "platform/XmlDom.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bstr.h"
#include "platform/Xml.h"

// Implements a read-only DOM over parsed XML by running XPath queries on demand instead of
// building a tree of objects. CreateDocument makes a document node, loadXML gives it parsed
// content, and child access extends the node's path by one step and wraps it in a new Node. Nodes
// and lists share ownership of the parsed document, so each keeps its own content alive. Reading a
// value or listing children evaluates the stored path again, while attributes carry their text
// with them.
const CLSID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNamedNodeMap = {0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace {

using Document = std::shared_ptr<zuvo::shell::XmlDocument>;

// Reference counting shared by the objects below.
template <typename Interface>
class DomRefCounted : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    // The count starts at 1 for the creator, so a new object is handed out without an extra
    // AddRef. The virtual destructor lets the delete here destroy the full derived object.
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~DomRefCounted() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

size_t CountChildren(const Document& doc, const std::u16string& path) {
    std::vector<zuvo::shell::XmlNode> nodes;
    // A null document counts as childless, which get_childNodes uses to give attributes an empty
    // list. The document node's empty path makes this query "/node()", the top-level nodes.
    if (!doc || !doc->Loaded() || !doc->SelectNodes(path + u"/node()", nodes)) return 0;
    return nodes.size();
}

// Turns a zero-based index into XPath's one-based position: path "/node()[1]" with index 1 gives
// "/node()[1]/node()[2]".
std::u16string ChildPath(const std::u16string& path, size_t index) {
    std::string n = std::to_string(index + 1);
    return path + u"/node()[" + std::u16string(n.begin(), n.end()) + u"]";
}

// A name that may stand in an XPath step as it is.
bool IsPlainName(const char16_t* name, UINT length) {
    if (length == 0) return false;
    for (UINT i = 0; i < length; ++i) {
        char16_t c = name[i];
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        // Digits, hyphens and dots may not come first, so "a1" passes and "1a" does not. Slashes,
        // brackets, quotes and colons are refused everywhere, so a name cannot change the meaning
        // of the path it is appended to; a prefixed name such as "xml:lang" is refused too.
        if (!letter && !(i > 0 && other)) return false;
    }
    return true;
}

HRESULT MakeNode(const Document& doc, std::u16string path, IXMLDOMNode** out);

class NodeList final : public DomRefCounted<IXMLDOMNodeList> {
public:
    NodeList(Document doc, std::u16string path) : m_doc(std::move(doc)), m_path(std::move(path)) {
        // Counted once: a later loadXML gives its node another document and leaves this list's
        // m_doc alone, so count and paths keep matching.
        m_count = CountChildren(m_doc, m_path);
    }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IXMLDOMNodeList) {
            *out = static_cast<IXMLDOMNodeList*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT get_length(LONG* length) override {
        if (!length) return E_POINTER;
        *length = static_cast<LONG>(m_count);
        return S_OK;
    }
    HRESULT get_item(LONG index, IXMLDOMNode** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= m_count) return S_FALSE;
        return MakeNode(m_doc, ChildPath(m_path, static_cast<size_t>(index)), item);
    }
    HRESULT nextNode(IXMLDOMNode** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        // With two children, successive calls give "node()[1]", "node()[2]", then S_FALSE with a
        // null item until reset. get_item does not move this cursor.
        if (m_cursor >= m_count) return S_FALSE;
        return MakeNode(m_doc, ChildPath(m_path, m_cursor++), item);
    }
    HRESULT reset() override {
        m_cursor = 0;
        return S_OK;
    }

private:
    Document m_doc;
    std::u16string m_path;
    size_t m_count = 0;
    size_t m_cursor = 0;
};

// One class plays document, child and attribute, and a child also serves as its own attribute map.
// m_kind decides which interfaces and operations answer.
class Node : public DomRefCounted<IXMLDOMDocument>, public IXMLDOMNamedNodeMap {
public:
    enum class Kind { Document, Child, Attribute };

    Node(Document doc, Kind kind, std::u16string path, std::u16string value = {})
        : m_doc(std::move(doc)), m_kind(kind), m_path(std::move(path)), m_value(std::move(value)) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IXMLDOMNode) *out = static_cast<IXMLDOMNode*>(this);
        else if (iid == IID_IXMLDOMDocument && m_kind == Kind::Document) *out = static_cast<IXMLDOMDocument*>(this);
        else if (iid == IID_IXMLDOMNamedNodeMap && m_kind == Kind::Child)
            *out = static_cast<IXMLDOMNamedNodeMap*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Both base interfaces declare the counting methods; forwarding them to one counter keeps the
    // lifetime right whichever interface pointer the caller holds.
    ULONG AddRef() override { return DomRefCounted<IXMLDOMDocument>::AddRef(); }
    ULONG Release() override { return DomRefCounted<IXMLDOMDocument>::Release(); }

    HRESULT get_nodeValue(VARIANT* value) override {
        if (!value) return E_POINTER;
        // Done before any lookup, so the returns below that set no value leave the caller a valid
        // VT_EMPTY. The variant's former content is not released.
        VariantInit(value);
        std::u16string text;
        if (m_kind == Kind::Attribute) {
            text = m_value;
        } else if (m_kind == Kind::Child) {
            zuvo::shell::XmlNode node;
            if (!m_doc->SelectSingleNode(m_path, node)) return S_FALSE;
            // Markup that is an element has no value of its own.
            bool element = !node.xml.empty() && node.xml[0] == u'<' && node.xml.compare(0, 4, u"<!--") != 0 &&
                           node.xml.compare(0, 2, u"<?") != 0;
            // "<b>x</b>" ends here with S_OK and VT_EMPTY, whereas "<!--x-->" and "<?p d?>" go on
            // to return their text.
            if (element) return S_OK;
            text = node.text;
        } else {
            return S_OK;
        }
        BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!b) return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        value->bstrVal = b;
        return S_OK;
    }
    HRESULT get_firstChild(IXMLDOMNode** child) override {
        if (!child) return E_POINTER;
        *child = nullptr;
        if (m_kind == Kind::Attribute || CountChildren(m_doc, m_path) == 0) return S_FALSE;
        return MakeNode(m_doc, ChildPath(m_path, 0), child);
    }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override {
        if (!children) return E_POINTER;
        *children = new NodeList(m_kind == Kind::Attribute ? Document{} : m_doc, m_path);
        return S_OK;
    }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
        if (!attributes) return E_POINTER;
        *attributes = nullptr;
        if (m_kind != Kind::Child) return S_FALSE;
        zuvo::shell::XmlNode node;
        // The self::* step matches elements alone, so text, comments and processing instructions
        // get S_FALSE and a null map.
        if (!m_doc->SelectSingleNode(m_path + u"/self::*", node)) return S_FALSE;  // elements only
        *attributes = static_cast<IXMLDOMNamedNodeMap*>(this);
        // The map is this same object, so the caller's new pointer needs its own reference.
        AddRef();
        return S_OK;
    }
    HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) override {
        auto doc = std::make_shared<zuvo::shell::XmlDocument>();
        if (!doc->Valid()) return E_OUTOFMEMORY;
        // SysStringLen gives 0 for a null BSTR, so null is parsed as empty text.
        bool loaded = doc->LoadXml(std::u16string_view(text ? text : u"", SysStringLen(text)));
        // The new document takes over even when parsing failed, so the former content is no longer
        // reachable through this node.
        m_doc = std::move(doc);
        if (ok) *ok = loaded ? VARIANT_TRUE : VARIANT_FALSE;
        return loaded ? S_OK : S_FALSE;
    }
    HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) override {
        if (!item) return E_POINTER;
        *item = nullptr;
        if (!name || !IsPlainName(name, SysStringLen(name))) return S_FALSE;
        std::u16string path = m_path + u"/@" + std::u16string(name, SysStringLen(name));
        zuvo::shell::XmlNode node;
        // For "id" on the first top-level node the path is "/node()[1]/@id". The text found is
        // copied into the attribute node, so get_nodeValue needs no further query.
        if (!m_doc->SelectSingleNode(path, node)) return S_FALSE;
        *item = new Node(m_doc, Kind::Attribute, path, node.text);
        return S_OK;
    }

private:
    Document m_doc;
    Kind m_kind;
    std::u16string m_path;
    std::u16string m_value;
};

// Does not check that the path matches anything; callers compare the index with the child count
// first. The caller receives the initial reference.
HRESULT MakeNode(const Document& doc, std::u16string path, IXMLDOMNode** out) {
    *out = static_cast<IXMLDOMDocument*>(new Node(doc, Node::Kind::Child, std::move(path)));
    return S_OK;
}

HRESULT CreateDocument(REFIID iid, void** out) {
    auto doc = std::make_shared<zuvo::shell::XmlDocument>();
    if (!doc->Valid()) return E_OUTOFMEMORY;
    auto* node = new Node(std::move(doc), Node::Kind::Document, std::u16string());
    HRESULT hr = node->QueryInterface(iid, out);
    // Drops the creator's reference. After a successful QueryInterface the count goes from 2 to 1
    // and the caller owns the node; after a refused interface it reaches 0 and the node is
    // deleted.
    node->Release();
    return hr;
}

// The class is part of the system: registered when this library loads.
const bool g_registered = [] {
    zuvo::com::RegisterSystemClass(CLSID_DOMDocument, &CreateDocument);
    return true;
}();

}  // namespace
