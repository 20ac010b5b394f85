/*
 * Turns bundle bytes into lookup tables, and writes the same layout from a list of resources.
 * Parse checks the header, the index and the name and data ranges before it takes over the bytes,
 * then builds the entries, a hash table for purely numeric keys and a table of string positions.
 * Find and String read only what Parse built, so after a failed Parse they find nothing.
 * MakeStringBlock and StringInBlock write and read the string block format, and Parse uses the
 * latter to fill the string table.
 */
#include "platform/ui/ResourceBundle.h"

#include <algorithm>
#include <cstring>

namespace zuvo::res {

namespace {

// Does no bounds check: the caller makes sure four bytes lie at `at`. The uint8_t casts stop a
// negative char from spreading its sign over the higher bytes.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

void PutU32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// An empty text marks a key as a number, and a number never equals a text, even one spelling the
// same digits.
bool SameKey(const ResKey& a, const ResKey& b) {
    if (a.text.empty() != b.text.empty()) return false;
    if (a.text.empty()) return a.id == b.id;
    if (a.text.size() != b.text.size()) return false;
    for (size_t i = 0; i < a.text.size(); ++i)
        if (Fold(a.text[i]) != Fold(b.text[i])) return false;
    return true;
}

// Half-open, and 64 bits wide so that a 32-bit offset plus a length cannot wrap round.
struct Range {
    uint64_t begin;
    uint64_t end;
};

}  // namespace

bool Bundle::Parse(std::string bytes, std::string* why) {
    entries_.clear();
    numeric_.clear();
    strings_.clear();
    bytes_.clear();
    auto fail = [&](const char* reason) {
        entries_.clear();
        numeric_.clear();
        strings_.clear();
        if (why) *why = reason;
        return false;
    };
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kBundleMagic, sizeof kBundleMagic) != 0)
        return fail("not a resource bundle (bad magic)");
    if (bytes.size() > 0xffffffffu) return fail("bundle larger than 4 GiB");
    uint32_t count = U32(bytes, 8);
    if (U32(bytes, 12) != 0) return fail("reserved header field is not zero");
    // The count is checked against the bytes present before anything is made.
    if (count > (bytes.size() - kHeaderSize) / kEntrySize) return fail("index runs past the end");
    const uint64_t indexEnd = kHeaderSize + uint64_t(count) * kEntrySize;
    std::vector<Range> used;
    used.reserve(size_t(count) * 3);
    // Accepts a piece only behind the index and inside the file. An empty piece may sit right at
    // the file's end and is not recorded, so it never counts as overlapping.
    auto place = [&](uint32_t offset, uint64_t length) {
        if (length == 0) return offset >= indexEnd && offset <= bytes.size();
        if (offset < indexEnd || offset + length > bytes.size()) return false;
        used.push_back(Range{offset, offset + length});
        return true;
    };
    // Keys and data as offsets first: the views are made once the bytes are ours.
    struct Raw {
        uint32_t typeId, typeOff, typeLen, nameId, nameOff, nameLen, dataOff, dataSize;
    };
    std::vector<Raw> raws(count);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = kHeaderSize + size_t(i) * kEntrySize;
        Raw r{U32(bytes, at),      U32(bytes, at + 4),  U32(bytes, at + 8),  U32(bytes, at + 12),
              U32(bytes, at + 16), U32(bytes, at + 20), U32(bytes, at + 24), U32(bytes, at + 28)};
        for (auto [id, len] : {std::pair{r.typeId, r.typeLen}, std::pair{r.nameId, r.nameLen}}) {
            if (len == 0 ? (id == 0 || id > 0xffff) : (id != 0 || len > kMaxNameLength))
                return fail("bad type or name key");
        }
        if ((r.typeOff | r.nameOff) % 2 != 0 || r.dataOff % 4 != 0) return fail("misaligned name or data");
        if (r.typeLen && !place(r.typeOff, uint64_t(r.typeLen) * 2)) return fail("type name outside the file");
        if (r.nameLen && !place(r.nameOff, uint64_t(r.nameLen) * 2)) return fail("name outside the file");
        if (!place(r.dataOff, r.dataSize)) return fail("data outside the file");
        raws[i] = r;
    }
    // Once sorted by start, comparing neighbours finds any overlap; ranges that merely touch, such
    // as 48..52 and 52..60, pass.
    std::sort(used.begin(), used.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < used.size(); ++i)
        if (used[i].begin < used[i - 1].end) return fail("names or data overlap");

    // The bytes move in before any view is made, because each entry's data points into bytes_.
    bytes_ = std::move(bytes);
    auto text = [&](uint32_t off, uint32_t len, std::u16string& out) {
        out.resize(len);
        for (uint32_t k = 0; k < len; ++k) {
            out[k] = static_cast<char16_t>(static_cast<uint8_t>(bytes_[off + 2 * k]) |
                                           static_cast<uint8_t>(bytes_[off + 2 * k + 1]) << 8);
            if (out[k] == 0) return false;
        }
        return true;
    };
    entries_.reserve(count);
    for (const Raw& r : raws) {
        ResEntry e;
        e.type.id = static_cast<uint16_t>(r.typeId);
        e.name.id = static_cast<uint16_t>(r.nameId);
        if (r.typeLen && !text(r.typeOff, r.typeLen, e.type.text)) return fail("zero unit in a type name");
        if (r.nameLen && !text(r.nameOff, r.nameLen, e.name.text)) return fail("zero unit in a name");
        e.data = std::string_view(bytes_.data() + r.dataOff, r.dataSize);
        // Type 6 with id 2 becomes key 0x00060002. The stored index is the slot the push_back
        // below fills; a refused emplace means a duplicate.
        if (e.type.text.empty() && e.name.text.empty()) {
            if (!numeric_.emplace(uint32_t(e.type.id) << 16 | e.name.id, static_cast<uint32_t>(entries_.size())).second)
                return fail("one resource named twice");
        } else {
            for (const ResEntry& other : entries_)
                if (SameKey(other.type, e.type) && SameKey(other.name, e.name)) return fail("one resource named twice");
        }
        // Type 6 is RT_STRING. Its texts are located now so that String needs no walk; a malformed
        // block does not fail the parse.
        if (e.type.text.empty() && e.type.id == 6 && e.name.text.empty()) {
            std::array<std::pair<uint32_t, uint32_t>, 16> texts{};
            bool whole = true;
            for (unsigned k = 0; k < 16 && whole; ++k) {
                const char* units = nullptr;
                size_t n = 0;
                whole = StringInBlock(e.data, k, &units, &n);
                if (whole) texts[k] = {static_cast<uint32_t>(units - bytes_.data()), static_cast<uint32_t>(n)};
            }
            // A broken block keeps the texts before its fault.
            strings_[e.name.id] = texts;
        }
        entries_.push_back(std::move(e));
    }
    return true;
}

