#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CBaseIE.h"
#include "CSrvRes.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"

namespace {

// A response whose IEs may have any length except for id 0x0BAD, which is
// refused, and id 7, which must be exactly 8 bytes.
class CTestRes : public CSrvRes {
private:
    bool CheckIELength(uint16_t id, uint16_t length) const override {
        if (id == 0x0BAD) return false;
        if (id == 7) return length == 8;
        return true;
    }
};

using Bytes = std::vector<unsigned char>;

// An IE: id and length little-endian, then length - 4 payload bytes.
Bytes IE(uint16_t id, uint16_t length, unsigned char fill = 0xEE) {
    Bytes b = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(length),
               static_cast<unsigned char>(length >> 8)};
    for (int i = 4; i < length; ++i) b.push_back(fill);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The bytes without their last n.
Bytes Cut(Bytes bytes, size_t n) {
    bytes.resize(bytes.size() - n);
    return bytes;
}

class SrvRes : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }
};

TEST_F(SrvRes, WellFormedResponsesAreIndexed) {
    struct Case {
        const char* name;
        Bytes data;
        int width;
        unsigned count;
    } cases[] = {
        {"count 0", {0}, 8, 0},
        {"count 0, 32-bit", {0, 0, 0, 0}, 32, 0},
        {"header-only IE", Cat({{1}, IE(5, 4)}), 8, 1},
        {"32-bit count", Cat({{2, 0, 0, 0}, IE(7, 8), IE(9, 5)}), 32, 2},
        {"trailing bytes after the IEs", Cat({{1}, IE(3, 6), {0xFF, 0xFF}}), 8, 1},
        {"any other width reads one byte", Cat({{1}, IE(3, 6)}), 16, 1},
    };
    for (const Case& c : cases) {
        CTestRes res;
        EXPECT_TRUE(res.DeSerialize(c.data.data(), static_cast<unsigned>(c.data.size()), c.width)) << c.name;
        auto records = CLoggerProbe::TakeRecords();
        ASSERT_EQ(records.size(), 1u) << c.name;
        SParsedRecord r = SParsedRecord::Parse(records[0]);
        EXPECT_EQ(r.MessageId(), 964u);
        EXPECT_EQ(r.FileId(), 284u);
        EXPECT_EQ(r.payload, (std::vector<std::string>{std::to_string(c.data.size()), std::to_string(c.count)}));
    }
}

TEST_F(SrvRes, LookupsFindIEsInResponseOrder) {
    Bytes data = Cat({{4}, IE(7, 8, 0x01), IE(5, 4), IE(7, 8, 0x02), IE(9, 6)});
    CTestRes res;
    ASSERT_TRUE(res.DeSerialize(data.data(), static_cast<unsigned>(data.size()), 8));
    // The copy is the object's own: the caller's bytes may go.
    std::memset(data.data(), 0, data.size());

    EXPECT_EQ(res.GetSameIENumber(7), 2u);
    EXPECT_EQ(res.GetSameIENumber(5), 1u);
    EXPECT_EQ(res.GetSameIENumber(6), 0u);
    EXPECT_EQ(res.GetIEPointer(6), nullptr);

    auto* first = static_cast<unsigned char*>(res.GetIEPointer(7));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], 7);
    EXPECT_EQ(first[2], 8);
    EXPECT_EQ(first[4], 0x01);
    auto* headerOnly = static_cast<unsigned char*>(res.GetIEPointer(5));
    ASSERT_NE(headerOnly, nullptr);
    EXPECT_EQ(headerOnly, first + 8);  // its pointer addresses its own header
    EXPECT_EQ(headerOnly[2], 4);

    void* both[2] = {};
    res.GetSameIEData(both, 7);
    EXPECT_EQ(both[0], first);
    EXPECT_EQ(static_cast<unsigned char*>(both[1])[4], 0x02);
}

