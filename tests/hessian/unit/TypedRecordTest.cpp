// Records and arrays of the typed codec: their bytes, reading by member
// name, skipping what is unknown, type checks, nesting limits, the
// diagnostic texts and the call and reply envelope.
#include <gtest/gtest.h>

#include <string>

#include "CZuvoHesArray.h"
#include "CZuvoHesReadContext.h"
#include "HessianValues.h"
#include "TypedHessian.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesTypedCall.h"
#include "zuvo/cl/Header.h"
#include "zuvo/cl/Request.h"

using namespace std::string_literals;
using zuvo::cl::Header;
using zuvo::test::Probe;
using zuvo::test::QuoteBytes;
using zuvo::test::ReadFrom;
using zuvo::test::Units;
using zuvo::test::Written;
namespace hes = zuvo::test::hes;

namespace {

using HeaderArray = CZuvoHesArray<Header>;

void SetHeader(Header& h, int32_t cnc, int32_t cnu, int64_t cnr, int32_t session, int32_t os) {
    h.cnc.Set(cnc);
    h.cnu.Set(cnu);
    h.cnr.Set(cnr);
    h.session.Set(session);
    h.os.Set(os);
}

std::string Values(const Header& h) {
    return std::to_string(h.cnc.Get()) + "," + std::to_string(h.cnu.Get()) + "," + std::to_string(h.cnr.Get()) + "," +
           std::to_string(h.session.Get()) + "," + std::to_string(h.os.Get());
}

// A record that registers nothing, and one that does not say how.
class Empty : public zuvo::cl::Record {
public:
    static constexpr CZuvoHesName sm_className{"Empty"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override { return ZUVO_HES_OK; }
};
class Unregistered : public zuvo::cl::Record {
public:
    CZuvoHesName GetClassName() const override { return "Unregistered"; }
};

TEST(TypedRecords, ARecordIsATypedMapOfItsMembersInOrder) {
    Header h;
    SetHeader(h, 1, -2, 1LL << 40, 4, 5);
    EXPECT_EQ(QuoteBytes(Written(h)), QuoteBytes(hes::Header(1, -2, 1LL << 40, 4, 5)));

    zuvo::cl::Request request;
    EXPECT_EQ(
        QuoteBytes(Written(request)),
        QuoteBytes(hes::Map("zuvo.cl.Request", {{"reqID", hes::Int(0)}, {"header", hes::Header(0, 0, 0, 0, 0)}})));
    request.header.SetNull(true);
    EXPECT_EQ(Written(request), hes::Map("zuvo.cl.Request", {{"reqID", hes::Int(0)}, {"header", "N"}}));
    request.SetNull(true);
    EXPECT_EQ(Written(request), "N");

    Empty empty;
    EXPECT_EQ(Written(empty), "status " + std::to_string(ZUVO_HES_E_NOTHING_THERE));
    Unregistered unregistered;
    EXPECT_EQ(Written(unregistered), "status " + std::to_string(ZUVO_HES_E_NOT_SUPPORTED));
}

TEST(TypedRecords, AnArrayIsATypedListWithItsCount) {
    HeaderArray headers;
    EXPECT_EQ(Written(headers), hes::List("[zuvo.cl.Header", {}));
    auto* first = new Header;
    SetHeader(*first, 1, 2, 3, 4, 5);
    ASSERT_EQ(headers.Add(first), ZUVO_HES_OK);
    ASSERT_EQ(headers.Add(new Header), ZUVO_HES_OK);
    EXPECT_EQ(Written(headers), hes::List("[zuvo.cl.Header", {hes::Header(1, 2, 3, 4, 5), hes::Header(0, 0, 0, 0, 0)}));
    EXPECT_EQ(headers.GetCount(), 2);
    EXPECT_EQ(headers.GetAt(0), first);
    EXPECT_EQ(headers.GetItem(2), nullptr);
    EXPECT_EQ(headers.GetItem(-1), nullptr);
    EXPECT_EQ(headers.Add(nullptr), ZUVO_HES_E_NOT_SUPPORTED);
    headers.SetNull(true);
    EXPECT_EQ(headers.GetCount(), 0);
    EXPECT_EQ(Written(headers), "N");
    headers.Clear();
    EXPECT_FALSE(headers.IsNull());
    // Growing past its first capacity keeps every item in order.
    for (int i = 0; i < 100; ++i) {
        auto* h = new Header;
        h->cnc.Set(i);
        ASSERT_EQ(headers.Add(h), ZUVO_HES_OK);
    }
    ASSERT_EQ(headers.GetCount(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(headers.GetAt(i)->cnc.Get(), i);
}

TEST(TypedRecords, MembersAreMatchedByNameInAnyOrderAndTheLastOneWins) {
    Header h;
    SetHeader(h, 9, 9, 9, 9, 9);
    const std::string bytes = hes::Map(
        "zuvo.cl.Header", {{"os", hes::Int(5)}, {"cnc", hes::Int(1)}, {"cnr", hes::Long(3)}, {"cnc", hes::Int(7)}});
    const auto r = ReadFrom(h, bytes);
    ASSERT_EQ(r.status, ZUVO_HES_OK) << r.text;
    // Numbers that did not arrive keep their value.
    EXPECT_EQ(Values(h), "7,9,3,9,5");
    EXPECT_EQ(r.position, bytes.size());
}

TEST(TypedRecords, MembersThatDoNotArriveBecomeAbsent) {
    Probe probe;
    probe.text.SetAnsi("old", 3);
    probe.bytes.Set("old", 3);
    probe.headers.Add(new Header);
    probe.i32.Set(42);
    ASSERT_EQ(ReadFrom(probe, hes::Map("zuvo.cl.Probe", {{"flag", "T"}})).status, ZUVO_HES_OK);
    EXPECT_TRUE(probe.flag.Get());
    EXPECT_TRUE(probe.text.IsNull());
    EXPECT_TRUE(probe.bytes.IsNull());
    EXPECT_TRUE(probe.header.IsNull());
    EXPECT_TRUE(probe.headers.IsNull());
    EXPECT_EQ(probe.headers.GetCount(), 0);
    EXPECT_EQ(probe.i32.Get(), 42);

    // A record sent as null keeps its members as they were.
    Header h;
    SetHeader(h, 1, 2, 3, 4, 5);
    ASSERT_EQ(ReadFrom(h, "N").status, ZUVO_HES_OK);
    EXPECT_TRUE(h.IsNull());
    EXPECT_EQ(Values(h), "1,2,3,4,5");
}

TEST(TypedRecords, EveryKindOfUnknownMemberIsSkipped) {
    const struct {
        const char* what;
        std::string value;
    } cases[] = {
        {"true", "T"},
        {"false", "F"},
        {"null", "N"},
        {"integer", hes::Int(-1)},
        {"long", hes::Long(-1)},
        {"double", "D" + hes::U64(0)},
        {"date", "d" + hes::U64(0)},
        {"string", "S\x00\x02\xC3\xA9x"s},
        {"chunked string",
         "s\x00\x01"
         "a"
         "S\x00\x01"
         "b"s},
        {"binary", "B\x00\x02zz"s},
        {"chunked binary", "b\x00\x01zB\x00\x00"s},
        {"untyped map", "Mt\x00\x00"s + hes::Str("k") + hes::Int(1) + hes::Str("m") + "Mt\x00\x00z"s + "z"},
        {"typed record", hes::Header(1, 2, 3, 4, 5)},
        {"record of another type", hes::Map("zuvo.cl.Other", {{"x", hes::Str("y")}})},
        {"list of records", hes::List("[zuvo.cl.Header", {hes::Header(1, 1, 1, 1, 1), "N"})},
        {"list of numbers", hes::List("[int", {hes::Int(1), hes::Int(2)})},
        {"list of lists", hes::List("[[int", {hes::List("[int", {hes::Int(1)})})},
        {"null list", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Header h;
        const std::string bytes = hes::Map("zuvo.cl.Header",
                                           {{"cnc", hes::Int(1)}, {"unknown", c.value}, {"cnu", hes::Int(2)}});
        const auto r = ReadFrom(h, bytes);
        EXPECT_EQ(r.status, ZUVO_HES_OK) << r.text;
        EXPECT_EQ(Values(h), "1,2,0,0,0");
        EXPECT_EQ(r.position, bytes.size());
    }
}

TEST(TypedRecords, ValuesThatCannotBeSkippedFailTheRead) {
    const struct {
        const char* what;
        std::string value;
        int status;
        std::string text;
    } cases[] = {
        {"XML", "X\x00\x01x"s, ZUVO_HES_E_FORMAT,
         "Cannot skip: Unknown type marker: 'X'. Last chars read: 'eaderS..unknownX'"},
        {"reference", "R\0\0\0\0"s, ZUVO_HES_E_FORMAT,
         "Cannot skip: Unknown type marker: 'R'. Last chars read: 'eaderS..unknownR'"},
        {"a control byte", "\x01"s, ZUVO_HES_E_FORMAT,
         "Cannot skip: Unknown type marker: '.'. Last chars read: 'eaderS..unknown.'"},
        {"nothing", "", ZUVO_HES_E_NO_DATA, "Cannot get variable type"},
        {"short integer", "I\x00"s, ZUVO_HES_E_NO_DATA, "Failed to read integer. Last chars read: 'eaderS..unknownI'"},
        {"short long", "L\x00"s, ZUVO_HES_E_NO_DATA,
         "Failed to read integer64 value. Last chars read: 'eaderS..unknownL'"},
        // The Java writer's untyped list: no type after "V".
        {"untyped list", "Vl\0\0\0\0z"s, ZUVO_HES_E_FORMAT,
         "Expected 't' and then type length (of array item), but got something else. Last chars read: "
         "'aderS..unknownVl'"},
        {"anonymous list", "Vt\0\0l\0\0\0\0z"s, ZUVO_HES_E_NOT_SUPPORTED,
         "Anonymous lists not supported. Last chars read: 'erS..unknownVt..'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Header h;
        const std::string bytes = "Mt\x00\x0Ezuvo.cl.HeaderS\x00\x07unknown"s + c.value;
        const auto r = ReadFrom(h, bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(TypedRecords, AMapOfAnotherTypeIsRefused) {
    const struct {
        std::string type;
        std::string text;
    } cases[] = {
        {"zuvo.cl.Headerx",
         "Expected class \"zuvo.cl.Header\" but got \"zuvo.cl.Headerx\". Last chars read: '.zuvo.cl.Headerx'"},
        {"zuvo.cl.Heade",
         "Expected class \"zuvo.cl.Header\" but got \"zuvo.cl.Heade\". Last chars read: 't..zuvo.cl.Heade'"},
        {"Header", "Expected class \"zuvo.cl.Header\" but got \"Header\". Last chars read: 'Mt..Header'"},
        {"", "Expected class \"zuvo.cl.Header\" but got \"\". Last chars read: 'Mt..'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Header h;
        const auto r = ReadFrom(h, hes::Map(c.type, {{"cnc", hes::Int(1)}}));
        EXPECT_EQ(r.status, ZUVO_HES_E_FORMAT);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(TypedRecords, MalformedRecordsFailWithTheirTexts) {
    const struct {
        const char* what;
        std::string bytes;
        int status;
        std::string text;
    } cases[] = {
        {"nothing", "", ZUVO_HES_E_NO_DATA, "Failed to get content indicator ('M' or 'N'). Last chars read: ''"},
        {"a list", "V", ZUVO_HES_E_FORMAT, "Expected 'M' or 'N' but got something else. Last chars read: 'V'"},
        {"no type", "M", ZUVO_HES_E_NO_DATA, "Failed to get class type indicator ('t'). Last chars read: 'M'"},
        {"no t", "MS", ZUVO_HES_E_FORMAT, "Expected 't' and then length but got something else. Last chars read: 'MS'"},
        {"no type length", "Mt\x00"s, ZUVO_HES_E_NO_DATA,
         "Failed to get class name length (after 't'). Last chars read: 'Mt'"},
        {"short type", "Mt\x00\x0Ezuvo"s, ZUVO_HES_E_NO_DATA, "Failed to get read class name. Last chars read: 'Mt..'"},
        {"no end", "Mt\x00\x0Ezuvo.cl.Header"s, ZUVO_HES_E_NO_DATA,
         "While parsing class \"zuvo.cl.Header\", expected either 'S' or 'z' but could not get data. "
         "Last chars read: '..zuvo.cl.Header'"},
        {"a value for a name", "Mt\x00\x0Ezuvo.cl.HeaderI"s, ZUVO_HES_E_FORMAT,
         "While parsing class \"zuvo.cl.Header\", expected either 'S' or 'z' but got something else. "
         "Last chars read: '.zuvo.cl.HeaderI'"},
        {"no name length", "Mt\x00\x0Ezuvo.cl.HeaderS\x00"s, ZUVO_HES_E_NO_DATA,
         "While parsing class \"zuvo.cl.Header\", expected member name length (after 'S') but got no data. "
         "Last chars read: '.zuvo.cl.HeaderS'"},
        {"short name",
         "Mt\x00\x0Ezuvo.cl.HeaderS\x00\x05"
         "cn"s,
         ZUVO_HES_E_NO_DATA,
         "While parsing class \"zuvo.cl.Header\", Got member data length, but could not get the name. "
         "Last chars read: 'uvo.cl.HeaderS..'"},
        {"null for a number",
         "Mt\x00\x0Ezuvo.cl.HeaderS\x00\x03"
         "cncN"s,
         ZUVO_HES_E_NO_DATA,
         "Failed to read integer. Last chars read: '.cl.HeaderS..cnc'. This happens in member \"cnc\" of class "
         "\"zuvo.cl.Header\""},
        {"null for a number, more bytes",
         "Mt\x00\x0Ezuvo.cl.HeaderS\x00\x03"
         "cncNzzzz"s,
         ZUVO_HES_E_FORMAT,
         "Expected integer ('I'), but got something else. Last chars read: 'eaderS..cncNzzzz'. This happens in "
         "member \"cnc\" of class \"zuvo.cl.Header\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Header h;
        const auto r = ReadFrom(h, c.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(TypedRecords, AFailingNestedMemberNamesEveryLevel) {
    zuvo::cl::Request request;
    const auto r = ReadFrom(
        request, hes::Map("zuvo.cl.Request", {{"header", hes::Map("zuvo.cl.Header", {{"cnr", hes::Int(1)}})}}));
    // The long's nine bytes run past the end of the reply.
    EXPECT_EQ(r.status, ZUVO_HES_E_NO_DATA);
    EXPECT_EQ(r.text,
              "Failed to read integer64 value. Last chars read: '.cl.HeaderS..cnr'. This "
              "happens in member \"cnr\" of class \"zuvo.cl.Header\". This happens in member \"header\" of class "
              "\"zuvo.cl.Request\"");
    // Without a text of its own, the failing member starts the text.
    class Failing : public CZuvoHesObject {
        int Read(CZuvoHesReadContext&) override { return ZUVO_HES_E_NO_MEMORY; }
    };
    class Holder : public zuvo::cl::Record {
    public:
        CZuvoHesName GetClassName() const override { return "Holder"; }
        int RegisterMembers() override { return AddMember("f", &failing); }
        Failing failing;
    } holder;
    const auto h = ReadFrom(holder, hes::Map("zuvo.cl.Holder", {{"f", "N"}}));
    EXPECT_EQ(h.status, ZUVO_HES_E_NO_MEMORY);
    EXPECT_EQ(h.text, "Error deserializing member \"f\" of class \"zuvo.cl.Holder\"");
}

TEST(TypedRecords, ArraysAreReadAndCheckedItemByItem) {
    HeaderArray headers;
    ASSERT_EQ(ReadFrom(headers, hes::List("[zuvo.cl.Header", {hes::Header(1, 2, 3, 4, 5), "N"})).status, ZUVO_HES_OK);
    ASSERT_EQ(headers.GetCount(), 2);
    EXPECT_EQ(Values(*headers.GetAt(0)), "1,2,3,4,5");
    EXPECT_TRUE(headers.GetAt(1)->IsNull());
    ASSERT_EQ(ReadFrom(headers, "N").status, ZUVO_HES_OK);
    EXPECT_TRUE(headers.IsNull());

    const struct {
        const char* what;
        std::string bytes;
        int status;
        std::string text;
    } cases[] = {
        {"nothing", "", ZUVO_HES_E_NO_DATA, "Failed to get array content indicator. Last chars read: ''"},
        {"a map", "M", ZUVO_HES_E_FORMAT,
         "Expected array content indicator ('V' or 'N') but got something else. Last chars read: 'M'"},
        {"no type", "V", ZUVO_HES_E_NO_DATA, "Failed to read array item type. Last chars read: 'V'"},
        {"values without a type", "VI\0\0\0\1z"s, ZUVO_HES_E_FORMAT,
         "Expected 't' and then type length (of array item), but got something else. Last chars read: 'VI'"},
        {"no type length", "Vt\x00"s, ZUVO_HES_E_NO_DATA,
         "Failed to get array item's class name length (after 't'). Last chars read: 'Vt'"},
        {"anonymous", "Vt\0\0"s, ZUVO_HES_E_NOT_SUPPORTED, "Anonymous lists not supported. Last chars read: 'Vt..'"},
        {"short type", "Vt\x00\x09[zuvo"s, ZUVO_HES_E_NO_DATA,
         "Failed to read item's class name. Last chars read: 'Vt..'"},
        {"no bracket", "Vt\x00\x0Ezuvo.cl.Header"s, ZUVO_HES_E_FORMAT,
         "Expected list item class name to start with with '[', but it didn't. Last chars read: '..zuvo.cl.Header'"},
        {"other items", hes::List("[zuvo.cl.Other", {}), ZUVO_HES_E_FORMAT,
         "Expected item class \"zuvo.cl.Header[]\" but got \"[zuvo.cl.Other\". Last chars read: '..[zuvo.cl.Other'"},
        {"no l", "Vt\x00\x0F[zuvo.cl.Headerz"s, ZUVO_HES_E_FORMAT,
         "Expected 'l' and then array length , but got something else. Last chars read: '[zuvo.cl.Headerz'"},
        {"short count", "Vt\x00\x0F[zuvo.cl.Headerl\0\0"s, ZUVO_HES_E_NO_DATA,
         "Failed to read array length indicator. Last chars read: '[zuvo.cl.Headerl'"},
        {"variable length", "Vt\x00\x0F[zuvo.cl.Headerl\xFF\xFF\xFF\xFF"s, ZUVO_HES_E_NOT_SUPPORTED,
         "Got negative length, indicating variable length list, which is currently not supported. "
         "Last chars read: 'o.cl.Headerl\xFF\xFF\xFF\xFF'"},
        {"fewer items than counted", "Vt\x00\x0F[zuvo.cl.Headerl\0\0\0\2Nz"s, ZUVO_HES_E_FORMAT,
         "Expected 'M' or 'N' but got something else. Last chars read: 'cl.Headerl....Nz'"},
        {"no end", "Vt\x00\x0F[zuvo.cl.Headerl\0\0\0\1N"s, ZUVO_HES_E_NO_DATA,
         "Failed to read array's terminating 'z'. Last chars read: '.cl.Headerl....N'"},
        {"wrong end", "Vt\x00\x0F[zuvo.cl.Headerl\0\0\0\1NN"s, ZUVO_HES_E_FORMAT,
         "Expected array's terminating 'z', but got something else. Last chars read: 'cl.Headerl....NN'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderArray array;
        array.Add(new Header);
        const auto r = ReadFrom(array, c.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
        // A failed read leaves the array empty.
        EXPECT_EQ(array.GetCount(), 0);
    }
}

// Unknown maps nested n deep as the value of an unknown member of a Header.
std::string Nested(const std::string& open, int n) {
    std::string value;
    for (int i = 0; i < n; ++i) value += open;
    value += "N" + std::string(n, 'z');
    return hes::Map("zuvo.cl.Header", {{"deep", value}, {"cnc", hes::Int(1)}});
}

std::string NestedUnknownMaps(int n) { return Nested("Mt\0\0"s + hes::Str("m"), n); }
std::string NestedUnknownLists(int n) { return Nested("Vt\x00\x02[xl\0\0\0\1"s, n); }

TEST(TypedRecords, NestingIsLimitedSoSkippingCannotExhaustTheStack) {
    const int limit = CZuvoHesReadContext::kMaxDepth;
    for (auto nested : {NestedUnknownMaps, NestedUnknownLists}) {
        Header h;
        // The Header itself is the first level.
        auto r = ReadFrom(h, nested(limit - 1));
        EXPECT_EQ(r.status, ZUVO_HES_OK) << r.text;
        EXPECT_EQ(h.cnc.Get(), 1);
        r = ReadFrom(h, nested(limit));
        EXPECT_EQ(r.status, ZUVO_HES_E_FORMAT);
        EXPECT_EQ(r.text.rfind("Values nested too deeply", 0), 0u) << r.text;
        r = ReadFrom(h, nested(100000));
        EXPECT_EQ(r.status, ZUVO_HES_E_FORMAT);
    }
}

TEST(TypedCall, TheCallCarriesTheMethodAndTheRequest) {
    Header h;
    SetHeader(h, 1, 2, 3, 4, 5);
    CZuvoOutput output;
    ASSERT_EQ(output.Append("before", 6), ZUVO_HES_OK);
    ASSERT_EQ(WriteTypedCall("m1", 2, h, output), ZUVO_HES_OK);
    EXPECT_EQ(QuoteBytes(zuvo::test::Bytes(output)),
              QuoteBytes("beforec\x00\x01m\x00\x02m1"s + hes::Header(1, 2, 3, 4, 5) + "z"));

    // A failing request or name leaves the output exactly as it was.
    Probe probe;
    const char16_t surrogate[] = {0xD800};
    probe.text.Set(surrogate, 1);
    EXPECT_EQ(WriteTypedCall("m1", 2, probe, output), ZUVO_HES_E_NOT_SUPPORTED);
    const std::string longName(65536, 'm');
    EXPECT_EQ(WriteTypedCall(longName.data(), 65536, h, output), ZUVO_HES_E_TOO_LONG);
    Empty empty;
    EXPECT_EQ(WriteTypedCall("m1", 2, empty, output), ZUVO_HES_E_NOTHING_THERE);
    EXPECT_EQ(QuoteBytes(zuvo::test::Bytes(output)),
              QuoteBytes("beforec\x00\x01m\x00\x02m1"s + hes::Header(1, 2, 3, 4, 5) + "z"));
    // The longest name that fits.
    CZuvoOutput longest;
    EXPECT_EQ(WriteTypedCall(longName.data(), 65535, h, longest), ZUVO_HES_OK);
}

TEST(TypedCall, TheReplyIsROneValueAndZ) {
    const std::string header = hes::Header(1, 2, 3, 4, 5);
    const struct {
        const char* what;
        std::string bytes;
        int status;
        std::string text;
    } cases[] = {
        {"a reply", hes::Reply(header), ZUVO_HES_OK, ""},
        {"versions not checked, bytes after z ignored", "r\x07\x09"s + header + "zjunk", ZUVO_HES_OK, ""},
        {"a null reply", hes::Reply("N"), ZUVO_HES_OK, ""},
        {"nothing", "r\x01", ZUVO_HES_E_NO_DATA, "Could not find data, while looking for the opening 'r' and version"},
        {"a call", "c\x01\x00"s + header + "z", ZUVO_HES_E_FORMAT, "Expected the opening 'r', but got something else"},
        {"a fault", "r\x01\x00"s + "f" + hes::Str("code") + hes::Str("E") + "z", ZUVO_HES_E_FORMAT,
         "Expected 'M' or 'N' but got something else. Last chars read: 'r..f'"},
        {"no z", "r\x01\x00"s + header, ZUVO_HES_E_FORMAT, "Failed to read the terminating 'z'"},
        {"another end", "r\x01\x00"s + header + "N", ZUVO_HES_E_FORMAT,
         "Expected terminating 'z', but got something else"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Header h;
        CZuvoHesReadContext context(reinterpret_cast<const BYTE*>(c.bytes.data()),
                                    static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(ReadTypedReply(h, context), c.status);
        EXPECT_STREQ(context.GetErrorText(), c.text.c_str());
    }
}

TEST(TypedRecords, AProbeRoundTripsThroughItsOwnBytes) {
    Probe out;
    out.flag.Set(true);
    out.i8.Set(-8);
    out.u8.Set(200);
    out.i16.Set(-16000);
    out.u16.Set(65000);
    out.i32.Set(INT32_MIN);
    out.u32.Set(4000000000u);
    out.i64.Set(INT64_MIN);
    out.u64.Set(UINT64_MAX - 1);
    out.dbl.Set(-0.25);
    out.date.Set(-1);
    out.text.Set(u"caf\u00E9 \u6771", 6);
    out.bytes.Set("\0\x01\xFF", 3);
    SetHeader(out.header, 1, 2, 3, 4, 5);
    out.headers.Add(new Header);
    const std::string bytes = Written(out);
    Probe in;
    ASSERT_EQ(ReadFrom(in, bytes).status, ZUVO_HES_OK);
    EXPECT_EQ(Written(in), bytes);
    EXPECT_EQ(in.u8.Get(), 200);
    EXPECT_EQ(in.u16.Get(), 65000);
    EXPECT_EQ(in.u32.Get(), 4000000000u);
    EXPECT_EQ(in.u64.Get(), UINT64_MAX - 1);
    EXPECT_EQ(Units(in.text), u"caf\u00E9 \u6771");
}

}  // namespace
