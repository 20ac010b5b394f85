// Our writer and reader against the reference Java implementation, over
// plain HTTP on loopback.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "HessianPeer.h"
#include "HessianValues.h"
#include "LoopbackHttp.h"
#include "hessian_input.h"
#include "hessian_output.h"
#include "io_exception.h"
#include "string_input_stream.h"

using namespace hessian::wrappers;
using zuvo::test::Describe;
using zuvo::test::FreeTree;
using zuvo::test::HessianPeer;

namespace {

std::string PeerPattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

struct TreeFree {
    void operator()(Object* o) const { FreeTree(o); }
};
using Tree = std::unique_ptr<Object, TreeFree>;

class JavaPeerCodec : public testing::Test {
protected:
    static void SetUpTestSuite() { s_peer = new HessianPeer(); }
    static void TearDownTestSuite() {
        delete s_peer;
        s_peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_peer->Ready()) << "the Java peer did not start"; }

    // Posts the call and reads the reply; null (with a test failure) when
    // either side fails.
    static Tree Call(const std::string& method, const std::vector<const Object*>& args) {
        hessian::hessian_output out;
        std::string call;
        out.begin_call(call, method);
        for (const Object* arg : args) out.write_object(call, arg);
        out.end_call(call);
        zuvo::test::HttpReply reply = zuvo::test::HttpPost(s_peer->Address(), s_peer->Port(), HessianPeer::kPath, call);
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.status, 200);
        hessian::hessian_input in(new hessian::string_input_stream(reply.body));
        try {
            in.expect_reply_start();
            Tree value(in.readObject());
            in.expect_reply_end();
            return value;
        } catch (const hessian::exceptions::io_exception& e) {
            ADD_FAILURE() << method << ": " << e.what();
            return nullptr;
        }
    }

    static HessianPeer* s_peer;
};

HessianPeer* JavaPeerCodec::s_peer = nullptr;

TEST_F(JavaPeerCodec, TheJavaReaderFindsExactlyWhatOurWriterSent) {
    Tree args(
        new List({new Integer(42), new Integer(-7), new Long(1LL << 40), new Long(-2), new Double(2.5),
                  new Boolean(true), new Boolean(false), new Null(), new String("hello, peer"), new String(""),
                  new Date(1234567890123LL), new Binary("\x01\x02\x03"), new Binary(""), new Binary(PeerPattern(70000)),
                  new List({new Integer(1), new String("two"), new Null()}), new List({}),
                  new Map({{"", new Boolean(true)}, {"a", new Integer(1)}, {"b", new String("x")}})}));
    auto list = static_cast<List*>(args.get())->value();
    Tree reply = Call("checkArgs", std::vector<const Object*>(list.begin(), list.end()));
    EXPECT_EQ(Describe(reply.get()), "String(\"ok\")");
    // The Java reader takes XML only as text; the peer checks the tag itself.
    Xml xml("<a>b</a>");
    EXPECT_EQ(Describe(Call("checkXml", {&xml}).get()), "String(\"ok\")");
}

TEST_F(JavaPeerCodec, EveryKindTheJavaWriterSendsIsRead) {
    for (const auto& [kind, expected] : zuvo::test::kPeerValueKinds) {
        SCOPED_TRACE(kind);
        String arg(kind);
        Tree reply = Call("get", {&arg});
        EXPECT_EQ(Describe(reply.get()), expected);
        if (std::string(kind) == "binary" && reply) {
            EXPECT_EQ(static_cast<Binary*>(reply.get())->value(), PeerPattern(70000));
        }
    }
}

TEST_F(JavaPeerCodec, ValuesComeBackThroughTheJavaPeerUnchanged) {
    std::vector<std::function<Object*()>> values = {
        [] { return new Integer(-99); },
        [] { return new Long(INT64_MAX); },
        [] { return new Double(-1.0e-300); },
        [] { return new Boolean(false); },
        [] { return new Null(); },
        [] { return new String("plain ASCII text"); },
        [] { return new Date(0); },
        [] { return new Binary(PeerPattern(100000)); },
        [] {
            return new List({new Integer(1), new List({new String("in")}), new Null()});
        },
        [] {
            return new Map({{"x", new Double(0.5)}, {"y", new Map({{"z", new Long(3)}})}});
        },
    };
    for (auto& make : values) {
        Tree value(make());
        SCOPED_TRACE(Describe(value.get()));
        Tree reply = Call("echo", {value.get()});
        EXPECT_EQ(Describe(reply.get()), Describe(value.get()));
    }
}

TEST_F(JavaPeerCodec, TextsWithBytesAbove0x7FReachTheJavaPeerAsTheCharactersOfTheSameValue) {
    // The peer's text form quotes every character outside printable ASCII.
    String text("caf\xE9 \x80\xFF");
    Tree described = Call("describe", {&text});
    ASSERT_TRUE(described && described->classname() == "String") << Describe(described.get());
    EXPECT_EQ(static_cast<String*>(described.get())->value(), "\"caf\\u00E9 \\u0080\\u00FF\"");
    // Back unchanged: a string, a map key and value.
    Map map({{"k\xE9y", new String("v\xFC")}, {"plain", new Integer(1)}});
    EXPECT_EQ(Describe(Call("echo", {&text}).get()), Describe(&text));
    EXPECT_EQ(Describe(Call("echo", {&map}).get()), Describe(&map));
    for (auto& entry : map.value()) delete entry.second;
    // A method name too: the peer names it in its fault.
    Tree fault = Call("m\xE9thode", {});
    ASSERT_TRUE(fault && fault->classname() == "Fault") << Describe(fault.get());
    EXPECT_EQ(static_cast<Fault*>(fault.get())->message(), "no method m\xE9thode");
}

TEST_F(JavaPeerCodec, AFaultWithoutDetailIsReadAsAFault) {
    String kind("fault without detail");
    EXPECT_EQ(Describe(Call("get", {&kind}).get()), "Fault([E7|No detail)");
}

TEST_F(JavaPeerCodec, AnUnknownMethodGivesAFault) {
    Tree reply = Call("noSuchMethod", {});
    EXPECT_EQ(Describe(reply.get()), "Fault(NoSuchMethodException|no method noSuchMethod)");
}

}  // namespace
