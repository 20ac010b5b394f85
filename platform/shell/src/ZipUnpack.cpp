/*
 * Reads a ZIP archive from memory or from a mapped file, and writes its entries below a target
 * folder. Parse runs once while the archive object is made: it checks the end record, the central
 * directory and each local header, and a failure there yields no object, so later calls can rely
 * on the offsets and name components it stored. UnpackTo then works in two passes: it first writes
 * and checks every entry under a temporary name, then renames the files into place. Folders are
 * reached through descriptors, one component at a time, so a link below the target is not
 * followed. The archive's bytes are read again during unpacking and must stay unchanged until
 * then.
 */
#include "platform/ZipUnpack.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace zuvo::shell {

namespace {

// Record signatures and fixed sizes of the published ZIP format.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// The comment's length is a 16-bit field, so the end record starts at most 22 + 65535 bytes before
// the end of the data. Parse bounds its search with this.
constexpr size_t kMaxComment = 0xFFFF;
// General-purpose flags: bit 0 encrypted, bit 11 the name is UTF-8.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kStored = 0, kDeflated = 8;
// "Version made by" high byte 3: the external attributes hold a Unix mode.
constexpr int kMadeByUnix = 3;
constexpr uint32_t kUnixTypeMask = 0170000, kUnixLink = 0120000;
// The MS-DOS directory attribute in the external attributes' low byte.
constexpr uint32_t kDosDirectory = 0x10;
// Names deeper than this are refused rather than making deep folder trees.
constexpr size_t kMaxComponents = 64;

// ZIP numbers are little-endian and may lie at odd offsets, so they are put together byte by byte:
// the bytes 50 4B give 0x4B50. The caller must have checked that the bytes exist.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// What Parse keeps of one accepted entry. dataOffset counts from the start of the archive to the
// first byte of the entry's data, and components holds at least one name.
struct Entry {
    ZipEntryInfo info;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    size_t dataOffset = 0;
    std::vector<std::string> components;
};

// The name as UTF-8: UTF-8 when flagged (checked), else each byte as the
// character of the same value.
bool DecodeName(const uint8_t* p, size_t n, bool utf8, std::string& out) {
    out.clear();
    if (utf8) {
        std::string s(reinterpret_cast<const char*>(p), n);
        // A strict check of the encoding: no overlong forms, no surrogates.
        for (size_t i = 0; i < n;) {
            uint8_t c = p[i];
            // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
            // a character, such as a stray continuation byte.
            size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (len == 0 || i + len > n) return false;
            // Drops the length bits of the lead byte. For C3 A9 the length is 2 and the mask 0x1F,
            // which leaves 3; the loop then makes 3 << 6 | 0x29 = 0xE9.
            uint32_t cp = len == 1 ? c : c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) {
                if ((p[i + k] & 0xC0) != 0x80) return false;
                cp = cp << 6 | (p[i + k] & 0x3F);
            }
            // Without the lower bounds a character could be spelled in more bytes than it needs:
            // C0 AF would decode to 0x2F, a slash that the separator scan in SafeComponents would
            // not see as one.
            if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            i += len;
        }
        out = s;
        return true;
    }
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Values from 0x80 to 0xFF always take two UTF-8 bytes: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// Splits a name into safe components; false for a name that could leave
// the target folder or is not a name at all.
bool SafeComponents(const std::string& name, std::vector<std::string>& out) {
    out.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // a drive ("C:x")
    std::string part;
    // Ends the current component. Empty ones and "." vanish, so "a//./b/" gives a and b; ".."
    // refuses the whole name, even where it would stay inside the target, as in "a/../b".
    auto flush = [&]() -> bool {
        if (part == "..") return false;
        if (!part.empty() && part != ".") out.push_back(part);
        part.clear();
        return true;
    };
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        // This also refuses a zero byte, so the c_str() calls that later hand components to the
        // system pass each one whole.
        if (c < 0x20 || c == 0x7F) return false;
        if (ch == '/' || ch == '\\') {
            if (!flush()) return false;
        } else {
            part.push_back(ch);
        }
    }
    if (!flush()) return false;
    for (auto& p : out)
        if (p.size() > 255) return false;
    // A name such as "./" leaves no component and is refused. TopLevelNames and UnpackTo depend on
    // this when they use components[0], back() and size() - 1 without a check.
    return !out.empty() && out.size() <= kMaxComponents;
}

