// The RPC facade against the reference Java peer, through the product's own
// web client: the product addresses its default server on port 80, and the
// outside-hosts table routes that to the peer's loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "CZuvoHessian.h"
#include "HessianPeer.h"
#include "HessianValues.h"
#include "MachineRootFixture.h"
#include "hessian_proxy.h"
#include "platform/OutsideHosts.h"

using namespace std::string_literals;
using namespace hessian::wrappers;
using zuvo::test::Describe;
using zuvo::test::FreeTree;
using zuvo::test::HessianPeer;

namespace {

const std::u16string kPeerCookie = u"HSID=peer42; Path=/";

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

// Objects alive now: a call must leave this unchanged once its result is freed.
int64_t Alive() { return Object::created() + Object::copied() - Object::deleted(); }

// Arguments owned by the test: the list and its elements, nested ones too.
class Args {
public:
    explicit Args(List::list_type values) : m_list(std::move(values)) {}
    ~Args() {
        for (Object* value : m_list.value()) FreeTree(value);
    }
    List* get() { return &m_list; }

private:
    List m_list;
};

class FacadePeer : public zuvo::test::ServerPeerTest {
protected:
    void SetUp() override {
        ServerPeerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_facade.CreateConnection(s_server->c_str(), HessianPeer::kPath));
    }

    // The call's text form ("Integer(5)", ...), or "false" when CallMethod fails.
    std::string Call(const char* method, List::list_type args) {
        Args owned(std::move(args));
        Object* out = nullptr;
        if (!m_facade.CallMethod(method, &out, owned.get())) return "false";
        std::string text = Describe(out);
        FreeTree(out);
        return text;
    }

    CZuvoHessian m_facade;
};

TEST_F(FacadePeer, SendClientRequestPostsTheExactCallToThePathOnPort80) {
    Args args({new Binary("\x01\x02\x03")});
    Object* out = nullptr;
    ASSERT_TRUE(m_facade.CallMethod("sendClientRequest", &out, args.get()));
    EXPECT_EQ(Describe(out), "Binary(3:\"\\x01\\x02\\x03\")");
    CZuvoHessian::FreeObject(out);
    EXPECT_EQ(std::u16string(m_facade.GetHessianProxy()->cookie()), kPeerCookie);

    out = nullptr;
    ASSERT_TRUE(m_facade.CallMethod("lastRequest", &out, nullptr));
    auto* seen = dynamic_cast<Map*>(out);
    ASSERT_NE(seen, nullptr) << Describe(out);
    Map::map_type fields = seen->value();
    ASSERT_EQ(fields.size(), 3u) << Describe(out);
    EXPECT_EQ(Describe(fields["path"]), "String(\"/remoting/HessianService\")");
    // Port 80 is the default port, which the Host line leaves out.
    EXPECT_EQ(Describe(fields["host"]), "String(\"" + *s_server + "\")");
    auto* body = dynamic_cast<Binary*>(fields["body"]);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->value(), "c\x01\x00m\x00\x11sendClientRequestB\x00\x03\x01\x02\x03z"s);
    FreeTree(out);
}

TEST_F(FacadePeer, EachKindOfValueComesBack) {
    for (const auto& [kind, expected] : zuvo::test::kPeerValueKinds) {
        SCOPED_TRACE(kind);
        const int64_t before = Alive();
        EXPECT_EQ(Call("get", {new String(kind)}), expected);
        EXPECT_EQ(Alive(), before);
    }
}

TEST_F(FacadePeer, TheJavaSideReadsEveryArgumentTheFacadeWrites) {
    EXPECT_EQ(Call("checkArgs",
                   {new Integer(42), new Integer(-7), new Long(1LL << 40), new Long(-2), new Double(2.5),
                    new Boolean(true), new Boolean(false), new Null(), new String("hello, peer"), new String(""),
                    new Date(1234567890123LL), new Binary("\x01\x02\x03"), new Binary(""), new Binary(Pattern(70000)),
                    new List({new Integer(1), new String("two"), new Null()}), new List({}),
                    new Map({{"", new Boolean(true)}, {"a", new Integer(1)}, {"b", new String("x")}})}),
              "String(\"ok\")");
}

TEST_F(FacadePeer, LargeRequestsGoWholeAndRepliesBeyondTheReplyBufferFail) {
    // Beyond the 102400 bytes the request buffer starts with; then a small
    // one again, in the grown buffer.
    const std::string big = Pattern(150000);
    Args bigArgs({new Binary(big)});
    Object* out = nullptr;
    ASSERT_TRUE(m_facade.CallMethod("sendClientRequest", &out, bigArgs.get()));
    auto* echoed = dynamic_cast<Binary*>(out);
    ASSERT_NE(echoed, nullptr) << Describe(out);
    EXPECT_EQ(echoed->value(), big);
    CZuvoHessian::FreeObject(out);
    EXPECT_EQ(Call("sendClientRequest", {new Binary("\x07")}), "Binary(1:\"\\x07\")");

    // A reply that fits the 204800-byte reply buffer, and one that does not:
    // the web client cuts it there and the cut reply does not parse.
    EXPECT_EQ(Call("bytes", {new Integer(200000)}), "Binary(200000)");
    EXPECT_EQ(Call("bytes", {new Integer(210000)}), "false");
}

