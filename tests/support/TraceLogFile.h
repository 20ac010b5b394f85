// A trace log file as the tests read it: its whole records, in order (a
// record still being written is left out).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LoggerProbe.h"

namespace zuvo::test {

inline std::vector<SParsedRecord> TraceLogRecords(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SParsedRecord> records;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\xAC', start)) != std::string::npos; start = end + 1) {
        auto record = SParsedRecord::Parse(bytes.substr(start, end - start + 1));
        if (record.header.size() == 8) records.push_back(record);
    }
    return records;
}

}  // namespace zuvo::test
