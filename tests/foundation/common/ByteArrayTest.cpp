#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CEncKey.h"
#include "CFloat.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "platform/Text.h"

namespace {

CSsid Ssid(const std::string& bytes) {
    CSsid s;
    EXPECT_TRUE(s.assign(bytes.data(), static_cast<unsigned>(bytes.size())));
    return s;
}

CMacAddr Mac(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4,
             unsigned char b5) {
    CMacAddr m;
    m.SetMacAddress(b0, b1, b2, b3, b4, b5);
    return m;
}

std::string Text(const CZuvoString& s) { return zuvo::text::NarrowLossy(s.c_str()); }

TEST(SsidOrder, ComparesSignedBytesDescending) {
    struct Case {
        std::string a, b;
        bool aLessB;
    } cases[] = {
        {"b", "a", true},  // the greater byte sorts first
        {"a", "b", false},
        {"a", "\xE9", true},  // 0xE9 is negative: after every ASCII byte
        {"\xE9", "a", false},
        {"same", "same", false},                // equal: neither is less
        {"ab", "a", true},                      // 'b' > 0 at byte 1
        {std::string("ab\0x", 4), "ab", true},  // bytes after the first zero still count
        {"\x80", "\xFF", false},                // -128 < -1
        {"\xFF", "\x80", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Ssid(c.a) < Ssid(c.b), c.aLessB) << c.a << " vs " << c.b;
}

TEST(SsidOrder, MapIteratesInDescendingSignedOrder) {
    std::map<CSsid, int> byName;
    for (std::string name : {"a", "z", "\xE9t\xE9", "M", "\x80"}) byName[Ssid(name)] = 0;
    std::vector<std::string> order;
    for (auto& [k, v] : byName) order.push_back(k.GetAsStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"z", "a", "M", "\xE9t\xE9", "\x80"}));
}

TEST(MacOrder, MapIteratesInAscendingUnsignedOrder) {
    EXPECT_TRUE(Mac(0, 0, 0, 0, 0, 1) < Mac(0, 0, 0, 0, 0, 2));
    EXPECT_FALSE(Mac(0, 0, 0, 0, 0, 2) < Mac(0, 0, 0, 0, 0, 1));
    std::map<CMacAddr, int> byMac;
    for (CMacAddr m :
         {Mac(0xFF, 0, 0, 0, 0, 0), Mac(0x7F, 0, 0, 0, 0, 9), Mac(0x80, 0, 0, 0, 0, 0), Mac(0, 0, 0, 0, 0, 1)})
        byMac[m] = 0;
    std::vector<std::string> order;
    for (auto& [k, v] : byMac) order.push_back(Text(k.ToString()));
    EXPECT_EQ(order, (std::vector<std::string>{"00:00:00:00:00:01", "7f:00:00:00:00:09", "80:00:00:00:00:00",
                                               "ff:00:00:00:00:00"}));
}

