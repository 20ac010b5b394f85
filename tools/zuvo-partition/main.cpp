// zuvo-partition: writes partition files from a list of MAC addresses.
//
//   zuvo-partition bloom OUTPUT MACS [--exponent E] [--hashes K] [--timestamp T] [--pid P] [--size S] [--version V]
//   zuvo-partition category OUTPUT ENTRIES [--timestamp T] [--pid P]
//
// MACS: one MAC per line; ENTRIES: "MAC category login pay captive" per line.
// '#' starts a comment. Host paths; the output is replaced atomically.
// Exit codes: 0 done, 2 usage, 3 input or output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PartitionWriter.h"
#include "ToolArgs.h"
#include "platform/FileApi.h"

using namespace zuvo::partition;

namespace {
const char kUsage[] =
    "usage: zuvo-partition bloom OUTPUT MACS [--exponent E] [--hashes K] [--timestamp T] [--pid P] "
    "[--size S] [--version V]\n"
    "       zuvo-partition category OUTPUT ENTRIES [--timestamp T] [--pid P]\n"
    "MACS: one MAC a line (aa:bb:cc:dd:ee:ff); ENTRIES: 'MAC category login pay captive' a line; '#' starts a\n"
    "comment. Host paths; the output is replaced atomically. Exit codes: 0 done, 2 usage, 3 input or output.\n";

int Usage(const std::string& why = std::string()) {
    if (!why.empty()) std::fprintf(stderr, "zuvo-partition: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

bool Number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end && *end == 0 && end != text && out >= low && out <= high;
}
}  // namespace

int main(int argc, char** argv) {
    zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(
        argc, argv, {"--exponent", "--hashes", "--timestamp", "--pid", "--size", "--version"});
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.error.empty()) return Usage(args.error);
    if (args.operands.size() != 3) return Usage("expected KIND OUTPUT INPUT");
    std::string kind = args.operands[0], output = args.operands[1], input = args.operands[2];
    if (kind != "bloom" && kind != "category") return Usage("KIND '" + kind + "' is neither bloom nor category");
    SBloomSpec bloom;
    SCategorySpec category;
    for (const auto& [option, value] : args.options) {
        // A category partition has no filter: its options are the header's.
        if (kind == "category" && option != "--timestamp" && option != "--pid")
            return Usage("option " + option + " is for bloom partitions only (category takes --timestamp and --pid)");
        long long v = 0;
        bool ok = true;
        const char* text = value.c_str();
        if (option == "--exponent") ok = Number(text, 3, 31, v), bloom.exponent = static_cast<int>(v);
        else if (option == "--hashes") {
            // A filter of no hash functions sets no bit to test, so it would
            // claim every access point.
            if (Number(text, 0, 0, v))
                return Usage(
                    "option --hashes: 0 hash functions would make a filter that matches every access "
                    "point; give 1 to 64");
            ok = Number(text, 1, 64, v), bloom.hashCount = static_cast<int>(v);
        } else if (option == "--timestamp") {
            ok = Number(text, 0, INT64_MAX, v);
            bloom.timestamp = v;
            category.timestamp = static_cast<uint64_t>(v);
        } else if (option == "--pid") {
            ok = Number(text, 0, INT32_MAX, v);
            bloom.partitionId = static_cast<int32_t>(v);
            category.partitionId = static_cast<uint32_t>(v);
        } else if (option == "--size") ok = Number(text, 0, INT32_MAX, v), bloom.size = static_cast<int32_t>(v);
        else if (option == "--version")
            ok = Number(text, INT32_MIN, INT32_MAX, v), bloom.version = static_cast<int32_t>(v);
        if (!ok) return Usage("option " + option + ": '" + value + "' is not a number in range");
    }
    errno = 0;
    std::ifstream in(input);
    if (!in) {
        std::fprintf(stderr, "zuvo-partition: cannot read %s: %s\n", input.c_str(),
                     errno ? std::strerror(errno) : "it cannot be opened");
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
    errno = 0;
    if (!zuvo::fs::ReplaceFileContent(output, bytes, 0640)) {
        std::fprintf(stderr, "zuvo-partition: cannot write %s: %s\n", output.c_str(),
                     errno ? std::strerror(errno) : "the file cannot be replaced");
        return 3;
    }
    return 0;
}
