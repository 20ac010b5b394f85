#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HessianValues.h"
#include "hessian_input.h"
#include "hessian_output.h"
#include "string_input_stream.h"
#include "io_exception.h"

using namespace std::string_literals;
using namespace hessian::wrappers;
using hessian::hessian_output;
using hessian::exceptions::io_exception;
using zuvo::test::FreeTree;
using zuvo::test::QuoteBytes;

namespace {

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

std::string Written(const Object* value) {
    std::string out;
    hessian_output().write_object(out, value);
    return out;
}

struct WriteCase {
    const char* name;
    std::function<Object*()> make;
    std::string bytes;
};

TEST(HessianOutput, WritesEachValueClassByItsName) {
    const WriteCase cases[] = {
        {"null", [] { return new Null(); }, "N"},
        {"null pointer", []() -> Object* { return nullptr; }, "N"},
        {"true", [] { return new Boolean(true); }, "T"},
        {"false", [] { return new Boolean(false); }, "F"},
        {"integer", [] { return new Integer(0x01020304); }, "I\x01\x02\x03\x04"},
        {"negative integer", [] { return new Integer(-2); }, "I\xFF\xFF\xFF\xFE"},
        {"long", [] { return new Long(-2); }, "L\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE"},
        {"date", [] { return new Date(1234567890123LL); }, "d\x00\x00\x01\x1F\x71\xFB\x04\xCB"s},
        {"double", [] { return new Double(2.5); }, "D\x40\x04\x00\x00\x00\x00\x00\x00"s},
        {"string", [] { return new String("hello"); }, "S\x00\x05hello"s},
        {"empty string", [] { return new String(""); }, "S\x00\x00"s},
        {"xml", [] { return new Xml("<a/>"); }, "X\x00\x04<a/>"s},
        {"binary", [] { return new Binary("\x01\x02\x03"); }, "B\x00\x03\x01\x02\x03"s},
        {"empty binary", [] { return new Binary(""); }, "B\x00\x00"s},
        {"binary of one whole chunk", [] { return new Binary(Pattern(32768)); }, "B\x80\x00"s + Pattern(32768)},
        {"binary one byte over a chunk", [] { return new Binary(Pattern(32769)); },
         "b\x80\x00"s + Pattern(32768) + "B\x00\x01"s + Pattern(32769).substr(32768)},
        // 70000 = 2 * 32768 + 4464 (0x1170).
        {"binary of 70000 bytes", [] { return new Binary(Pattern(70000)); },
         "b\x80\x00"s + Pattern(70000).substr(0, 32768) + "b\x80\x00"s + Pattern(70000).substr(32768, 32768) +
             "B\x11\x70"s + Pattern(70000).substr(65536)},
        {"empty list", [] { return new List({}); }, "Vz"},
        {"list of a null", [] { return new List({new Null()}); }, "VNz"},
        {"list of two",
         [] {
             return new List({new Integer(1), new String("a")});
         },
         "VI\x00\x00\x00\x01S\x00\x01"
         "az"s},
        {"nested list",
         [] {
             return new List({new List({}), new List({new Boolean(true)})});
         },
         "VVzVTzz"},
        // Keys in key order, each as a string; no type.
        {"map",
         [] {
             return new Map({{"b", new Integer(2)}, {"a", new Null()}});
         },
         "MS\x00\x01"
         "aNS\x00\x01"
         "bI\x00\x00\x00\x02z"s},
        {"empty map", [] { return new Map({}); }, "Mz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object* value = c.make();
        EXPECT_EQ(QuoteBytes(Written(value)), QuoteBytes(c.bytes));
        FreeTree(value);
    }
}

TEST(HessianOutput, ReferencesAndRemotesGoAsNullWithADiagnostic) {
    Ref ref(3);
    Remote remote;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Written(&ref), "N");
    EXPECT_EQ(Written(&remote), "N");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "write_ref not implemented properly\nwrite_ref not implemented properly\n");
}

TEST(HessianOutput, PublishedCallExamples) {
    hessian_output out;
    std::string call;
    // add2(2, 3)
    out.begin_call(call, "add2");
    Integer two(2), three(3);
    out.write_object(call, &two);
    out.write_object(call, &three);
    out.end_call(call);
    EXPECT_EQ(QuoteBytes(call), QuoteBytes("c\x01\x00m\x00\x04"
                                           "add2I\x00\x00\x00\x02I\x00\x00\x00\x03z"s));

    // The service's request: one Binary of three bytes. begin_call starts
    // afresh in the same string.
    out.begin_call(call, "sendClientRequest");
    Binary packet("\x01\x02\x03");
    out.write_object(call, &packet);
    out.end_call(call);
    EXPECT_EQ(QuoteBytes(call), QuoteBytes("c\x01\x00m\x00\x11sendClientRequestB\x00\x03\x01\x02\x03z"s));
}

