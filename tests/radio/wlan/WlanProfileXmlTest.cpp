// The profile documents the adapter writes, compared byte for byte with
// golden texts, and what it reads and rewrites in stored documents.
#include <gtest/gtest.h>

#include <string>

#include "CWlanProfileXml.h"
#include "platform/Text.h"

namespace {

using zuvo::text::ToUtf8;
using zuvo::text::Widen;

const std::string kHead = "<WLANProfile xmlns=\"urn:zuvo:platform:wlan:profile:v1\">\r\n";

// The golden document of a WPA2-PSK infrastructure network.
const std::string kWpa2Golden = kHead +
                                "<name>Cafe &amp; Co</name>\r\n"
                                "<SSIDConfig>\r\n<SSID>\r\n"
                                "<name>Cafe &amp; Co</name>\r\n"
                                "</SSID>\r\n"
                                "</SSIDConfig>\r\n"
                                "<connectionType>ESS</connectionType>\r\n"
                                "<connectionMode>manual</connectionMode>\r\n"
                                "<autoSwitch>false</autoSwitch>\r\n"
                                "<MSM>\r\n<security>\r\n<authEncryption>\r\n"
                                "<authentication>WPA2PSK</authentication>\r\n"
                                "<encryption>AES</encryption>\r\n"
                                "<useOneX>false</useOneX>\r\n"
                                "</authEncryption>\r\n"
                                "<sharedKey>\r\n<keyType>passPhrase</keyType>\r\n<protected>false</protected>\r\n"
                                "<keyMaterial>k&lt;e&gt;y&amp;1</keyMaterial>\r\n</sharedKey>\r\n"
                                "</security>\r\n</MSM>\r\n</WLANProfile>\r\n";

// The golden document of a hidden open ad hoc network with a blank at the
// front of its name.
const std::string kOpenHiddenGolden = kHead +
                                      "<name><![CDATA[ lobby]]></name>\r\n"
                                      "<SSIDConfig>\r\n<SSID>\r\n"
                                      "<name><![CDATA[ lobby]]></name>\r\n"
                                      "</SSID>\r\n"
                                      "<nonBroadcast>true</nonBroadcast>\r\n"
                                      "</SSIDConfig>\r\n"
                                      "<connectionType>IBSS</connectionType>\r\n"
                                      "<connectionMode>manual</connectionMode>\r\n"
                                      "<autoSwitch>false</autoSwitch>\r\n"
                                      "<MSM>\r\n<security>\r\n<authEncryption>\r\n"
                                      "<authentication>open</authentication>\r\n"
                                      "<encryption>none</encryption>\r\n"
                                      "<useOneX>false</useOneX>\r\n"
                                      "</authEncryption>\r\n"
                                      "</security>\r\n</MSM>\r\n</WLANProfile>\r\n";

TEST(WlanProfileXml, ComposedDocumentsMatchTheGoldenTexts) {
    EXPECT_EQ(ToUtf8(CWlanProfileXml::Compose(u"Cafe & Co", ENC_TYPE_AES, ROUTER_TYPE_INFRASTRUCTURE,
                                              AUTH_MODE_RSNA_PSK, "k<e>y&1", false)),
              kWpa2Golden);
    // An open network gets no key element even when a key is given.
    EXPECT_EQ(
        ToUtf8(CWlanProfileXml::Compose(u" lobby", ENC_TYPE_NONE, ROUTER_TYPE_ADHOC, AUTH_MODE_OPEN, "ignored", true)),
        kOpenHiddenGolden);
}

// The parts of a document chosen from the request, one case per row.
TEST(WlanProfileXml, ElementsChosenFromTheRequest) {
    struct Case {
        std::u16string name;
        int enc, router, auth;
        std::string key;
        std::string present;  // must occur
        std::string absent;   // must not occur (empty: nothing checked)
    };
    const Case cases[] = {
        {u"n", 1, 0, 1, "k",
         "<encryption>none</encryption>\r\n<useOneX>false</useOneX>\r\n</authEncryption>\r\n"
         "<sharedKey>\r\n<keyType>passPhrase</keyType>",
         ""},
        {u"n", 2, 0, 2, "0102030405", "<authentication>shared</authentication>\r\n<encryption>WEP</encryption>",
         "passPhrase"},
        {u"n", 2, 0, 1, "abcde",
         "<keyType>networkKey</keyType>\r\n<protected>false</protected>\r\n"
         "<keyMaterial>abcde</keyMaterial>",
         ""},
        {u"n", 3, 0, 4, "k", "<authentication>WPAPSK</authentication>\r\n<encryption>TKIP</encryption>", ""},
        {u"n", 3, 0, 3, "k", "<authentication>WPA</authentication>", ""},
        {u"n", 4, 0, 6, "k", "<authentication>WPA2</authentication>", ""},
        {u"n", 4, 0, 5, "k", "<authentication>none</authentication>", ""},
        {u"n", 4, 0, 9, "k", "<authentication>unknown</authentication>", ""},
        {u"n", 9, 2, 0, "k",
         "<connectionType>ESS</connectionType>\r\n<connectionMode>manual</connectionMode>\r\n"
         "<autoSwitch>false</autoSwitch>",
         "IBSS"},
        {u"n", 9, 0, 0, "k", "<authentication>unknown</authentication>\r\n<encryption>none</encryption>", ""},
        // A 64-digit hexadecimal key is still a pass phrase.
        {u"n", 4, 0, 7, std::string(64, 'a'), "<keyType>passPhrase</keyType>", "networkKey"},
        // Trailing white space also takes the CDATA form; inner blanks do not.
        {u"tail\t", 0, 0, 1, "", "<name><![CDATA[tail\t]]></name>", ""},
        // Text in a CDATA section is literal: nothing is escaped there, and a
        // "]]>" of the name splits the section.
        {u" Fish & Chips", 0, 0, 1, "", "<name><![CDATA[ Fish & Chips]]></name>", "&amp;"},
        {u" <a>]]>b ", 0, 0, 1, "", "<name><![CDATA[ <a>]]]]><![CDATA[>b ]]></name>", "&lt;"},
        {u"in side", 0, 0, 1, "", "<name>in side</name>", "CDATA"},
        // Only the three characters are escaped.
        {u"a\"b'c<d>", 0, 0, 1, "", "<name>a\"b'c&lt;d&gt;</name>", ""},
    };
    for (const Case& c : cases) {
        std::string doc = ToUtf8(CWlanProfileXml::Compose(c.name, static_cast<EEncType>(c.enc),
                                                          static_cast<ERouterType>(c.router),
                                                          static_cast<EAuthMode>(c.auth), c.key, false));
        SCOPED_TRACE(doc);
        EXPECT_NE(doc.find(c.present), std::string::npos) << c.present;
        if (!c.absent.empty()) {
            EXPECT_EQ(doc.find(c.absent), std::string::npos) << c.absent;
        }
        EXPECT_EQ(doc.find("nonBroadcast"), std::string::npos);
        EXPECT_EQ(doc.find("<?xml"), std::string::npos);
    }
}

TEST(WlanProfileXml, KeyAndNameBytesBecomeCodeUnitsOfTheSameValue) {
    std::u16string doc = CWlanProfileXml::Compose(Widen("caf\xE9"), ENC_TYPE_AES, ROUTER_TYPE_INFRASTRUCTURE,
                                                  AUTH_MODE_RSNA_PSK, "p\xFCss\xFF", false);
    EXPECT_NE(doc.find(u"<name>caf\u00E9</name>"), std::u16string::npos);
    EXPECT_NE(doc.find(u"<keyMaterial>p\u00FCss\u00FF</keyMaterial>"), std::u16string::npos);
}

TEST(WlanProfileXml, ReadsNamesModeAndCipherOfStoredDocuments) {
    struct Case {
        std::u16string doc;
        std::u16string profile, network;
        bool manual;
        EEncType cipher;
    };
    const Case cases[] = {
        // Our own document reads back as written.
        {CWlanProfileXml::Compose(u"A&B<C>", ENC_TYPE_TKIP, ROUTER_TYPE_INFRASTRUCTURE, AUTH_MODE_WPA_PSK, "k", false),
         u"A&B<C>", u"A&B<C>", true, ENC_TYPE_TKIP},
        // The profile's name and the network's name may differ; the mode
        // element that is not exactly the manual one counts as automatic.
        {u"<WLANProfile><name>Home</name><SSIDConfig><SSID><hex>41</hex><name>net</name></SSID></SSIDConfig>"
         u"<connectionMode>auto</connectionMode><encryption>aes</encryption></WLANProfile>",
         u"Home", u"net", false, ENC_TYPE_AES},
        {u"<name>x</name><SSID><name>y</name></SSID><connectionMode>Manual</connectionMode><encryption>WEP104"
         u"</encryption>",
         u"x", u"y", false, ENC_TYPE_WEP},
        {u"<name>x</name><encryption>None</encryption>", u"x", u"", false, ENC_TYPE_NONE},
        {u"<name>x</name><encryption>GCMP</encryption>", u"x", u"", false, ENC_TYPE_OTHER},
        // Missing tags: empty names and cipher "other"; a name never closed
        // is empty too.
        {u"<name>open-ended<SSID><name>z", u"", u"", false, ENC_TYPE_OTHER},
        {u"", u"", u"", false, ENC_TYPE_OTHER},
        // Entity references other than the three stay as they are, and the
        // rest of the name is read.
        {u"<name>a&quot;b&amp;amp;c&</name>", u"a&quot;b&amp;c&", u"", false, ENC_TYPE_OTHER},
        // CDATA sections are read as they stand, the text around them
        // unescaped; a "</name>" inside a section is part of the name.
        {CWlanProfileXml::Compose(u" Fish & Chips", ENC_TYPE_NONE, ROUTER_TYPE_INFRASTRUCTURE, AUTH_MODE_OPEN, "",
                                  false),
         u" Fish & Chips", u" Fish & Chips", true, ENC_TYPE_NONE},
        {CWlanProfileXml::Compose(u" x</name>]]>&amp; ", ENC_TYPE_AES, ROUTER_TYPE_INFRASTRUCTURE, AUTH_MODE_OPEN, "k",
                                  false),
         u" x</name>]]>&amp; ", u" x</name>]]>&amp; ", true, ENC_TYPE_AES},
        {u"<name>a&amp;<![CDATA[ &amp; ]]>&lt;</name><SSID><name><![CDATA[never closed</name>", u"a& &amp; <", u"",
         false, ENC_TYPE_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.doc));
        EXPECT_EQ(CWlanProfileXml::ReadProfileName(c.doc), c.profile);
        EXPECT_EQ(CWlanProfileXml::ReadNetworkName(c.doc), c.network);
        EXPECT_EQ(CWlanProfileXml::IsManual(c.doc), c.manual);
        EXPECT_EQ(CWlanProfileXml::ReadCipher(c.doc), c.cipher);
    }
}

