// "host[:port]" texts come from the outside-hosts overrides (environment and
// machine/hosts.ini) and from the scenario's worlds: the parser must stay
// within the text, and an accepted host:port must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OutsideHosts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size: a read past the text is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    zuvo::net::HostPort out;
    if (!zuvo::net::ParseHostPort(std::string_view(text.data(), text.size()), 80, out)) return 0;
    zuvo::net::HostPort again;
    const std::string written = out.host + ":" + std::to_string(out.port);
    if (out.host.find(':') == std::string::npos &&
        (!zuvo::net::ParseHostPort(written, 80, again) || again.host != out.host || again.port != out.port))
        __builtin_trap();
    return 0;
}