// Joins the first `count` components, which must not exceed the number there are: {a, b, c} with 2
// gives "a/b".
std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += (i ? "/" : "") + parts[i];
    return s;
}

}  // namespace

// Everything behind an archive object. `data` points either into `mapping`, which is owned, or at
// the caller's memory, which is not and must outlive the archive.
struct ZipArchive::State {
    const uint8_t* data = nullptr;
    size_t size = 0;
    void* mapping = nullptr;  // a mapped file, unmapped with the archive
    size_t mappingSize = 0;
    std::vector<Entry> entries;
    // A copy of each entry's public part, so that Entries can return a reference; filled only once
    // all entries have passed.
    std::vector<ZipEntryInfo> infos;

    ~State() {
        if (mapping) munmap(mapping, mappingSize);
    }

    UnpackResult Parse(const ZipLimits& limits) {
        // Also keeps the subtractions of kEndSize below from wrapping.
        if (size < kEndSize) return UnpackResult::NotAnArchive;
        // The end record: searched backwards over at most a comment's length.
        size_t end = SIZE_MAX;
        // For 100000 bytes the search stops at 100000 - 22 - 65535 = 34443; for 100 bytes it goes
        // down to 0.
        size_t lowest = size - kEndSize > kMaxComment ? size - kEndSize - kMaxComment : 0;
        // The test compares before it decrements, so the first position tried is size - 22 and the
        // last is `lowest`, and the unsigned counter ends correctly even when `lowest` is 0.
        for (size_t at = size - kEndSize + 1; at-- > lowest;) {
            // The record counts only when its comment reaches exactly to the end of the data. That
            // rules out most chance signatures inside a comment, and also an archive with extra
            // bytes after it.
            if (Le32(data + at) == kEndSignature && at + kEndSize + Le16(data + at + 20) == size) {
                end = at;
                break;
            }
        }
        if (end == SIZE_MAX) return UnpackResult::NotAnArchive;
        const uint8_t* e = data + end;
        uint16_t disk = Le16(e + 4), cdDisk = Le16(e + 6);
        uint16_t countHere = Le16(e + 8), count = Le16(e + 10);
        uint32_t cdSize = Le32(e + 12), cdOffset = Le32(e + 16);
        // All-ones values are how ZIP64 says that the real number is stored elsewhere. Those
        // records are not read, so such an archive is answered as too large.
        if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) return UnpackResult::TooLarge;
        if (disk != 0 || cdDisk != 0 || countHere != count) return UnpackResult::Unsupported;
        if (count > limits.maxEntries) return UnpackResult::TooLarge;
        // Compared by subtraction, so that no sum can wrap. From here on the directory is known to
        // end at or before the end record.
        if (cdOffset > end || cdSize > end - cdOffset) return UnpackResult::Damaged;
        uint64_t total = 0;
        size_t at = cdOffset;
        const size_t cdEnd = size_t{cdOffset} + cdSize;
        for (uint32_t i = 0; i < count; ++i) {
            // `at` never passes cdEnd, because each step forward was checked against the room
            // left; the subtraction therefore cannot wrap.
            if (cdEnd - at < kCentralSize || Le32(data + at) != kCentralSignature) return UnpackResult::Damaged;
            const uint8_t* c = data + at;
            uint16_t madeBy = Le16(c + 4), flags = Le16(c + 8), method = Le16(c + 10);
            uint32_t crc = Le32(c + 16), csize = Le32(c + 20), usize = Le32(c + 24);
            uint16_t nameLength = Le16(c + 28), extraLength = Le16(c + 30), commentLength = Le16(c + 32);
            uint16_t entryDisk = Le16(c + 34);
            uint32_t external = Le32(c + 38), localOffset = Le32(c + 42);
            size_t recordSize = kCentralSize + size_t{nameLength} + extraLength + commentLength;
            if (cdEnd - at < recordSize) return UnpackResult::Damaged;
            if (csize == 0xFFFFFFFFu || usize == 0xFFFFFFFFu || localOffset == 0xFFFFFFFFu)
                return UnpackResult::TooLarge;
            if (entryDisk != 0) return UnpackResult::Unsupported;
            Entry entry;
            // Holds the name as stored for now: the folder test needs its trailing slash, which
            // the joined form set further down no longer has.
            if (!DecodeName(c + kCentralSize, nameLength, (flags & kFlagUtf8) != 0, entry.info.name))
                return UnpackResult::UnsafeName;
            if ((madeBy >> 8) == kMadeByUnix && ((external >> 16) & kUnixTypeMask) == kUnixLink)
                return UnpackResult::LinkEntry;
            bool folder = !entry.info.name.empty() && (entry.info.name.back() == '/' ||
                                                       entry.info.name.back() == '\\' || (external & kDosDirectory));
            if (!SafeComponents(entry.info.name, entry.components)) return UnpackResult::UnsafeName;
            if (flags & kFlagEncrypted) return UnpackResult::Unsupported;
            if (method != kStored && method != kDeflated) return UnpackResult::Unsupported;
            // WriteEntry reads info.size bytes of a stored entry, while the range check below
            // covers csize. Their equality is what keeps that read within bounds.
            if (method == kStored && csize != usize) return UnpackResult::Damaged;
            if (folder && usize != 0) return UnpackResult::Damaged;
            // The local header must agree with the directory entry.
            if (localOffset > cdOffset || cdOffset - localOffset < kLocalSize) return UnpackResult::Damaged;
            const uint8_t* l = data + localOffset;
            if (Le32(l) != kLocalSignature || Le16(l + 8) != method) return UnpackResult::Damaged;
            uint16_t localName = Le16(l + 26), localExtra = Le16(l + 28);
            // Uses the local header's own lengths, since its extra field may differ in length from
            // the directory's.
            size_t dataOffset = size_t{localOffset} + kLocalSize + localName + localExtra;
            if (dataOffset > cdOffset || csize > cdOffset - dataOffset) return UnpackResult::Damaged;
            // The lengths are compared first, so memcmp looks at equally long names. The local one
            // is in bounds because dataOffset was found not to pass cdOffset.
            if (localName != nameLength || std::memcmp(l + kLocalSize, c + kCentralSize, nameLength) != 0)
                return UnpackResult::Damaged;
            // Adds up the stated sizes. WriteEntry writes no more than an entry's stated size, so
            // the limit also bounds what is unpacked.
            total += usize;
            if (total > limits.maxTotalBytes) return UnpackResult::TooLarge;
            entry.info.folder = folder;
            entry.info.size = usize;
            entry.info.name = Join(entry.components, entry.components.size());
            entry.method = method;
            entry.crc = crc;
            entry.compressedSize = csize;
            entry.dataOffset = dataOffset;
            entries.push_back(std::move(entry));
            at += recordSize;
        }
        for (auto& en : entries) infos.push_back(en.info);
        return UnpackResult::Ok;
    }
};

