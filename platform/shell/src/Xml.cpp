/*
 * Loads XML with libxml2 and answers XPath queries with copies of the selected nodes as markup and
 * trimmed text. LoadXml and Load both go through ParseBytes, which installs handlers that refuse
 * entities, and Impl::Adopt then takes over the tree. Queries run through Impl::Select, which
 * passes each node to DescribeNode. Results hold no pointers into the tree, so they stay valid
 * after the document is replaced or destroyed.
 */
#include "platform/Xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <mutex>
#include <new>

#include "platform/FileApi.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::shell {

namespace {

// The largest document file read into memory; the product's documents are
// a few kilobytes.
constexpr DWORD kMaxFileBytes = 64u * 1024u * 1024u;

void InitLibrary() {
    // Documents may be constructed on several threads at once; call_once makes the others wait
    // until the library is initialised.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Installed for XPath evaluation, where the caller sees only a false result and libxml2 would
// otherwise print the error.
void IgnoreStructuredError(void*, xmlErrorPtr) {}

// Documents from outside may carry a document type declaration (XHTML
// pages do): it is taken as a name, and nothing it names is ever loaded.
// Entities are refused: a declaration of one ends the parse, and so does a
// reference to any entity but the five predefined ones, so nothing expands
// and nothing is fetched.
void Refuse(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // Clearing wellFormed is what makes ParseBytes discard the partly built tree; stopping the
    // parser keeps it from reading further.
    ctxt->wellFormed = 0;
    xmlStopParser(ctxt);
}

void AcceptDocumentType(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

// Takes the place of libxml2's own handler, which could load the external subset.
void NeverLoadExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void RefuseEntityDeclaration(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) { Refuse(ctx); }

void RefuseUnparsedEntity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) { Refuse(ctx); }

xmlEntityPtr PredefinedEntityOnly(void* ctx, const xmlChar* name) {
    // The five predefined names need no declaration, so ordinary escaped text still parses.
    if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name)) return predefined;
    Refuse(ctx);
    return nullptr;
}

xmlEntityPtr RefuseParameterEntity(void* ctx, const xmlChar*) {
    Refuse(ctx);
    return nullptr;
}

// forceUtf8: the bytes are UTF-8 whatever the declaration names.
xmlDocPtr ParseBytes(const char* data, size_t size, bool forceUtf8) {
    // The parser takes its length as an int, so larger input is refused before the cast.
    if (size > static_cast<size_t>(INT32_MAX)) return nullptr;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(data, static_cast<int>(size));
    if (!ctxt) return nullptr;
    // The handlers must be in place before xmlParseDocument runs, as the document type is met
    // ahead of the root element.
    ctxt->sax->internalSubset = AcceptDocumentType;
    ctxt->sax->externalSubset = NeverLoadExternalSubset;
    ctxt->sax->entityDecl = RefuseEntityDeclaration;
    ctxt->sax->unparsedEntityDecl = RefuseUnparsedEntity;
    ctxt->sax->getEntity = PredefinedEntityOnly;
    ctxt->sax->getParameterEntity = RefuseParameterEntity;
    // NOBLANKS drops whitespace-only text nodes the parser deems ignorable, so saved markup need
    // not match the input's layout.
    int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (forceUtf8) {
        // LoadXml has already converted its text to UTF-8, so a declaration naming another
        // encoding, such as UTF-16, would make the parser misread the bytes.
        options |= XML_PARSE_IGNORE_ENC;
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    }
    xmlCtxtUseOptions(ctxt, options);
    xmlParseDocument(ctxt);
    // Freeing the parser context does not free the tree. Detaching it leaves this function as sole
    // owner until it returns the document.
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    // errNo is tested as well because namespace errors can leave wellFormed set. A tree without a
    // root element is refused too.
    if (doc && (!ctxt->wellFormed || ctxt->errNo != XML_ERR_OK || !xmlDocGetRootElement(doc))) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    return doc;
}

std::u16string Wide(const xmlChar* text) {
    if (!text) return {};
    return text::FromUtf8(reinterpret_cast<const char*>(text));
}

std::u16string Trim(std::u16string s) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t b = 0;
    while (b < s.size() && blank(s[b])) ++b;
    size_t e = s.size();
    while (e > b && blank(s[e - 1])) --e;
    // For a string of blanks only, b reaches the end and e stops at b, which gives an empty
    // result.
    return s.substr(b, e - b);
}

// Markup of a whole document (every top-level node), without declaration.
bool DumpDocument(xmlDocPtr doc, std::u16string& out) {
    xmlBufferPtr buf = xmlBufferCreate();
    if (!buf) return false;
    bool ok = false;
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL)) {
        ok = xmlSaveDoc(save, doc) >= 0;
        // Closing flushes the output and frees the save context, so it must run even after a
        // failed save and before the buffer is read.
        ok = xmlSaveClose(save) >= 0 && ok;
    }
    if (ok) out = Wide(xmlBufferContent(buf));
    xmlBufferFree(buf);
    return ok;
}

