// Typed requests and replies against the reference Java implementation: its
// reader decodes our records into Java classes of the same names field by
// field, and its writer's typed replies are read by ours.
#include <gtest/gtest.h>

#include <string>

#include "CCMPMessage.h"
#include "CZuvoOutput.h"
#include "HessianPeer.h"
#include "HessianValues.h"
#include "LoopbackHttp.h"
#include "TypedHessian.h"
#include "ZuvoHesTypedCall.h"
#include "zuvo/cl/Request.h"
#include "zuvo/cl/Response.h"

using zuvo::cl::Header;
using zuvo::test::HessianPeer;
using zuvo::test::Probe;
using zuvo::test::QuoteBytes;
using zuvo::test::Units;
using zuvo::test::Written;

namespace {

void SetHeader(Header& h, int32_t cnc, int32_t cnu, int64_t cnr, int32_t session, int32_t os) {
    h.cnc.Set(cnc);
    h.cnu.Set(cnu);
    h.cnr.Set(cnr);
    h.session.Set(session);
    h.os.Set(os);
}

// The peer's text form of a long string or byte array (see TypedPeer.java).
int32_t JavaHash(const std::u16string& s) {
    uint32_t h = 0;
    for (char16_t u : s) h = 31 * h + u;
    return static_cast<int32_t>(h);
}
int32_t JavaHash(const std::string& bytes) {
    uint32_t h = 1;
    for (char b : bytes) h = 31 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(b)));
    return static_cast<int32_t>(h);
}

// A message over the shared records that calls a method of the peer.
class PeerMessage : public zuvo_protocol::CCMPMessage {
public:
    explicit PeerMessage(const char* method)
        : CCMPMessage(new zuvo::cl::Request, new zuvo::cl::Response), m_method(method) {}
    bool IsResponseOk(int&, std::u16string&) override { return true; }
    zuvo::cl::Response& Reply() { return *m_pResponse; }

protected:
    const char* GetMethodName() const override { return m_method; }

private:
    const char* m_method;
};

class TypedPeer : public testing::Test {
protected:
    static void SetUpTestSuite() { s_peer = new HessianPeer(); }
    static void TearDownTestSuite() {
        delete s_peer;
        s_peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_peer->Ready()) << "the Java peer did not start"; }

    static std::string Post(const CZuvoOutput& call) {
        zuvo::test::HttpReply reply = zuvo::test::HttpPost(s_peer->Address(), s_peer->Port(), HessianPeer::kPath,
                                                           zuvo::test::Bytes(call));
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.status, 200);
        return reply.body;
    }

    // Calls the method with the record and reads the reply into result.
    static void Call(const char* method, CZuvoHesObject& request, CZuvoHesObject& result) {
        CZuvoOutput call;
        ASSERT_EQ(WriteTypedCall(method, static_cast<uint32_t>(strlen(method)), request, call), ZUVO_HES_OK);
        const std::string reply = Post(call);
        CZuvoHesReadContext context(reinterpret_cast<const BYTE*>(reply.data()), static_cast<uint32_t>(reply.size()));
        EXPECT_EQ(ReadTypedReply(result, context), ZUVO_HES_OK)
            << context.GetErrorText() << "\nreply: " << QuoteBytes(reply.substr(0, 400));
    }

    // The record as the peer decoded it.
    static std::string Describe(CZuvoHesObject& record) {
        CZuvoHesString text;
        Call("describe", record, text);
        const std::u16string units = Units(text);
        return std::string(units.begin(), units.end());
    }

    static HessianPeer* s_peer;
};

HessianPeer* TypedPeer::s_peer = nullptr;

TEST_F(TypedPeer, TheJavaReaderDecodesTheRequestHeaderFieldByField) {
    PeerMessage message("echoHeader");
    ASSERT_TRUE(message.PrepareRequestHeader(INT32_MIN, 7, (1LL << 40) + 5, 500, -1));
    zuvo::cl::Request request;
    SetHeader(request.header, INT32_MIN, 7, (1LL << 40) + 5, -1, 500);
    EXPECT_EQ(Describe(request),
              "zuvo.cl.Request{reqID=0, header=zuvo.cl.Header{cnc=-2147483648, cnu=7, "
              "cnr=1099511627781, session=-1, os=500}}");

    // The message's own call: the peer answers with a typed Response
    // carrying a copy of the header it decoded.
    CZuvoOutput call;
    ASSERT_TRUE(message.BuildRequest(call));
    const std::string reply = Post(call);
    ASSERT_TRUE(message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size()))) << QuoteBytes(reply);
    int cnc = 0;
    EXPECT_TRUE(message.GetCNC(cnc));
    EXPECT_EQ(cnc, INT32_MIN);
    EXPECT_EQ(message.GetCNR(), (1ULL << 40) + 5);
    const Header& h = message.Reply().header;
    EXPECT_EQ(h.cnu.Get(), 7);
    EXPECT_EQ(h.session.Get(), -1);
    EXPECT_EQ(h.os.Get(), 500);
    EXPECT_EQ(message.Reply().resID.Get(), 1);
}

