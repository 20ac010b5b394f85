// How the wizard reads its file name's campaign tags and its switches: one
// table of (file name, arguments) to every field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CommandLineParser.h"
#include "MachineRootFixture.h"
#include "SetupLog.h"
#include "WizardFixture.h"
#include "platform/Text.h"

namespace {

struct ParserCase {
    const char* name;
    const char* arguments;
    // Fields in order: install toolbar, registration, silent, toolbar on
    // client, other application, other on client, tray, hits, disclaimer,
    // pop-ups, check device, check managed, fail if installed, got better,
    // no toolbar, tags found.
    const char* flags;
    int channel, campaign, keyword, creative, landing, toolbarDelay, otherDelay;
};

const ParserCase kParserCases[] = {
    // Defaults.
    {"C:\\Downloads\\SetupWizard.exe", "", "1000100011000000", 0, 0, 0, 0, 0, 0, 0},
    // Tags 12_34_5: install toolbar and silent; the channel, campaign, tray,
    // hits, registration, toolbar and offer switches are ignored.
    {"C:\\Downloads\\setupwizard_12_34_5.exe", "/ch=3 /cm=9 /y /h /r /t2:48 /o2:24 /ky=7 /cr=8 /lp=9 /g",
     "1010000000000101", 12, 34, 7, 8, 9, 0, 0},
    // Flags out of range stand for 0x0C51.
    {"C:\\D\\SetupWizard_1_2_99999.exe", "", "1000100011000001", 1, 2, 0, 0, 0, 0, 0},
    {"C:\\D\\SetupWizard_1_2_-1.exe", "", "1000100011000001", 1, 2, 0, 0, 0, 0, 0},
    {"C:\\D\\SetupWizard_1_2_99999999999999999999.exe", "", "1000100011000001", 1, 2, 0, 0, 0, 0, 0},
    // Every bit the flags carry (0x7FCF), and 0.
    {"C:\\D\\SetupWizard_0_0_32719.exe", "", "1111111111111001", 0, 0, 0, 0, 0, 0, 0},
    {"C:\\D\\SetupWizard_0_0_0.exe", "", "0000000000000011", 0, 0, 0, 0, 0, 0, 0},
    // t24o0 after a fourth "_": toolbar left for 24 hours, the offer as the flags set it.
    {"C:\\D\\SetupWizard_5_6_3137_t24o0.exe", "", "0001100011000001", 5, 6, 0, 0, 0, 24, 0},
    {"C:\\D\\SetupWizard_5_6_3137_t0o12.exe", "", "1000010011000001", 5, 6, 0, 0, 0, 0, 12},
    // Huge and missing numbers after the fourth "_".
    {"C:\\D\\SetupWizard_5_6_3137_t99999999999o.exe", "", "0001100011000001", 5, 6, 0, 0, 0, 2147483647, 0},
    // Two "_" only: no tags; the switches apply.
    {"C:\\D\\setup_12_34.exe", "/ch=3 /cm=9 /y /h /r", "1100101111000000", 3, 9, 0, 0, 0, 0, 0},
    // Tags that are not numbers read as 0.
    {"C:\\D\\setup_x_y_z.exe", "", "0000000000000011", 0, 0, 0, 0, 0, 0, 0},
    // Upper case: the line is lower-cased.
    {"C:\\D\\SetupWizard.exe", "/T2:48 /O1", "0001100011000000", 0, 0, 0, 0, 0, 48, 0},
    // "/t2:" without a number: toolbar on client with delay 0.
    {"C:\\D\\SetupWizard.exe", "/t2:", "0001100011000000", 0, 0, 0, 0, 0, 0, 0},
    // "/t" and "/o" alone clear both; "/t1" wins over "/t", "/t2:" over both.
    {"C:\\D\\SetupWizard.exe", "/t /o", "0000000011000010", 0, 0, 0, 0, 0, 0, 0},
    {"C:\\D\\SetupWizard.exe", "/t1 /t /o2:5", "1000010011000000", 0, 0, 0, 0, 0, 0, 5},
    // Switches without numbers, repeated.
    {"C:\\D\\SetupWizard.exe", "/ky= /cr=x /ch=4 /ch=5 /s /S", "1010100011000000", 4, 0, 0, 0, 0, 0, 0},
    // A program under a folder whose name holds "/s", "/h" and "/t": no switch.
    {"Z:\\srv\\home\\tmp\\SetupWizard.exe", "", "1000100011000000", 0, 0, 0, 0, 0, 0, 0},
};

std::string Flags(const CCommandLineParser& p) {
    std::string f;
    for (bool b : {p.InstallToolbar(), p.ShowRegistration(), p.Silent(), p.ToolbarOnClient(), p.OtherApplication(),
                   p.OtherApplicationOnClient(), p.HideInTray(), p.SendHits(), p.DisplayDisclaimer(), p.AllowPopups(),
                   p.CheckWiFiDevice(), p.CheckWindowsManagesWiFi(), p.FailIfInstalled(), p.GotBetter(), p.NoToolbar(),
                   p.TagsFound()})
        f.push_back(b ? '1' : '0');
    return f;
}

class WizardParser : public ::testing::Test {
protected:
    // The parser logs into the current folder: a folder of the test's.
    void SetUp() override {
        char tmpl[] = "/tmp/zuvo-parser-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_folder = tmpl;
        setupwizard::CloseLog();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override {
        setupwizard::CloseLog();
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    zuvo::test::MachineRoot m_root;
    std::string m_folder;
    std::filesystem::path m_previous;
};

TEST_F(WizardParser, FileNameTagsAndSwitchesGiveEveryField) {
    for (const ParserCase& c : kParserCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        CCommandLineParser p;
        p.Parse(zuvo::text::FromUtf8(c.name), true, zuvo::text::FromUtf8(c.arguments));
        EXPECT_EQ(Flags(p), c.flags);
        EXPECT_EQ(p.Channel(), c.channel);
        EXPECT_EQ(p.Campaign(), c.campaign);
        EXPECT_EQ(p.Keyword(), c.keyword);
        EXPECT_EQ(p.Creative(), c.creative);
        EXPECT_EQ(p.LandingPage(), c.landing);
        EXPECT_EQ(p.ToolbarDelay(), c.toolbarDelay);
        EXPECT_EQ(p.OtherApplicationDelay(), c.otherDelay);
        EXPECT_EQ(p.SecureBrowsingDelay(), 0);
        EXPECT_FALSE(p.SecureBrowsing() || p.SecureBrowsingOnClient());
    }
}

TEST_F(WizardParser, AnUnreadableNameAndAHugeArgumentListReadSwitchesOnly) {
    CCommandLineParser p;
    std::u16string args(5000, u'x');
    args += u" /s /ch=77";
    p.Parse(u"", false, args);
    EXPECT_TRUE(p.Silent());
    EXPECT_EQ(p.Channel(), 77);
    EXPECT_FALSE(p.TagsFound());
    // The flags are logged in the order and with the labels the download
    // pages' support reads.
    const auto log = zuvo::test::wizard::LogLines(m_folder + "/SetupWizard.txt");
    ASSERT_EQ(log.size(), 25u);
    EXPECT_EQ(log[0], "Zuvo installer detected the following installation flags:");
    EXPECT_EQ(log[1], "Show user registration:    [0]");
    EXPECT_EQ(log[2], "Silent installation:       [1]");
    EXPECT_EQ(log[6], "Install Zuvo toolbar:      [1]");
    EXPECT_EQ(log[11], "Install other application in client: [0]");
    EXPECT_EQ(log[16], "Fail if Zuvo already installed [0]");
    EXPECT_EQ(log[17], "Channel:      [77]");
    EXPECT_EQ(log[24], "Delay application: [0]");
}

}  // namespace