namespace {

// Opens the folder that the first `count` components name below `root`,
// never following a link; -1 when one is not a plain folder.
int OpenFolder(int root, const std::vector<std::string>& parts, size_t count) {
    // Works on a duplicate, so `root` stays open and the caller owns, and must close, whatever
    // comes back, even for a count of 0.
    int fd = dup(root);
    for (size_t i = 0; i < count && fd >= 0; ++i) {
        // One component per call, because O_NOFOLLOW covers only the last component of a path; a
        // single openat of the joined path would follow links in the middle.
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

// Temporary names of this process's unpacks.
std::atomic<uint64_t> g_temporaries{0};

// write may take only part of the bytes or be interrupted, so it is repeated until all are out. A
// result of 0 counts as failure, which avoids an endless loop.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Inflates (or copies) one entry into fd: exactly its stated size with its
// stated CRC, or Damaged.
UnpackResult WriteEntry(const Entry& e, const uint8_t* data, int fd) {
    const uint8_t* in = data + e.dataOffset;
    uLong crc = crc32(0, nullptr, 0);
    if (e.method == kStored) {
        for (uint64_t done = 0; done < e.info.size;) {
            uInt chunk = static_cast<uInt>(std::min<uint64_t>(e.info.size - done, 1u << 20));
            crc = crc32(crc, in + done, chunk);
            if (!WriteAll(fd, in + done, chunk)) return UnpackResult::WriteFailed;
            done += chunk;
        }
        return crc == e.crc ? UnpackResult::Ok : UnpackResult::Damaged;
    }
    z_stream z{};
    // Negative window bits select raw deflate data, which is what ZIP holds: there is no zlib
    // header or checksum around it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return UnpackResult::WriteFailed;
    uint8_t out[65536];
    uint64_t consumed = 0, produced = 0;
    UnpackResult result = UnpackResult::Ok;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            uint64_t left = e.compressedSize - consumed;
            if (left == 0) {
                result = UnpackResult::Damaged;  // the data ends before the stream does
                break;
            }
            z.next_in = const_cast<Bytef*>(in + consumed);
            z.avail_in = static_cast<uInt>(std::min<uint64_t>(left, 1u << 20));
            consumed += z.avail_in;
        }
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            result = UnpackResult::Damaged;
            break;
        }
        size_t got = sizeof out - z.avail_out;
        // Never more than the stated size, whatever the stream holds.
        if (got > e.info.size - produced) {
            result = UnpackResult::Damaged;
            break;
        }
        crc = crc32(crc, out, static_cast<uInt>(got));
        if (!WriteAll(fd, out, got)) {
            result = UnpackResult::WriteFailed;
            break;
        }
        produced += got;
    }
    // `consumed` counts bytes handed to zlib, not bytes used. With 1000 handed over and 10 left
    // unused, 990 differs from a compressed size of 1000, and the entry is damaged. This must be
    // read before inflateEnd, which every way out of the loop reaches because errors break rather
    // than return.
    bool exact = consumed - z.avail_in == e.compressedSize;
    inflateEnd(&z);
    if (result != UnpackResult::Ok) return result;
    if (produced != e.info.size || !exact || crc != e.crc) return UnpackResult::Damaged;
    return UnpackResult::Ok;
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Defaulted here, where State is complete, since unique_ptr needs the full type to delete it.
ZipArchive::~ZipArchive() = default;

// Does not copy the bytes. Null data counts as empty and gives NotAnArchive; `why` is set on
// success as well as on failure.
std::unique_ptr<ZipArchive> ZipArchive::FromMemory(const uint8_t* data, size_t size, const ZipLimits& limits,
                                                   UnpackResult& why) {
    auto state = std::make_unique<State>();
    state->data = data;
    state->size = data ? size : 0;
    why = state->Parse(limits);
    if (why != UnpackResult::Ok) return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(state)));
}

