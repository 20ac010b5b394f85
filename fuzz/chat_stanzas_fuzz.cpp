// The chat server and every contact send the stanzas the adapter reads: a
// message (its type, sender and body) and a presence (show, status,
// priority, delay). The input is one stanza's XML, parsed by libstrophe as
// its stream parser would hand it over, and read both ways.
#include <strophe.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ChatStanzas.h"

namespace {
xmpp_ctx_t* g_ctx = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmpp_initialize();
    g_ctx = xmpp_ctx_new(nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(g_ctx, text.c_str());
    if (!stanza) return 0;
    NChatStanzas::ReadMessage(stanza);
    NChatStanzas::ReadPresence(stanza);
    xmpp_stanza_release(stanza);
    return 0;
}
