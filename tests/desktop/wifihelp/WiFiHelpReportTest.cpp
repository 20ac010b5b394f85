// Whether the main window needs the Wi-Fi help page, and the machine report
// the page uploads: its name, its content over the simulated machine's
// programs, its bound, and its upload to the loopback FTP server.
#include <gtest/gtest.h>

#include <time.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CUserPrefs.h"
#include "CWiFiHelpView.h"
#include "FtpFixture.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "SGuiAPInfo.h"
#include "ScopedEnv.h"
#include "platform/MachineModel.h"

namespace {

// Reads the clock through NTimeMan, so that the cases below can place the start of the program a
// chosen number of seconds in the past.
__time64_t Now() {
    __time64_t now = 0;
    NTimeMan::GetTime64(&now);
    return now;
}

// The model as the engine's status leaves it.
struct SWiFiState {
    // The defaults describe a machine with nothing wrong, so a case names only its fault.
    // otherManager is the one flag whose true is the bad value.
    bool adapter = true, serviceEnabled = true, serviceStarted = true, dhcp = true, otherManager = false;
};

// The model is a singleton that outlives a case, so all five flags are written each time and none
// carries over from the case before.
void SetWiFiState(const SWiFiState& s) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetAdapterEnabled(s.adapter);
    model.SetWiFiServiceEnabled(s.serviceEnabled);
    model.SetWiFiServiceStarted(s.serviceStarted);
    model.SetDHCPServiceStarted(s.dhcp);
    model.SetOtherWifiManager(s.otherManager);
}

CRefCountPtr<SGuiAPInfo> OneSpot() {
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
    ap->m_ssid.FromStdString("Cafe");
    ap->m_bssid.FromStdString("00:11:22:33:44:55");
    return ap;
}

TEST(WiFiHelpDecision, HelpIsNeededDuringTheGraceWithoutSpotsAndWheneverWiFiIsNotWhole) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    struct Case {
        const char* name;
        bool grace, spots;
        SWiFiState state;
        bool needed;
    };
    // The last row is positional: adapter, serviceEnabled, serviceStarted and dhcp false,
    // otherManager true. Reordering the fields of SWiFiState would change its meaning.
    const Case cases[] = {
        {"grace, no spot yet", true, false, {}, true},
        {"grace with a spot, all well", true, true, {}, false},
        {"grace with a spot, adapter disabled", true, true, {.adapter = false}, true},
        {"after the grace, no spot, all well", false, false, {}, false},
        {"adapter disabled", false, true, {.adapter = false}, true},
        {"service disabled", false, true, {.serviceEnabled = false}, true},
        {"service stopped", false, true, {.serviceStarted = false}, true},
        {"DHCP client stopped", false, true, {.dhcp = false}, true},
        {"another manager", false, true, {.otherManager = true}, true},
        {"everything wrong", false, false, {false, false, false, false, true}, true},
    };
    // A start 25 seconds ago must still count as the grace and one 32 seconds ago must not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two seconds of slack either way: the clock may tick meanwhile.
        model.SetStartupTime(c.grace ? Now() - 25 : Now() - 32);
        model.SetGuiApInfoList(c.spots ? std::vector<CRefCountPtr<SGuiAPInfo>>{OneSpot()}
                                       : std::vector<CRefCountPtr<SGuiAPInfo>>{});
        SetWiFiState(c.state);
        // Checked apart from the decision, so a wrong answer about the grace can be told from a
        // wrong answer about help.
        EXPECT_EQ(IsStartupGrace(), c.grace);
        EXPECT_EQ(IsWiFiHelpNeeded(), c.needed);
    }
    model.SetGuiApInfoList({});
}

