// zuvo-partition: writes partition files from a list of MAC addresses.
//
//   zuvo-partition bloom OUTPUT MACS [--exponent E] [--hashes K] [--timestamp T] [--pid P] [--size S] [--version V]
//   zuvo-partition category OUTPUT ENTRIES [--timestamp T] [--pid P]
//
// MACS: one MAC per line; ENTRIES: "MAC category login pay captive" per line.
// '#' starts a comment. Host paths; the output is replaced atomically.
// Exit codes: 0 done, 2 usage, 3 input or output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PartitionWriter.h"
#include "platform/FileApi.h"

using namespace zuvo::partition;

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: zuvo-partition bloom OUTPUT MACS [--exponent E] [--hashes K] [--timestamp T] [--pid P] "
                 "[--size S] [--version V]\n"
                 "       zuvo-partition category OUTPUT ENTRIES [--timestamp T] [--pid P]\n");
    return 2;
}

bool Number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && *end == 0 && end != text && out >= low && out <= high;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    std::string kind = argv[1], output = argv[2], input = argv[3];
    SBloomSpec bloom;
    SCategorySpec category;
    for (int i = 4; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        std::string option = argv[i];
        long long v = 0;
        bool ok = true;
        if (option == "--exponent") ok = Number(argv[i + 1], 3, 31, v), bloom.exponent = static_cast<int>(v);
        else if (option == "--hashes") ok = Number(argv[i + 1], 0, 64, v), bloom.hashCount = static_cast<int>(v);
        else if (option == "--timestamp") {
            ok = Number(argv[i + 1], 0, INT64_MAX, v);
            bloom.timestamp = v;
            category.timestamp = static_cast<uint64_t>(v);
        } else if (option == "--pid") {
            ok = Number(argv[i + 1], 0, INT32_MAX, v);
            bloom.partitionId = static_cast<int32_t>(v);
            category.partitionId = static_cast<uint32_t>(v);
        } else if (option == "--size") ok = Number(argv[i + 1], 0, INT32_MAX, v), bloom.size = static_cast<int32_t>(v);
        else if (option == "--version")
            ok = Number(argv[i + 1], INT32_MIN, INT32_MAX, v), bloom.version = static_cast<int32_t>(v);
        else return Usage();
        if (!ok) return Usage();
    }
    std::ifstream in(input);
    if (!in) {
        std::fprintf(stderr, "zuvo-partition: cannot read %s\n", input.c_str());
        return 3;
    }
    std::vector<Mac> macs;
    std::vector<SCategoryEntry> entries;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string macText;
        if (!(words >> macText)) continue;
        Mac mac;
        if (!ParseMac(macText, mac)) {
            std::fprintf(stderr, "zuvo-partition: line %d: not a MAC address\n", number);
            return 3;
        }
        if (kind == "bloom") {
            macs.push_back(mac);
            continue;
        }
        SCategoryEntry entry;
        entry.mac = mac;
        unsigned login = 0, pay = 0, captive = 0;
        if (!(words >> entry.category >> login >> pay >> captive) || login > 255 || pay > 255 || captive > 255) {
            std::fprintf(stderr, "zuvo-partition: line %d: expected MAC category login pay captive\n", number);
            return 3;
        }
        entry.loginType = static_cast<uint8_t>(login);
        entry.payType = static_cast<uint8_t>(pay);
        entry.captive = static_cast<uint8_t>(captive);
        entries.push_back(entry);
    }
    std::string bytes;
    if (kind == "bloom") bytes = BloomFile(bloom, macs);
    else if (kind == "category") bytes = CategoryFile(category, entries);
    else return Usage();
    if (!zuvo::fs::ReplaceFileContent(output, bytes, 0644)) {
        std::fprintf(stderr, "zuvo-partition: cannot write %s\n", output.c_str());
        return 3;
    }
    return 0;
}
