#include "Deb.h"

#include <archive.h>
#include <archive_entry.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace zuvo::setup {

namespace {

constexpr const char* kProgramFolder = "opt/zuvo";
// A package's member or file bigger than this is not ours.
constexpr la_int64_t kMaxSize = la_int64_t{1} << 30;

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<archive, ArchiveFree>;

// A reader of an ar archive (the package), or of a tar archive that may be
// compressed, over bytes in memory.
Reader OpenMemory(std::string_view bytes, bool ar) {
    Reader a(archive_read_new());
    if (!a) return a;
    if (ar) {
        archive_read_support_format_ar(a.get());
    } else {
        archive_read_support_format_tar(a.get());
        archive_read_support_filter_gzip(a.get());
        archive_read_support_filter_xz(a.get());
        archive_read_support_filter_zstd(a.get());
    }
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) a.reset();
    return a;
}

// The inflated size of a gzip member, stream after stream, counted without
// keeping what is inflated, every stream's checksum and stated size checked;
// false when it is damaged or inflates to more than `most` bytes.
bool CountGzip(std::string_view member, size_t most, size_t& total) {
    total = 0;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    z.avail_in = static_cast<uInt>(std::min(member.size(), size_t{UINT32_MAX}));
    size_t left = member.size() - z.avail_in;
    static thread_local char scratch[1 << 16];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(scratch);
        z.avail_out = sizeof scratch;
        const int rc = inflate(&z, Z_NO_FLUSH);
        total += sizeof scratch - z.avail_out;
        if (total > most) return false;
        if (z.avail_in == 0 && left > 0) {
            z.avail_in = static_cast<uInt>(std::min(left, size_t{UINT32_MAX}));
            left -= z.avail_in;
        }
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0 && left == 0) return true;
            if (inflateReset(&z) != Z_OK) return false;  // the next stream
            continue;
        }
        if (rc != Z_OK) return false;
    }
}

// A gzip member, inflated whole into the package's memory stream by stream
// in one pass each (several times faster than unpacking it piece by piece
// through a stream), every stream's checksum and size checked. Not a gzip
// member: false with `damaged` false, and the streaming reader takes it
// (another compression or none). The memory it fills is bounded by the
// size the member states before a byte is inflated: a member that inflates
// to more than it says is refused having taken no more than it said.
bool InflateGzip(std::string_view member, PackageMemory& memory, std::string_view& out, bool& damaged) {
    damaged = false;
    if (member.size() < 2 || static_cast<unsigned char>(member[0]) != 0x1f ||
        static_cast<unsigned char>(member[1]) != 0x8b)
        return false;
    damaged = true;
    if (member.size() < 18) return false;  // no room for a header and a trailer
    const size_t most = std::min(static_cast<size_t>(kMaxSize), memory.Left());
    // The last stream's trailer states its inflated size (modulo 4 GiB). A
    // member of one stream, as packages are made, inflates to exactly that;
    // one of several streams, or one that lies, is counted first.
    const auto* trailer = reinterpret_cast<const unsigned char*>(member.data() + member.size() - 4);
    size_t room = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<size_t>(trailer[3]) << 24;
    if (room > most) return false;
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* into = memory.Take(room);
        if (!into && room > 0) return false;
        size_t at = 0, made = 0;
        libdeflate_result rc = LIBDEFLATE_SUCCESS;
        while (at < member.size()) {
            size_t used = 0, got = 0;
            rc = libdeflate_gzip_decompress_ex(inflater.get(), member.data() + at, member.size() - at, into + made,
                                               room - made, &used, &got);
            if (rc != LIBDEFLATE_SUCCESS) break;
            at += used;
            made += got;
        }
        if (rc == LIBDEFLATE_SUCCESS && at == member.size()) {
            memory.GiveBack(into, made);
            damaged = false;
            out = std::string_view(into, made);
            return true;
        }
        memory.GiveBack(into, 0);
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || attempt > 0) return false;
        // More than the last stream states: several streams, or a lie. The
        // count decides (each stream's own trailer checked) before any
        // more memory is filled.
        if (!CountGzip(member, most, room)) return false;
    }
    return false;
}

// A reader of a tar member of the package: a gzip member inflated into the
// package's memory first, so its entries' contents can stay where they lie.
// `inMemory` is set to what the reader reads without copying (empty when
// it unpacks through a stream of its own); a null reader with `why` when
// the member cannot be read.
Reader OpenTar(std::string_view member, PackageMemory& memory, std::string_view& inMemory, std::string& why) {
    inMemory = {};
    bool damaged = false;
    Reader a;
    if (InflateGzip(member, memory, inMemory, damaged)) {
        a.reset(archive_read_new());
        if (a) archive_read_support_format_tar(a.get());
        if (a && archive_read_open_memory(a.get(), inMemory.data(), inMemory.size()) != ARCHIVE_OK) a.reset();
    } else if (!damaged) {
        a = OpenMemory(member, false);
    }
    if (!a) why = damaged ? "its compressed data is damaged" : "it is not a tar archive";
    return a;
}

