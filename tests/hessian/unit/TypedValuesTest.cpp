// The typed codec's scalar, text and byte-array values: their exact bytes,
// chunking, UTF-8 in UTF-16 units, and every way a read can fail.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CZuvoHesBinary.h"
#include "CZuvoHesBool.h"
#include "CZuvoHesCursor.h"
#include "CZuvoHesNum32.h"
#include "CZuvoHesNum64.h"
#include "CZuvoHesString.h"
#include "CZuvoOutput.h"
#include "HessianValues.h"
#include "TypedHessian.h"
#include "ZuvoHesStatus.h"

using namespace std::string_literals;
using zuvo::test::Octets;
using zuvo::test::QuoteBytes;
using zuvo::test::ReadFrom;
using zuvo::test::Units;
using zuvo::test::Written;
namespace hes = zuvo::test::hes;

namespace {

std::unique_ptr<CZuvoHesString> Text(const std::u16string& units) {
    auto s = std::make_unique<CZuvoHesString>();
    EXPECT_EQ(s->Set(units.data(), static_cast<uint32_t>(units.size())), ZUVO_HES_OK);
    return s;
}

std::unique_ptr<CZuvoHesBinary> Blob(const std::string& bytes) {
    auto b = std::make_unique<CZuvoHesBinary>();
    EXPECT_EQ(b->Set(bytes.data(), static_cast<uint32_t>(bytes.size())), ZUVO_HES_OK);
    return b;
}

TEST(TypedValues, EachKindWritesItsExactBytes) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<CZuvoHesObject>()> make;
        std::string bytes;
    } cases[] = {
        {"true", [] { return std::make_unique<CZuvoHesBool>(true); }, "T"},
        {"false", [] { return std::make_unique<CZuvoHesBool>(false); }, "F"},
        {"int8 -1 sign-extended", [] { return std::make_unique<CZuvoHesInt8>(-1); }, hes::Int(-1)},
        {"uint8 255 zero-extended", [] { return std::make_unique<CZuvoHesUInt8>(255); }, hes::Int(255)},
        {"int16 -2", [] { return std::make_unique<CZuvoHesInt16>(-2); }, hes::Int(-2)},
        {"uint16 65535", [] { return std::make_unique<CZuvoHesUInt16>(65535); }, hes::Int(65535)},
        {"int32", [] { return std::make_unique<CZuvoHesInt32>(-123456789); }, hes::Int(-123456789)},
        {"uint32 max", [] { return std::make_unique<CZuvoHesUInt32>(0xFFFFFFFFu); }, "I\xFF\xFF\xFF\xFF"s},
        {"int64", [] { return std::make_unique<CZuvoHesInt64>(-2); }, hes::Long(-2)},
        {"uint64 max", [] { return std::make_unique<CZuvoHesUInt64>(UINT64_MAX); }, 'L' + std::string(8, '\xFF')},
        {"double 2.5", [] { return std::make_unique<CZuvoHesDouble>(2.5); }, "D\x40\x04\0\0\0\0\0\0"s},
        {"date", [] { return std::make_unique<CZuvoHesDate>(1234567890123LL); }, "d" + hes::U64(1234567890123ULL)},
        {"absent string", [] { return std::make_unique<CZuvoHesString>(); }, "N"},
        {"present empty string", [] { return Text(u""); }, "S\0\0"s},
        {"ASCII", [] { return Text(u"hello"); }, hes::Str("hello")},
        {"U+00E9 in two bytes", [] { return Text(u"\u00E9"); }, "S\x00\x01\xC3\xA9"s},
        {"U+07FF, U+0800", [] { return Text(u"\u07FF\u0800"); }, "S\x00\x02\xDF\xBF\xE0\xA0\x80"s},
        {"U+6771, U+FFFF", [] { return Text(u"\u6771\uFFFF"); }, "S\x00\x02\xE6\x9D\xB1\xEF\xBF\xBF"s},
        {"NUL unit", [] { return Text(std::u16string(1, u'\0')); }, "S\x00\x01\x00"s},
        {"absent binary", [] { return std::make_unique<CZuvoHesBinary>(); }, "N"},
        {"present empty binary", [] { return Blob(""); }, "B\0\0"s},
        {"binary", [] { return Blob("\x01\x00\xFF"s); }, "B\x00\x03\x01\x00\xFF"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make();
        EXPECT_EQ(QuoteBytes(Written(*value)), QuoteBytes(c.bytes));
    }
}