// Replies that are cut, malformed or hostile: the call fails, or keeps the
// value when only the closing byte is wrong, and nothing built is left
// behind (the balance below here, leak checks under the sanitizers).
TEST_F(FacadePeer, MalformedAndTruncatedRepliesFailWithoutLeaking) {
    struct Case {
        const char* name;
        std::string reply;
        std::string result;
    };
    const std::string deep = std::string(65, 'V') + std::string(65, 'z');
    const Case cases[] = {
        {"empty body", "", "false"},
        {"not a reply", "<html>502 Bad Gateway</html>", "false"},
        {"start only", "r\x01\x00"s, "false"},
        {"cut in a string",
         "r\x01\x00S\x00\x05"
         "ab"s,
         "false"},
        {"cut in a list",
         "r\x01\x00VS\x00\x01"
         "aS\x00\x01"
         "bV"
         "I\x00\x00\x00\x01"s,
         "false"},
        {"cut in a map", "r\x01\x00MS\x00\x01kVS\x00\x01vzS\x00\x01q"s, "false"},
        {"binary longer than the bytes",
         "r\x01\x00"
         "B\xff\xff"s +
             std::string(10, 'x') + "z",
         "false"},
        {"binary chunks cut",
         "r\x01\x00"
         "b\x80\x00"s +
             std::string(32768, 'x'),
         "false"},
        {"unknown tag inside a list",
         "r\x01\x00VS\x00\x01"
         "aQz"s,
         "false"},
        {"chunked string",
         "r\x01\x00s\x00\x02"
         "abS\x00\x01"
         "cz"s,
         "false"},
        {"bad UTF-8",
         "r\x01\x00S\x00\x01\xff"
         "z"s,
         "false"},
        {"map key not a string", "r\x01\x00MS\x00\x01kNI\x00\x00\x00\x01Nz"s, "false"},
        {"fault detail not a map",
         "r\x01\x00"
         "fS\x00\x04"
         "codeS\x00\x01"
         "cS\x00\x07"
         "messageS\x00\x01mS\x00\x06"
         "detailIz"s,
         "false"},
        {"nested deeper than 64", "r\x01\x00"s + deep + "z", "false"},
        // The value is read; only the end is missing or wrong.
        {"no closing byte", "r\x01\x00I\x00\x00\x00\x05"s, "Integer(5)"},
        {"wrong closing byte",
         "r\x01\x00VS\x00\x01"
         "azX"s,
         "List[String(\"a\")]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_facade.GetHessianProxy()->clear_cookie();
        const int64_t before = Alive();
        Args args({new Binary(c.reply)});
        Object* out = reinterpret_cast<Object*>(0x1);
        bool ok = m_facade.CallMethod("raw", &out, args.get());
        if (c.result == "false") {
            EXPECT_FALSE(ok);
            EXPECT_EQ(out, reinterpret_cast<Object*>(0x1)) << "the out value must stay untouched";
        } else {
            ASSERT_TRUE(ok);
            EXPECT_EQ(Describe(out), c.result);
            FreeTree(out);
        }
        // Only a reply read to its end passes the server's cookie on.
        EXPECT_EQ(std::u16string(m_facade.GetHessianProxy()->cookie()), u"");
        EXPECT_EQ(Alive(), before + 2);  // the argument list and its Binary
    }
    // The facade goes on serving.
    EXPECT_EQ(Call("get", {new String("int")}), "Integer(-1234567)");
}

TEST_F(FacadePeer, CancelFromAnotherThreadEndsACallWhoseReplyIsHeldBack) {
    Args args({new Integer(60000)});
    Object* const untouched = reinterpret_cast<Object*>(0x1);
    Object* out = untouched;
    std::packaged_task<bool()> call([&] { return m_facade.CallMethod("hold", &out, args.get()); });
    std::future<bool> result = call.get_future();
    std::thread caller(std::move(call));

    // The peer has the whole call once it says so: the post is then waiting
    // for the reply, and the cancel has a post to close.
    const bool held = s_peer->WaitForLine("HOLDING", 60000);
    m_facade.CancelCurrentCall();
    // Well inside the web client's 30-second receive time-out, so the call
    // cannot have ended by that time-out instead.
    const bool ended = result.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    caller.join();
    ASSERT_TRUE(held) << "the peer never received the call";
    EXPECT_TRUE(ended) << "the cancelled call did not end";
    EXPECT_FALSE(result.get());
    EXPECT_EQ(out, untouched);

    // The cancel closed that post only: the next call goes through.
    EXPECT_EQ(Call("get", {new String("boolean")}), "Boolean(true)");
}

}  // namespace
