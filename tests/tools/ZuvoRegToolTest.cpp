#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "ToolRun.h"

namespace {

using zuvo::test::RunTool;
using zuvo::test::ToolResult;

const std::string kKey = "HKLM\\Software\\Telvora\\Zuvo";

class ZuvoRegTool : public zuvo::test::MachineRootTest {
protected:
    static ToolResult Reg(const std::vector<std::string>& args) { return RunTool(ZUVO_REG_PROGRAM, args); }
};

struct Accepted {
    const char* label;
    std::vector<std::string> typeAndData;
    std::string got;  // what get prints
};

TEST_F(ZuvoRegTool, SetTakesTheDocumentedDataForms) {
    const Accepted cases[] = {
        {"decimal", {"REG_DWORD", "42"}, "42\n"},
        {"hex", {"REG_DWORD", "0x2A"}, "42\n"},
        {"leading zeros stay decimal", {"REG_DWORD", "010"}, "10\n"},
        {"largest dword", {"REG_DWORD", "4294967295"}, "4294967295\n"},
        {"largest qword", {"REG_QWORD", "0xffffffffffffffff"}, "18446744073709551615\n"},
        {"type in any case", {"reg_Dword", "7"}, "7\n"},
        {"binary with separators", {"REG_BINARY", "01ff", "0a:0b,0c 0D"}, "01 ff 0a 0b 0c 0d\n"},
        {"empty binary", {"REG_BINARY", ""}, "\n"},
        {"string", {"reg_sz", "C:\\Program Files"}, "C:\\Program Files\n"},
        {"multi string", {"REG_MULTI_SZ", "a", "b c"}, "a\nb c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args{"set", kKey, "Value"};
        args.insert(args.end(), c.typeAndData.begin(), c.typeAndData.end());
        ToolResult set = Reg(args);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        ToolResult got = Reg({"get", kKey, "value"});
        EXPECT_EQ(got.exitCode, 0);
        EXPECT_EQ(got.out, c.got);
    }
}

struct Refused {
    const char* label;
    std::vector<std::string> args;  // after "set"
    std::string named;              // what the message must quote
};

TEST_F(ZuvoRegTool, SetRefusesAnythingElseNamesTheWrongArgumentAndStoresNothing) {
    const Refused cases[] = {
        {"leading space", {kKey, "V", "REG_DWORD", " 5"}, "DATA ' 5'"},
        {"plus sign", {kKey, "V", "REG_DWORD", "+7"}, "DATA '+7'"},
        {"minus sign", {"--", kKey, "V", "REG_DWORD", "-1"}, "DATA '-1'"},
        {"prefix without digits", {kKey, "V", "REG_DWORD", "0x"}, "DATA '0x'"},
        {"trailing text", {kKey, "V", "REG_DWORD", "12ab"}, "DATA '12ab'"},
        {"dword overflow", {kKey, "V", "REG_DWORD", "4294967296"}, "DATA '4294967296'"},
        {"qword overflow", {kKey, "V", "REG_QWORD", "18446744073709551616"}, "DATA '18446744073709551616'"},
        {"signed hex bytes", {"--", kKey, "V", "REG_BINARY", "-1-f"}, "DATA '-1-f'"},
        {"odd hex digits", {kKey, "V", "REG_BINARY", "abc"}, "DATA 'abc'"},
        {"byte across a separator", {kKey, "V", "REG_BINARY", "a bc"}, "DATA 'a bc'"},
        {"not hex", {kKey, "V", "REG_BINARY", "0g"}, "DATA '0g'"},
        {"unknown type", {kKey, "V", "REG_FOO", "1"}, "TYPE 'REG_FOO'"},
        {"two strings for REG_SZ", {kKey, "V", "REG_SZ", "a", "b"}, "REG_SZ takes one DATA"},
        {"empty string in a list", {kKey, "V", "REG_MULTI_SZ", "a", ""}, "DATA 2"},
        {"unknown hive", {"HKXX\\Software", "V", "REG_SZ", "a"}, "KEY 'HKXX\\Software'"},
        {"unknown option", {kKey, "V", "REG_SZ", "-x"}, "option '-x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args{"set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolResult set = Reg(args);
        EXPECT_EQ(set.exitCode, 2);
        EXPECT_NE(set.err.find(c.named), std::string::npos) << set.err;
        EXPECT_EQ(Reg({"get", kKey, "V"}).exitCode, 1);
    }
}

TEST_F(ZuvoRegTool, ListEscapesControlCharactersSoEachEntryIsOneLine) {
    ASSERT_EQ(Reg({"set", kKey + "\\Sub\tKey", "x", "REG_SZ", "1"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", kKey, "", "REG_SZ", "default"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", kKey, "a\tname", "REG_SZ", "line one\nline two\r"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", kKey, "b\\name", "REG_EXPAND_SZ", "%TEMP%\\x\x01y\x7f"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", kKey, "c", "REG_MULTI_SZ", "one", "t\two", "th\\ree"}).exitCode, 0);
    ASSERT_EQ(Reg({"set", kKey, "d", "REG_BINARY", "00 0a"}).exitCode, 0);
    ToolResult list = Reg({"list", kKey});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out,
              "Sub\\tKey\\\n"
              "(default)\tREG_SZ\tdefault\n"
              "a\\tname\tREG_SZ\tline one\\nline two\\r\n"
              "b\\\\name\tREG_EXPAND_SZ\t%TEMP%\\\\x\\x01y\\x7f\n"
              "c\tREG_MULTI_SZ\tone\\0t\\two\\0th\\\\ree\n"
              "d\tREG_BINARY\t00 0a\n");
    // get prints the data itself.
    EXPECT_EQ(Reg({"get", kKey, "a\tname"}).out, "line one\nline two\r\n");
}

struct Failure {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
};

TEST_F(ZuvoRegTool, FailuresNameTheKeyOrValueInWordsWithTheirExitCodes) {
    ASSERT_EQ(Reg({"set", kKey, "Present", "REG_DWORD", "1"}).exitCode, 0);
    const Failure cases[] = {
        {"list of a missing key", {"list", "HKLM\\Software\\Nope"}, 1, "key HKLM\\Software\\Nope: not found"},
        {"get of a missing key", {"get", "HKLM\\Software\\Nope", "x"}, 1, "key HKLM\\Software\\Nope: not found"},
        {"get of a missing value", {"get", kKey, "Missing"}, 1, "value \"Missing\" of " + kKey + ": not found"},
        {"get of a missing default", {"get", kKey}, 1, "value (default) of " + kKey + ": not found"},
        {"delete of a missing value", {"delete", kKey, "Missing"}, 1, "value \"Missing\" of " + kKey + ": not found"},
        {"delete of a missing key", {"delete", "HKCU\\Nope"}, 1, "key HKCU\\Nope: not found"},
        {"unknown command", {"show", kKey}, 2, "unknown command 'show'"},
        {"too many arguments", {"list", kKey, "extra"}, 2, "wrong number of arguments for list"},
        {"no command", {}, 2, "no command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ToolResult r = Reg(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find("zuvo-reg: " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ZuvoRegTool, AfterDoubleDashEveryArgumentIsAnOperand) {
    ToolResult set = Reg({"set", "--", kKey, "-name", "REG_SZ", "--help"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    ToolResult got = Reg({"get", kKey, "--", "-name"});
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_EQ(got.out, "--help\n");
}

}  // namespace