TEST(TypedValues, LongStringsAndBinariesTravelInChunksOf65535) {
    const struct {
        size_t length;
        std::string framing;  // the chunk headers in order
    } cases[] = {
        {65535, "S\xFF\xFF"s},
        {65536, "s\xFF\xFF|S\x00\x01"s},
        {70000, "s\xFF\xFF|S\x11\x71"s},
        {131070, "s\xFF\xFF|S\xFF\xFF"s},
        {131071, "s\xFF\xFF|s\xFF\xFF|S\x00\x01"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string expected;
        size_t left = c.length;
        for (size_t at = 0; at < c.framing.size(); at += 4) {
            const size_t n = left > 65535 ? 65535 : left;
            expected += c.framing.substr(at, 3) + std::string(n, 'a');
            left -= n;
        }
        auto text = Text(std::u16string(c.length, u'a'));
        EXPECT_EQ(Written(*text), expected);
        std::string binaryExpected = expected;
        for (size_t at = 0; at < c.framing.size(); at += 4)
            binaryExpected[at / 4 * (65535 + 3)] = c.framing[at] == 's' ? 'b' : 'B';
        auto blob = Blob(std::string(c.length, 'a'));
        EXPECT_EQ(Written(*blob), binaryExpected);

        CZuvoHesString back;
        ASSERT_EQ(ReadFrom(back, expected).status, ZUVO_HES_OK);
        EXPECT_EQ(Units(back), std::u16string(c.length, u'a'));
        CZuvoHesBinary backBytes;
        ASSERT_EQ(ReadFrom(backBytes, binaryExpected).status, ZUVO_HES_OK);
        EXPECT_EQ(Octets(backBytes), std::string(c.length, 'a'));
    }
}

TEST(TypedValues, SurrogateUnitsAreRefusedAndTheOutputIsCutBack) {
    std::u16string late(66000, u'a');
    late[65999] = 0xDC00;
    const std::u16string cases[] = {u"a\xD800", u"\xDFFF", u"\U0001F600", late};
    for (const std::u16string& units : cases) {
        SCOPED_TRACE(units.size());
        auto text = Text(units);
        CZuvoOutput output;
        ASSERT_EQ(output.Append("xy", 2), ZUVO_HES_OK);
        EXPECT_EQ(text->Write(output), ZUVO_HES_E_NOT_SUPPORTED);
        EXPECT_EQ(zuvo::test::Bytes(output), "xy");
    }
}

TEST(TypedValues, StringsReadUtf8IntoUtf16Units) {
    const struct {
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"S\x00\x01\xC3\xA9"s, u"\u00E9"},
        {"S\x00\x03\x41\xE6\x9D\xB1\xEF\xBF\xBF"s, u"A\u6771\uFFFF"},
        // A pair as the Java writer sends it: each surrogate in three bytes.
        {"S\x00\x02\xED\xA0\xBD\xED\xB8\x80"s, u"\U0001F600"},
        {"s\x00\x02"
         "ab"
         "s\x00\x01"
         "c"
         "S\x00\x01\xC3\xA9"s,
         u"abc\u00E9"},
        {"S\0\0"s, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QuoteBytes(c.bytes));
        CZuvoHesString s;
        const auto r = ReadFrom(s, c.bytes);
        EXPECT_EQ(r.status, ZUVO_HES_OK) << r.text;
        EXPECT_FALSE(s.IsNull());
        EXPECT_EQ(Units(s), c.units);
        EXPECT_EQ(r.position, c.bytes.size());
    }
    CZuvoHesString absent;
    absent.SetAnsi("old", 3);
    EXPECT_EQ(ReadFrom(absent, "N").status, ZUVO_HES_OK);
    EXPECT_TRUE(absent.IsNull());
    EXPECT_EQ(absent.GetCount(), 0u);
}

