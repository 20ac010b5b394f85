// The bytes of a community users-with-location reply (type 8025, a
// four-byte element count) as the server sends them: users 1000 on with
// their nick, tag line, location and access point, no pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace zuvo::bench {

namespace users_location_detail {

inline void Put(std::string& out, uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string Field(const std::string& text, size_t size) {
    std::string f = text.substr(0, size);
    f.resize(size, '\0');
    return f;
}

}  // namespace users_location_detail

inline std::string UsersLocationReply(unsigned users) {
    using users_location_detail::Field;
    using users_location_detail::Put;
    std::string out;
    Put(out, users, 4);
    for (unsigned i = 0; i < users; ++i) {
        std::string p;
        Put(p, 1000 + i, 4);
        p += Field("user" + std::to_string(i), 32);
        Put(p, 3, 1);
        p += Field("tag line of user " + std::to_string(i), 64);
        Put(p, 18, 1);
        const double lat = 48.0 + i * 0.001, lon = 2.0 - i * 0.001;
        uint64_t bits;
        std::memcpy(&bits, &lat, 8);
        Put(p, bits, 8);
        std::memcpy(&bits, &lon, 8);
        Put(p, bits, 8);
        Put(p, 7, 4);
        Put(p, 8, 4);
        Put(p, i % 5, 4);
        Put(p, 1, 4);
        Put(p, 1, 4);
        p += Field("Cafe", 32);
        Put(out, 46, 2);
        Put(out, p.size() + 4, 2);
        out += p;
    }
    return out;
}

}  // namespace zuvo::bench
