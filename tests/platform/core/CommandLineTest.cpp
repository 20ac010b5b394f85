// Command lines split as the started Windows program would split them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace {

struct SplitRow {
    const char16_t* line;
    std::vector<std::u16string> args;
    bool balanced;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitRow> {};

TEST_P(CommandLineSplit, ArgumentsComeOutAsTheRunTimeSplitsThem) {
    const SplitRow& row = GetParam();
    bool balanced = !row.balanced;
    EXPECT_EQ(zuvo::cmdline::SplitArguments(row.line, &balanced), row.args);
    EXPECT_EQ(balanced, row.balanced);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineSplit,
    ::testing::Values(SplitRow{u"", {}, true}, SplitRow{u"  \t ", {}, true}, SplitRow{u"/S /G", {u"/S", u"/G"}, true},
                      SplitRow{u"a\tb   c", {u"a", u"b", u"c"}, true}, SplitRow{u"\"a b\" c", {u"a b", u"c"}, true},
                      SplitRow{u"x\"a b\"y", {u"xa by"}, true}, SplitRow{u"\"\" a \"\"", {u"", u"a", u""}, true},
                      SplitRow{u"a\\\\b c\\", {u"a\\\\b", u"c\\"}, true}, SplitRow{u"a\\\"b", {u"a\"b"}, true},
                      SplitRow{u"a\\\\\"b c\"", {u"a\\b c"}, true}, SplitRow{u"a\\\\\\\"b", {u"a\\\"b"}, true},
                      SplitRow{u"\"C:\\Program Files\\\\\" next", {u"C:\\Program Files\\", u"next"}, true},
                      SplitRow{u"\"a \"\"b\"\" c\"", {u"a \"b\" c"}, true},
                      SplitRow{u"/dl=\"http://h/x?a=1 2\" /cl=\"-s\"", {u"/dl=http://h/x?a=1 2", u"/cl=-s"}, true},
                      SplitRow{u"a \"b c", {u"a", u"b c"}, false}));

TEST(CommandLine, TheProgramWordFollowsTheLoadersRule) {
    auto s = zuvo::cmdline::SplitCommandLine(u"\"C:\\Program Files\\Zuvo\\Zuvo.exe\" /s \"x y\"");
    EXPECT_EQ(s.program, u"C:\\Program Files\\Zuvo\\Zuvo.exe");
    EXPECT_EQ(s.args, (std::vector<std::u16string>{u"/s", u"x y"}));
    EXPECT_TRUE(s.balanced);
    // A backslash before the closing quote of the program word is part of it.
    s = zuvo::cmdline::SplitCommandLine(u"  C:\\tools\\a\\ -x");
    EXPECT_EQ(s.program, u"C:\\tools\\a\\");
    EXPECT_EQ(s.args, std::vector<std::u16string>{u"-x"});
    s = zuvo::cmdline::SplitCommandLine(u"\"C:\\no end -x");
    EXPECT_FALSE(s.balanced);
}

TEST(CommandLine, AQuotedArgumentSplitsBackToItself) {
    for (std::u16string arg :
         {u"", u"plain", u"two words", u"quote\"inside", u"tail\\", u"C:\\x y\\", u"\\\\\"", u"a\\\\b"}) {
        auto back = zuvo::cmdline::SplitArguments(u"x " + zuvo::cmdline::QuoteArgument(arg) + u" y");
        ASSERT_EQ(back.size(), 3u) << std::string(arg.begin(), arg.end());
        EXPECT_EQ(back[1], arg);
    }
}

}  // namespace
