// Texts between the owner and the wire: UTF-16 for the owner, UTF-8 in
// the stream, and the checks a Jabber id passes before it is sent.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace NChatText {

// The owner's wide text (NUL-terminated; null reads as empty) as UTF-8 fit
// for an XML stream: unpaired surrogates and the characters XML cannot
// carry (controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF) become U+FFFD, so a text never breaks the stream.
std::string ToStreamText(const WCHAR* text);

// UTF-8 from the stream (null reads as empty) as a new wide text allocated
// with array new, for the owner to keep; malformed bytes become U+FFFD, and
// nothing is cut or read past the given bytes.
WCHAR* NewOwnerText(const char* utf8);

// Whether the text can stand as the Jabber id of a contact in a request:
// node@domain[/resource], with a non-empty node and domain, one "@" before
// any "/", and no space, control character or character an address cannot
// hold ("&'<>\"" and, outside the resource, ":" and "@").
bool IsContactJid(const std::string& jid);

// The bare form node@domain of a Jabber id.
std::string BareJid(const std::string& jid);

}  // namespace NChatText