std::unique_ptr<ZipArchive> ZipArchive::FromFile(const std::string& hostPath, const ZipLimits& limits,
                                                 UnpackResult& why) {
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Only regular files are accepted, so a folder or a pipe gives CannotRead. The order matters:
    // `st` is read only after fstat has filled it.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        why = UnpackResult::CannotRead;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    // mmap refuses a length of zero, so an empty file is left unmapped and Parse answers
    // NotAnArchive.
    if (st.st_size > 0) {
        void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            close(fd);
            why = UnpackResult::CannotRead;
            return nullptr;
        }
        // From here State's destructor unmaps the file, also when Parse fails.
        state->mapping = map;
        state->mappingSize = static_cast<size_t>(st.st_size);
        state->data = static_cast<const uint8_t*>(map);
        state->size = state->mappingSize;
    }
    // The mapping stays valid without the descriptor.
    close(fd);
    why = state->Parse(limits);
    if (why != UnpackResult::Ok) return nullptr;
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(state)));
}

const std::vector<ZipEntryInfo>& ZipArchive::Entries() const { return m_state->infos; }

// Lists each first component once, in order of first appearance: "a/x", "b", "a/y" give a, b.
std::vector<std::string> ZipArchive::TopLevelNames() const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (auto& e : m_state->entries)
        if (seen.insert(e.components[0]).second) names.push_back(e.components[0]);
    return names;
}

