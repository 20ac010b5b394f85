// The helpers the browser dialog reads its command lists with: text to
// number conversion, URL unescaping, and the XML DOM document class walked
// as the dialog walks it (first child, its children, their attributes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/UrlMon.h"
#include "platform/Variant.h"
#include "platform/XmlDom.h"

namespace {

// The returned VARIANT owns a fresh BSTR, so whoever calls this must end with VariantClear,
// whatever a conversion did to the value in between.
VARIANT BrowserHelpersText(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

TEST(VariantChangeType, ConvertsTextAndNumbersToI4) {
    struct Case {
        const char16_t* text;
        HRESULT hr;
        LONG value;
    };
    // The rows cover rounding, the two ends of the 32-bit range and text that is no number.
    // 2147483647 fits while 2147483648 is one too many. The lowest LONG is spelled -2147483647 - 1
    // because 2147483648 by itself does not fit an int.
    const Case cases[] = {
        {u"3", S_OK, 3},
        {u"  -42 ", S_OK, -42},
        {u"+7", S_OK, 7},
        {u"2.5", S_OK, 2},  // half to even
        {u"3.5", S_OK, 4},
        {u"3.51", S_OK, 4},
        {u"2147483647", S_OK, 2147483647},
        {u"-2147483648", S_OK, static_cast<LONG>(-2147483647 - 1)},
        {u"2147483648", DISP_E_OVERFLOW, 0},
        {u"99999999999999999999999", DISP_E_OVERFLOW, 0},
        {u"", DISP_E_TYPEMISMATCH, 0},
        {u"abc", DISP_E_TYPEMISMATCH, 0},
        {u"1 2", DISP_E_TYPEMISMATCH, 0},
        {u"-", DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        // The trace label narrows each char16_t to a char, which works because the table holds
        // nothing but ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        VARIANT v = BrowserHelpersText(c.text);
        // Source and destination are the same VARIANT, so the string has to be read before the
        // number overwrites it, and a failure has to leave the string in place.
        HRESULT hr = VariantChangeType(&v, &v, 0, VT_I4);
        EXPECT_EQ(hr, c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(v.vt, VT_I4);
            EXPECT_EQ(v.lVal, c.value);
        } else {
            EXPECT_EQ(v.vt, VT_BSTR);  // unchanged on failure
        }
        // Runs for both outcomes: after a failure it frees the untouched string, after a success
        // it merely resets a number.
        VariantClear(&v);
    }

    VARIANT src;
    VariantInit(&src);
    src.vt = VT_R8;
    // -1.5 lies halfway between -2 and -1, and the even neighbour is -2.
    src.dblVal = -1.5;
    VARIANT dest;
    VariantInit(&dest);
    ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_I4), S_OK);
    EXPECT_EQ(dest.lVal, -2);
    src.vt = VT_I8;
    // 2 to the power 40 is far beyond a LONG. The destination must still show the -2 of the
    // conversion before it.
    src.llVal = 1LL << 40;
    EXPECT_EQ(VariantChangeType(&dest, &src, 0, VT_I4), DISP_E_OVERFLOW);
    EXPECT_EQ(dest.lVal, -2);
    src.vt = VT_BOOL;
    // VARIANT_TRUE is -1, so the number that comes out is -1 and not 1.
    src.boolVal = VARIANT_TRUE;
    ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_I4), S_OK);
    EXPECT_EQ(dest.lVal, -1);
    EXPECT_EQ(VariantChangeType(&dest, &src, 0, VT_R8), DISP_E_BADVARTYPE);
}

TEST(CoInternetParseUrl, UnescapesPercentEscapesOnly) {
    char16_t buffer[2084];
    DWORD length = 0;
    // %3C, %20, %3D, %22, %2F and %3E become <, space, =, quote, / and >. The plus sign stays a
    // plus, and %zz and %4 are copied as they are because neither has two hex digits. The result
    // is 17 characters, the terminator not counted.
    ASSERT_EQ(CoInternetParseUrl(u"%3Cc%20id%3D%223%22%2F%3E+%zz%4", PARSE_CANONICALIZE, URL_UNESCAPE, buffer, 2084,
                                 &length, 0),
              S_OK);
    EXPECT_EQ(std::u16string(buffer), u"<c id=\"3\"/>+%zz%4");
    EXPECT_EQ(length, 17u);

    // Without URL_UNESCAPE the escapes pass through unchanged.
    ASSERT_EQ(CoInternetParseUrl(u"a%20b", PARSE_CANONICALIZE, 0, buffer, 2084, &length, 0), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"a%20b");

    // Too small: the characters needed, terminator included.
    EXPECT_EQ(CoInternetParseUrl(u"a%20b", PARSE_CANONICALIZE, URL_UNESCAPE, buffer, 3, &length, 0), E_POINTER);
    // "a b" needs 3 characters and a terminator. The length therefore includes the terminator on
    // this failure but leaves it out on success.
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(CoInternetParseUrl(u"x", static_cast<PARSEACTION>(2), 0, buffer, 2084, &length, 0),
              INET_E_DEFAULT_ACTION);
}

