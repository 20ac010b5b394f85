// Reading the product's Debian package in memory before anything is written:
// its data member in every compression the runner meets, read to exactly
// the files it holds; and damaged or lying packages refused with their reason.
#include <gtest/gtest.h>

#include <archive_entry.h>
#include <libdeflate.h>
#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "Deb.h"

namespace {

using zuvo::test::ArchiveWriter;

// One file of the crafted package. The tar members, the md5sums lines and the expected result are
// all built from the same list of these, so they disagree only where a case makes them.
struct PackedFile {
    std::string name;  // under opt/zuvo/
    std::string content;
};

// Gives the MD5 digest as 32 lowercase hex digits, the form a md5sums line starts with.
std::string Md5HexOf(const std::string& bytes) {
    unsigned char digest[16];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    char hex[33] = {};
    // Each call writes two digits and a terminator that the next pair overwrites; the last
    // terminator lands in hex[32], hence 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
    return hex;
}

// Bytes zlib cannot shrink, so a member is megabytes long as packed.
std::string Noise(size_t size, unsigned seed) {
    std::string s(size, '\0');
    // The added 1 keeps the state from being zero for seed 0, which the six-file case uses: a zero
    // state would stay zero through every shift below and yield a run of zeros that packs to
    // almost nothing.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& c : s) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x);
    }
    return s;
}

// The files of the package, as "./opt/zuvo/<name>" in a plain tar, with
// the folders that lead to them.
std::string PlainTar(const std::vector<PackedFile>& files) {
    ArchiveWriter tar(ArchiveWriter::kTar);
    // Folders come before the files in them, and "sub/" is added even when no file of the list
    // lies there.
    for (const char* folder : {"./", "./opt/", "./opt/zuvo/", "./opt/zuvo/sub/"}) tar.Add(folder, AE_IFDIR);
    for (const PackedFile& f : files) tar.Add("./opt/zuvo/" + f.name, AE_IFREG, f.content);
    return tar.Finish();
}

std::string Gzip(const std::string& bytes) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> packer(libdeflate_alloc_compressor(6),
                                                                                    libdeflate_free_compressor);
    // The buffer starts at the worst-case size, so the compressor cannot run out of room, and is
    // then cut to the bytes really written.
    std::string out(libdeflate_gzip_compress_bound(packer.get(), bytes.size()), '\0');
    out.resize(libdeflate_gzip_compress(packer.get(), bytes.data(), bytes.size(), out.data(), out.size()));
    return out;
}

// md5sums for the files; `lies` names files whose digest is given wrong.
std::string Sums(const std::vector<PackedFile>& files, const std::vector<std::string>& lies = {}) {
    std::string sums;
    for (const PackedFile& f : files) {
        std::string digest = Md5HexOf(f.content);
        // Only the first digit changes: '0' becomes '1' and any other digit becomes '0', so the
        // digest is surely wrong yet still well-formed hex.
        for (const std::string& lie : lies)
            if (lie == f.name) digest[0] = digest[0] == '0' ? '1' : '0';
        // The path here has no leading "./", unlike the tar member's name, so the reader has to
        // match the two forms.
        sums += digest + "  opt/zuvo/" + f.name + "\n";
    }
    return sums;
}

// The control member is always gzip; only the data member varies, and `dataName` must carry the
// suffix that fits how `data` is packed.
std::string Deb(const std::string& dataName, const std::string& data, const std::string& sums) {
    ArchiveWriter control(ArchiveWriter::kTarGzip);
    control.Add("./control", AE_IFREG, "Package: zuvo\nVersion: 3.9.3.0\n");
    control.Add("./md5sums", AE_IFREG, sums);
    ArchiveWriter deb(ArchiveWriter::kAr);
    deb.Add("debian-binary", AE_IFREG, "2.0\n");
    deb.Add("control.tar.gz", AE_IFREG, control.Finish());
    deb.Add(dataName, AE_IFREG, data);
    return deb.Finish();
}

// An empty file, a small one in a sub-folder, a program, and one of some
// megabytes that does not compress.
const std::vector<PackedFile>& Files() {
    // Built once, as the noise is 3 MiB. The order matters: the tests expect the entries in it,
    // and one case drops the last file, "prog", from md5sums.
    static const std::vector<PackedFile> files = {
        {"empty", ""},
        {"sub/data.txt", "some data\n"},
        {"big.dll", Noise(3 << 20, 1)},
        {"prog", "#!/bin/sh\nexit 0\n"},
    };
    return files;
}

