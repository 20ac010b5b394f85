// Partition files of the tests, written into the data folder through the
// product's paths; the filters take their Windows paths.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "PartitionWriter.h"
#include "StoreFiles.h"
#include "platform/Paths.h"

namespace zuvo::test {

using zuvo::partition::Mac;

inline std::vector<Mac> RandomMacs(size_t count, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<Mac> macs(count);
    for (Mac& mac : macs)
        for (unsigned char& b : mac) b = static_cast<unsigned char>(gen());
    return macs;
}

inline std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The Windows path of a data-folder file, as the partition code takes it.
inline std::string PartitionPath(const char* name) {
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    return Narrow(DataPath(wide.c_str()));
}

inline bool WritePartition(const char* name, const std::string& bytes) {
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    return WriteDataFile(wide.c_str(), bytes);
}

// Sets a data-folder file's modification time (seconds since 1970).
inline bool SetModified(const char* name, long seconds) {
    std::string host;
    std::u16string wide = DataPath(std::u16string(name, name + std::char_traits<char>::length(name)).c_str());
    if (!zuvo::fs::ToHostPath(wide.c_str(), host)) return false;
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

inline bool DataFileExists(const char* name) {
    std::string host;
    std::u16string wide = DataPath(std::u16string(name, name + std::char_traits<char>::length(name)).c_str());
    struct stat st;
    return zuvo::fs::ToHostPath(wide.c_str(), host) && stat(host.c_str(), &st) == 0;
}

}  // namespace zuvo::test