TEST(WlanProfileXml, ConnectionModeRewrites) {
    struct Case {
        std::u16string doc, manual, automatic;
    };
    const std::u16string m = u"<connectionMode>manual</connectionMode>";
    const Case cases[] = {
        // Every automatic element becomes manual.
        {u"<connectionType>ESS</connectionType><connectionMode>auto</connectionMode>x<connectionMode>auto"
         u"</connectionMode>",
         u"<connectionType>ESS</connectionType>" + m + u"x" + m, u""},
        // Without a mode element one is inserted after the connection type.
        {u"<connectionType>ESS</connectionType><autoSwitch>false</autoSwitch>",
         u"<connectionType>ESS</connectionType>\r\n" + m + u"<autoSwitch>false</autoSwitch>",
         u"<connectionType>ESS</connectionType><autoSwitch>false</autoSwitch>"},
        {u"<connectionType>IBSS</connectionType>", u"<connectionType>IBSS</connectionType>\r\n" + m, u""},
        // A document that is manual already is left alone (no second element).
        {u"<connectionType>ESS</connectionType>\r\n" + m + u"\r\n<x/>",
         u"<connectionType>ESS</connectionType>\r\n" + m + u"\r\n<x/>",
         u"<connectionType>ESS</connectionType>\r\n\r\n<x/>"},
        // The replacements are case-sensitive.
        {u"<connectionType>ess</connectionType>", u"<connectionType>ess</connectionType>",
         u"<connectionType>ess</connectionType>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.doc));
        EXPECT_EQ(CWlanProfileXml::ToManual(c.doc), c.manual);
        EXPECT_TRUE(CWlanProfileXml::IsManual(CWlanProfileXml::ToManual(c.doc)) ||
                    c.doc.find(u"ess<") != std::u16string::npos);
        if (!c.automatic.empty()) {
            EXPECT_EQ(CWlanProfileXml::ToAutomatic(c.doc), c.automatic);
        }
        EXPECT_FALSE(CWlanProfileXml::IsManual(CWlanProfileXml::ToAutomatic(c.doc)));
    }
}

}  // namespace