TEST_F(TypedPeer, EveryKindOurWriterSendsArrivesAsTheJavaFieldsValue) {
    Probe probe;
    probe.flag.Set(true);
    probe.i8.Set(-8);
    probe.u8.Set(200);
    probe.i16.Set(-16000);
    probe.u16.Set(65000);
    probe.i32.Set(INT32_MIN);
    probe.u32.Set(4000000000u);
    probe.i64.Set(INT64_MIN);
    probe.u64.Set(UINT64_MAX - 1);
    probe.dbl.Set(-0.25);
    probe.date.Set(1234567890123LL);
    probe.text.Set(u"caf\u00E9 \u6771\uFFFD\"", 8);
    probe.bytes.Set("\x00\x01\xFF", 3);
    SetHeader(probe.header, 1, 2, 3, 4, 5);
    auto* item = new Header;
    SetHeader(*item, 6, 7, 8, 9, 10);
    probe.headers.Add(item);
    auto* absent = new Header;
    absent->SetNull(true);
    probe.headers.Add(absent);
    EXPECT_EQ(Describe(probe),
              "zuvo.cl.Probe{flag=true, i8=-8, u8=200, i16=-16000, u16=65000, i32=-2147483648, u32=-294967296, "
              "i64=-9223372036854775808, u64=-2, dbl=-0.25, date=date(1234567890123), "
              "text=\"caf\\u00E9 \\u6771\\uFFFD\\u0022\", bytes=0x0001FF, "
              "header=zuvo.cl.Header{cnc=1, cnu=2, cnr=3, session=4, os=5}, "
              "headers=[zuvo.cl.Header{cnc=6, cnu=7, cnr=8, session=9, os=10}, null]}");

    // Chunked texts and bytes, absent members and an empty array.
    Probe large;
    std::u16string text(70000, u'a');
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char16_t>(0x80 + i % 0xD000);
    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    large.text.Set(text.data(), static_cast<uint32_t>(text.size()));
    large.bytes.Set(bytes.data(), static_cast<uint32_t>(bytes.size()));
    large.header.SetNull(true);
    EXPECT_EQ(Describe(large),
              "zuvo.cl.Probe{flag=false, i8=0, u8=0, i16=0, u16=0, i32=0, u32=0, i64=0, u64=0, "
              "dbl=0.0, date=date(0), text=<70000 units, hash " +
                  std::to_string(JavaHash(text)) + ">, bytes=<70000 bytes, hash " + std::to_string(JavaHash(bytes)) +
                  ">, header=null, headers=[]}");
    Probe empty;
    empty.text.SetNull(false);
    empty.bytes.SetNull(false);
    empty.headers.SetNull(true);
    EXPECT_EQ(Describe(empty),
              "zuvo.cl.Probe{flag=false, i8=0, u8=0, i16=0, u16=0, i32=0, u32=0, i64=0, u64=0, "
              "dbl=0.0, date=date(0), text=\"\", bytes=0x, "
              "header=zuvo.cl.Header{cnc=0, cnu=0, cnr=0, session=0, os=0}, headers=null}");
}

