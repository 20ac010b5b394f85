// The technician window's general page: the text a general report gives
// with the model's values, with and without a connected access point, the
// last roam's age and the partitions' dates in the profile's forms; and
// its picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CGeneralReport.h"
#include "CUserPrefs.h"
#include "SGuiAPInfo.h"
#include "TechTestSupport.h"
#include "tech/CTechWinView.h"

namespace tech_general_test {

using tech_test::Narrow;

// 2021-02-03 04:05:06 UTC.
constexpr UINT64 kStampMs = 1612325106000ULL;

DWORD FixedBootClock() { return 100000; }

class TechGeneralPage : public tech_test::TechWindowTest {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/profile.ini")
            << "[Locale]\nShortDate=dd.MM.yyyy\nTimeFormat=HH:mm:ss\n";
        tech_test::TechWindowTest::SetUp();
        CTechWinView::SetBootClock(&FixedBootClock);
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetClientId(11);
        model.SetSessionId(33);
        model.SetBandwidth(1234567);
        model.SetLanConnected(true);
        model.SetIsInternet(false);
        CUserPrefs::GetInstance().SetUserID(22);
    }
    void TearDown() override {
        CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        CTechWinView::SetBootClock(nullptr);
        tech_test::TechWindowTest::TearDown();
    }

    static CGeneralReport Report() {
        CGeneralReport report;
        report.SetGateKeeperServer("10.0.0.1");
        report.SetZuvoServer("127.0.0.2");
        report.SetInternetStatus(2);
        report.SetSkipNoInternet(1);
        report.SetRoamReason(2);
        report.SetRoamTime(98500);
        report.SetApCacheSize(4200);
        report.SetVerifiedPartitionsVec({CPartitionInfoReport{7, kStampMs, 300}});
        report.SetCategoryPartitionsVec(
            {CPartitionInfoReport{1, 1ULL << 63, 0}, CPartitionInfoReport{0xFFFFFFFFu, 0, 0xFFFFFFFFu}});
        return report;
    }

    static void Connect() {
        CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
        ap->m_ssid = u"HomeNet";
        ap->m_bssid.FromStdString("001122AABBCC");
        ap->m_normalRssi = -61.5f;
        CConductorDatabase::GetInstance().SetConnectedAP(ap);
    }

    static std::vector<std::string> Lines(const CString& text) {
        std::vector<std::string> lines;
        std::string all = Narrow(text.Str());
        size_t at = 0;
        for (size_t end; (end = all.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(all.substr(at, end - at));
        EXPECT_EQ(at, all.size()) << "every line ends with CR LF";
        return lines;
    }
};

const std::vector<std::string> kHead = {
    "General Info:", "SERVER address: 10.0.0.1", "WEB address: 127.0.0.2", "CNC = 11, CNU = 22, SessionID = 33", "",
    "Current AP:",
};

std::vector<std::string> Tail(const std::string& internet, const std::string& roam) {
    return {"Internet activity status: " + internet,
            "Skip no Internet: 1",
            "Last Roam Reason: " + roam + " (1500ms)",
            "Measured BW = 1234 [Kbps]",
            "LAN connected: 1",
            "Internet connected: 0",
            "",
            "",
            "Cache information",
            std::string(54, '-'),
            "Total # of APs in local cache: 4200",
            "",
            "Total # of verified partitions: 1",
            "pid [7], size [300], timestamp [03.02.2021 04:05:06]",
            "",
            "Total # of captive partitions: 0",
            "",
            "Total # of category partitions: 2",
            "pid [1], size [0], timestamp [ ]",
            "pid [4294967295], size [4294967295], timestamp [01.01.1970 00:00:00]"};
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(TechGeneralPage, TheTextTellsTheReportAndTheModelLineByLine) {
    CTechWinDlg& dlg = Open();
    CGeneralReport report = Report();
    dlg.AddGeneralReport(&report);
    CString shown;
    dlg.GeneralPage().TextControl().GetWindowText(shown);
    EXPECT_EQ(Lines(shown),
              Joined(Joined(kHead, {"No AP is connected"}), Tail("Success on HTTP", "Internet detector failed")));

    // A connected access point, and values outside the pages' tables shown
    // as their numbers.
    Connect();
    report.SetInternetStatus(7);
    report.SetRoamReason(-1);
    dlg.AddReport(&report);
    dlg.GeneralPage().TextControl().GetWindowText(shown);
    EXPECT_EQ(Lines(shown), Joined(Joined(kHead, {"MAC: 00:11:22:aa:bb:cc", "SSID: HomeNet", "RSSI ave: -615"}),
                                   Tail("7", "4294967295")));

    for (int status : {0, 1}) {
        report.SetInternetStatus(status);
        EXPECT_EQ(Lines(CTechWinView::BuildGeneralText(report))[9], "Internet activity status: ");
    }
}

TEST_F(TechGeneralPage, TheGeneralPageLooksAsExpected) {
    CTechWinDlg& dlg = Open();
    Connect();
    CGeneralReport report = Report();
    dlg.AddGeneralReport(&report);
    EXPECT_TRUE(MatchesPicture("tech-window-general"));
}

}  // namespace tech_general_test