class WiFiReport : public zuvo::test::MachineRootTest {
protected:
    // Programs of the simulated machine, by Windows path.
    static void RunPrograms(const std::vector<std::string>& paths) {
        // Entries are added to those the model already holds, with process ids counting up from
        // 4000. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(zuvo::sim::Update([&](zuvo::sim::Model& m) {
            uint32_t pid = 4000;
            for (const std::string& path : paths) m.processes.push_back({pid++, path});
            return true;
        }));
    }
    static void SetIds(DWORD client, UINT user) {
        // The two ids live in different stores: the client's is a machine property, the user's a
        // preference. They become the C and U parts of the report's name.
        CMachineProperty(NRegEntries::PROP_CLIENT_ID, NRegEntries::APP_PROP_PATH).Set(client);
        CUserPrefs::GetInstance().SetUserID(user);
    }
};

TEST_F(WiFiReport, TheNameCarriesTheIdsAndTheLocalTimeOrZerosWhenTheTimeDoesNotConvert) {
    // struct tm counts years from 1900 and months from zero, so tm_mon 1 is February and appears
    // as 2 in the name.
    struct tm local {};
    local.tm_year = 2010 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_hour = 4;
    local.tm_min = 5;
    local.tm_sec = 6;
    // A negative value lets mktime decide about daylight saving. Going from local time to a count
    // and back makes the expected name the same in any time zone.
    local.tm_isdst = -1;
    const __time64_t when = mktime(&local);
    // The order is day, month, year, hour, minute, second without padding: 3_2_2010_4_5_6. When
    // the conversion fails, the date parts are 0 and the time parts -1.
    EXPECT_EQ(CWiFiHelpView::ReportFileName(when, 5, 7), CString(u"C5_,U7_,CV3930_3_2_2010_4_5_6_WifiError.txt"));
    // Beyond any calendar year: no local time.
    EXPECT_EQ(CWiFiHelpView::ReportFileName(INT64_MAX, 5, 7), CString(u"C5_,U7_,CV3930_0_0_0_-1_-1_-1_WifiError.txt"));
}

TEST_F(WiFiReport, TheContentIsTheSystemLineAndTheMachinesProgramsInEightBitText) {
    // The paths are UTF-8. The two bytes c3 a9 must come out as the single byte e9, and the omega
    // as a question mark.
    RunPrograms({"C:\\Program Files\\Roamer\\RoamerWiFi.exe", "C:\\Windows\\explorer.exe",
                 "C:\\Program Files\\Caf\xc3\xa9\\Caf\xc3\xa9Net.exe", "C:\\Tools\\\xce\xa9mega.exe"});
    const std::string report = CWiFiHelpView::ReportContent();
    ASSERT_FALSE(report.empty());
    // One terminating zero, at the end only.
    EXPECT_EQ(report.find('\0'), report.size() - 1);
    const std::string text = report.substr(0, report.size() - 1);
    // The dot does not match a line break, so everything before Processes: must stand on one line
    // ending in CR LF.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\d+\.\d+ .*\(\d+ \d+ \d+ \d+ \d+ . .\),\r\nProcesses:)")))
        << text;
    // 10 is the length of the label, so the search covers only what follows it.
    const std::string programs = text.substr(text.find("Processes:") + 10);
    // Each program once, with its comma; a character without an 8-bit form as '?'.
    for (const std::string& name : {std::string("RoamerWiFi.exe,"), std::string("explorer.exe,"),
                                    std::string("Caf\xe9Net.exe,"), std::string("?mega.exe,")}) {
        const size_t at = programs.find(name);
        EXPECT_NE(at, std::string::npos) << name << " in " << programs;
        // If the name was not found, at + 1 wraps to zero and this search fails to find it too, so
        // only the check above reports the miss.
        EXPECT_EQ(programs.find(name, at + 1), std::string::npos) << name;
    }
}

