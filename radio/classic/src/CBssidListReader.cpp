#include "CBssidListReader.h"

#include <cstring>

namespace {

// Offsets inside a record.
constexpr size_t MAC_AT = 4;
constexpr size_t SSID_LENGTH_AT = 12;
constexpr size_t SSID_AT = 16;
constexpr size_t SSID_MAX = 32;

uint32_t U32(const BYTE* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

unsigned CBssidListReader::Read(const BYTE* data, size_t size, const Visitor& visit) {
    if (!data || size < 4) return 0;
    const uint32_t count = U32(data);
    size_t at = 4;
    unsigned accepted = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < SSID_AT) break;
        const uint32_t length = U32(data + at);
        // A record must hold its own fixed fields and lie inside the data.
        if (length < SSID_AT || length > size - at) break;
        const uint32_t ssidLength = U32(data + at + SSID_LENGTH_AT);
        if (ssidLength <= SSID_MAX && ssidLength <= length - SSID_AT) {
            BYTE mac[6];
            std::memcpy(mac, data + at + MAC_AT, sizeof mac);
            visit(mac, std::string(reinterpret_cast<const char*>(data + at + SSID_AT), ssidLength));
            ++accepted;
        }
        at += length;
    }
    return accepted;
}
