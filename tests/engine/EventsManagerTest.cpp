// The events manager: which client event each C2A type raises and for whom,
// what is stored before the clients are woken, technician-window reports,
// the dump uploads after a login, and the web-request lines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2AAutoLoginMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADisclaimerMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CClientPrefs.h"
#include "CDatabaseManager.h"
#include "CEventsManager.h"
#include "CRuntimeDatabase.h"
#include "CSendCaptiveInfo.h"
#include "CSendSpotInfo.h"
#include "CTechWinDatabase.h"
#include "ClientEvents.h"
#include "DumpSenderNames.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "LoggerProbe.h"
#include "NFileOpers.h"
#include "TraceWatch.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Sync.h"

namespace {

using zuvo::test::ClientEvents;
using zuvo::test::TraceKey;

bool IsPublic(int number) {
    for (int n : ClientEvents::PublicEvents())
        if (n == number) return true;
    return false;
}

using zuvo::test::Eventually;

// The message a test raises for a C2A type: of the type's class where the
// type has one.
CC2AMsg* MessageOf(unsigned type) {
    switch (type) {
    case C2A_CPOpenBrowser: return new CC2AOpenBrowserMsg("02:00:00:00:09:01", u"http://portal.example/", true, true);
    case C2A_DrvResConState: return new CC2ADrvResConStateMsg();
    case C2A_AutoLoginMsg: return new CC2AAutoLoginMsg("020000000901", static_cast<CC2AAutoLoginMsg::eMessageType>(2));
    case C2A_ShowDisclaimer: return new CC2ADisclaimerMsg("Cafe", "02:00:00:00:09:01");
    case C2A_PremiumNotification:
        return new CC2APremiumNotificationMsg(CZuvoString(u"Lounge"), static_cast<ePremiumNotificationType>(1));
    default: return nullptr;
    }
}

// The named event each C2A type raises (0: none); a report's only while
// the technician window is open.
constexpr int kNamedEvent[] = {10, 4, 11, 5,  7,  18, 12, 20, 20, 20, 20, 20, 20,
                               2,  0, 15, 16, 13, 20, 20, 3,  1,  9,  21, 22, 0};
static_assert(sizeof kNamedEvent / sizeof kNamedEvent[0] == 26);

bool IsReport(unsigned type) { return (type >= 7 && type <= 12) || type == 18 || type == 19; }

TEST(EventsManager, EachC2ATypeRaisesItsNamedEventForItsClients) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    ClientEvents publicClient("public-client", false);
    ClientEvents internalClient("internal-client", true);
    ASSERT_TRUE(publicClient.Registered());
    ASSERT_TRUE(internalClient.Registered());
    EXPECT_TRUE(CEventsManager::GetInstance().IsInternalClientConnected());
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    std::map<int, size_t> publicWant, internalWant;

    for (bool windowOpen : {false, true}) {
        runtime.SetTechWinOpened(windowOpen);
        for (unsigned type = 0; type <= 25; ++type) {
            if (IsReport(type) && !windowOpen) {
                RaiseC2A(static_cast<WORD>(type), 0);  // deleted, nothing raised
                continue;
            }
            if (!IsReport(type) && windowOpen) continue;
            CC2AMsg* msg = MessageOf(type);
            if (msg) RaiseC2AMsg(msg);
            else RaiseC2A(static_cast<WORD>(type), 3);
            const int number = kNamedEvent[type];
            if (number == 0) continue;
            ++internalWant[number];
            EXPECT_TRUE(internalClient.WaitFor(number, internalWant[number])) << "C2A " << type;
            if (IsPublic(number)) {
                ++publicWant[number];
                EXPECT_TRUE(publicClient.WaitFor(number, publicWant[number])) << "C2A " << type;
            }
        }
    }
    // What is bad is dropped without an event: no message, an unknown type,
    // a message not of its type's class.
    RaiseC2AMsg(nullptr);
    RaiseC2AMsg(new CC2AMsg(static_cast<EC2AMsgType>(40), 0));
    RaiseC2AMsg(new CC2AMsg(C2A_CPOpenBrowser, 0));
    RaiseC2AMsg(new CC2AMsg(C2A_APReport, 0));
    // Then one event every client sees, after which the counts must be exact.
    RaiseC2A(C2A_ConToAPInd, 0);
    ++internalWant[5];
    ++publicWant[5];
    ASSERT_TRUE(internalClient.WaitFor(5, internalWant[5]));
    ASSERT_TRUE(publicClient.WaitFor(5, publicWant[5]));
    for (int number : ClientEvents::PublicEvents()) {
        EXPECT_EQ(publicClient.Count(number), publicWant[number]) << "event " << number;
        EXPECT_EQ(internalClient.Count(number), internalWant[number]) << "event " << number;
    }
    for (int number : ClientEvents::InternalEvents())
        EXPECT_EQ(internalClient.Count(number), internalWant[number]) << "event " << number;