TEST(Ssid, LengthAndTextStopAtFirstZeroOrAt32Bytes) {
    std::string full(32, 'x');
    CSsid s = Ssid(full);
    EXPECT_EQ(s.Size(), 32u);
    EXPECT_EQ(s.GetAsStdString(), full);
    CSsid other = s;
    other.SetAt(31, 'y');
    EXPECT_FALSE(s == other);  // no zero byte: all 32 bytes compared
    EXPECT_EQ(CSsid::Size(static_cast<const char*>(s)), 32u);
    EXPECT_EQ(CSsid::Size(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(Ssid("abc").Size(), 3u);
    EXPECT_EQ(CSsid().Size(), 0u);
}

TEST(Ssid, NameEqualityStopsAtZeroWhileInequalityComparesAllBytes) {
    CSsid plain = Ssid("ab");
    CSsid tail = Ssid(std::string("ab\0zz", 5));
    EXPECT_TRUE(plain == tail);
    EXPECT_TRUE(plain != tail);
    EXPECT_FALSE(Ssid("ab") != Ssid("ab"));
}

TEST(Ssid, AssignForms) {
    CSsid s = Ssid("abcdef");
    EXPECT_TRUE(s.assign("XY", 2));  // the rest keeps its bytes
    EXPECT_EQ(s.GetAsStdString(), "XYcdef");
    EXPECT_FALSE(s.assign(std::string(33, 'q').data(), 33));
    EXPECT_EQ(s.GetAsStdString(), "XYcdef");

    EXPECT_TRUE(s.assign(u"net\u00E9", 4));
    EXPECT_EQ(s.GetAsStdString(), "net\xE9");
    EXPECT_TRUE(s.assign(u"longer text", 4));  // only the first 4 characters
    EXPECT_EQ(s.GetAsStdString(), "long");
    std::u16string tooLong(33, u'w');
    EXPECT_FALSE(s.assign(tooLong.c_str(), 33));
    EXPECT_EQ(s.GetAsStdString(), "long");
    std::u16string exact(32, u'w');
    EXPECT_TRUE(s.assign(exact.c_str(), 32));
    EXPECT_EQ(s.GetAsStdString(), std::string(32, 'w'));
}

TEST(Ssid, TextAssignmentsLeaveNoEarlierBytesBehind) {
    CSsid s = Ssid(std::string(32, 'x'));
    s = u"ab";
    EXPECT_EQ(s.GetAsStdString(), "ab");
    EXPECT_EQ(s, Ssid("ab"));
    EXPECT_FALSE(s != Ssid("ab"));  // all 32 bytes agree: usable as a map key
    s.FromStdString("\xE9t\xE9");
    EXPECT_EQ(s.GetAsStdString(), "\xE9t\xE9");
    s.FromStdString(std::string(40, 'n'));  // does not fit: empty
    EXPECT_TRUE(s.IsEmpty());
    s = static_cast<const WCHAR*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = u"\u0100x";  // no 8-bit form: empty
    EXPECT_TRUE(s.IsEmpty());
}

TEST(MacAddr, TextForms) {
    CMacAddr m = Mac(0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e);
    EXPECT_EQ(Text(m.ToString()), "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(Text(m.ToFileFormat()), "00_1a_2b_3c_4d_5e");
    std::string plain;
    m.ToStdString(plain);
    EXPECT_EQ(plain, "001a2b3c4d5e");
    EXPECT_EQ(m.GetAsStdString(), "");
}

TEST(MacAddr, FromStdStringReadsTwelveHexDigits) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"001A2b3C4d5E", "00:1a:2b:3c:4d:5e"},
        {"00zz2b3c4d5e", "00:00:2b:3c:4d:5e"},  // a non-digit reads as 0
        {"FFFFFFFFFFFF", "ff:ff:ff:ff:ff:ff"},
        {"001A2b3C4d5", "11:22:33:44:55:66"},    // 11 characters: unchanged
        {"001A2b3C4d5E0", "11:22:33:44:55:66"},  // 13 characters: unchanged
        {"", "11:22:33:44:55:66"},
    };
    for (const Case& c : cases) {
        CMacAddr m = Mac(0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
        m.FromStdString(c.text);
        EXPECT_EQ(Text(m.ToString()), c.expected) << c.text;
    }
}

TEST(MacAddr, HashKeySwapAndAssign) {
    CMacAddr m = Mac(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(m.MakeHashKey(), 0x06050403u);
    m.Swap();
    EXPECT_EQ(Text(m.ToString()), "06:05:04:03:02:01");
    EXPECT_FALSE(m.assign("abcde", 5));
    EXPECT_EQ(Text(m.ToString()), "06:05:04:03:02:01");
    EXPECT_TRUE(m.assign("\x10\x20\x30\x40\x50\x60", 6));
    EXPECT_EQ(Text(m.ToString()), "10:20:30:40:50:60");
}

TEST(BufferArray, NumbersAndPositions) {
    CMacAddr m(0x1122334455667788ull);  // the six low-order bytes, little-endian
    EXPECT_EQ(Text(m.ToString()), "88:77:66:55:44:33");
    EXPECT_EQ(m.GetAsUINT64(), 0x334455667788ull);
    EXPECT_EQ(m.GetAsUINT(), 0x55667788u);

    CSsid s(0x0102030405060708ull);
    EXPECT_EQ(s.GetAt(0), 0x08);
    EXPECT_EQ(s.GetAt(7), 0x01);
    EXPECT_EQ(s.GetAt(8), 0);
    EXPECT_EQ(s.GetAsUINT64(), 0x0102030405060708ull);

    s.SetAt(32, 0xAA);  // ignored
    EXPECT_EQ(s.GetAt(32), 0);
    s.SetAt(31, 0xAA);
    EXPECT_EQ(s.GetAt(31), 0xAA);
    EXPECT_EQ(s.GetAsStdString().size(), 8u);  // stops at byte 8's zero
    EXPECT_EQ(static_cast<const CBufferArray<unsigned char[32]>&>(s).GetAsStdString().size(), 32u);
    EXPECT_FALSE(s.IsEmpty());
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());

    unsigned char raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CIPAddr ip(raw);
    EXPECT_EQ(ip.GetAsUINT64(), 0x0807060504030201ull);
    unsigned char(&bytes)[8] = ip;
    bytes[7] = 0;
    EXPECT_EQ(ip.GetAt(7), 0);
}

TEST(IPAddr, DottedTextParsing) {
    struct Case {
        const char16_t* text;
        std::vector<int> bytes;
    } cases[] = {
        {u"10.0.0.138", {10, 0, 0, 138, 0, 0, 0, 0}},
        {u"192.168.1.1", {192, 168, 1, 1, 0, 0, 0, 0}},
        {u"1.2", {1, 2, 0, 0, 0, 0, 0, 0}},
        {u"300.1.1.1", {44, 1, 1, 1, 0, 0, 0, 0}},  // cut to 8 bits
        {u"a.7.x8.9", {0, 7, 0, 9, 0, 0, 0, 0}},    // no leading number: 0
        {u" 7 .8", {7, 8, 0, 0, 0, 0, 0, 0}},
        {u"1.2.3.4.5.6.7.8.9.10", {1, 2, 3, 4, 5, 6, 7, 8}},  // at most eight parts
        {u"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {u"-1.99999999999", {255, 255, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CIPAddr ip(0xFFFFFFFFFFFFFFFFull);
        ip = c.text;
        std::vector<int> got;
        for (unsigned i = 0; i < 8; ++i) got.push_back(ip.GetAt(i));
        EXPECT_EQ(got, c.bytes) << zuvo::text::NarrowLossy(c.text);
    }
}

TEST(IPAddr, TextNumberAndHostOrder) {
    CIPAddr ip;
    ip = u"192.168.1.1";
    EXPECT_EQ(Text(ip.ToString()), "192.168.1.1");
    EXPECT_EQ(static_cast<ULONG>(ip), 0x0101A8C0u);
    CIPAddr host;
    host.SetIPAddress(0xC0A80101u);
    EXPECT_TRUE(host == ip);
    host.SetIPAddress(10, 0, 0, 1);
    EXPECT_EQ(Text(host.ToString()), "10.0.0.1");
}

TEST(IPAddr, IsHostName) {
    struct Case {
        const char* text;
        bool result;
        std::vector<int> first4;
    } cases[] = {
        {"1.2.3.4", true, {1, 2, 3, 4}},    {"1.2.3", false, {1, 2, 9, 9}},  // parts before the failure stay stored
        {"1.2.3.4.5", false, {1, 2, 3, 9}},                                  // a fourth dot
        {"", false, {9, 9, 9, 9}},          {"1.a.3.4", false, {1, 9, 9, 9}},
        {"..256.", true, {0, 0, 0, 0}},  // empty parts read 0, 256 keeps its low 8 bits
    };
    for (const Case& c : cases) {
        CIPAddr ip;
        ip.SetIPAddress(9, 9, 9, 9);
        EXPECT_EQ(ip.IsHostName(c.text), c.result) << c.text;
        std::vector<int> got;
        for (unsigned i = 0; i < 4; ++i) got.push_back(ip.GetAt(i));
        EXPECT_EQ(got, c.first4) << c.text;
    }
    CIPAddr ip;
    EXPECT_FALSE(ip.IsHostName(nullptr));
}

TEST(IPAddr, Verify) {
    const unsigned char zero[4] = {0, 0, 0, 0}, broadcastNet[4] = {255, 1, 2, 3}, one[4] = {0, 0, 0, 1},
                        normal[4] = {192, 168, 0, 1};
    EXPECT_FALSE(CIPAddr::Verify(zero));
    EXPECT_FALSE(CIPAddr::Verify(broadcastNet));
    EXPECT_TRUE(CIPAddr::Verify(one));
    EXPECT_TRUE(CIPAddr::Verify(normal));
    EXPECT_FALSE(CIPAddr::Verify(nullptr));
}

TEST(EncKey, TextFormsAndTextEquality) {
    CEncKey key;
    unsigned char bytes[3] = {0x70, 0xE9, 0x00};
    for (unsigned i = 0; i < 3; ++i) key.SetAt(i, bytes[i]);
    EXPECT_EQ(key.ToWString(), std::u16string(u"p\u00E9"));
    EXPECT_EQ(key.GetAsStdString(), "p\xE9");

    CEncKey a, b;
    a = u"secret";
    b = u"secret";
    b.SetAt(10, 'x');  // after the terminator
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != b);
    b.SetAt(2, 'C');
    EXPECT_FALSE(a == b);

    CEncKey full;
    for (unsigned i = 0; i < 64; ++i) full.SetAt(i, 'k');
    EXPECT_EQ(full.ToWString().size(), 64u);
    CEncKey copy = full;
    EXPECT_TRUE(copy == full);
}

TEST(Float, TextForms) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "Not Defined"},
        {1.5f, "1.5"},
        {-2.0f, "-2"},
        {0.1f, "0.100000001490116119"},
        {3.0e38f, "3.00000000549775576e+038"},
    };
    for (const Case& c : cases) {
        CFloat f(c.value);
        EXPECT_STREQ(f.ToString(), c.text);
        CFloat copy(f);
        EXPECT_STREQ(copy.ToString(), c.text);
    }
}

}  // namespace