// The entry's data, which must be exactly its announced size: a view of the
// reader's source when the reader hands it out whole from `source` (bytes
// that live as long as the package), else a copy in the package's memory
// (no zero-filled copy first).
bool ReadData(archive* a, archive_entry* e, PackageMemory& memory, std::string_view source, std::string_view& out) {
    out = {};
    if (!archive_entry_size_is_set(e) || archive_entry_size(e) < 0 || archive_entry_size(e) > kMaxSize) return false;
    const auto size = static_cast<size_t>(archive_entry_size(e));
    char* copy = nullptr;
    size_t got = 0;
    for (;;) {
        const void* block = nullptr;
        size_t n = 0;
        la_int64_t offset = 0;
        const int rc = archive_read_data_block(a, &block, &n, &offset);
        if (rc == ARCHIVE_EOF) break;
        // Damaged, a hole (a sparse entry), or more than announced.
        if (rc != ARCHIVE_OK || offset < 0 || static_cast<size_t>(offset) != got || n > size - got) return false;
        if (n == 0) continue;
        const char* bytes = static_cast<const char*>(block);
        const bool inSource = !source.empty() && bytes >= source.data() && n <= source.size() &&
                              bytes - source.data() <= static_cast<ptrdiff_t>(source.size() - n);
        if (got == 0 && n == size && inSource) {
            out = std::string_view(bytes, n);
            got = n;
            continue;
        }
        if (!copy && !(copy = memory.Take(size))) return false;
        std::memcpy(copy + got, bytes, n);
        got += n;
    }
    if (got != size) return false;  // shorter than announced
    if (copy) out = std::string_view(copy, size);
    else if (size == 0) out = std::string_view();
    return true;
}

// A tar name without its "./", or false for an absolute name or one with
// empty, "." or ".." parts.
bool CleanName(std::string name, std::string& clean) {
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    else if (name == ".") name.clear();
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (!name.empty() && name.front() == '/') return false;
    size_t i = 0;
    while (!name.empty() && i <= name.size()) {
        size_t slash = name.find('/', i);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(i, slash - i);
        if (part.empty() || part == "." || part == "..") return false;
        i = slash + 1;
    }
    clean = name;
    return true;
}

bool ReadMd5Sums(std::string_view text, std::map<std::string, std::string>& out, std::string& why) {
    size_t i = 0;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        if (nl == std::string::npos) nl = text.size();
        const std::string line(text.substr(i, nl - i));
        i = nl + 1;
        if (line.empty()) continue;
        // "<32 hex digits>  <path>"
        if (line.size() < 35 || line.compare(32, 2, "  ") != 0) {
            why = "the package's md5sums has a line that is not a digest and a name";
            return false;
        }
        std::string digest = line.substr(0, 32);
        for (char& c : digest) {
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
                why = "the package's md5sums has a digest that is not hexadecimal";
                return false;
            }
        }
        std::string path;
        if (!CleanName(line.substr(34), path)) {
            why = "the package's md5sums names a file outside the package";
            return false;
        }
        out[path] = digest;
    }
    return true;
}

// The CPUs this process may run on.
unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

const std::string* FirstFileNotAsListed(const Package& package) {
    // The files, biggest first, shared out to a few threads.
    std::vector<size_t> files;
    for (size_t i = 0; i < package.entries.size(); ++i)
        if (!package.entries[i].folder) files.push_back(i);
    std::sort(files.begin(), files.end(), [&package](size_t x, size_t y) {
        return package.entries[x].content.size() > package.entries[y].content.size();
    });
    std::vector<char> wrong(package.entries.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t at; (at = next.fetch_add(1)) < files.size();) {
            const DataEntry& e = package.entries[files[at]];
            const auto sum = package.md5.find(std::string(kProgramFolder) + "/" + e.path);
            wrong[files[at]] = sum == package.md5.end() || Md5Hex(e.content) != sum->second;
        }
    };
    const unsigned threads = std::min({kMaxDigestThreads, UsableCpus(), static_cast<unsigned>(files.size())});
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    for (size_t i = 0; i < wrong.size(); ++i)
        if (wrong[i]) return &package.entries[i].path;
    return nullptr;
}

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr) != 1) return {};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