TEST(TypedValues, ScalarsReadTheirTagAndNarrowKindsKeepTheirLowBits) {
    CZuvoHesUInt8 u8;
    CZuvoHesInt8 i8;
    CZuvoHesUInt16 u16;
    CZuvoHesInt16 i16;
    CZuvoHesBool flag;
    CZuvoHesInt64 i64;
    CZuvoHesUInt64 u64;
    CZuvoHesDouble dbl;
    CZuvoHesDate date;
    EXPECT_EQ(ReadFrom(u8, hes::Int(0x1FF)).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(i8, hes::Int(0x1FF)).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(u16, hes::Int(0x18000)).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(i16, hes::Int(0x18000)).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(flag, "T").status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(i64, hes::Long(-5)).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(u64, hes::Long(-1)).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(dbl, "D\xBF\xF8\0\0\0\0\0\0"s).status, ZUVO_HES_OK);
    EXPECT_EQ(ReadFrom(date, "d" + hes::U64(86400000)).status, ZUVO_HES_OK);
    EXPECT_EQ(u8.Get(), 255);
    EXPECT_EQ(i8.Get(), -1);
    EXPECT_EQ(u16.Get(), 32768);
    EXPECT_EQ(i16.Get(), -32768);
    EXPECT_TRUE(flag.Get());
    EXPECT_EQ(i64.Get(), -5);
    EXPECT_EQ(u64.Get(), UINT64_MAX);
    EXPECT_EQ(dbl.Get(), -1.5);
    EXPECT_EQ(date.Get(), 86400000);
    // Numbers and booleans are always present.
    EXPECT_EQ(u8.SetNull(true), ZUVO_HES_E_NOT_SUPPORTED);
    EXPECT_EQ(flag.SetNull(true), ZUVO_HES_E_NOT_SUPPORTED);
    EXPECT_EQ(i64.SetNull(true), ZUVO_HES_E_NOT_SUPPORTED);
    EXPECT_FALSE(u8.IsNull());
}

