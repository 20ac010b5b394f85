// The plug-in's log: lines appended to the wizard's ".\SetupWizard.txt" in
// the current folder only when that file exists, as UTF-16 with CR LF.
#include "HelperLoader.h"

namespace zuvo::test {
namespace {

using SetupLogFile = HelperLibraryTest;

TEST_F(SetupLogFile, WithoutTheWizardsFileNothingIsLoggedOrMade) {
    CallVoid("AddStartupTask");
    CallVoid("RemoveStartupTask");
    EXPECT_TRUE(std::filesystem::is_empty(m_work));
}

// Another process (the wizard) writes the same file between the plug-in's
// lines: each of them lands at the end, none over the wizard's.
TEST_F(SetupLogFile, LinesAreAppendedAsUtf16WithCrLfAfterWhatTheWizardWrote) {
    const auto log = MakeWizardLog();
    AppendWizardLine(log, "wizard: before");
    CallVoid("AddStartupTask");
    AppendWizardLine(log, "wizard: between");
    CallVoid("RemoveStartupTask");
    const std::vector<std::string> expected = {
        "wizard: before",
        "AddVistaStartupTask",
        "AddVistaStartupTask COM Init",
        "AddVistaStartupTask COM SecurityInit",
        "wizard: between",
        "RemoveVistaStartupTask",
        "RemoveVistaStartupTask COM Init",
        "RemoveVistaStartupTask COM SecurityInit",
    };
    EXPECT_EQ(LogLines(log), expected);
    // Two bytes a character, little-endian, no byte-order mark.
    const std::u16string text = ReadLog(log);
    EXPECT_EQ(std::filesystem::file_size(log), text.size() * 2);
    EXPECT_EQ(text.substr(0, 6), u"wizard");
}

// A log that appears later is used from its first line on; one that is a
// link is never written through.
TEST_F(SetupLogFile, TheFileIsLookedForAgainAndALinkIsNotFollowed) {
    CallVoid("RemoveStartupTask");
    const auto elsewhere = m_work / "elsewhere.txt";
    std::ofstream(elsewhere).flush();
    std::filesystem::create_symlink(elsewhere, m_work / "SetupWizard.txt");
    CallVoid("RemoveStartupTask");
    EXPECT_EQ(std::filesystem::file_size(elsewhere), 0u);
    std::filesystem::remove(m_work / "SetupWizard.txt");
    const auto log = MakeWizardLog();
    CallVoid("RemoveStartupTask");
    EXPECT_EQ(LogLines(log).size(), 3u);
    EXPECT_TRUE(HasLine(log, "RemoveVistaStartupTask"));
}

}  // namespace
}  // namespace zuvo::test
