// Reading the product's Debian package in memory: its data tree, checked
// whole before anything is written, and its md5sums.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zuvo::setup {

struct DataEntry {
    std::string path;  // relative to the program folder ("" is the folder itself)
    bool folder = false;
    unsigned mode = 0644;  // 0755 or 0644
    std::string content;
};

struct Package {
    std::vector<DataEntry> entries;          // in the archive's order
    std::map<std::string, std::string> md5;  // program-folder path -> lower-case hex digest
};

// Reads the package's bytes. Every entry of its data tree must be a regular
// file or a folder under "opt/zuvo/" with a relative name without "." or
// ".." parts, its size as announced; every file must be in md5sums. False
// with `why` (a sentence) otherwise.
bool ReadPackage(const std::string& bytes, Package& out, std::string& why);

// The lower-case hex MD5 digest of the bytes.
std::string Md5Hex(const std::string& bytes);

}  // namespace zuvo::setup