TEST_F(SrvRes, TruncatedAndLyingResponsesAreRefusedWhole) {
    struct Case {
        const char* name;
        Bytes data;
        int width;
        std::vector<std::string> failure;  // message type, IE index, id, length
    } cases[] = {
        {"no bytes", {}, 8, {"42", "0", "0", "0"}},
        {"count cut short", {1, 0, 0}, 32, {"42", "0", "0", "0"}},
        {"second IE one byte past the end", Cat({{2}, IE(3, 6), Cut(IE(4, 6), 1)}), 8, {"42", "1", "4", "6"}},
        {"IE header cut", Cat({{2}, IE(3, 6), {4, 0, 6}}), 8, {"42", "1", "0", "0"}},
        // A count the bytes cannot hold is refused at the first IE the walk
        // does not find whole, which the record names with its own header.
        {"count larger than the bytes can hold", Cat({{255}, IE(3, 8)}), 8, {"42", "1", "0", "0"}},
        {"huge 32-bit count", Cat({{0xFF, 0xFF, 0xFF, 0xFF}, IE(3, 8)}), 32, {"42", "1", "0", "0"}},
        {"lying count, then an IE running past the end",
         Cat({{200}, IE(3, 6), Cut(IE(4, 40), 30)}),
         8,
         {"42", "1", "4", "40"}},
        {"lying count, then a refused IE",
         Cat({{200}, IE(3, 4), IE(5, 4), IE(0x0BAD, 4), Bytes(20, 0)}),
         8,
         {"42", "2", "2989", "4"}},
        {"lying 32-bit count, then a refused length",
         Cat({{0, 0, 0, 1}, IE(7, 8), IE(7, 12), Bytes(40, 0)}),
         32,
         {"42", "1", "7", "12"}},
        {"length below the header", Cat({{1}, {3, 0, 3, 0}}), 8, {"42", "0", "3", "3"}},
        {"length 0", Cat({{2}, {3, 0, 0, 0}, IE(3, 4)}), 8, {"42", "0", "3", "0"}},
        {"length refused by the subclass", Cat({{1}, IE(7, 9)}), 8, {"42", "0", "7", "9"}},
        {"id refused by the subclass", Cat({{1}, IE(0x0BAD, 4)}), 8, {"42", "0", "2989", "4"}},
        {"length 0xFFFF", Cat({{1}, {3, 0, 0xFF, 0xFF}, Bytes(100, 0)}), 8, {"42", "0", "3", "65535"}},
    };
    for (const Case& c : cases) {
        CTestRes res;
        res.SetMsgId(42);
        EXPECT_FALSE(res.DeSerialize(c.data.data(), static_cast<unsigned>(c.data.size()), c.width)) << c.name;
        EXPECT_EQ(res.GetIEPointer(3), nullptr) << c.name;
        EXPECT_EQ(res.GetSameIENumber(3), 0u) << c.name;
        auto records = CLoggerProbe::TakeRecords();
        ASSERT_FALSE(records.empty()) << c.name;
        SParsedRecord r = SParsedRecord::Parse(records.back());
        EXPECT_EQ(r.MessageId(), 965u) << c.name;
        EXPECT_EQ(r.Level(), 1u) << c.name;
        EXPECT_EQ(r.payload, c.failure) << c.name;
    }
}

TEST_F(SrvRes, NeverDecodedResponseFindsNothing) {
    CTestRes res;
    EXPECT_EQ(res.GetIEPointer(0), nullptr);
    EXPECT_EQ(res.GetSameIENumber(0), 0u);
    res.GetSameIEData(nullptr, 0);
    EXPECT_TRUE(res.VerifyData());
}

TEST_F(SrvRes, TraceWritesTheTextThenTheEndRecord) {
    CTestRes res;
    res.Trace("login|");
    res.Trace("");
    res.Trace(nullptr);
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 4u);
    SParsedRecord text = SParsedRecord::Parse(records[0]);
    EXPECT_EQ(text.MessageId(), 0u);
    EXPECT_EQ(text.payload, (std::vector<std::string>{"login", ""}));
    for (size_t i = 1; i < 4; ++i) {
        SParsedRecord end = SParsedRecord::Parse(records[i]);
        EXPECT_EQ(end.MessageId(), 963u);
        EXPECT_TRUE(end.payload.empty());
    }
}

// A request IE: the header followed directly by its packed payload.
#pragma pack(push, 1)
struct CTestIE : CBaseIE {
    CTestIE() : CBaseIE(0x0102) { m_length = sizeof(CTestIE); }
    uint32_t m_value = 0xA1B2C3D4;
    uint8_t m_flag = 1;
};
#pragma pack(pop)

TEST_F(SrvRes, RequestIEsSerializeTheirOwnBytes) {
    CTestIE ie;
    EXPECT_EQ(ie.GetIEID(), 0x0102);
    EXPECT_EQ(ie.GetLength(), 9);
    unsigned char out[20] = {};
    unsigned char* next = ie.Serialize(out);
    EXPECT_EQ(next, out + 9);
    const unsigned char expected[9] = {0x02, 0x01, 0x09, 0x00, 0xD4, 0xC3, 0xB2, 0xA1, 0x01};
    EXPECT_EQ(std::memcmp(out, expected, 9), 0);
    next = ie.Serialize(next);
    EXPECT_EQ(next, out + 18);

    CBaseIE header(3);
    EXPECT_EQ(header.GetLength(), 0);
    CBaseIE copy(ie);
    EXPECT_EQ(copy.GetIEID(), 0x0102);
    EXPECT_EQ(copy.GetLength(), 9);

    ie.Trace();
    auto records = CLoggerProbe::TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    SParsedRecord r = SParsedRecord::Parse(records[0]);
    EXPECT_EQ(r.MessageId(), 902u);
    EXPECT_EQ(r.FileId(), 268u);
    EXPECT_EQ(r.payload, (std::vector<std::string>{"258", "9"}));
}

}  // namespace