TEST(PackageRead, EveryCompressionOfTheDataReadsToExactlyItsFiles) {
    const std::string tar = PlainTar(Files());
    const std::string gz = Gzip(tar);
    ArchiveWriter xz(ArchiveWriter::kTarXz);
    // Same members in the same order as PlainTar, so one expected list serves every case.
    for (const char* folder : {"./", "./opt/", "./opt/zuvo/", "./opt/zuvo/sub/"}) xz.Add(folder, AE_IFDIR);
    for (const PackedFile& f : Files()) xz.Add("./opt/zuvo/" + f.name, AE_IFREG, f.content);
    const struct {
        const char* what;
        const char* member;
        std::string data;
    } cases[] = {
        {"one gzip stream", "data.tar.gz", gz},
        // Valid gzip: each stream's trailer gives only its own size.
        {"two gzip streams in a row", "data.tar.gz",
         Gzip(tar.substr(0, tar.size() / 2)) + Gzip(tar.substr(tar.size() / 2))},
        {"xz", "data.tar.xz", xz.Finish()},
        {"no compression", "data.tar", tar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string deb = Deb(c.member, c.data, Sums(Files()));
        zuvo::setup::Package package;
        std::string why;
        ASSERT_TRUE(zuvo::setup::ReadPackage(deb, package, why)) << why;
        std::vector<std::string> read;
        for (const auto& e : package.entries) {
            if (e.folder) {
                read.push_back(e.path + "/");
                continue;
            }
            read.push_back(e.path);
            for (const PackedFile& f : Files()) {
                if (f.name != e.path) continue;
                // Compared as a bool so that a mismatch prints the path and size, not megabytes of
                // noise.
                EXPECT_TRUE(e.content == f.content) << e.path << ": " << e.content.size();
            }
        }
        // Paths are relative to opt/zuvo, so the three folders leading there do not appear.
        // Comparing the whole list also catches a missing, repeated or reordered entry.
        EXPECT_EQ(read, (std::vector<std::string>{"sub/", "empty", "sub/data.txt", "big.dll", "prog"}));
        EXPECT_EQ(package.md5.size(), Files().size());
    }
}

TEST(PackageRead, ADamagedOrLyingPackageIsRefusedWithItsReason) {
    const std::string tar = PlainTar(Files());
    const std::string gz = Gzip(tar);
    // Spoils a copy, so each case starts from the intact stream.
    auto spoiled = [&gz](const std::function<void(std::string&)>& spoil) {
        std::string bytes = gz;
        spoil(bytes);
        return bytes;
    };
    constexpr const char* kDamaged = "the package's data cannot be read: its compressed data is damaged";
    // Six files; the last, biggest, is digested first.
    std::vector<PackedFile> six;
    // f5 has 201000 bytes, the others 1000. With f5 and f2 both given wrong digests, the refusal
    // must name f2, whichever mismatch is found first.
    for (int i = 0; i < 6; ++i) six.push_back({"f" + std::to_string(i), Noise(1000 + (i == 5 ? 200000 : 0), i)});
    // A gzip stream ends with its CRC-32 and then its unpacked size, four little-endian bytes
    // each, so size() - 8 hits the checksum and size() - 4 the size. Halving the tar before
    // packing leaves the gzip valid: the cut falls about 1.5 MiB in, inside big.dll, and only the
    // tar reading can notice it.
    const struct {
        const char* what;
        std::string data;
        std::string sums;
        const char* says;
    } cases[] = {
        {"a bit flipped in the compressed data", spoiled([](std::string& b) { b[b.size() / 3] ^= 0x10; }),
         Sums(Files()), kDamaged},
        {"the trailer's size wrong", spoiled([](std::string& b) { b[b.size() - 4] ^= 1; }), Sums(Files()), kDamaged},
        {"the trailer's checksum wrong", spoiled([](std::string& b) { b[b.size() - 8] ^= 1; }), Sums(Files()),
         kDamaged},
        {"cut short", gz.substr(0, gz.size() * 2 / 3), Sums(Files()), kDamaged},
        {"a file shorter than its header announces", Gzip(tar.substr(0, tar.size() / 2)), Sums(Files()),
         "opt/zuvo/big.dll is not the size it announces"},
        {"md5sums disagree with two files: the first in the archive is named", Gzip(PlainTar(six)),
         Sums(six, {"f5", "f2"}), "opt/zuvo/f2 does not match the package's md5sums"},
        {"md5sums without a file", gz, Sums({Files().begin(), Files().end() - 1}),
         "the package's md5sums does not list opt/zuvo/prog"},
        {"md5sums with a file the data lacks", gz, Sums(Files()) + Md5HexOf("x") + "  opt/zuvo/gone\n",
         "lists opt/zuvo/gone, which its data does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zuvo::setup::Package package;
        std::string why;
        EXPECT_FALSE(zuvo::setup::ReadPackage(Deb("data.tar.gz", c.data, c.sums), package, why));
        // A substring is enough, since some cases give only a part of the message.
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

}  // namespace
