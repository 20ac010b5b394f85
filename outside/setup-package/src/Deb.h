// Reading the product's Debian package in memory: its data tree, checked
// whole before anything is written, and its md5sums.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PackageMemory.h"

namespace zuvo::setup {

struct DataEntry {
    std::string path;  // relative to the program folder ("" is the folder itself)
    bool folder = false;
    unsigned mode = 0644;      // 0755 or 0644
    std::string_view content;  // in the package's memory
};

struct Package {
    std::vector<DataEntry> entries;          // in the archive's order
    std::map<std::string, std::string> md5;  // program-folder path -> lower-case hex digest
    // What the entries' contents and the package's members lie in.
    std::unique_ptr<PackageMemory> memory;
};

// The most memory a package's bytes, members and contents may take together.
constexpr size_t kMaxPackageMemory = size_t{3} << 30;

// Reads the package's bytes (into `out.memory` when it is given, else into
// memory of its own; the entries' contents may lie in `bytes`, which must
// outlive `out`). Every entry of its data tree must be a regular file or a
// folder under "opt/zuvo/" with a relative name without "." or ".." parts,
// its size as announced; every file must be in md5sums with the digest of
// its content. False with `why` (a sentence) otherwise.
bool ReadPackage(std::string_view bytes, Package& out, std::string& why);

// The path of the first file of the package, in the archive's order, whose
// content does not have the digest md5sums gives it (or that md5sums does
// not list); nullptr when every file matches. Digests a few files at once.
const std::string* FirstFileNotAsListed(const Package& package);
// At most this many threads digest the files.
constexpr unsigned kMaxDigestThreads = 4;

// The lower-case hex MD5 digest of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace zuvo::setup
