// The stored-profile documents of the WLAN service as this adapter writes and
// reads them. A document is wide text handled as a whole string: the adapter
// composes it piece by piece, picks the few fields it needs out of stored
// documents by plain text search, and switches a stored profile between
// manual and automatic connection by textual replacement. No XML parser is
// involved, so a document the service hands back is rewritten exactly as it
// was apart from the connection mode.
#pragma once

#include <string>

#include "RadioWlanApi.h"
#include "WiFiEnums.h"

class RADIOWLAN_API CWlanProfileXml {
public:
    CWlanProfileXml() = delete;

    // The document for one network: name is the profile's (and the network's)
    // name as wide text, key the network key as 8-bit text (ignored for an
    // open network), hidden adds the element telling that the network does
    // not broadcast its name. Every written profile connects manually.
    static std::u16string Compose(const std::u16string& name, EEncType enc, ERouterType router, EAuthMode auth,
                                  const std::string& key, bool hidden);

    // "&", "<" and ">" as their entity references; nothing else changes.
    static std::u16string Escape(const std::u16string& text);
    // The three references back to their characters, left to right in one
    // pass; any other "&" stays as it is.
    static std::u16string Unescape(const std::u16string& text);

    // The profile's own name: the first name element, with its CDATA
    // sections as they stand and the rest unescaped; empty when missing.
    static std::u16string ReadProfileName(const std::u16string& doc);
    // The network's name: the first name element after the SSID element,
    // read the same way; empty when missing.
    static std::u16string ReadNetworkName(const std::u16string& doc);
    // Whether the profile connects only on demand.
    static bool IsManual(const std::u16string& doc);
    // The cipher the document names; ENC_TYPE_OTHER when it names none.
    static EEncType ReadCipher(const std::u16string& doc);

    // The document switched to manual connection.
    static std::u16string ToManual(const std::u16string& doc);
    // The document switched to automatic connection: the manual element
    // removed, so the service takes its default.
    static std::u16string ToAutomatic(const std::u16string& doc);
};