TEST(TypedValues, ReadFailuresGiveTheirStatusAndText) {
    using Make = std::function<std::unique_ptr<CZuvoHesObject>()>;
    const Make string = [] { return std::make_unique<CZuvoHesString>(); };
    const Make binary = [] { return std::make_unique<CZuvoHesBinary>(); };
    const struct {
        const char* what;
        Make make;
        std::string bytes;
        int status;
        std::string text;
    } cases[] = {
        {"no tag", string, "", ZUVO_HES_E_NO_DATA, "Failed to read string value. Last chars read: ''"},
        {"wrong tag", string, "I", ZUVO_HES_E_FORMAT,
         "Expected string ('S', 's' or 'N') but got something else. Last chars read: 'I'"},
        {"no length", string, "S\x00"s, ZUVO_HES_E_NO_DATA,
         "Failed to read length of string value. Last chars read: 'S'"},
        {"ends before a unit", string, "S\x00\x02\x41"s, ZUVO_HES_E_NO_DATA,
         "Failed to read string value. Last chars read: 'S..A'"},
        {"2-byte sequence cut", string, "S\x00\x01\xC3"s, ZUVO_HES_E_FORMAT,
         "Corrupted utf8: Sequence terminated in the middle of a 2-byte char"},
        {"3-byte sequence cut", string, "S\x00\x01\xE6\x9D"s, ZUVO_HES_E_FORMAT,
         "Corrupted utf8: Sequence terminated in the middle of a 3-byte char"},
        {"bad second byte", string, "S\x00\x01\xC3\x41"s, ZUVO_HES_E_FORMAT,
         "Corrupted utf8: Format of second byte in a two-byte encoding is not 10zzzzzz"},
        {"bad third byte", string, "S\x00\x01\xE6\x9D\x41"s, ZUVO_HES_E_FORMAT,
         "Corrupted utf8: Format of second or third byte in a three-byte encoding is not 10zzzzzz"},
        {"4-byte UTF-8", string, "S\x00\x01\xF0\x9F\x98\x80"s, ZUVO_HES_E_FORMAT,
         "utf8: Unicode value greater than 0xFFFF not supported yet"},
        {"continuation as lead", string, "S\x00\x01\x80"s, ZUVO_HES_E_FORMAT,
         "Corrupted utf8: Unsupported leading byte"},
        {"5-byte lead", string, "S\x00\x01\xF8\x80\x80\x80\x80"s, ZUVO_HES_E_FORMAT,
         "Corrupted utf8: Unsupported leading byte"},
        {"chunk without a next", string, "s\x00\x01\x41"s, ZUVO_HES_E_NO_DATA,
         "Failed to read string value. Last chars read: 's..A'"},
        {"chunk then another kind", string, "s\x00\x01\x41I"s, ZUVO_HES_E_FORMAT,
         "Expected next block of string data, but got something else. Last chars read: 's..AI'"},
        {"binary: wrong tag", binary, "S", ZUVO_HES_E_FORMAT,
         "Expected binary ('B', 'b' or 'N') but got something else. Last chars read: 'S'"},
        {"binary: no length", binary, "B", ZUVO_HES_E_NO_DATA,
         "Failed to read length of binary value. Last chars read: 'B'"},
        {"binary: bytes missing", binary, "B\x00\x05\x01"s, ZUVO_HES_E_NO_DATA,
         "Failed to read binary value. Last chars read: 'B..'"},
        {"binary: chunk then another kind", binary, "b\x00\x01\x41S"s, ZUVO_HES_E_FORMAT,
         "Expected next block of binary data, but got something else. Last chars read: 'b..AS'"},
        {"boolean: nothing", [] { return std::make_unique<CZuvoHesBool>(); }, "", ZUVO_HES_E_NO_DATA,
         "Failed to read boolean. Last chars read: ''"},
        {"boolean: null", [] { return std::make_unique<CZuvoHesBool>(); }, "N", ZUVO_HES_E_FORMAT,
         "Expected boolean ('T' or 'F') but got something else. Last chars read: 'N'"},
        {"integer: short", [] { return std::make_unique<CZuvoHesInt32>(); }, "I\x00\x00"s, ZUVO_HES_E_NO_DATA,
         "Failed to read integer. Last chars read: ''"},
        {"integer: null refused", [] { return std::make_unique<CZuvoHesInt32>(); }, "NNNNN", ZUVO_HES_E_FORMAT,
         "Expected integer ('I'), but got something else. Last chars read: 'NNNNN'"},
        {"long: a double", [] { return std::make_unique<CZuvoHesInt64>(); }, "D" + hes::U64(0), ZUVO_HES_E_FORMAT,
         "Expected 64 bit value (with 'L') but got something else. Last chars read: 'D........'"},
        {"double: a long", [] { return std::make_unique<CZuvoHesDouble>(); }, hes::Long(0), ZUVO_HES_E_FORMAT,
         "Expected 64 bit value (with 'D') but got something else. Last chars read: 'L........'"},
        {"date: short", [] { return std::make_unique<CZuvoHesDate>(); }, "d\x00"s, ZUVO_HES_E_NO_DATA,
         "Failed to read integer64 value. Last chars read: ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = c.make();
        const auto r = ReadFrom(*value, c.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(TypedValues, AFailedReadKeepsThePreviousValue) {
    CZuvoHesString s;
    s.SetAnsi("kept", 4);
    EXPECT_EQ(ReadFrom(s, "s\x00\x01xS\x00\x02y"s).status, ZUVO_HES_E_NO_DATA);
    EXPECT_EQ(Units(s), u"kept");
    CZuvoHesBinary b;
    b.Set("kept", 4);
    EXPECT_EQ(ReadFrom(b, "b\x00\x01xQ"s).status, ZUVO_HES_E_FORMAT);
    EXPECT_EQ(Octets(b), "kept");
}

TEST(TypedValues, SettingTextsAndBytesMakesThemPresentOrAbsent) {
    CZuvoHesString s;
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.SetAnsi("\xE9!", 2), ZUVO_HES_OK);
    EXPECT_EQ(Units(s), u"\u00E9!");
    EXPECT_EQ(s.Set(nullptr, 5), ZUVO_HES_OK);
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.SetNull(false), ZUVO_HES_OK);
    EXPECT_EQ(Written(s), "S\0\0"s);
    CZuvoHesBinary b;
    EXPECT_EQ(b.Set("", 0), ZUVO_HES_OK);
    EXPECT_FALSE(b.IsNull());
    EXPECT_EQ(b.SetNull(true), ZUVO_HES_OK);
    EXPECT_EQ(Written(b), "N");
}

TEST(TypedOutput, GrowsByWholeStepsAndCutsBackOnlyWithinItsLength) {
    CZuvoOutput output(4);
    EXPECT_EQ(output.GetLength(), 0u);
    EXPECT_EQ(output.Append("abcdefghij", 10), ZUVO_HES_OK);
    EXPECT_EQ(output.AppendByte('k'), ZUVO_HES_OK);
    EXPECT_EQ(zuvo::test::Bytes(output), "abcdefghijk");
    EXPECT_EQ(output.Truncate(12), ZUVO_HES_E_TOO_LONG);
    EXPECT_EQ(output.Truncate(3), ZUVO_HES_OK);
    EXPECT_EQ(output.AppendUInt16(0x0102), ZUVO_HES_OK);
    EXPECT_EQ(zuvo::test::Bytes(output), "abc\x01\x02");

    const BYTE data[] = {1, 2, 3};
    CZuvoHesCursor cursor(data, 3);
    const BYTE* p = nullptr;
    EXPECT_EQ(cursor.Take(4, &p), ZUVO_HES_E_NO_DATA);
    EXPECT_EQ(cursor.Take(2, &p), ZUVO_HES_OK);
    EXPECT_EQ(p, data);
    EXPECT_EQ(cursor.Untake(3), ZUVO_HES_E_NOTHING_THERE);
    EXPECT_EQ(cursor.Untake(1), ZUVO_HES_OK);
    EXPECT_EQ(cursor.GetPosition(), 1u);
}

}  // namespace