// The walk of the browser dialog: (id, url) of every child of the first
// child that has a string id.
std::vector<std::pair<std::u16string, std::u16string>> BrowserHelpersWalk(IXMLDOMDocument* doc) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    IXMLDOMNode* root = nullptr;
    // A document without content has no first child, and the empty list returned here is what the
    // failed-load check at the end of the XML test relies on.
    if (doc->get_firstChild(&root) != S_OK) return out;
    IXMLDOMNodeList* children = nullptr;
    // EXPECT and not ASSERT, since the fatal form can only be used in functions that return void.
    EXPECT_EQ(root->get_childNodes(&children), S_OK);
    LONG count = 0;
    children->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        IXMLDOMNode* child = nullptr;
        EXPECT_EQ(children->get_item(i, &child), S_OK);
        IXMLDOMNamedNodeMap* attributes = nullptr;
        if (child->get_attributes(&attributes) == S_OK) {
            BSTR idName = SysAllocString(u"id");
            BSTR urlName = SysAllocString(u"url");
            IXMLDOMNode* id = nullptr;
            IXMLDOMNode* url = nullptr;
            // The results are not checked: an absent attribute leaves its pointer null and so its
            // VARIANT empty, which the lines below test for.
            attributes->getNamedItem(idName, &id);
            attributes->getNamedItem(urlName, &url);
            VARIANT idValue, urlValue;
            VariantInit(&idValue);
            VariantInit(&urlValue);
            if (id) id->get_nodeValue(&idValue);
            if (url) url->get_nodeValue(&urlValue);
            // The id decides whether a child is listed. A missing url gives an empty string, while
            // an element with a url alone is dropped.
            if (idValue.vt == VT_BSTR)
                out.emplace_back(idValue.bstrVal,
                                 urlValue.vt == VT_BSTR ? std::u16string(urlValue.bstrVal) : std::u16string());
            VariantClear(&idValue);
            VariantClear(&urlValue);
            if (id) id->Release();
            if (url) url->Release();
            SysFreeString(idName);
            SysFreeString(urlName);
            attributes->Release();
        }
        child->Release();
    }
    IXMLDOMNode* none = nullptr;
    // One past the end gives S_FALSE, which SUCCEEDED would accept, so a caller must compare with
    // S_OK or look at the pointer.
    EXPECT_EQ(children->get_item(count, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    children->Release();
    root->Release();
    return out;
}

TEST(XmlDomDocument, WalksChildrenAndAttributesThroughCoCreateInstance) {
    // SUCCEEDED is used because a thread that is already initialised gets S_FALSE, and that too
    // must be paired with CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    IXMLDOMDocument* doc = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&doc)),
              S_OK);
    ASSERT_NE(doc, nullptr);

    VARIANT_BOOL ok = VARIANT_FALSE;
    BSTR text = SysAllocString(
        u"<cmds><c id=\"3\"/><!-- note --><x url=\"http://a/\"/><c id=\"2\" url=\"http://b/?q=1&amp;r=2\">t</c>"
        u"<c id=\"1\"></c></cmds>");
    ASSERT_EQ(doc->loadXML(text, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    SysFreeString(text);
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    // Three of the five children remain: the comment and the x element have no id. The &amp;amp;
    // in the source arrives as a plain ampersand.
    EXPECT_EQ(BrowserHelpersWalk(doc), (Pairs{{u"3", u""}, {u"2", u"http://b/?q=1&r=2"}, {u"1", u""}}));

    // An element has no value; a text node has its text.
    IXMLDOMNode* root = nullptr;
    ASSERT_EQ(doc->get_firstChild(&root), S_OK);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(root->get_nodeValue(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    IXMLDOMNodeList* list = nullptr;
    ASSERT_EQ(root->get_childNodes(&list), S_OK);
    IXMLDOMNode* node = nullptr;
    int seen = 0;
    while (list->nextNode(&node) == S_OK) {
        ++seen;
        node->Release();
    }
    // The comment counts as a child, but the text "t" does not, as it belongs to one of the c
    // elements.
    EXPECT_EQ(seen, 5);
    list->Release();
    IXMLDOMNamedNodeMap* rootAttributes = nullptr;
    ASSERT_EQ(root->get_attributes(&rootAttributes), S_OK);
    BSTR odd = SysAllocString(u"id or 1=1");
    IXMLDOMNode* none = nullptr;
    EXPECT_EQ(rootAttributes->getNamedItem(odd, &none), S_FALSE);  // not a name: no attribute
    EXPECT_EQ(none, nullptr);
    SysFreeString(odd);
    rootAttributes->Release();
    root->Release();

    // Text that is no document: false, and nothing to walk.
    text = SysAllocString(u"<cmds><c id=\"3\">");
    EXPECT_EQ(doc->loadXML(text, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    SysFreeString(text);
    // The failed load must also drop the earlier tree, or the walk would still return its three
    // pairs.
    EXPECT_TRUE(BrowserHelpersWalk(doc).empty());
    text = SysAllocString(u"<!DOCTYPE a [<!ENTITY e \"x\">]><a/>");
    // This text is well formed, yet a document that declares its own entities is refused as well.
    EXPECT_EQ(doc->loadXML(text, &ok), S_FALSE);
    SysFreeString(text);

    // The document has to be released before COM is shut down for the thread.
    doc->Release();
    CoUninitialize();
}

}  // namespace
