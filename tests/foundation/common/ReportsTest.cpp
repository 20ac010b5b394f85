#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAPListReport.h"
#include "CAutoConnectListReport.h"
#include "CDownloadReport.h"
#include "CDrvResReport.h"
#include "CGeneralReport.h"
#include "CHTTPReport.h"
#include "CProtocolReport.h"
#include "CServerResReport.h"
#include "NTimeMan.h"

namespace {

// Reaches the protected copy helper.
struct BufferCopyProbe : CBaseReport {
    using CBaseReport::bufferCopy;
};

TEST(Reports, DescriptionKeepsAtMost255Characters) {
    struct Case {
        std::u16string text;
        size_t kept;
    } cases[] = {{std::u16string(300, u'd'), 255}, {std::u16string(255, u'd'), 255}, {u"", 0}, {u"short", 5}};
    for (const Case& c : cases) {
        CHTTPReport http;
        http.SetDescription(c.text.c_str());
        EXPECT_EQ(std::u16string(http.GetDescription()), c.text.substr(0, c.kept));
        CDownloadReport download;
        download.SetDescription(c.text.c_str());
        EXPECT_EQ(std::u16string(download.GetDescription()), c.text.substr(0, c.kept));
    }
    CHTTPReport http;
    http.SetDescription(nullptr);
    EXPECT_EQ(http.GetDescription()[0], 0);
    EXPECT_EQ(CHTTPReport::buf_size, 256u);
    EXPECT_EQ(http.GetMsgType(), REPORT_TYPE_HTTP);
}

TEST(Reports, BufferCopyAlwaysTerminates) {
    WCHAR buf[4] = {u'x', u'x', u'x', u'x'};
    BufferCopyProbe::bufferCopy(u"abc", buf, 1);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], u'x');
    BufferCopyProbe::bufferCopy(u"abcdef", buf, 4);
    EXPECT_EQ(std::u16string(buf), u"abc");
    BufferCopyProbe::bufferCopy(u"abcdef", buf, 0);  // nothing to write into
    EXPECT_EQ(std::u16string(buf), u"abc");
}

TEST(Reports, ProtocolStatesHaveTheirNames) {
    const char16_t* names[] = {u"Connecting", u"Connected", u"Sending", u"Receiving", u"Canceled by AO", u"Finished"};
    for (int state = 0; state < 6; ++state) {
        CProtocolReport report(REPORT_TYPE_CAP, static_cast<EReportState>(state), 77);
        EXPECT_EQ(std::u16string(CProtocolReport::StateStrings[report.GetState()]), names[state]);
        EXPECT_EQ(report.GetMsgType(), REPORT_TYPE_CAP);
        EXPECT_EQ(report.GetID(), 77u);
    }
}

TEST(Reports, GeneralReportCopiesItsListsDeeply) {
    CGeneralReport source;
    source.SetGateKeeperServer("gate.test");
    source.SetZuvoServer("service.test");
    source.SetInternetStatus(1);
    source.SetApCacheSize(-5);
    source.SetVerifiedPartitionsVec({{1, 100, 1000}});
    source.SetCaptivePartitionsVec({{2, 200, 2000}, {3, 300, 3000}});
    source.SetCategoryPartitionsVec({{4, 400, 4000}});
    CGeneralReport copy(source);
    copy.SetCaptivePartitionsVec({});
    copy.SetGateKeeperServer("other");
    EXPECT_EQ(source.GetCaptivePartitionsVec().size(), 2u);
    EXPECT_EQ(source.GetCaptivePartitionsVec()[1].m_timeStamp, 300u);
    EXPECT_EQ(source.GetGateKeeperServer(), "gate.test");
    CGeneralReport second(source);
    EXPECT_EQ(second.GetVerifiedPartitionsVec()[0].m_size, 1000u);
    EXPECT_EQ(second.GetCategoryPartitionsVec()[0].m_partitionId, 4u);
    EXPECT_EQ(second.GetZuvoServer(), "service.test");
    EXPECT_EQ(second.GetApCacheSize(), -5);
}

TEST(Reports, BootTimeAndTimeTextAreTakenAtConstruction) {
    DWORD before = NTimeMan::GetMilliSecSinceBoot();
    CServerResReport report(static_cast<EServerResReportType>(2));
    DWORD after = NTimeMan::GetMilliSecSinceBoot();
    EXPECT_GE(report.GetBootTime() - before, 0u);
    EXPECT_LE(report.GetBootTime() - before, after - before);
    EXPECT_FALSE(report.GetTime().empty());
    report.SetBootTime(42);
    EXPECT_EQ(report.GetBootTime(), 42u);
    report.SetTime(u"12:00:00");
    EXPECT_EQ(report.GetTime(), u"12:00:00");
    EXPECT_EQ(report.GetMsgType(), REPORT_TYPE_SERVER_RES);
    EXPECT_EQ(report.GetReportType(), 2);
}

TEST(Reports, DeletedThroughTheBaseWithEverythingTheyOwn) {
    std::vector<std::unique_ptr<CBaseReport>> reports;
    auto* list = new CAPListReport;
    list->m_list.resize(40);
    list->m_list[0].SetEnc(std::string(200, 'e'));
    reports.emplace_back(list);
    auto* order = new CAutoConnectListReport;
    order->m_list.assign(10, std::string(300, 'o'));
    reports.emplace_back(order);
    auto* drv = new CDrvResReport(static_cast<EDrvResReportState>(4));
    drv->SetDetails(std::u16string(300, u'z').c_str());
    CSsid ssid;
    ssid = u"net";
    drv->SetSSID(ssid);
    drv->SetStatus(54);
    reports.emplace_back(drv);
    auto* proto = new CProtocolReport(REPORT_TYPE_CCMP, REPORT_STATE_SENDING, 9);
    proto->SetReceivedCookie(std::u16string(500, u'k').c_str());
    reports.emplace_back(proto);
    reports.emplace_back(new CGeneralReport);

    CDrvResReport drvCopy(*drv);
    CAPListReport listCopy(*list);
    reports.clear();
    EXPECT_EQ(drvCopy.GetSSID().GetAsStdString(), "net");
    EXPECT_EQ(drvCopy.GetDetails().Length(), 300);
    EXPECT_EQ(drvCopy.GetStatus(), 54);
    EXPECT_EQ(listCopy.m_list.size(), 40u);
    EXPECT_EQ(listCopy.m_list[0].GetEnc().size(), 200u);
}

TEST(Reports, AccessPointRowFields) {
    CAPReport row;
    EXPECT_TRUE(row.GetSsid().empty());
    EXPECT_EQ(row.GetF1Total(), 0);
    row.SetSsid("cafe");
    row.SetF3AvgTime(1200);
    row.SetRssi(-61.5);
    row.SetIsSelected(true);
    row.SetLat(32.1);
    row.SetLong(34.8);
    CAPReport other;
    other = row;
    EXPECT_EQ(other.GetSsid(), "cafe");
    EXPECT_EQ(other.GetF3AvgTime(), 1200);
    EXPECT_DOUBLE_EQ(other.GetRssi(), -61.5);
    EXPECT_TRUE(other.GetIsSelected());
    EXPECT_DOUBLE_EQ(other.GetLong(), 34.8);
}

}  // namespace