TEST_F(TypedPeer, EveryKindTheJavaWriterSendsIsReadBackUnchanged) {
    Probe sent;
    sent.flag.Set(true);
    sent.u8.Set(255);
    sent.i16.Set(-1);
    sent.u32.Set(0xFFFFFFFFu);
    sent.i64.Set(-(1LL << 50));
    sent.u64.Set(UINT64_MAX);
    sent.dbl.Set(1.0e300);
    sent.date.Set(-86400000);
    // Longer than the Java writer's chunks of 32768 units and bytes; with
    // units of one, two and three bytes in UTF-8.
    std::u16string text(100000, u'z');
    for (size_t i = 0; i < text.size(); i += 3) text[i] = i % 2 ? u'\u00E9' : u'\uFFFF';
    sent.text.Set(text.data(), static_cast<uint32_t>(text.size()));
    const std::string bytes(100000, '\x5A');
    sent.bytes.Set(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SetHeader(sent.header, -1, -2, -3, -4, -5);
    for (int i = 0; i < 3; ++i) {
        auto* item = new Header;
        item->cnc.Set(i);
        sent.headers.Add(item);
    }
    Probe back;
    Call("echoProbe", sent, back);
    EXPECT_EQ(back.u8.Get(), 255);
    EXPECT_EQ(back.u32.Get(), 0xFFFFFFFFu);
    EXPECT_EQ(back.u64.Get(), UINT64_MAX);
    EXPECT_EQ(back.dbl.Get(), 1.0e300);
    EXPECT_EQ(Units(back.text), text);
    EXPECT_EQ(back.headers.GetCount(), 3);
    // Every member equal: our own encoding of both is the same.
    EXPECT_TRUE(Written(back) == Written(sent));
}

TEST_F(TypedPeer, AReplyWithUnknownMembersOfEveryKindIsReadAndTheyAreSkipped) {
    zuvo::cl::Request request;
    SetHeader(request.header, 42, 43, 44, 45, 46);
    zuvo::test::ResProbe reply;
    Call("probeReply", request, reply);
    EXPECT_EQ(reply.resID.Get(), 7);
    EXPECT_EQ(reply.header.cnc.Get(), 42);
    EXPECT_EQ(reply.header.os.Get(), 46);
    EXPECT_EQ(Units(reply.tail), u"after the unknown members");
}

// The peer checks every typed request in its bytes before its lenient
// reader decodes it: a record must carry exactly its class's members, in
// order, by name, with the declared widths and nested type names.
TEST_F(TypedPeer, TheJavaPeerRefusesARecordThatIsNotExactlyAsDeclared) {
    namespace h = zuvo::test::hes;
    auto header = [](const std::string& cnr, const std::string& type = "zuvo.cl.Header") {
        return h::Map(
            type, {{"cnc", h::Int(1)}, {"cnu", h::Int(2)}, {"cnr", cnr}, {"session", h::Int(3)}, {"os", h::Int(4)}});
    };
    const std::string goodHeader = header(h::Long(5));
    struct Case {
        const char* name;
        std::string request;
        const char* refusal;  // a piece of the fault's message; null: answered
    };
    const Case cases[] = {
        {"as declared", h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}, {"header", goodHeader}}), nullptr},
        {"null header", h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}, {"header", h::kNull}}), nullptr},
        {"members out of order", h::Map("zuvo.cl.Request", {{"header", goodHeader}, {"reqID", h::Int(0)}}),
         "Request.reqID: expected member \"reqID\", got \"header\""},
        {"32 bits for a 64-bit member",
         h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}, {"header", header(h::Int(5))}}),
         "Header.cnr: expected a 64-bit integer 'L', got 'I'"},
        {"64 bits for a 32-bit member", h::Map("zuvo.cl.Request", {{"reqID", h::Long(0)}, {"header", goodHeader}}),
         "Request.reqID: expected a 32-bit integer 'I', got 'L'"},
        {"nested record under another type name",
         h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}, {"header", header(h::Long(5), "zuvo.cl.Response")}}),
         "Request.header: record typed \"zuvo.cl.Response\", expected \"zuvo.cl.Header\""},
        {"wrong member name", h::Map("zuvo.cl.Request", {{"reqId", h::Int(0)}, {"header", goodHeader}}),
         "expected member \"reqID\", got \"reqId\""},
        {"member missing", h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}}), "Request.header: missing"},
        {"member too many",
         h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}, {"header", goodHeader}, {"extra", h::Int(1)}}),
         "Request: a member after the last one declared: \"extra\""},
        {"text for a record", h::Map("zuvo.cl.Request", {{"reqID", h::Int(0)}, {"header", h::Str("x")}}),
         "Request.header: expected a record 'M', got 'S'"},
        {"unknown record", h::Map("zuvo.cl.Nothing", {}), "no record \"zuvo.cl.Nothing\""},
        {"typed list of another element type", h::List("[zuvo.cl.Request", {goodHeader}),
         "record typed \"zuvo.cl.Header\", expected \"zuvo.cl.Request\""},
        {"typed list whose length is wrong", "V" + h::Type("[zuvo.cl.Header") + "l" + h::U32(2) + goodHeader + "z",
         "list of 1 items says its length is 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zuvo::test::HttpReply reply = zuvo::test::HttpPost(s_peer->Address(), s_peer->Port(), HessianPeer::kPath,
                                                                 h::Call("echoHeader", c.request));
        ASSERT_TRUE(reply.ok);
        const bool refused = reply.body.find("ProtocolException") != std::string::npos;
        const std::string shown = QuoteBytes(reply.body.substr(0, 300));
        if (c.refusal == nullptr) {
            EXPECT_FALSE(refused) << shown;
        } else {
            EXPECT_TRUE(refused) << shown;
            EXPECT_NE(reply.body.find(c.refusal), std::string::npos) << shown;
        }
    }
}

}  // namespace