TEST_F(WiFiReport, TwoThousandProgramsAreCutToTheBoundWithItsZero) {
    std::vector<std::string> paths;
    // The names with their commas come to 30890 characters: 10 of 13, 90 of 14, 900 of 15 and 1000
    // of 16.
    for (int i = 0; i < 2000; ++i) paths.push_back("C:\\Apps\\Program" + std::to_string(i) + ".exe");
    RunPrograms(paths);
    const std::string report = CWiFiHelpView::ReportContent();
    // The bound counts the terminating zero, so the text itself is one byte shorter.
    ASSERT_EQ(report.size(), CWiFiHelpView::MAX_REPORT_BYTES);
    EXPECT_EQ(report.back(), '\0');
    EXPECT_EQ(report.find('\0'), report.size() - 1);
    // The cut falls at the end of the list; the first programs stay, in the model's order.
    EXPECT_NE(report.find("Program0.exe,Program1.exe,"), std::string::npos);
}

TEST_F(WiFiReport, TheReportReachesTheServerUnderItsNameAndTheFlagFollowsTheThread) {
    zuvo::test::FtpFixture server;
    zuvo::test::ScopedEnv host("ZUVO_HOST_FTP", server.Endpoint());
    RunPrograms({"C:\\Program Files\\Roamer\\RoamerWiFi.exe"});
    SetIds(5, 7);
    ASSERT_TRUE(CWiFiHelpView::StartReport(nullptr));
    // A second start while the first runs does nothing.
    EXPECT_FALSE(CWiFiHelpView::StartReport(nullptr) && CWiFiHelpView::IsReportBeingSent());
    // The upload runs on its own thread, so the server's record is read only after this wait.
    ASSERT_TRUE(CWiFiHelpView::WaitForReport(60000));
    EXPECT_FALSE(CWiFiHelpView::IsReportBeingSent());
    const auto uploads = server.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const std::string& name = uploads.begin()->first;
    // The time of sending is not known here, so any digits do. A minus sign does not match, which
    // also rules out a time that failed to convert.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(C5_,U7_,CV3930_\d+_\d+_\d+_\d+_\d+_\d+_WifiError\.txt)"))) << name;
    // The programs have not changed since the upload, so a report built now must equal the stored
    // one byte for byte, final zero included.
    EXPECT_EQ(uploads.begin()->second, CWiFiHelpView::ReportContent());
    EXPECT_NE(uploads.begin()->second.find("RoamerWiFi.exe,"), std::string::npos);
}

TEST_F(WiFiReport, WithoutAHostOrWithAServerThatFailsNothingArrivesAndTheFlagClears) {
    struct Case {
        const char* name;
        std::string finalReply;
        bool serverGone;
        bool noHost;
    };
    const Case cases[] = {
        {"no host", "", false, true},
        {"nothing listens", "", true, false},
        {"the upload refused", "451 Local error in processing.", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuvo::test::FtpFixtureOptions options;
        options.finalReply = c.finalReply;
        std::string endpoint;
        std::map<std::string, std::string> uploads;
        {
            // The inner block ends the server's life before the start further down, while the
            // endpoint string outlives it.
            zuvo::test::FtpFixture server(options);
            endpoint = c.noHost ? "not a host!" : server.Endpoint();
            if (c.serverGone) {
                // Closed before the upload starts.
            } else {
                zuvo::test::ScopedEnv host("ZUVO_HOST_FTP", endpoint);
                // The start succeeds even when the upload is bound to fail; the return value says
                // only that a report was begun.
                ASSERT_TRUE(CWiFiHelpView::StartReport(nullptr));
                ASSERT_TRUE(CWiFiHelpView::WaitForReport(60000));
                uploads = server.Uploads();
            }
        }
        if (c.serverGone) {
            zuvo::test::ScopedEnv host("ZUVO_HOST_FTP", endpoint);
            ASSERT_TRUE(CWiFiHelpView::StartReport(nullptr));
            ASSERT_TRUE(CWiFiHelpView::WaitForReport(60000));
        }
        EXPECT_FALSE(CWiFiHelpView::IsReportBeingSent());
        // The refused case is left out: an FTP server gives its final reply after the data has
        // been transferred, so only the flag is checked there.
        if (c.finalReply.empty()) {
            EXPECT_TRUE(uploads.empty());
        }
    }
}

}  // namespace