bool ReadPackage(std::string_view bytes, Package& out, std::string& why) {
    std::unique_ptr<PackageMemory> given = std::move(out.memory);
    out = {};
    out.memory = given ? std::move(given) : std::make_unique<PackageMemory>(kMaxPackageMemory);
    PackageMemory& memory = *out.memory;
    Reader deb = OpenMemory(bytes, true);
    if (!deb) {
        why = "the package is not a Debian package";
        return false;
    }
    std::string_view control, data, version;
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(deb.get(), &e)) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
        std::string_view* into = name == "debian-binary"             ? &version
                                 : name.rfind("control.tar", 0) == 0 ? &control
                                 : name.rfind("data.tar", 0) == 0    ? &data
                                                                     : nullptr;
        if (!into) continue;
        if (!into->empty() || !ReadData(deb.get(), e, memory, bytes, *into)) {
            why = "the package's member " + name + " cannot be read whole";
            return false;
        }
    }
    if (rc != ARCHIVE_EOF || version.rfind("2.", 0) != 0 || control.empty() || data.empty()) {
        why = "the package is cut short or not a Debian binary package";
        return false;
    }

    std::string_view source;
    Reader tar = OpenTar(control, memory, source, why);
    if (!tar) {
        why = "the package's control area cannot be read: " + why;
        return false;
    }
    bool haveSums = false;
    while ((rc = archive_read_next_header(tar.get(), &e)) == ARCHIVE_OK) {
        std::string name;
        if (!CleanName(archive_entry_pathname(e) ? archive_entry_pathname(e) : "", name) || name != "md5sums") continue;
        std::string_view text;
        if (archive_entry_filetype(e) != AE_IFREG || !ReadData(tar.get(), e, memory, source, text) ||
            !ReadMd5Sums(text, out.md5, why)) {
            if (why.empty()) why = "the package's md5sums cannot be read";
            return false;
        }
        haveSums = true;
    }
    if (rc != ARCHIVE_EOF || !haveSums) {
        why = "the package's control area has no md5sums";
        return false;
    }

    tar = OpenTar(data, memory, source, why);
    if (!tar) {
        why = "the package's data cannot be read: " + why;
        return false;
    }
    const std::string prefix = std::string(kProgramFolder) + "/";
    std::set<std::string> seen;
    while ((rc = archive_read_next_header(tar.get(), &e)) == ARCHIVE_OK) {
        const char* raw = archive_entry_pathname(e);
        std::string name;
        if (!raw || !CleanName(raw, name)) {
            why = std::string("the package's data holds a name outside its folder: ") + (raw ? raw : "(none)");
            return false;
        }
        const auto type = archive_entry_filetype(e);
        const bool folder = type == AE_IFDIR;
        if ((type != AE_IFREG && !folder) || archive_entry_hardlink(e) || archive_entry_symlink(e)) {
            why = "the package's data holds " + name + ", which is neither a file nor a folder";
            return false;
        }
        // The folders that lead to the program folder carry nothing.
        if (folder && (name.empty() || name == "opt" || name == kProgramFolder)) continue;
        if (name.rfind(prefix, 0) != 0) {
            why = "the package's data holds " + name + ", outside " + prefix;
            return false;
        }
        DataEntry entry;
        entry.path = name.substr(prefix.size());
        entry.folder = folder;
        entry.mode = folder || (archive_entry_perm(e) & 0111) ? 0755 : 0644;
        if (!seen.insert(entry.path).second) {
            why = "the package's data holds " + name + " twice";
            return false;
        }
        if (!folder) {
            if (!ReadData(tar.get(), e, memory, source, entry.content)) {
                why = "the package's file " + name + " is not the size it announces";
                return false;
            }
            auto sum = out.md5.find(name);
            if (sum == out.md5.end()) {
                why = "the package's md5sums does not list " + name;
                return false;
            }
        }
        out.entries.push_back(std::move(entry));
    }
    if (rc != ARCHIVE_EOF) {
        why = std::string("the package's data is damaged: ") +
              (archive_error_string(tar.get()) ? archive_error_string(tar.get()) : "cut short");
        return false;
    }
    for (const auto& [path, digest] : out.md5) {
        if (path.rfind(prefix, 0) != 0 || !seen.count(path.substr(prefix.size()))) {
            why = "the package's md5sums lists " + path + ", which its data does not hold";
            return false;
        }
    }
    // Every file as it will be written, before anything is: a package whose
    // files are not what its md5sums says fails before the script's first step.
    const std::string* wrong = FirstFileNotAsListed(out);
    if (wrong) {
        why = prefix + *wrong + " does not match the package's md5sums";
        return false;
    }
    return true;
}

}  // namespace zuvo::setup
