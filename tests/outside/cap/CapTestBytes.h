// Byte builders of the community format for the stand-in's tests, written
// from the format table: little-endian numbers, text fields, elements and
// bodies with a one- or four-byte count.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cap_test_bytes {

inline std::string Le(uint64_t v, unsigned width) {
    std::string out;
    for (unsigned i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}
inline std::string B8(uint8_t v) { return Le(v, 1); }
inline std::string B16(uint16_t v) { return Le(v, 2); }
inline std::string B32(uint32_t v) { return Le(v, 4); }
inline std::string B64(uint64_t v) { return Le(v, 8); }
inline std::string F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return B64(bits);
}
// The text, then zero bytes up to size.
inline std::string Field(const std::string& text, unsigned size) {
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

struct SElement {
    uint16_t id;
    std::string payload;
};

inline std::string Element(const SElement& e) {
    return B16(e.id) + B16(static_cast<uint16_t>(e.payload.size() + 4)) + e.payload;
}
inline std::string Body(const std::vector<SElement>& elements, unsigned countSize = 1) {
    std::string out = Le(elements.size(), countSize);
    for (const SElement& e : elements) out += Element(e);
    return out;
}

// Payloads of the reply elements.
inline std::string Picture(const std::string& bytes) { return B16(static_cast<uint16_t>(bytes.size())) + bytes; }
inline std::string UserInfo(uint32_t user, const std::string& nick, uint8_t code, const std::string& tag, uint8_t value,
                            uint64_t ap) {
    return B32(user) + Field(nick, 32) + B8(code) + Field(tag, 64) + B8(value) + B64(ap);
}
inline std::string Location(uint32_t user, const std::string& nick, double lat, double lon, int32_t relation,
                            const std::string& ssid = "Cafe") {
    return B32(user) + Field(nick, 32) + B8(3) + Field("tag " + nick, 64) + B8(18) + F64(lat) + F64(lon) + B32(7) +
           B32(8) + B32(static_cast<uint32_t>(relation)) + B32(1) + B32(1) + Field(ssid, 32);
}
inline std::string UsersList(const std::vector<uint32_t>& ids, uint16_t maxDistance) {
    std::string out = B16(static_cast<uint16_t>(ids.size())) + B16(maxDistance);
    for (uint32_t id : ids) out += B32(id);
    return out;
}
inline std::string Profile(const std::string& nick, const std::string& tag, const std::string& location) {
    return Field(nick, 32) + Field(tag, 64) + Field(location, 64) + B8(1) + B8(30) + B8(2) + B8(5) + B8(1) + B8(0) +
           B8(100);
}
inline std::string NetProfile(int16_t retries, int16_t timeout, uint32_t updateFreq) {
    return B16(static_cast<uint16_t>(retries)) + B16(static_cast<uint16_t>(timeout)) + B16(4) + B32(updateFreq) +
           B32(11) + B32(12);
}
inline std::string Acnr(uint64_t id, const std::string& text) {
    return B64(id) + std::string("\x00\x11\x22\x33\x44\x55", 6) + Field("Cafe", 32) + B16(513) + B8(6) + B8(7) +
           Field(text, 255);
}

}  // namespace cap_test_bytes
