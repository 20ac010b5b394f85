// The resource bundle file: our own format for the resources a Windows
// module carries (strings, menus, dialog templates, bitmaps, icons and
// files of named types), made by zuvo-rc and read by LoadLibraryW.
//
// All numbers are little-endian.
//   header   16 bytes: the magic "ZUVORES1", the entry count (u32), 0 (u32)
//   index    count entries of 32 bytes, right after the header:
//              type id (u32), type name offset (u32), type name length (u32),
//              name id (u32), name offset (u32), name length (u32),
//              data offset (u32), data size (u32)
//            A type or name is a number (1..65535, its name length 0) or a
//            UTF-16LE text (its id 0, 1..256 code units, no zero unit).
//   then the names (at even offsets) and data (at offsets that are multiples
//   of 4) the index points to, in any order.
// A reader refuses a file whose index runs past its end, whose names or data
// lie outside the file, in the header or index or over each other, or which
// names one resource twice (names compared without regard to ASCII case).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuvo::res {

inline constexpr char kBundleMagic[8] = {'Z', 'U', 'V', 'O', 'R', 'E', 'S', '1'};
inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kEntrySize = 32;
inline constexpr size_t kMaxNameLength = 256;

// A type or name: a number, or a text when `text` is not empty.
struct ResKey {
    uint16_t id = 0;
    std::u16string text;
};

struct ResEntry {
    ResKey type;
    ResKey name;
    std::string_view data;  // into the bundle's bytes
};

// The parsed bundle; its entries point into `bytes`, which it owns.
class Bundle {
public:
    // Parses the bytes; false (and an empty bundle) when they are not a
    // well-formed bundle. `why` gets the reason.
    bool Parse(std::string bytes, std::string* why = nullptr);
    const std::vector<ResEntry>& Entries() const { return entries_; }
    // The entry of this type and name (each a number or a text), or null.
    const ResEntry* Find(const ResKey& type, const ResKey& name) const;
    const ResEntry* Find(uint16_t type, uint16_t id) const;
    // Text `id` of the string blocks (RT_STRING number id / 16 + 1): its
    // units and count; false when there is none (or its block is broken).
    bool String(unsigned id, const char** units, size_t* count) const;

private:
    std::string bytes_;
    std::vector<ResEntry> entries_;
    // Numeric type and name: (type << 16 | id) -> entry index.
    std::unordered_map<uint32_t, uint32_t> numeric_;
    // The string blocks walked once: block number -> the 16 texts' offsets
    // into bytes_ and lengths (0 for a missing text).
    std::unordered_map<uint32_t, std::array<std::pair<uint32_t, uint32_t>, 16>> strings_;
};

// Writes a bundle of these resources (the caller keeps keys unique).
struct NewResource {
    ResKey type;
    ResKey name;
    std::string data;
};
std::string WriteBundle(const std::vector<NewResource>& resources);

// The string block (16 texts, each a length and UTF-16LE units) that holds
// string `id` is resource RT_STRING number id / 16 + 1.
std::string MakeStringBlock(const std::u16string (&texts)[16]);
// Text `index` (0..15) of a string block: where its units start and how many
// there are; false when the block ends first (its lengths come from the file).
bool StringInBlock(std::string_view block, unsigned index, const char** units, size_t* count);

}  // namespace zuvo::res