UnpackResult ZipArchive::UnpackTo(const std::string& hostFolder) const {
    int root = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return UnpackResult::WriteFailed;
    std::vector<std::string> madeFolders;  // relative names, in the order made
    // `entry` points into the state's entries, which do not change after Parse.
    struct Pending {
        const Entry* entry;
        std::string temp;  // cleared once renamed
    };
    std::vector<Pending> pending;
    UnpackResult result = UnpackResult::Ok;
    for (const Entry& e : m_state->entries) {
        // How many leading components are folders: 2 for the file "a/b/c.txt", and also 2 for the
        // folder "a/b/".
        size_t folders = e.info.folder ? e.components.size() : e.components.size() - 1;
        for (size_t depth = 1; depth <= folders && result == UnpackResult::Ok; ++depth) {
            int fd = OpenFolder(root, e.components, depth - 1);
            if (fd < 0) {
                result = UnpackResult::WriteFailed;
                break;
            }
            // Only folders made here are recorded, so the clean-up leaves alone those that were
            // already there. If the existing name is a file or a link, the next OpenFolder through
            // it fails.
            if (mkdirat(fd, e.components[depth - 1].c_str(), 0750) == 0)
                madeFolders.push_back(Join(e.components, depth));
            else if (errno != EEXIST) result = UnpackResult::WriteFailed;
            close(fd);
        }
        if (result != UnpackResult::Ok) break;
        int dir = OpenFolder(root, e.components, folders);
        if (dir < 0) {
            result = UnpackResult::WriteFailed;
            break;
        }
        if (e.info.folder) {
            close(dir);
            continue;
        }
        // Named as the file calls name their temporaries: with the writer's id.
        std::string temp = ".~zuvo-" + std::to_string(getpid()) + "-unzip" + std::to_string(g_temporaries++);
        // O_EXCL refuses a name already in use instead of writing into it. The file is made in its
        // final folder, so the later rename stays within one folder.
        int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        close(dir);
        if (fd < 0) {
            result = UnpackResult::WriteFailed;
            break;
        }
        // Recorded before any data is written, so that a failed or partial file is still found and
        // removed.
        pending.push_back({&e, temp});
        result = WriteEntry(e, m_state->data, fd);
        // Some write errors show only at close; an earlier error keeps precedence.
        if (close(fd) != 0 && result == UnpackResult::Ok) result = UnpackResult::WriteFailed;
        if (result != UnpackResult::Ok) break;
    }
    // Every entry was read whole: the files take their names.
    for (auto& p : pending) {
        if (result != UnpackResult::Ok) break;
        const Entry& e = *p.entry;
        // The folder is opened afresh for each rename, so no descriptors are held between the
        // passes, however many entries there are.
        int dir = OpenFolder(root, e.components, e.components.size() - 1);
        struct stat st;
        // A folder of that name is not replaced by a file.
        if (dir < 0 ||
            (fstatat(dir, e.components.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) ||
            renameat(dir, p.temp.c_str(), dir, e.components.back().c_str()) != 0)
            result = UnpackResult::WriteFailed;
        else p.temp.clear();
        if (dir >= 0) close(dir);
    }
    // Removes the temporaries that were not renamed; after a full success every `temp` is empty
    // and nothing happens.
    for (auto& p : pending) {
        if (p.temp.empty()) continue;
        int dir = OpenFolder(root, p.entry->components, p.entry->components.size() - 1);
        if (dir >= 0) {
            unlinkat(dir, p.temp.c_str(), 0);
            close(dir);
        }
    }
    // Reverse order removes children before their parents. AT_REMOVEDIR fails on a folder that
    // still holds something, so such a folder stays.
    if (result != UnpackResult::Ok) {
        // Folders made for this archive go again, deepest first (only empty ones).
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) unlinkat(root, it->c_str(), AT_REMOVEDIR);
    }
    close(root);
    return result;
}

// Returns fixed strings that the caller must not free; the last return serves a value outside the
// enumeration.
const char* UnpackResultText(UnpackResult result) {
    switch (result) {
    case UnpackResult::Ok: return "unpacked";
    case UnpackResult::CannotRead: return "the archive cannot be read";
    case UnpackResult::NotAnArchive: return "not a ZIP archive";
    case UnpackResult::Damaged: return "the archive is damaged or its entries lie about their sizes";
    case UnpackResult::UnsafeName: return "an entry's name would leave the target folder";
    case UnpackResult::LinkEntry: return "the archive holds a link";
    case UnpackResult::TooLarge: return "the archive is larger than allowed";
    case UnpackResult::Unsupported: return "the archive uses an unsupported feature";
    case UnpackResult::WriteFailed: return "the target folder cannot be written";
    }
    return "unknown";
}

}  // namespace zuvo::shell