    // The reports kept are of their types' classes, in order.
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_NE(dynamic_cast<CC2ACCMPReportMsg*>(reports[0]), nullptr);
    EXPECT_NE(dynamic_cast<CC2AServerResReportMsg*>(reports[1]), nullptr);
    EXPECT_NE(dynamic_cast<CC2ADrvResReportMsg*>(reports[2]), nullptr);
    EXPECT_NE(dynamic_cast<CC2AAPReportMsg*>(reports[3]), nullptr);
    EXPECT_NE(dynamic_cast<CC2AAutoConnectReportMsg*>(reports[4]), nullptr);
    EXPECT_NE(dynamic_cast<CC2AGeneralReportMsg*>(reports[5]), nullptr);
    EXPECT_NE(dynamic_cast<CC2AHTTPReportMsg*>(reports[6]), nullptr);
    EXPECT_NE(dynamic_cast<CC2ADownloadReportMsg*>(reports[7]), nullptr);
    for (CC2AMsg* report : reports) delete report;
}

TEST(EventsManager, ClientsWokenByTheirEventFindTheValueStored) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    ClientEvents client("desktop", true);
    ASSERT_TRUE(client.Registered());
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    // What the client reads the moment each event wakes it.
    std::mutex lock;
    std::map<int, std::string> read;
    client.OnEvent([&](int number) {
        std::string value;
        switch (number) {
        case 10: value = std::to_string(runtime.GetLoginStatus()); break;
        case 11: value = std::to_string(runtime.GetRetPassStatus()); break;
        case 18:
            value = runtime.GetOpenBrowserUrl() + "|" + runtime.GetOpenBrowserMac() + "|" +
                    std::to_string(runtime.GetOpenBrowserForce()) + std::to_string(runtime.GetOpenBrowserCaptive());
            break;
        case 13: value = runtime.GetAutoLoginBssid() + "|" + std::to_string(runtime.GetAutoLoginType()); break;
        case 21: value = runtime.GetConfirmationSSID() + "|" + runtime.GetConfirmationMac(); break;
        case 22: {
            CZuvoString ssid = runtime.GetPremiumSSID();
            value = std::string(ssid.c_str(), ssid.c_str() + std::char_traits<char16_t>::length(ssid.c_str())) + "|" +
                    std::to_string(runtime.GetPremiumNotifType());
            break;
        }
        default: return;
        }
        std::lock_guard<std::mutex> hold(lock);
        read[number] = value;
    });

    RaiseC2A(C2A_LoginRes, 18);
    RaiseC2A(C2A_PassRetRes, 5);
    // Each character of the address keeps its low byte.
    RaiseC2AMsg(new CC2AOpenBrowserMsg("02:00:00:00:09:01", u"http://portal.example/\u0141x", true, false));
    RaiseC2AMsg(new CC2AAutoLoginMsg("020000000901", static_cast<CC2AAutoLoginMsg::eMessageType>(2)));
    RaiseC2AMsg(new CC2ADisclaimerMsg("Cafe", "02:00:00:00:09:02"));
    RaiseC2AMsg(new CC2APremiumNotificationMsg(CZuvoString(u"Lounge"), static_cast<ePremiumNotificationType>(1)));
    for (int number : {10, 11, 18, 13, 21, 22}) EXPECT_TRUE(client.WaitFor(number)) << number;
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(read[10], "18");
    EXPECT_EQ(read[11], "5");
    EXPECT_EQ(read[18], "http://portal.example/Ax|02:00:00:00:09:01|10");
    EXPECT_EQ(read[13], "020000000901|2");
    EXPECT_EQ(read[21], "Cafe|02:00:00:00:09:02");
    EXPECT_EQ(read[22], "Lounge|1");
}

