// The message family: the shared header, the call each message writes, the
// reading of replies and each exchange's verdict.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "CCCMPTopology.h"
#include "CCMPClientBehavior.h"
#include "CCMPConnect.h"
#include "CCMPRegister.h"
#include "CZuvoOutput.h"
#include "HessianValues.h"
#include "TypedHessian.h"
#include "zuvo/cl/Request.h"
#include "zuvo/cl/Response.h"

using namespace std::string_literals;
using zuvo::test::QuoteBytes;
namespace hes = zuvo::test::hes;
using namespace zuvo_protocol;

namespace {

// A message over the bare shared records, with a method name of the test's choice.
class PlainMessage : public CCMPMessage {
public:
    explicit PlainMessage(std::string method = "plain")
        : CCMPMessage(new zuvo::cl::Request, new zuvo::cl::Response), m_method(std::move(method)) {}
    bool IsResponseOk(int&, std::u16string&) override { return true; }

protected:
    const char* GetMethodName() const override { return m_method.c_str(); }

private:
    std::string m_method;
};

bool ReadServerMessage(CCMPMessage& message, const std::string& reply) {
    return message.ReadResponse(reply.data(), static_cast<uint32_t>(reply.size()));
}

std::string Call(const std::string& method, const std::string& request) {
    return "c\x00\x01m"s + hes::U16(static_cast<uint32_t>(method.size())) + method + request + "z";
}

TEST(ServerMessages, TheRequestCarriesTheHeaderWithOsBeforeSession) {
    PlainMessage message;
    EXPECT_TRUE(message.PrepareRequestHeader(11, 22, 1LL << 33, 500, -7));
    CZuvoOutput output(512);
    ASSERT_EQ(output.Append("x", 1), ZUVO_HES_OK);
    ASSERT_TRUE(message.BuildRequest(output));
    // Appended rather than "x" + ...: for that, GCC 12 at -O3 reports a false
    // -Wrestrict inside the standard library.
    std::string expected = "x";
    expected += Call("plain", hes::Map("zuvo.cl.Request",
                                       {{"reqID", hes::Int(0)}, {"header", hes::Header(11, 22, 1LL << 33, -7, 500)}}));
    EXPECT_EQ(QuoteBytes(zuvo::test::Bytes(output)), QuoteBytes(expected));
}

TEST(ServerMessages, AFailedBuildLeavesTheOutputAsItWas) {
    PlainMessage message(std::string(65536, 'm'));
    CZuvoOutput output;
    ASSERT_EQ(output.Append("kept", 4), ZUVO_HES_OK);
    EXPECT_FALSE(message.BuildRequest(output));
    EXPECT_EQ(zuvo::test::Bytes(output), "kept");
}

TEST(ServerMessages, EachExchangeCallsItsMethodWithItsRequestRecord) {
    const struct {
        std::function<std::unique_ptr<CCMPMessage>()> make;
        const char* method;
        const char* nameConstant;
        const char* requestType;
    } cases[] = {
        {[] { return std::make_unique<CCMPConnect>(); }, "zuvoClConnectV2", CCMPConnect::m_spszMethodName,
         "zuvo.cl.ReqConnect"},
        {[] { return std::make_unique<CCMPRegister>(); }, "zuvoClRegister", CCMPRegister::m_spszMethodName,
         "zuvo.cl.ReqRegister"},
        {[] { return std::make_unique<CCMPClientBehavior>(); }, "zuvoClBehavior", CCMPClientBehavior::m_spszMethodName,
         "zuvo.cl.ReqBehavior"},
        {[] { return std::make_unique<CCCMPTopology>(); }, "zuvoClTopology", CCCMPTopology::m_spszMethodName,
         "zuvo.cl.ReqTopology"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_STREQ(c.nameConstant, c.method);
        auto message = c.make();
        ASSERT_TRUE(message->PrepareRequestHeader(1, 2, 3, 4, 5));
        CZuvoOutput output;
        ASSERT_TRUE(message->BuildRequest(output));
        // The request's own members come first: reqID 0, then the header.
        const std::string start = Call(c.method, "").substr(0, 6 + strlen(c.method)) + "M" + hes::Type(c.requestType) +
                                  hes::Str("reqID") + hes::Int(0) + hes::Str("header") + hes::Header(1, 2, 3, 5, 4);
        EXPECT_EQ(QuoteBytes(zuvo::test::Bytes(output).substr(0, start.size())), QuoteBytes(start));
    }
}

TEST(ServerMessages, RepliesAreReadByNameAndMissingHeadersReadAsZero) {
    PlainMessage message;
    int cnc = -1;
    ASSERT_TRUE(ReadServerMessage(
        message, hes::Reply(hes::Map("zuvo.cl.Response", {{"extra", hes::Map("zuvo.cl.X", {{"y", "T"}})},
                                                          {"header", hes::Header(4711, 2, 1LL << 40, 4, 5)},
                                                          {"resID", hes::Int(9)},
                                                          {"more", hes::List("[zuvo.cl.X", {})}}))));
    EXPECT_TRUE(message.GetCNC(cnc));
    EXPECT_EQ(cnc, 4711);
    EXPECT_EQ(message.GetCNR(), 1ULL << 40);

    PlainMessage bare;
    ASSERT_TRUE(ReadServerMessage(bare, hes::Reply(hes::Map("zuvo.cl.Response", {{"resID", hes::Int(1)}}))));
    EXPECT_TRUE(bare.GetCNC(cnc));
    EXPECT_EQ(cnc, 0);
    EXPECT_EQ(bare.GetCNR(), 0u);
    PlainMessage null;
    EXPECT_TRUE(ReadServerMessage(null, hes::Reply("N")));
}

TEST(ServerMessages, RepliesThatAreNotTheResponseRecordFail) {
    const std::string response = hes::Map("zuvo.cl.Response", {{"resID", hes::Int(1)}});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a fault",
         "r\x01\x00"
         "f"s +
             hes::Str("code") + hes::Str("ServiceException") + hes::Str("message") + hes::Str("no") +
             hes::Str("detail") + "Nz"},
        {"not a reply", "c\x01\x00"s + response + "z"},
        {"another record", hes::Reply(hes::Map("zuvo.cl.ResponseX", {{"resID", hes::Int(1)}}))},
        {"a list", hes::Reply(hes::List("[zuvo.cl.Response", {}))},
        {"a string", hes::Reply(hes::Str("ok"))},
        {"no closing z", "r\x01\x00"s + response},
        {"cut short", hes::Reply(response).substr(0, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainMessage message;
        EXPECT_FALSE(ReadServerMessage(message, c.bytes));
    }
    PlainMessage message;
    EXPECT_FALSE(message.ReadResponse(nullptr, 5));
}

TEST(ServerMessages, EachExchangeJudgesItsReplyStatus) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<CCMPMessage>()> make;
        std::string reply;
        bool ok;
        int status;
        std::u16string description;
    } cases[] = {
        {"connect ok", [] { return std::make_unique<CCMPConnect>(); },
         hes::Map("zuvo.cl.ResConnectV2", {{"status", hes::Int(0)}, {"description", hes::Str("ignored")}}), true, 0,
         u"before"},
        {"connect status 5 without a text", [] { return std::make_unique<CCMPConnect>(); },
         hes::Map("zuvo.cl.ResConnectV2", {{"status", hes::Int(5)}, {"description", hes::Str("")}}), false, 5,
         u"before"},
        {"connect status 0xFF is unsigned", [] { return std::make_unique<CCMPConnect>(); },
         hes::Map("zuvo.cl.ResConnectV2", {{"status", hes::Int(0xFF)}, {"description", hes::Str("Denied")}}), false,
         255, u"Denied"},
        {"register status 3", [] { return std::make_unique<CCMPRegister>(); },
         hes::Map("zuvo.cl.ResRegister", {{"status", hes::Int(3)}, {"description", "S\x00\x01\xC3\xA9"s}}), false, 3,
         u"\u00E9"},
        {"register without a description", [] { return std::make_unique<CCMPRegister>(); },
         hes::Map("zuvo.cl.ResRegister", {{"status", hes::Int(1)}}), false, 1, u"before"},
        {"behaviour 0xFF is signed", [] { return std::make_unique<CCMPClientBehavior>(); },
         hes::Map("zuvo.cl.ResBehavior", {{"status", hes::Int(0xFF)}, {"desc", hes::Str("later")}}), false, -1,
         u"later"},
        {"behaviour 0x80", [] { return std::make_unique<CCMPClientBehavior>(); },
         hes::Map("zuvo.cl.ResBehavior", {{"status", hes::Int(0x80)}}), false, -128, u"before"},
        {"behaviour ok", [] { return std::make_unique<CCMPClientBehavior>(); },
         hes::Map("zuvo.cl.ResBehavior", {{"status", hes::Int(0x100)}, {"desc", hes::Str("x")}}), true, 0, u"before"},
        // Judged by its header elsewhere: status and text stay untouched.
        {"topology", [] { return std::make_unique<CCCMPTopology>(); },
         hes::Map("zuvo.cl.ResTopology", {{"header", hes::Header(0, 0, 0, -1, 0)}}), true, 77, u"before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto message = c.make();
        ASSERT_TRUE(ReadServerMessage(*message, hes::Reply(c.reply)));
        int status = 77;
        std::u16string description = u"before";
        EXPECT_EQ(message->IsResponseOk(status, description), c.ok);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(description, c.description);
    }
}

TEST(ServerMessages, AReplyForAnotherExchangeIsRefused) {
    CCMPRegister message;
    EXPECT_FALSE(ReadServerMessage(message, hes::Reply(hes::Map("zuvo.cl.ResConnectV2", {{"status", hes::Int(0)}}))));
    // With status 0 and cnc 4711 the registration succeeds with that number.
    CCMPRegister good;
    ASSERT_TRUE(ReadServerMessage(
        good, hes::Reply(hes::Map(
                  "zuvo.cl.ResRegister",
                  {{"resID", hes::Int(0)}, {"header", hes::Header(4711, 0, 0, 0, 0)}, {"status", hes::Int(0)}}))));
    int status = -1;
    std::u16string description;
    int cnc = 0;
    EXPECT_TRUE(good.IsResponseOk(status, description));
    EXPECT_TRUE(good.GetCNC(cnc));
    EXPECT_EQ(cnc, 4711);
}

}  // namespace