// String 37 is text 5 of block 3 (37 % 16 and 37 / 16 + 1). An empty text counts as missing, and
// the outputs are set only on success.
bool Bundle::String(unsigned id, const char** units, size_t* count) const {
    auto it = strings_.find(id / 16 + 1);
    if (it == strings_.end()) return false;
    const auto& [offset, n] = it->second[id % 16];
    if (n == 0) return false;
    *units = bytes_.data() + offset;
    *count = n;
    return true;
}

const ResEntry* Bundle::Find(uint16_t type, uint16_t id) const {
    auto it = numeric_.find(uint32_t(type) << 16 | id);
    return it == numeric_.end() ? nullptr : &entries_[it->second];
}

const ResEntry* Bundle::Find(const ResKey& type, const ResKey& name) const {
    if (type.text.empty() && name.text.empty()) return Find(type.id, name.id);
    for (const ResEntry& e : entries_)
        if (SameKey(e.type, type) && SameKey(e.name, name)) return &e;
    return nullptr;
}

// Index fields go to `out` while names and data gather in `tail`, which will start at file offset
// `base`, so an offset is base plus the tail's current size. Keys are not checked here: ids
// outside 1..65535, or texts over 256 units or with a zero unit, give a bundle that Parse refuses.
std::string WriteBundle(const std::vector<NewResource>& resources) {
    std::string out(kBundleMagic, sizeof kBundleMagic);
    PutU32(out, static_cast<uint32_t>(resources.size()));
    PutU32(out, 0);
    std::string tail;
    const size_t base = kHeaderSize + resources.size() * kEntrySize;
    auto key = [&](const ResKey& k) {
        if (k.text.empty()) {
            PutU32(out, k.id);
            PutU32(out, 0);
            PutU32(out, 0);
            return;
        }
        PutU32(out, 0);
        tail.resize((base + tail.size() + 3) / 4 * 4 - base, '\0');
        PutU32(out, static_cast<uint32_t>(base + tail.size()));
        PutU32(out, static_cast<uint32_t>(k.text.size()));
        for (char16_t c : k.text) {
            tail.push_back(static_cast<char>(c & 0xff));
            tail.push_back(static_cast<char>(c >> 8));
        }
    };
    for (const NewResource& r : resources) {
        key(r.type);
        key(r.name);
        // Pads by file offset: with two numerically keyed resources base is 80, so 5 bytes of
        // first data end at 85 and the second starts at 88.
        tail.resize((base + tail.size() + 3) / 4 * 4 - base, '\0');
        PutU32(out, static_cast<uint32_t>(base + tail.size()));
        PutU32(out, static_cast<uint32_t>(r.data.size()));
        tail += r.data;
    }
    return out + tail;
}

std::string MakeStringBlock(const std::u16string (&texts)[16]) {
    std::string out;
    for (const std::u16string& t : texts) {
        // The length field has 16 bits, so longer texts are cut. An empty text still writes its
        // two length bytes, which keeps later texts at their index.
        size_t n = std::min<size_t>(t.size(), 0xffff);
        out.push_back(static_cast<char>(n & 0xff));
        out.push_back(static_cast<char>(n >> 8));
        for (size_t i = 0; i < n; ++i) {
            out.push_back(static_cast<char>(t[i] & 0xff));
            out.push_back(static_cast<char>(t[i] >> 8));
        }
    }
    return out;
}

// Each earlier text is stepped over by its length, and both checks against `left` come before the
// bytes are used, so the subtraction cannot wrap. An empty text returns true with count 0.
bool StringInBlock(std::string_view block, unsigned index, const char** units, size_t* count) {
    const char* p = block.data();
    size_t left = block.size();
    for (unsigned i = 0;; ++i) {
        if (left < 2) return false;
        size_t n = static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8;
        if (left - 2 < n * 2) return false;
        if (i == index) {
            *units = p + 2;
            *count = n;
            return true;
        }
        p += 2 + n * 2;
        left -= 2 + n * 2;
    }
}

}  // namespace zuvo::res