TEST(HessianOutput, UnknownClassesThrowAndNameTheClass) {
    Object bare;
    Fault fault("c", "m");
    for (const Object* value : {static_cast<const Object*>(&bare), static_cast<const Object*>(&fault)}) {
        std::string call;
        testing::internal::CaptureStderr();
        try {
            hessian_output().write_object(call, value);
            ADD_FAILURE() << "no exception for " << value->classname();
        } catch (const io_exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "hessian_output::write_object(): come on, really, what kind of Object is " + value->classname());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "write_object: object is of unknown type " + value->classname() + "\n");
    }
    // The same inside a list: the whole call fails.
    List list({new Integer(1), new Object()});
    std::string call;
    testing::internal::CaptureStderr();
    EXPECT_THROW(hessian_output().write_object(call, &list), io_exception);
    testing::internal::GetCapturedStderr();
    for (Object* element : list.value()) delete element;
}

TEST(HessianOutput, BytesAbove0x7FGoOutAsTheirCharactersInUtf8CountedInCharacters) {
    // Each byte is the character of the same value: 0xE9 is U+00E9, two
    // bytes of UTF-8; the length counts characters, not bytes.
    const WriteCase cases[] = {
        {"string", [] { return new String("caf\xE9"); },
         "S\x00\x04"
         "caf\xC3\xA9"s},
        {"lowest and highest", [] { return new String("\x80\xFF"); }, "S\x00\x02\xC2\x80\xC3\xBF"s},
        {"ascii unchanged", [] { return new String("a\x7F"); },
         "S\x00\x02"
         "a\x7F"s},
        {"xml", [] { return new Xml("<a>\xFC</a>"); }, "X\x00\x08<a>\xC3\xBC</a>"s},
        {"map key and value",
         [] {
             return new Map({{"k\xE9", new String("\xE9")}});
         },
         "MS\x00\x02k\xC3\xA9S\x00\x01\xC3\xA9z"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object* value = c.make();
        EXPECT_EQ(QuoteBytes(Written(value)), QuoteBytes(c.bytes));
        FreeTree(value);
    }
    std::string call;
    hessian_output().begin_call(call, "get\xE9");
    EXPECT_EQ(QuoteBytes(call), QuoteBytes("c\x01\x00m\x00\x04get\xC3\xA9"s));

    // Every byte value reads back as itself.
    std::string all(256, '\0');
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i);
    String text(all);
    std::string reply = "r\x01\x00"s + Written(&text) + "z";
    hessian::hessian_input in(new hessian::string_input_stream(reply));
    in.expect_reply_start();
    Object* back = in.readObject();
    in.expect_reply_end();
    ASSERT_EQ(back->classname(), "String");
    EXPECT_EQ(QuoteBytes(static_cast<String*>(back)->value()), QuoteBytes(all));
    FreeTree(back);

    // The limit counts characters: 65535 of two bytes each still fit.
    String widest(std::string(65535, '\xFF'));
    EXPECT_EQ(Written(&widest).size(), 3u + 2 * 65535);
    String tooWide(std::string(65536, '\xFF'));
    EXPECT_THROW(Written(&tooWide), io_exception);
}

TEST(HessianOutput, TextsBeyondATwoByteLengthAreRefused) {
    // 65535 bytes is the longest a length can give; one more cannot be
    // written (the length would wrap and corrupt the call).
    String longest(std::string(65535, 'a'));
    EXPECT_EQ(Written(&longest).substr(0, 3), "S\xFF\xFF");
    String tooLong(std::string(65536, 'a'));
    Xml tooLongXml(std::string(65536, 'a'));
    Map tooLongKey({{std::string(65536, 'k'), nullptr}});
    std::string call;
    EXPECT_THROW(hessian_output().write_object(call, &tooLong), io_exception);
    EXPECT_THROW(hessian_output().write_object(call, &tooLongXml), io_exception);
    EXPECT_THROW(hessian_output().write_object(call, &tooLongKey), io_exception);
    EXPECT_THROW(hessian_output().begin_call(call, std::string(65536, 'm')), io_exception);
}

}  // namespace
