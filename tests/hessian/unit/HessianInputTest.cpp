#include <gtest/gtest.h>

#include <string>

#include "HessianValues.h"
#include "hessian_input.h"
#include "hessian_output.h"
#include "io_exception.h"
#include "string_input_stream.h"

using namespace std::string_literals;
using namespace hessian::wrappers;
using hessian::hessian_input;
using hessian::exceptions::io_exception;
using zuvo::test::Describe;
using zuvo::test::FreeTree;

namespace {

// A source that is not a string_input_stream: the reader then takes every
// byte through the virtual read, and must give the same results.
class ByteStream : public hessian::input_stream {
public:
    explicit ByteStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    int read() override {
        if (m_at >= m_bytes.size()) throw io_exception("string_input_stream::read(): read past end of stream");
        return static_cast<unsigned char>(m_bytes[m_at++]);
    }
    bool at_end() const override { return m_at >= m_bytes.size(); }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

// String: the stream's own copy; Borrowed: the caller's bytes read in place
// (as the proxy reads its reply buffer); Bytes: one virtual read per byte.
enum class Source { String, Borrowed, Bytes };

// Test lines show the source's name, not its bytes.
void PrintTo(Source source, std::ostream* os) {
    *os << (source == Source::String ? "String" : source == Source::Borrowed ? "Borrowed" : "Bytes");
}

hessian::input_stream* MakeStream(Source source, const std::string& bytes) {
    if (source == Source::String) return new hessian::string_input_stream(bytes);
    if (source == Source::Borrowed) return new hessian::string_input_stream(bytes.data(), bytes.size());
    return new ByteStream(bytes);
}

// Objects alive now: the reader must leave this unchanged when it fails.
int64_t Alive() { return Object::created() + Object::copied() - Object::deleted(); }

// Reads a whole reply; the text of the value, or "error: <what>".
std::string ReadReply(const std::string& bytes, Source source) {
    hessian_input in(MakeStream(source, bytes));
    Object* value = nullptr;
    try {
        in.expect_reply_start();
        value = in.readObject();
        in.expect_reply_end();
    } catch (const io_exception& e) {
        FreeTree(value);
        return "error: "s + e.what();
    }
    std::string text = Describe(value);
    FreeTree(value);
    return text;
}

std::string Reply(const std::string& body) { return "r\x01\x00"s + body + "z"; }

class HessianInputTest : public testing::TestWithParam<Source> {};

struct ReadCase {
    const char* name;
    std::string reply;
    std::string value;
};

TEST_P(HessianInputTest, ReadsEachKindOfValue) {
    const std::string text200(200, 'x');
    const ReadCase cases[] = {
        {"null", Reply("N"), "Null"},
        {"true", Reply("T"), "Boolean(true)"},
        {"false", Reply("F"), "Boolean(false)"},
        // The published reply of add2(2, 3).
        {"integer", "r\x01\x00I\x00\x00\x00\x05z"s, "Integer(5)"},
        {"negative integer", Reply("I\xFF\xFF\xFF\xFE"), "Integer(-2)"},
        {"long", Reply("L\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"), "Long(-2)"},
        {"date", Reply("d\x00\x00\x01\x1F\x71\xFB\x04\xCB"s), "Date(1234567890123)"},
        {"double", Reply("D\x40\x04\x00\x00\x00\x00\x00\x00"s), "Double(2.5)"},
        {"string", Reply("S\x00\x05hello"s), "String(\"hello\")"},
        {"string of 200", Reply("S\x00\xC8"s + text200), "String(\"" + text200 + "\")"},
        // Lengths count characters; each keeps the low 8 bits of its code:
        // U+00E9 gives 0xE9, U+6771 gives 0x71.
        {"utf-8 string",
         Reply("S\x00\x03"
               "a\xC3\xA9\xE6\x9D\xB1"s),
         "String(\"a\\xE9q\")"},
        // ASCII is taken eight bytes at a time up to the first character
        // above U+007F, wherever it falls.
        {"ascii run then utf-8",
         Reply("S\x00\x0C"
               "abcdefghi\xC3\xA9jk"s),
         "String(\"abcdefghi\\xE9jk\")"},
        {"utf-8 at the eighth byte",
         Reply("S\x00\x09"
               "abcdefg\xC3\xA9z"s),
         "String(\"abcdefg\\xE9z\")"},
        {"xml", Reply("X\x00\x04<a/>"s), "Xml(\"<a/>\")"},
        {"binary", Reply("B\x00\x03\x01\x02\x03"s), "Binary(3:\"\\x01\\x02\\x03\")"},
        {"empty binary", Reply("B\x00\x00"s), "Binary(0:\"\")"},
        {"chunked binary",
         Reply("b\x00\x02"
               "abb\x00\x01"
               "cB\x00\x01"
               "d"s),
         "Binary(4:\"abcd\")"},
        // The type and length of a list come first, in either order.
        {"typed list", Reply("Vt\x00\x04listl\x00\x00\x00\x02I\x00\x00\x00\x01I\x00\x00\x00\x02z"s),
         "List[Integer(1), Integer(2)]"},
        {"list with length then type", Reply("Vl\x00\x00\x00\x01t\x00\x00Nz"s), "List[Null]"},
        {"empty list", Reply("Vz"), "List[]"},
        {"nested lists", Reply("VVzVTzz"), "List[List[], List[Boolean(true)]]"},
        {"typed map",
         Reply("Mt\x00\x03mapS\x00\x01"
               "bI\x00\x00\x00\x02S\x00\x01"
               "aNz"s),
         "Map{\"a\": Null, \"b\": Integer(2)}"},
        {"map with the empty key", Reply("MNI\x00\x00\x00\x01z"s), "Map{\"\": Integer(1)}"},
        {"repeated key keeps the first", Reply("MS\x00\x01kI\x00\x00\x00\x01S\x00\x01kVTzz"s),
         "Map{\"k\": Integer(1)}"},
        {"reference", Reply("R\x00\x00\x00\x01"s), "Ref"},
        // The published fault example.
        {"fault",
         Reply("fS\x00\x04"
               "codeS\x00\x10ServiceExceptionS\x00\x07messageS\x00\x0e"
               "File Not Found"
               "S\x00\x06"
               "detailMt\x00\x1djava.io.FileNotFoundExceptionz"s),
         "Fault(ServiceException|File Not Found)"},
        // The servers put the code in the message.
        {"fault with the code in brackets",
         Reply("fS\x00\x04"
               "codeS\x00\x01xS\x00\x07messageS\x00\x0f[E12]Bad thingsS\x00\x06"
               "detailN"s),
         "Fault([E12|Bad things)"},
        {"fault inside a list",
         Reply("VfS\x00\x00S\x00\x01"
               "cS\x00\x00S\x00\x01mS\x00\x00Nz"s),
         "List[Fault(c|m)]"},
        // Without detail, as a fault is written when it has none: the "z"
        // after the message closes the fault and then the reply or list.
        {"fault without detail",
         "r\x01\x00"
         "fS\x00\x04"
         "codeS\x00\x10ServiceExceptionS\x00\x07messageS\x00\x09no detailzz"s,
         "Fault(ServiceException|no detail)"},
        {"fault without detail, code in brackets",
         "r\x01\x00"
         "fS\x00\x00S\x00\x01xS\x00\x00S\x00\x06[E7]hiz"s,
         "Fault([E7|hi)"},
        {"fault without detail inside a list",
         Reply("VfS\x00\x00S\x00\x01"
               "cS\x00\x00S\x00\x01mz"s),
         "List[Fault(c|m)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t before = Alive();
        EXPECT_EQ(ReadReply(c.reply, GetParam()), c.value);
        EXPECT_EQ(Alive(), before);
    }
}

struct FailCase {
    const char* name;
    std::string reply;
    std::string error;
};

TEST_P(HessianInputTest, MalformedRepliesFailWithoutLeaking) {
    const std::string pastEnd = "error: string_input_stream::read(): read past end of stream";
    const FailCase cases[] = {
        {"empty", "", pastEnd},
        {"no value", "r\x01\x00"s, pastEnd},
        {"no closing z", "r\x01\x00I\x00\x00\x00\x05"s, pastEnd},
        {"cut integer", "r\x01\x00I\x00\x00"s, pastEnd},
        {"not a reply", "c\x01\x00Nz"s, "error: expected hessian reply at c"},
        {"wrong end", "r\x01\x00Nq"s, "error: expected end of reply at q"},
        {"chunked string",
         "r\x01\x00s\x00\x01"
         "aS\x00\x01"
         "bz"s,
         "error: hessian_input::readObject(): tag s cannot be handled"},
        {"unknown tag in a list", "r\x01\x00VI\x00\x00\x00\x01xz"s,
         "error: hessian_input::readObject(): tag x cannot be handled"},
        {"continuation byte as lead", "r\x01\x00S\x00\x01\x80z"s, "error: bad utf-8 encoding"},
        {"four-byte utf-8", "r\x01\x00S\x00\x01\xF0\x9F\x98\x80z"s, "error: bad utf-8 encoding"},
        {"string longer than the reply",
         "r\x01\x00S\xFF\xFF"
         "abc"s,
         pastEnd},
        {"cut utf-8 character", "r\x01\x00S\x00\x01\xE6\x9D"s, pastEnd},
        {"binary longer than the reply",
         "r\x01\x00"
         "B\xFF\xFF"
         "abc"s,
         pastEnd},
        {"binary chunk not followed by bytes",
         "r\x01\x00"
         "b\x00\x01"
         "aSz"s,
         "error: expected bytes at S"},
        {"map key not a string", "r\x01\x00MI\x00\x00\x00\x01Nz"s, "error: expected string at I"},
        {"list never closed",
         "r\x01\x00VI\x00\x00\x00\x01S\x00\x01"
         "aVS\x00\x01"
         "b"s,
         pastEnd},
        {"map never closed",
         "r\x01\x00MS\x00\x01"
         "aVI\x00\x00\x00\x01zS\x00\x01"
         "bMS\x00\x01"
         "cT"s,
         pastEnd},
        {"bad value deep inside",
         "r\x01\x00VMS\x00\x01"
         "aVTTS\x00\x01\xFFzzz"s,
         "error: bad utf-8 encoding"},
        {"cut list length", "r\x01\x00Vl\x00\x00"s, pastEnd},
        {"fault key not a string",
         "r\x01\x00"
         "fI\x00\x00\x00\x01z"s,
         "error: expected string at I"},
        {"fault detail not a map",
         "r\x01\x00"
         "fS\x00\x00S\x00\x00S\x00\x00S\x00\x00S\x00\x00S\x00\x00zz"s,
         "error: expected map at S"},
        {"fault detail without its key",
         "r\x01\x00"
         "fS\x00\x00S\x00\x00S\x00\x00S\x00\x00Mzz"s,
         "error: expected string at M"},
        {"fault cut after its message",
         "r\x01\x00"
         "fS\x00\x00S\x00\x00S\x00\x00S\x00\x00"s,
         pastEnd},
        {"fault detail cut",
         "r\x01\x00"
         "fS\x00\x00S\x00\x00S\x00\x00S\x00\x00S\x00\x00MS\x00\x01kV"s,
         pastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t before = Alive();
        EXPECT_EQ(ReadReply(c.reply, GetParam()), c.error);
        EXPECT_EQ(Alive(), before);
    }
}

TEST_P(HessianInputTest, NestingIsCappedAt64) {
    // Lists inside lists, or maps each holding the next under the empty key.
    auto nested = [](int depth, char open) {
        const auto levels = static_cast<size_t>(depth);
        if (open == 'V') return std::string(levels, 'V') + std::string(levels, 'z');
        std::string body;
        for (size_t i = 1; i < levels; ++i) body += "MN";
        return body + "Mz" + std::string(levels - 1, 'z');
    };
    for (char open : {'V', 'M'}) {
        SCOPED_TRACE(std::string(1, open));
        int64_t before = Alive();
        EXPECT_EQ(ReadReply(Reply(nested(64, open)), GetParam()).rfind("error", 0), std::string::npos);
        EXPECT_EQ(ReadReply(Reply(nested(65, open)), GetParam()),
                  "error: hessian_input::readObject(): lists and maps nested deeper than 64");
        // Far deeper than any stack could take unchecked.
        EXPECT_EQ(ReadReply(Reply(nested(100000, open)), GetParam()),
                  "error: hessian_input::readObject(): lists and maps nested deeper than 64");
        EXPECT_EQ(Alive(), before);
    }
    // A fault's detail counts as one level.
    std::string fault = "fS\x00\x00S\x00\x00S\x00\x00S\x00\x00S\x00\x00"s;
    EXPECT_EQ(ReadReply(Reply(nested(63, 'V').insert(63, fault + "Mz")), GetParam()).rfind("error", 0),
              std::string::npos);
    EXPECT_EQ(ReadReply(Reply(nested(64, 'V').insert(64, fault + "Mz")), GetParam()),
              "error: hessian_input::readObject(): lists and maps nested deeper than 64");
}

INSTANTIATE_TEST_SUITE_P(Sources, HessianInputTest, testing::Values(Source::String, Source::Borrowed, Source::Bytes),
                         [](const auto& info) {
                             return info.param == Source::String     ? "String"
                                    : info.param == Source::Borrowed ? "Borrowed"
                                                                     : "Bytes";
                         });

TEST(HessianInput, ATextReadKeepsItsCharactersInCopiesAfterTheValueIsGone) {
    // The reader stores a text together with its value; copies own theirs.
    hessian_input in(
        new hessian::string_input_stream("r\x01\x00VS\x00\x15"
                                         "access-point-0001-abcX\x00\x02<>zz"s));
    in.expect_reply_start();
    Object* value = in.readObject();
    in.expect_reply_end();
    auto* list = dynamic_cast<List*>(value);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->elements().size(), 2u);
    auto* text = dynamic_cast<String*>(list->elements().front());
    auto* xml = dynamic_cast<Xml*>(list->elements().back());
    ASSERT_NE(text, nullptr);
    ASSERT_NE(xml, nullptr);
    String copy(*text);
    String assigned("something longer than any short-string buffer");
    assigned = *text;
    Xml xmlCopy(*xml);
    EXPECT_TRUE(*xml < *text);
    FreeTree(value);
    EXPECT_EQ(copy.value(), "access-point-0001-abc");
    EXPECT_EQ(assigned.value(), "access-point-0001-abc");
    EXPECT_EQ(static_cast<std::string>(xmlCopy), "<>");
    EXPECT_EQ(xmlCopy.classname(), "Xml");
}

TEST(HessianInput, AFailureAtTheEndLeavesTheValueAlreadyRead) {
    hessian_input in(new hessian::string_input_stream("r\x01\x00VI\x00\x00\x00\x07zq"s));
    in.expect_reply_start();
    Object* value = in.readObject();
    EXPECT_EQ(Describe(value), "List[Integer(7)]");
    EXPECT_THROW(in.expect_reply_end(), io_exception);
    FreeTree(value);
}

TEST(HessianInput, EveryValueOurWriterWritesReadsBack) {
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    List* call = new List({new Null(), new Boolean(true), new Integer(-123456), new Long(INT64_MIN),
                           new Date(1700000000000LL), new Double(-0.1), new String("text"), new Xml("<x>y</x>"),
                           new Binary(big), new List({new List({})}),
                           new Map({{"one", new Integer(1)}, {"", new String("empty key")}})});
    std::string body;
    hessian::hessian_output().write_object(body, call);
    std::string read = ReadReply(Reply(body), Source::String);
    std::string expected = Describe(call);
    EXPECT_EQ(read, expected);
    // The binary's bytes themselves, not only its size.
    hessian_input in(new hessian::string_input_stream(Reply(body)));
    in.expect_reply_start();
    Object* value = in.readObject();
    auto* list = dynamic_cast<List*>(value);
    ASSERT_NE(list, nullptr);
    auto elements = list->value();
    EXPECT_EQ(dynamic_cast<Binary*>(*std::next(elements.begin(), 8))->value(), big);
    FreeTree(value);
    FreeTree(call);
}

TEST(HessianInput, StringStreamReadsItsOwnCopyToTheEnd) {
    std::string bytes = "ab";
    hessian::string_input_stream in(bytes);
    bytes[0] = 'x';
    EXPECT_FALSE(in.at_end());
    EXPECT_EQ(in.read(), 'a');
    EXPECT_EQ(in.read(), 'b');
    EXPECT_TRUE(in.at_end());
    try {
        in.read();
        ADD_FAILURE();
    } catch (const io_exception& e) {
        EXPECT_STREQ(e.what(), "string_input_stream::read(): read past end of stream");
    }
    hessian::string_input_stream high("\xFF");
    EXPECT_EQ(high.read(), 255);

    // A copy goes on from where the original was, over the same bytes,
    // whether the original owned them or read the caller's.
    const std::string caller = "xyz";
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "owned" : "borrowed");
        auto* original = owned ? new hessian::string_input_stream(caller)
                               : new hessian::string_input_stream(caller.data(), caller.size());
        EXPECT_EQ(original->read(), 'x');
        hessian::string_input_stream copy(*original);
        hessian::string_input_stream assigned("");
        assigned = *original;
        delete original;
        EXPECT_EQ(copy.read(), 'y');
        EXPECT_EQ(copy.read(), 'z');
        EXPECT_TRUE(copy.at_end());
        EXPECT_EQ(assigned.read(), 'y');
    }
}

}  // namespace
