// Builds ZIP archives for tests, good and hostile: each entry's stored
// fields can be set to lie (sizes, CRC), names are taken as raw bytes, and
// an entry can be marked a Unix symbolic link. Link ZLIB::ZLIB.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

struct ZipBuildEntry {
    ZipBuildEntry(std::string n, std::string d, bool packed = true, std::optional<uint32_t> size = {},
                  std::optional<uint32_t> crc = {}, bool isLink = false)
        : name(std::move(n)), data(std::move(d)), deflate(packed), statedSize(size), statedCrc(crc), link(isLink) {}
    std::string name;
    std::string data;
    bool deflate = true;
    std::optional<uint32_t> statedSize;  // the uncompressed size written, when it should lie
    std::optional<uint32_t> statedCrc;
    bool link = false;  // a Unix symbolic link whose target is `data`
};

namespace zipbuild {
inline void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline std::string Deflate(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
}  // namespace zipbuild

inline std::string BuildZip(const std::vector<ZipBuildEntry>& entries) {
    using zipbuild::Put16;
    using zipbuild::Put32;
    std::string body, central;
    for (const auto& e : entries) {
        bool deflate = e.deflate && !e.link && !e.data.empty();
        std::string packed = deflate ? zipbuild::Deflate(e.data) : e.data;
        uint32_t crc = e.statedCrc.value_or(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
        uint32_t size = e.statedSize.value_or(static_cast<uint32_t>(e.data.size()));
        uint32_t offset = static_cast<uint32_t>(body.size());
        auto common = [&](std::string& s) {
            Put16(s, 20);  // version needed
            Put16(s, 0);   // flags
            Put16(s, deflate ? 8 : 0);
            Put16(s, 0);     // time
            Put16(s, 0x21);  // date
            Put32(s, crc);
            Put32(s, static_cast<uint32_t>(packed.size()));
            Put32(s, size);
            Put16(s, static_cast<uint32_t>(e.name.size()));
            Put16(s, 0);  // extra
        };
        Put32(body, 0x04034b50);
        common(body);
        body += e.name;
        body += packed;
        Put32(central, 0x02014b50);
        Put16(central, e.link ? 0x0314 : 0x0014);  // made by Unix for a link
        common(central);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, e.link ? (0120777u << 16) : 0);
        Put32(central, offset);
        central += e.name;
    }
    std::string out = body + central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, static_cast<uint32_t>(body.size()));
    Put16(out, 0);
    return out;
}

}  // namespace zuvo::test