TEST(EventsManager, WebRequestLinesAreCutAt256Characters) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    ClientEvents client("desktop", true);
    ASSERT_TRUE(client.Registered());
    CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
    std::u16string longLine(300, u'w');
    ReportHTTP(nullptr);
    ReportHTTP(u"%s|%d", longLine.c_str(), 7);
    ReportDownload(u"Download [%S] %d%%", "setup.exe", 40);
    ASSERT_TRUE(client.WaitFor(20, 1));
    std::vector<CC2AMsg*> reports;
    ASSERT_TRUE(Eventually([&] {
        std::vector<CC2AMsg*> more;
        CTechWinDatabase::GetInstance().GetBaseReportList(&more);
        reports.insert(reports.end(), more.begin(), more.end());
        return reports.size() >= 2;
    }));
    ASSERT_EQ(reports.size(), 2u);
    auto* http = dynamic_cast<CC2AHTTPReportMsg*>(reports[0]);
    auto* download = dynamic_cast<CC2ADownloadReportMsg*>(reports[1]);
    ASSERT_NE(http, nullptr);
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(std::u16string(http->m_report.GetDescription()), longLine.substr(0, 255));
    EXPECT_EQ(std::u16string(download->m_report.GetDescription()), u"Download [setup.exe] 40%");
    for (CC2AMsg* report : reports) delete report;
}

std::string Host(const WCHAR* path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    return host;
}

TEST(EventsManager, ASuccessfulLoginUploadsTheDumpsUnderTheAccountsNames) {
    zuvo::test::EngineScenario scenario;
    scenario.WithFtp();
    if (!scenario.RunBody()) return;
    CLoggerProbe::StartCapture();
    zuvo::test::TraceWatch traces;
    CClientPrefs::GetInstance().SetClientID(12);
    CClientPrefs::GetInstance().SetUserID(345);
    std::ofstream(Host(CSendCaptiveInfo::GetCaptiveDumpFile()), std::ios::binary) << "[Page]\r\nurl=x\r\n";
    std::ofstream(Host(CSendSpotInfo::GetSpotDumpFile()), std::ios::binary) << "[Spot]\r\n";
    CDatabaseManagerGeneric& login = CDatabaseManagerGeneric::GetInstance();

    // A failed login stores its status and uploads nothing.
    login.SetLoginReqInfo(CA2CLoginReq(u"early", u"pw", true));
    RaiseC2A(C2A_LoginRes, 18);
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetLoginStatus(), 18);
    login.SetLoginReqInfo(CA2CLoginReq(u"ann", u"pw", true));
    RaiseC2A(C2A_LoginRes, 0);
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetLoginStatus(), 0);
    std::map<std::string, std::string> uploads;
    ASSERT_TRUE(Eventually([&] {
        uploads = scenario.FtpUploads();
        return uploads.size() >= 2;
    }));
    ASSERT_EQ(uploads.size(), 2u);
    const std::string time = "[0-9_]+";
    auto it = uploads.begin();
    EXPECT_TRUE(std::regex_match(it->first, std::regex("C12_U345_UN_ann_CV[0-9]+_ZuvoCaptiveDump_" + time + "\\.zip")))
        << it->first;
    ++it;
    EXPECT_TRUE(std::regex_match(it->first, std::regex("C12_U345_UN_ann_CV[0-9]+_ZuvoSpotDump_" + time + "\\.zip")))
        << it->first;
    // No crash dump: nothing to retry.
    EXPECT_FALSE(traces.Seen(TraceKey{6, 39, 434, std::nullopt}));
}

TEST(EventsManager, ACrashDumpStillBeingWrittenIsUploadedAtTheNextRetry) {
    zuvo::test::EngineScenario scenario;
    scenario.WithFtp();
    scenario.TimeScale(100);  // the two-minute retry in 1.2 s
    if (!scenario.RunBody()) return;
    CLoggerProbe::StartCapture();
    zuvo::test::TraceWatch traces;
    CClientPrefs::GetInstance().SetClientID(7);
    CClientPrefs::GetInstance().SetUserID(8);
    CDatabaseManagerGeneric::GetInstance().SetLoginReqInfo(CA2CLoginReq(u"cy", u"pw", true));
    // The application still holds its dump open without sharing.
    const CZuvoString dump(NFileOpers::GetFullPath(CLIENT_MINI_DUMP_FILE));
    std::ofstream(Host(dump.c_str()), std::ios::binary) << "MDMP-dump";
    HANDLE writer = CreateFileW(dump.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    RaiseC2A(C2A_LoginRes, 0);
    // The timer is armed at once, on this thread.
    EXPECT_TRUE(traces.Seen(TraceKey{6, 39, 434, std::vector<std::string>{"13"}}));
    EXPECT_TRUE(scenario.FtpUploads().empty());
    CloseHandle(writer);
    std::map<std::string, std::string> uploads;
    ASSERT_TRUE(Eventually([&] {
        uploads = scenario.FtpUploads();
        return !uploads.empty();
    }));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(uploads.begin()->first, std::regex("C7_U8_UN_cy_CV[0-9]+_ZuvoDump_Client_[0-9_]+\\.zip")))
        << uploads.begin()->first;
}

}  // namespace
