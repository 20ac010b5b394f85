// In-process pieces of the installation: the offer rule and the other
// campaign values, the check of the installed module's version, and the
// log file's rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommandLineParser.h"
#include "Install.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "SetupLog.h"
#include "WizardFixture.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/afx/COleDateTime.h"

namespace {

using zuvo::test::wizard::AppValue;
using zuvo::test::wizard::LogHas;
using zuvo::test::wizard::LogLines;

class WizardPieces : public ::testing::Test {
protected:
    void SetUp() override {
        setupwizard::CloseLog();
        char tmpl[] = "/tmp/zuvo-pieces-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_folder = tmpl;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override {
        setupwizard::CloseLog();
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::vector<std::string> Log() const { return LogLines(m_folder + "/SetupWizard.txt"); }
    zuvo::test::MachineRoot m_root;
    std::string m_folder;
    std::filesystem::path m_previous;
};

// Days from now that a delay string names.
double DaysAhead(const std::string& text) {
    COleDateTime when;
    if (!when.ParseDateTime(zuvo::text::FromUtf8(text).c_str())) return -1;
    const COleDateTimeSpan span = when - COleDateTime::GetCurrentTime();
    return span.GetTotalDays();
}

TEST_F(WizardPieces, TheOfferRuleWritesADelayOnlyForAnOfferLeftForLater) {
    struct Case {
        const char* arguments;
        const char* toolbarOffered;
        double toolbarDays;  // -2: no "DelayToolbar"
        const char* otherOffered;
        double otherDays;
        const char* bringToFocus;
    } const cases[] = {
        {"", "1", -2, "1", -2, "1"},
        {"/t2:0 /y", "0", -2, "1", -2, "(none)"},
        {"/t2:48 /o2:30", "0", 2, "0", 1.25, "1"},
        {"/t /o", "1", -2, "1", -2, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        zuvo::test::MachineRoot root;
        CCommandLineParser::Instance() = CCommandLineParser();
        CCommandLineParser::Instance().Parse(u"Z:\\d\\SetupWizard.exe", true, zuvo::text::FromUtf8(c.arguments));
        CInstall install;
        ASSERT_TRUE(install.CreateZuvoRegistyKey());
        install.WriteCampaignValues();
        EXPECT_EQ(AppValue(false, u"Toolbar offered"), c.toolbarOffered);
        EXPECT_EQ(AppValue(false, u"OtherApp offered"), c.otherOffered);
        EXPECT_EQ(AppValue(false, u"Bring to focus"), c.bringToFocus);
        for (auto [name, days] : {std::pair{u"DelayToolbar", c.toolbarDays}, std::pair{u"DelayOther", c.otherDays}}) {
            const std::string value = AppValue(false, name);
            if (days < -1) {
                EXPECT_EQ(value, "(none)");
                continue;
            }
            ASSERT_GT(value.size(), 2u);
            // Written in the user's format, read back by the desktop the same way.
            EXPECT_NEAR(DaysAhead(value.substr(1, value.size() - 2)), days, 2.0 / 1440);
        }
    }
}

TEST_F(WizardPieces, TheVerificationReadsTheModulesVersionRecord) {
    const std::string folder = m_folder + "/dest";
    std::filesystem::create_directory(folder);
    const std::string utils = folder + "/libUtils.so";
    const std::u16string windowsFolder = zuvo::fs::ToWindowsPath(folder) + u"\\";
    // A record of another version: its texts rewritten in place.
    auto otherVersion = [&] {
        const std::string section = m_folder + "/section";
        zuvo::test::RunProgram({"objcopy", "-O", "binary", "--only-section=.zuvo_version", utils, section});
        std::ifstream in(section, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::u16string from = u"3.9.3.0", to = u"3.9.3.1";
        const std::string f(reinterpret_cast<const char*>(from.data()), from.size() * 2),
            t(reinterpret_cast<const char*>(to.data()), to.size() * 2);
        for (size_t at = bytes.find(f); at != std::string::npos; at = bytes.find(f, at)) bytes.replace(at, f.size(), t);
        std::ofstream(section, std::ios::binary | std::ios::trunc) << bytes;
        zuvo::test::RunProgram({"objcopy", "--update-section", ".zuvo_version=" + section, utils});
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool verified;
        const char* line;  // "" none expected
    } const cases[] = {
        {"missing", [] {}, false, ""},
        {"without its record",
         [&] {
             std::filesystem::copy_file(ZUVO_BUILD_BIN "/libUtils.so", utils);
             zuvo::test::RunProgram({"objcopy", "--remove-section", ".zuvo_version", utils});
         },
         true, "VerifyInstallation(). GetFileVersionInfoSize() failed with error code"},
        {"of version 3.9.3.1",
         [&] {
             std::filesystem::copy_file(ZUVO_BUILD_BIN "/libUtils.so", utils);
             otherVersion();
         },
         false, "VerifyModule() failure: mismatch between actual version [3.9.3.1] and expected version [3.9.3.0]"},
        {"of this version", [&] { std::filesystem::copy_file(ZUVO_BUILD_BIN "/libUtils.so", utils); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(utils);
        std::filesystem::remove(m_folder + "/SetupWizard.txt");
        setupwizard::CloseLog();
        c.prepare();
        EXPECT_EQ(VerifyInstallation(windowsFolder, u"libUtils.so"), c.verified);
        setupwizard::CloseLog();
        const auto log = Log();
        EXPECT_EQ(LogHas(log, "Determining that"), std::filesystem::exists(utils));
        if (*c.line) {
            EXPECT_TRUE(LogHas(log, c.line));
        }
        EXPECT_FALSE(LogHas(log, "mismatch") && c.verified);
    }
}

TEST_F(WizardPieces, TheLogFollowsNoLinkNorHardLinkAndCutsALongLine) {
    const std::string target = m_folder + "/target";
    std::ofstream(target) << "unchanged";
    std::filesystem::create_symlink(target, m_folder + "/SetupWizard.txt");
    LogMessage(u"through the link %d", 1);
    setupwizard::CloseLog();
    std::ifstream in(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "unchanged");
    // Nor a second name of another file (a hard link): that file is
    // neither emptied nor written.
    std::filesystem::remove(m_folder + "/SetupWizard.txt");
    std::filesystem::create_hard_link(target, m_folder + "/SetupWizard.txt");
    LogMessage(u"through the hard link %d", 2);
    setupwizard::CloseLog();
    std::ifstream again(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), "unchanged");

    std::filesystem::remove(m_folder + "/SetupWizard.txt");
    const std::u16string longText(2000, u'a');
    LogMessage(u"first");
    LogMessage(u"%s", longText.c_str());
    LogMessage(u"last");
    setupwizard::CloseLog();
    std::ifstream log(m_folder + "/SetupWizard.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(log)), {});
    // No byte-order mark; CR LF after short lines; the long one cut to the
    // buffer (1,023 characters) without its line end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("f\0i\0", 4));
    const auto lines = Log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], std::string(1023, 'a') + "last");
}

}  // namespace
