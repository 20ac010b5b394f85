// Reads a ZIP archive back for tests: the end record, the central directory
// and every entry's local header, checked against each other, and each
// entry's data inflated (or stored) and checked against its CRC-32. Kept
// independent of the writer under test; link ZLIB::ZLIB.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zuvo::test {

struct ZipEntry {
    std::string name;
    std::string data;
    uint16_t method = 0;
};

namespace zipdetail {
inline uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
}
}  // namespace zipdetail

// The archive's entries in directory order; false (with why) when anything
// does not read as a well-formed archive.
inline bool ReadZip(const std::string& zip, std::vector<ZipEntry>& entries, std::string* why = nullptr) {
    using zipdetail::Le;
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    entries.clear();
    if (zip.size() < 22) return fail("too short for an end record");
    size_t end = zip.size() - 22;
    // No archive comment is written, so the end record closes the archive.
    if (Le(zip, end, 4) != 0x06054b50u) return fail("no end record at the end");
    uint32_t count = Le(zip, end + 10, 2);
    uint32_t dirSize = Le(zip, end + 12, 4);
    uint32_t dirOffset = Le(zip, end + 16, 4);
    if (static_cast<uint64_t>(dirOffset) + dirSize != end) return fail("directory does not end at the end record");
    size_t at = dirOffset;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > end || Le(zip, at, 4) != 0x02014b50u) return fail("bad central header");
        uint16_t method = static_cast<uint16_t>(Le(zip, at + 10, 2));
        uint32_t crc = Le(zip, at + 16, 4);
        uint32_t packed = Le(zip, at + 20, 4);
        uint32_t size = Le(zip, at + 24, 4);
        uint32_t nameLen = Le(zip, at + 28, 2);
        uint32_t extraLen = Le(zip, at + 30, 2);
        uint32_t commentLen = Le(zip, at + 32, 2);
        uint32_t local = Le(zip, at + 42, 4);
        if (at + 46 + nameLen + extraLen + commentLen > end) return fail("central header overruns");
        ZipEntry e;
        e.name = zip.substr(at + 46, nameLen);
        e.method = method;
        at += 46 + nameLen + extraLen + commentLen;

        if (static_cast<uint64_t>(local) + 30 > dirOffset || Le(zip, local, 4) != 0x04034b50u)
            return fail("bad local header");
        uint32_t localNameLen = Le(zip, local + 26, 2);
        uint32_t localExtraLen = Le(zip, local + 28, 2);
        if (zip.compare(local + 30, localNameLen, e.name) != 0) return fail("local name differs");
        uint16_t flags = static_cast<uint16_t>(Le(zip, local + 6, 2));
        if (!(flags & 0x8) &&
            (Le(zip, local + 14, 4) != crc || Le(zip, local + 18, 4) != packed || Le(zip, local + 22, 4) != size))
            return fail("local sizes differ from the directory");
        size_t dataAt = local + 30 + localNameLen + localExtraLen;
        if (dataAt + packed > dirOffset) return fail("entry data overruns");
        if (method == 0) {
            if (packed != size) return fail("stored sizes differ");
            e.data = zip.substr(dataAt, packed);
        } else if (method == 8) {
            e.data.assign(size, '\0');
            z_stream z{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("inflate init");
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + dataAt));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(e.data.data());
            z.avail_out = size;
            int rc = inflate(&z, Z_FINISH);
            bool ok = rc == Z_STREAM_END && z.total_out == size;
            inflateEnd(&z);
            if (!ok) return fail("inflate failed");
        } else {
            return fail("unknown method");
        }
        uLong c = crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        if (c != crc) return fail("CRC-32 differs");
        entries.push_back(std::move(e));
    }
    if (at != end) return fail("directory size differs");
    return true;
}

}  // namespace zuvo::test
