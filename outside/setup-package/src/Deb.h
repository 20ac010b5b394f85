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
// memory of its own). Every entry of its data tree must be a regular
// file or a folder under "opt/zuvo/" with a relative name without "." or
// ".." parts, its size as announced; every file must be in md5sums. False
// with `why` (a sentence) otherwise.
bool ReadPackage(std::string_view bytes, Package& out, std::string& why);

// The lower-case hex MD5 digest of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace zuvo::setup
