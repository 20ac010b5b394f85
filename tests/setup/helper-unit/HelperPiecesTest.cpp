// The plug-in's pieces below its exports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MachineRootFixture.h"
#include "ProcessNames.h"
#include "SetupLog.h"

namespace {

// A line goes through a buffer of 1,024 characters: CR LF follow a line of
// at most 1,021 characters; a longer one is written without them, cut to
// 1,023.
TEST(SetupLogLine, TheBufferCutsLongLinesAndDropsTheirLineEnd) {
    zuvo::test::MachineRoot root;
    const std::filesystem::path work = std::filesystem::path(root.Path()) / "work";
    std::filesystem::create_directories(work);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work);
    std::ofstream(work / "SetupWizard.txt").flush();
    struct Row {
        size_t length;
        size_t written;  // characters, line end included
    };
    const Row rows[] = {{0, 2}, {1021, 1023}, {1022, 1022}, {1023, 1023}, {4000, 1023}};
    uintmax_t size = 0;
    for (const Row& row : rows) {
        const std::u16string text(row.length, u'x');
        helper::Log(u"%s", text.c_str());
        const uintmax_t now = std::filesystem::file_size(work / "SetupWizard.txt");
        EXPECT_EQ(now - size, row.written * 2) << row.length;
        size = now;
    }
    helper::CloseLog();
    std::ifstream in(work / "SetupWizard.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 4), std::string("\r\0\n\0", 4));
    EXPECT_EQ(bytes.substr(4 + 1021 * 2, 4), std::string("\r\0\n\0", 4));
    EXPECT_EQ(bytes.substr(8 + 1021 * 2, 2), std::string("x\0", 2));
    std::filesystem::current_path(previous);
}

TEST(ProgramNames, ANameMatchesItsFileWithOrWithoutExeAndNothingElse) {
    struct Row {
        const char16_t* file;
        const char16_t* name;
        bool matches;
    };
    const Row rows[] = {
        {u"zuvo", u"zuvo.exe", true},
        {u"Zuvo", u"zuvo.exe", true},
        {u"ZUVO.EXE", u"zuvo.exe", true},
        {u"warden", u"warden.exe", true},
        {u"zuvo ", u"zuvo .exe", true},
        {u"zuvo", u"zuvo .exe", false},
        {u"zuvo-sc", u"zuvo.exe", false},
        {u"zuvo-webhost", u"Zuvo.exe", false},
        {u"zuvo.exe.old", u"zuvo.exe", false},
        {u"zuv", u"zuvo.exe", false},
        {u"", u"zuvo.exe", false},
        {u"", u".exe", false},
        {u"exe", u".exe", false},
        {u"SendReport", u"SendReport", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(helper::ProgramNameMatches(row.file, row.name), row.matches)
            << "file \"" << std::string(row.file, row.file + std::char_traits<char16_t>::length(row.file))
            << "\" name \"" << std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name)) << "\"";
}

}  // namespace
