// The driver's BSSID list is read only inside the bytes returned: records
// whose lengths do not fit end the list or are refused, never copied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CBssidListReader.h"

namespace {

struct Record {
    uint32_t length;  // 0: the natural length of its fields
    uint8_t lastMacByte;
    uint32_t ssidLength;  // as the record claims it
    std::string ssid;
};

std::vector<BYTE> List(uint32_t count, const std::vector<Record>& records, size_t cut = 0) {
    std::vector<BYTE> out(4);
    std::memcpy(out.data(), &count, 4);
    for (const Record& r : records) {
        uint32_t length = r.length ? r.length : static_cast<uint32_t>(16 + r.ssid.size());
        std::vector<BYTE> rec(std::max<size_t>(length, 16 + r.ssid.size()));
        std::memcpy(rec.data(), &length, 4);
        rec[4] = 2;
        rec[9] = r.lastMacByte;
        std::memcpy(rec.data() + 12, &r.ssidLength, 4);
        std::memcpy(rec.data() + 16, r.ssid.data(), r.ssid.size());
        rec.resize(length >= 16 ? length : rec.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    if (cut) out.resize(out.size() - cut);
    return out;
}

std::vector<std::string> Read(const std::vector<BYTE>& bytes) {
    std::vector<std::string> seen;
    unsigned n = CBssidListReader::Read(bytes.data(), bytes.size(), [&](const BYTE(&mac)[6], const std::string& ssid) {
        seen.push_back(std::to_string(mac[5]) + ":" + ssid);
    });
    EXPECT_EQ(n, seen.size());
    return seen;
}

TEST(BssidListReader, RecordsAreReadOnlyWhereTheyFit) {
    const std::string name32(32, 'N');
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::vector<std::string> want;
    } cases[] = {
        {"two records of the driver's size", List(2, {{104, 1, 4, "Home"}, {104, 2, 3, "Cafe"}}), {"1:Home", "2:Caf"}},
        {"a 32-byte name", List(1, {{0, 1, 32, name32}}), {"1:" + name32}},
        {"a name longer than 32 bytes is refused, the next read",
         List(2, {{60, 1, 40, std::string(40, 'x')}, {0, 2, 2, "Ok"}}),
         {"2:Ok"}},
        {"a name longer than its record is refused", List(2, {{20, 1, 8, "Abcd"}, {0, 2, 2, "Ok"}}), {"2:Ok"}},
        {"a record running past the data ends the list", List(2, {{0, 1, 2, "Ok"}, {500, 2, 2, "No"}}, 482), {"1:Ok"}},
        {"a record too short for its fields ends the list", List(2, {{0, 1, 2, "Ok"}, {8, 2, 0, ""}}), {"1:Ok"}},
        {"an empty name", List(1, {{0, 1, 0, ""}}), {"1:"}},
        {"more records claimed than present", List(1000, {{0, 1, 2, "Ok"}}), {"1:Ok"}},
        {"fewer claimed than present", List(1, {{0, 1, 2, "Ok"}, {0, 2, 2, "No"}}), {"1:Ok"}},
        {"data cut inside the last record", List(2, {{0, 1, 2, "Ok"}, {0, 2, 4, "Cut!"}}, 2), {"1:Ok"}},
        {"only a count", List(5, {}), {}},
        {"less than a count", {1, 0}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.want) << c.what;

    std::vector<BYTE> zeroLength = List(2, {{0, 1, 2, "Ok"}});
    uint32_t zero = 0;
    zeroLength.insert(zeroLength.end(), 16, 0);
    std::memcpy(zeroLength.data() + zeroLength.size() - 16, &zero, 4);
    EXPECT_EQ(Read(zeroLength), (std::vector<std::string>{"1:Ok"}));
    EXPECT_EQ(CBssidListReader::Read(nullptr, 100, [](const BYTE(&)[6], const std::string&) { FAIL(); }), 0u);
}

}  // namespace