// Escapes an attribute or namespace value for markup.
std::u16string EscapeAttribute(const std::u16string& v) {
    std::u16string out;
    // Each character is replaced once, so the ampersand of an inserted escape is not escaped
    // again: a&b becomes a&amp;b.
    for (char16_t c : v) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::u16string QualifiedName(xmlNodePtr node) {
    std::u16string name;
    if (node->ns && node->ns->prefix) name = Wide(node->ns->prefix) + u":";
    return name + Wide(node->name);
}

bool DescribeNode(xmlDocPtr doc, xmlNodePtr node, XmlNode& out) {
    out = XmlNode{};
    switch (node->type) {
    // Of the xmlNode fields only type lies at the same place in an xmlNs, so this case must return
    // before anything else is read through node.
    case XML_NAMESPACE_DECL: {
        // XPath hands namespace nodes as xmlNs records.
        auto* ns = reinterpret_cast<xmlNsPtr>(node);
        std::u16string href = Wide(ns->href);
        out.xml = ns->prefix ? u"xmlns:" + Wide(ns->prefix) : std::u16string(u"xmlns");
        out.xml += u"=\"" + EscapeAttribute(href) + u"\"";
        out.text = Trim(href);
        return true;
    }
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        if (!DumpDocument(doc, out.xml)) return false;
        break;
    case XML_ATTRIBUTE_NODE: {
        // xmlNodeGetContent hands back an allocated copy, which has to be released with xmlFree.
        xmlChar* value = xmlNodeGetContent(node);
        std::u16string v = Wide(value);
        xmlFree(value);
        out.xml = QualifiedName(node) + u"=\"" + EscapeAttribute(v) + u"\"";
        out.text = Trim(v);
        return true;
    }
    default: {
        xmlBufferPtr buf = xmlBufferCreate();
        if (!buf) return false;
        int n = xmlNodeDump(buf, doc, node, 0, 0);
        if (n >= 0) out.xml = Wide(xmlBufferContent(buf));
        xmlBufferFree(buf);
        if (n < 0) return false;
    }
    }
    // Reached by documents, elements and the other node kinds; the text joins that of all
    // descendants.
    xmlChar* content = xmlNodeGetContent(node);
    out.text = Trim(Wide(content));
    xmlFree(content);
    return true;
}

}  // namespace

// Owns the parsed tree. XmlDocument holds it by shared_ptr, and doc stays null until a load
// succeeds.
struct XmlDocument::Impl {
    xmlDocPtr doc = nullptr;
    ~Impl() {
        if (doc) xmlFreeDoc(doc);
    }

    bool Adopt(xmlDocPtr parsed) {
        // A failed parse arrives as null and leaves the earlier document in place.
        if (!parsed) return false;
        if (doc) xmlFreeDoc(doc);
        doc = parsed;
        return true;
    }

    // Runs the expression and hands every selected node to fn; false when the
    // expression fails or yields something other than a node set.
    template <typename Fn>
    bool Select(std::u16string_view xpath, Fn fn) const {
        if (!doc) return false;
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        if (!ctx) return false;
        ctx->error = IgnoreStructuredError;
        std::string expr = text::ToUtf8(xpath);
        xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), ctx);
        bool ok = result && result->type == XPATH_NODESET;
        // A null node set is an empty selection and counts as success.
        if (ok && result->nodesetval) {
            // Sorting puts the nodes in document order, on which SelectSingleNode relies for its
            // first match.
            xmlXPathNodeSetSort(result->nodesetval);
            // A false from fn ends the loop and becomes the result of the whole selection.
            for (int i = 0; ok && i < result->nodesetval->nodeNr; ++i) ok = fn(result->nodesetval->nodeTab[i]);
        }
        // Namespace nodes are owned by the result object, so fn must copy what it needs and keep
        // no pointer.
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(ctx);
        return ok;
    }
};

XmlDocument::XmlDocument() {
    InitLibrary();
    // A failed allocation leaves m_impl null, which Valid reports and the load functions check.
    m_impl = std::shared_ptr<Impl>(new (std::nothrow) Impl);
}

XmlDocument::~XmlDocument() = default;
// Copies share one Impl, so a load through one of them changes the document seen by all.
XmlDocument::XmlDocument(const XmlDocument&) = default;
XmlDocument& XmlDocument::operator=(const XmlDocument&) = default;

bool XmlDocument::Valid() const { return m_impl != nullptr; }

bool XmlDocument::Loaded() const { return m_impl && m_impl->doc; }

bool XmlDocument::LoadXml(std::u16string_view text) {
    if (!m_impl) return false;
    std::string utf8 = text::ToUtf8(text);
    return m_impl->Adopt(ParseBytes(utf8.data(), utf8.size(), true));
}

bool XmlDocument::Load(const char16_t* path) {
    if (!m_impl || !path) return false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileBytes;
    if (ok) {
        bytes.resize(size);
        DWORD read = 0;
        // An empty file skips the read and is then refused by the parser, having no root element.
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    // Bytes from a file keep their own encoding, so the parser may follow the byte order mark or
    // declaration.
    return ok && m_impl->Adopt(ParseBytes(bytes.data(), bytes.size(), false));
}

bool XmlDocument::Xml(std::u16string& out) const {
    out.clear();
    return Loaded() && DumpDocument(m_impl->doc, out);
}

bool XmlDocument::SelectSingleNode(std::u16string_view xpath, XmlNode& out) const {
    out = XmlNode{};
    if (!Loaded()) return false;
    bool found = false;
    bool ok = m_impl->Select(xpath, [&](xmlNodePtr node) {
        // Later nodes are skipped without failing the selection. If nothing matches, found stays
        // false and so does the result.
        if (found) return true;
        found = DescribeNode(m_impl->doc, node, out);
        return found;
    });
    return ok && found;
}

bool XmlDocument::SelectNodes(std::u16string_view xpath, std::vector<XmlNode>& out) const {
    out.clear();
    if (!Loaded()) return false;
    // An expression that matches nothing returns true with an empty list. After a failure, out may
    // hold the nodes described so far.
    return m_impl->Select(xpath, [&](xmlNodePtr node) {
        XmlNode n;
        if (!DescribeNode(m_impl->doc, node, n)) return false;
        out.push_back(std::move(n));
        return true;
    });
}

}  // namespace zuvo::shell
