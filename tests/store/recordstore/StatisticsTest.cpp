#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CClientPrefs.h"
#include "CEventRecord.h"
#include "CMeasurementRecord.h"
#include "CMeasurementSession.h"
#include "CProviderRecord.h"
#include "CRuntimeDatabase.h"
#include "CStatisticsDatabase.h"
#include "ChildProcess.h"
#include "LittleEndianProbe.h"
#include "MachineRootFixture.h"
#include "NGlobalUtils.h"
#include "NRegEntries.h"
#include "NTimeMan.h"
#include "SAPInfo.h"
#include "StoreFiles.h"
#include "UsageHelpers.h"

class CStatisticsDatabaseProbe {
public:
    static std::unique_ptr<CStatisticsDatabase> Make() {
        return std::unique_ptr<CStatisticsDatabase>(new CStatisticsDatabase());
    }
    static void Clear(CStatisticsDatabase& db) { db.ClearData(); }
    static std::vector<int> Types(const CStatisticsDatabase& db) {
        std::vector<int> types;
        for (const IBehaviorRecord* r : db.m_records) types.push_back(r->GetRecordType());
        return types;
    }
};

class CMeasurementSessionProbe {
public:
    static std::unique_ptr<CMeasurementSession> Make(CStatisticsDatabase* db) {
        return std::unique_ptr<CMeasurementSession>(new CMeasurementSession(db));
    }
    static int Bandwidth(const CMeasurementSession& s) { return s.m_bandwidth; }
    static int DeviceCount(const CMeasurementSession& s) { return s.m_deviceCount; }
    static bool Connected(const CMeasurementSession& s) { return s.m_connected; }
    static INT64 FirstGoodCheck(const CMeasurementSession& s) { return s.m_firstGoodCheck; }
    // Each reading of the session's clock is a second after the previous one.
    static void UseSteppingClock(CMeasurementSession& s, INT64 first) {
        auto next = std::make_shared<INT64>(first);
        s.m_clock = [next] {
            INT64 now = *next;
            *next += 1000;
            return now;
        };
    }
};

using zuvo::test::AppSetting;
using zuvo::test::RecordingBehaviorMessage;
using zuvo::test::SReportedElement;

namespace {

class Statistics : public zuvo::test::MachineRootTest {
protected:
    // The records the store would report, in order.
    static std::vector<SReportedElement> Report(CStatisticsDatabase& db) {
        RecordingBehaviorMessage message;
        db.Serialize(&message);
        return message.elements;
    }
    static CMeasurementRecord Period(INT64 cnr) {
        CMeasurementRecord r;
        r.m_cnr = cnr;
        return r;
    }
};

TEST_F(Statistics, RecordLimitFollowsMaxRecords) {
    struct SCase {
        bool present;
        DWORD value;
        DWORD limit;
    } cases[] = {{false, 0, 1000}, {true, 0, 1000},  {true, 1, 10},      {true, 5, 10},      {true, 9, 10},
                 {true, 10, 10},   {true, 300, 300}, {true, 1000, 1000}, {true, 1001, 1000}, {true, 5000, 1000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        if (c.present) AppSetting(NRegEntries::PROP_MAX_RECORDS).Set(c.value);
        else AppSetting(NRegEntries::PROP_MAX_RECORDS).Delete();
        EXPECT_EQ(CStatisticsDatabaseProbe::Make()->GetLimit(), c.limit);
    }
}

TEST_F(Statistics, AFullListEndsWithTheLimitEventAndRecoversAfterAPurge) {
    AppSetting(NRegEntries::PROP_MAX_RECORDS).Set(5u);
    auto db = CStatisticsDatabaseProbe::Make();
    CStatisticsDatabaseProbe::Clear(*db);
    CMeasurementRecord period = Period(1);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(db->AddRecord(&period)) << i;
    EXPECT_EQ(AppSetting(NRegEntries::PROP_MAX_RECORDS_EXCEEDED_TIME).Get64(), 0u);
    EXPECT_TRUE(db->AddRecord(&period));  // stores the limit event instead
    EXPECT_FALSE(db->AddRecord(&period));
    EXPECT_FALSE(db->AddProviderRecord(true, 1, CZuvoString(u"x"), 0) == false);  // always true, stores nothing
    std::vector<int> types = CStatisticsDatabaseProbe::Types(*db);
    ASSERT_EQ(types.size(), 10u);
    EXPECT_EQ(types.back(), eBehaviorFileLimitExceeded);
    EXPECT_NE(AppSetting(NRegEntries::PROP_MAX_RECORDS_EXCEEDED_TIME).Get64(), 0u);

    RecordingBehaviorMessage message;
    ASSERT_TRUE(db->Serialize(&message));
    db->Purge();
    // The reported records are gone and the recovery is recorded with the
    // time spent at the limit.
    types = CStatisticsDatabaseProbe::Types(*db);
    ASSERT_EQ(types, std::vector<int>{eBehaviorFileRecovered});
    std::vector<SReportedElement> report = Report(*db);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_GE(report[0].values[4], 0);
}

TEST_F(Statistics, RecordsAddedAfterTheReportSurviveItsPurge) {
    auto db = CStatisticsDatabaseProbe::Make();
    CStatisticsDatabaseProbe::Clear(*db);
    RecordingBehaviorMessage message;
    EXPECT_FALSE(db->Serialize(&message));  // nothing to report
    EXPECT_FALSE(db->Serialize(nullptr));
    db->Purge();  // deletes nothing, still saves
    EXPECT_FALSE(zuvo::test::ReadDataFile(u"Statistics.inf").empty());

    CMeasurementRecord a = Period(1), b = Period(2), c = Period(3);
    db->AddRecord(&a);
    db->AddRecord(&b);
    // A report refused part-way hands nothing over.
    message.acceptLimit = 1;
    EXPECT_FALSE(db->Serialize(&message));
    db->Purge();
    EXPECT_EQ(db->GetSize(), 2u);

    message = RecordingBehaviorMessage();
    ASSERT_TRUE(db->Serialize(&message));
    EXPECT_EQ(message.elements.size(), 2u);
    db->AddRecord(&c);
    db->Purge();
    std::vector<SReportedElement> left = Report(*db);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].values[2], 3);  // the CNR of the record added meanwhile

    EXPECT_FALSE(db->AddRecord(nullptr));
}

TEST_F(Statistics, ServerTimeOffsetTurnsLocalTimesIntoTheServers) {
    auto db = CStatisticsDatabaseProbe::Make();
    CStatisticsDatabaseProbe::Clear(*db);
    INT64 before = CBehaviorRecord::LocalNow();
    db->SetServerTime(before - 5000);
    INT64 after = CBehaviorRecord::LocalNow();
    INT64 offset = db->GetServerTimeOffset();
    EXPECT_GE(offset, 5000);
    EXPECT_LE(offset, 5000 + (after - before));

    CEventRecord event(eBehaviorExit);
    db->AddRecord(&event);
    std::vector<SReportedElement> report = Report(*db);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].values[2], report[0].values[3] - offset);

    // The offset is kept in the file's header and comes back with it.
    ASSERT_TRUE(db->Save());
    std::string bytes = zuvo::test::ReadDataFile(u"Statistics.inf");
    EXPECT_EQ(zuvo::test::LeU32(bytes, 0), 0xC3C3C3C3u);
    EXPECT_EQ(zuvo::test::LeU32(bytes, 4), 3800u);
    EXPECT_EQ(zuvo::test::LeI64(bytes, 8), offset);
    EXPECT_EQ(zuvo::test::LeU32(bytes, 16), 1u);
    EXPECT_EQ(zuvo::test::LeU32(bytes, 20), 0x3C3C3C3Cu);
    EXPECT_EQ(bytes.size(), 24u + CEventRecord::FILE_BYTES);
    ASSERT_TRUE(db->Load());
    EXPECT_EQ(db->GetServerTimeOffset(), offset);
}

TEST_F(Statistics, OffsetsAndTimesAtTheEndsOfTheRangeWrapInsteadOfOverflowing) {
    // A damaged last exit time as well: the start record's duration wraps too.
    AppSetting(NRegEntries::PROP_TERMINATION_TIME).Set64(0x8000000000000000ull);
    for (INT64 offset : {INT64_MIN, INT64_MAX, INT64{-1}}) {
        SCOPED_TRACE(offset);
        std::string file;
        zuvo::test::PutLe<DWORD>(file, 0xC3C3C3C3);
        zuvo::test::PutLe<DWORD>(file, 3800);
        zuvo::test::PutLe<INT64>(file, offset);
        zuvo::test::PutLe<DWORD>(file, 0);
        zuvo::test::PutLe<DWORD>(file, 0x3C3C3C3C);
        ASSERT_TRUE(zuvo::test::WriteDataFile(u"Statistics.inf", file));
        auto db = CStatisticsDatabaseProbe::Make();  // loads, and adds its start record
        ASSERT_EQ(db->GetServerTimeOffset(), offset);
        CStatisticsDatabaseProbe::Clear(*db);
        CEventRecord event(eBehaviorExit);
        ASSERT_TRUE(db->AddRecord(&event));
        std::vector<SReportedElement> report = Report(*db);
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0].values[2], CBehaviorRecord::WrappingDifference(report[0].values[3], offset));
        // A server clock at either end of the range.
        db->SetServerTime(INT64_MIN);
        EXPECT_LT(db->GetServerTimeOffset(), 0);  // the local time plus 2^63, wrapped
        db->SetServerTime(INT64_MAX);
        EXPECT_LT(db->GetServerTimeOffset(), 0);
    }
}

// A statistics file with the given header count and records.
std::string StatisticsFile(DWORD count, const std::vector<std::string>& records, DWORD start = 0xC3C3C3C3) {
    std::string out;
    zuvo::test::PutLe<DWORD>(out, start);
    zuvo::test::PutLe<DWORD>(out, 3800);
    zuvo::test::PutLe<INT64>(out, 42);
    zuvo::test::PutLe<DWORD>(out, count);
    zuvo::test::PutLe<DWORD>(out, 0x3C3C3C3C);
    for (const std::string& r : records) out += r;
    return out;
}

std::string EventBytes(DWORD type) {
    std::string out;
    zuvo::test::PutLe<DWORD>(out, type);
    for (int i = 0; i < 5; ++i) zuvo::test::PutLe<INT64>(out, i);
    return out;
}

TEST_F(Statistics, LoadTakesWhatTheHeaderTheLimitAndTheRecordsAllow) {
    AppSetting(NRegEntries::PROP_MAX_RECORDS).Set(5u);  // limit 10
    std::vector<std::string> twelve(12, EventBytes(3));
    std::string cut = EventBytes(3);
    struct SCase {
        const char* name;
        std::string file;
        bool whole;
        size_t loaded;
    } cases[] = {
        {"count above 1000", StatisticsFile(1001, twelve), false, 0},
        {"count above the limit", StatisticsFile(500, twelve), true, 10},
        {"unknown type ends the load", StatisticsFile(3, {EventBytes(2), EventBytes(5), EventBytes(7)}), false, 2},
        {"record cut short", StatisticsFile(2, {EventBytes(2), cut.substr(0, 30)}), false, 1},
        {"count beyond the records", StatisticsFile(4, {EventBytes(2)}), false, 1},
        {"damaged header", StatisticsFile(1, {EventBytes(2)}, 0xC3C3C3C4), false, 0},
        {"empty file", "", false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zuvo::test::WriteDataFile(u"Statistics.inf", c.file));
        auto db = CStatisticsDatabaseProbe::Make();
        EXPECT_EQ(db->Load(), c.whole);
        EXPECT_EQ(db->GetSize(), c.loaded);
        // The next save writes what was loaded.
        ASSERT_TRUE(db->Save());
        EXPECT_EQ(zuvo::test::LeU32(zuvo::test::ReadDataFile(u"Statistics.inf"), 16), c.loaded);
        db.reset();
        zuvo::test::WriteDataFile(u"Statistics.inf", "");
    }
}

TEST_F(Statistics, TerminateRecordsTheExitSavesAndTakesNoMore) {
    auto db = CStatisticsDatabaseProbe::Make();
    EXPECT_EQ(CStatisticsDatabaseProbe::Types(*db), std::vector<int>{eBehaviorStart});
    EXPECT_EQ(AppSetting(NRegEntries::PROP_TERMINATION_TIME).Get64(), 0u);
    db->Terminate();
    db->Terminate();  // once only
    EXPECT_NE(AppSetting(NRegEntries::PROP_TERMINATION_TIME).Get64(), 0u);
    EXPECT_EQ(db->GetSize(), 0u);
    CMeasurementRecord period;
    EXPECT_FALSE(db->AddRecord(&period));
    EXPECT_EQ(db->GetSize(), 0u);
    std::string bytes = zuvo::test::ReadDataFile(u"Statistics.inf");
    ASSERT_EQ(zuvo::test::LeU32(bytes, 16), 2u);
    EXPECT_EQ(zuvo::test::LeU32(bytes, 24), static_cast<DWORD>(eBehaviorStart));
    EXPECT_EQ(zuvo::test::LeU32(bytes, 24 + 44), static_cast<DWORD>(eBehaviorExit));
}

// --- two runs of the engine ---

SAPInfo AccessPoint(UINT64 cnr, ERouterType band = ROUTER_TYPE_INFRASTRUCTURE) {
    SAPInfo ap;
    ap.m_topology.SetCNRID(cnr);
    ap.m_topology.SetNetworkBand(band);
    return ap;
}

ZUVO_CHILD_ROLE(statistics_first_run) {
    CClientPrefs::GetInstance().SetUserID(4711);
    auto db = CStatisticsDatabaseProbe::Make();
    db->SetServerTime(CBehaviorRecord::LocalNow() - 60000);
    auto session = CMeasurementSessionProbe::Make(db.get());
    CMeasurementSessionProbe::UseSteppingClock(*session, 1700000000000);
    SAPInfo ap = AccessPoint(555);
    session->StartUpEvent(-1, -1);
    session->CheckWiFiEvent(true, false);
    session->InternetEvent(1000, 2000, &ap);
    session->BandwidthEvent(800);
    session->DeviceCountEvent(3);
    session->DisconnectEvent(1500, 2600, -1, -1, &ap);
    return db->GetSize() == 2 ? 0 : 1;  // the start and the period; the exit comes at the end
}

TEST_F(Statistics, ARecordedPeriodReachesTheReportOfTheNextRun) {
    zuvo::test::ChildProcess first("statistics_first_run");
    ASSERT_EQ(first.Wait(), 0);
    std::string file = zuvo::test::ReadDataFile(u"Statistics.inf");
    ASSERT_EQ(zuvo::test::LeU32(file, 16), 3u);
    INT64 offset = zuvo::test::LeI64(file, 8);
    EXPECT_GE(offset, 60000);

    // The installer put a new version in place between the runs.
    AppSetting(CStatisticsDatabase::PROP_UPGRADE).Set(1u);
    CClientPrefs::GetInstance().SetUserID(4711);
    auto db = CStatisticsDatabaseProbe::Make();
    EXPECT_EQ(static_cast<DWORD>(AppSetting(CStatisticsDatabase::PROP_UPGRADE)), 0u);
    EXPECT_EQ(db->GetServerTimeOffset(), offset);
    RecordingBehaviorMessage message;
    ASSERT_TRUE(db->Serialize(&message));
    ASSERT_EQ(message.elements.size(), 5u);
    const std::vector<SReportedElement>& e = message.elements;
    std::vector<INT64> types;
    for (const SReportedElement& x : e) types.push_back(x.values[0]);
    EXPECT_EQ(types, (std::vector<INT64>{2, 1, 3, 6, 2}));

    const std::vector<INT64>& m = e[1].values;
    ASSERT_EQ(e[1].kind, SReportedElement::Measurement);
    // Start at t, check at t+1 s, internet at t+2 s, disconnection at t+3 s.
    INT64 local = 1700000000000 + static_cast<INT64>(NTimeMan::GetTimeZone()) * 3600;
    EXPECT_EQ(m,
              (std::vector<INT64>{1, 4711, 555, local - offset, local, 3000, 0, 500, 600, -1, -1, 1000, 1000, 100, 3}));
    // The update carries the running version; the new start, the time since the last exit.
    EXPECT_EQ(e[3].values[5], NGlobalUtils::converVersionTo64bit(3930));
    EXPECT_GE(e[4].values[4], 0);
    for (const SReportedElement& x : e) {
        EXPECT_EQ(x.values[1], 4711);
        INT64 server = x.kind == SReportedElement::Measurement ? x.values[3] : x.values[2];
        INT64 lcl = x.kind == SReportedElement::Measurement ? x.values[4] : x.values[3];
        EXPECT_EQ(server, lcl - offset);
    }
}

// --- the measurement session ---

class Session : public Statistics {
protected:
    void SetUp() override {
        m_db = CStatisticsDatabaseProbe::Make();
        CStatisticsDatabaseProbe::Clear(*m_db);
        m_session = CMeasurementSessionProbe::Make(m_db.get());
        CMeasurementSessionProbe::UseSteppingClock(*m_session, 1000000);
    }
    void TearDown() override {
        CRuntimeDatabase::GetInstance().SetLanConnected(false);
        m_session.reset();
        m_db.reset();
    }
    std::vector<std::vector<INT64>> Measurements() {
        std::vector<std::vector<INT64>> out;
        for (const SReportedElement& e : Report(*m_db))
            if (e.kind == SReportedElement::Measurement) out.push_back(e.values);
        return out;
    }
    std::unique_ptr<CStatisticsDatabase> m_db;
    std::unique_ptr<CMeasurementSession> m_session;
};

TEST_F(Session, EventsBeforeStartUpChangeNothingButTheDeviceCount) {
    SAPInfo ap = AccessPoint(9);
    m_session->BandwidthEvent(800);
    m_session->CheckWiFiEvent(true, false);
    m_session->InternetEvent(1, 1, &ap);
    m_session->DeviceCountEvent(6);
    m_session->DisconnectEvent(2, 2, -1, -1, &ap);
    m_session->TerminationEvent(2, 2, -1, -1, &ap);
    EXPECT_EQ(CMeasurementSessionProbe::Bandwidth(*m_session), -1);
    EXPECT_EQ(CMeasurementSessionProbe::FirstGoodCheck(*m_session), -1);
    EXPECT_FALSE(CMeasurementSessionProbe::Connected(*m_session));
    EXPECT_EQ(CMeasurementSessionProbe::DeviceCount(*m_session), 6);
    EXPECT_EQ(m_db->GetSize(), 0u);
    EXPECT_EQ(AppSetting(NRegEntries::PROP_CELLULAR_RX).Get64(), 0u);
}

TEST_F(Session, BandwidthIsKeptInEighths) {
    m_session->StartUpEvent(-1, -1);
    for (auto [given, kept] : {std::pair{-9, -1}, {15, 1}, {7, 0}, {800, 100}}) {
        m_session->BandwidthEvent(given);
        EXPECT_EQ(CMeasurementSessionProbe::Bandwidth(*m_session), kept) << given;
    }
}

TEST_F(Session, OnlyAConnectedWiFiPeriodWithoutCellularCountersMakesARecord) {
    struct SCase {
        const char* name;
        bool internet;
        INT64 cellRx, cellTx;
        bool lan;
        ERouterType band;
        bool recorded;
    } cases[] = {
        {"connected", true, -1, -1, false, ROUTER_TYPE_INFRASTRUCTURE, true},
        {"never reached the internet", false, -1, -1, false, ROUTER_TYPE_INFRASTRUCTURE, false},
        {"cellular counters given", true, 100, 200, false, ROUTER_TYPE_INFRASTRUCTURE, false},
        {"one cellular counter given", true, -1, 200, false, ROUTER_TYPE_INFRASTRUCTURE, false},
        {"LAN", true, -1, -1, true, ROUTER_TYPE_INFRASTRUCTURE, false},
        {"ad hoc", true, -1, -1, false, ROUTER_TYPE_ADHOC, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SAPInfo ap = AccessPoint(31, c.band);
        CRuntimeDatabase::GetInstance().SetLanConnected(c.lan);
        m_session->StartUpEvent(-1, -1);
        if (c.internet) m_session->InternetEvent(10, 20, &ap);
        m_session->DisconnectEvent(15, 25, c.cellRx, c.cellTx, &ap);
        EXPECT_EQ(m_db->GetSize(), c.recorded ? 1u : 0u);
        TearDown();
    }
}

TEST_F(Session, PackedFieldsFollowTheChecksAndCounters) {
    SAPInfo ap = AccessPoint(31);
    m_session->StartUpEvent(-1, -1);
    // No Wi-Fi check at all: neither connect time is known; the unknown mode reports as automatic.
    m_session->InternetEvent(100, 100, &ap);
    m_session->DisconnectEvent(90, 150, -1, -1, &ap);  // received went backwards: the adapter was reset
    // A check in automatic mode, then a switch to manual: the checks restart.
    m_session->CheckWiFiEvent(true, false);
    m_session->CheckWiFiEvent(false, true);
    m_session->InternetEvent(200, 300, &ap);
    m_session->DisconnectEvent(260, 300, -1, -1, &ap);
    // Manual mode with a good check: the AP connect time is known, the total one is not.
    m_session->CheckWiFiEvent(true, true);
    m_session->InternetEvent(400, 500, &ap);
    m_session->DisconnectEvent(401, 502, -1, -1, &ap);

    std::vector<std::vector<INT64>> m = Measurements();
    ASSERT_EQ(m.size(), 3u);
    // values: 6 session type, 7/8 Wi-Fi, 9/10 cellular, 11 total connect, 12 AP connect, 13 bw, 14 devices
    EXPECT_EQ((std::vector<INT64>{m[0][2], m[0][6], m[0][7], m[0][8], m[0][9], m[0][10], m[0][11], m[0][12], m[0][13],
                                  m[0][14]}),
              (std::vector<INT64>{31, 0, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ((std::vector<INT64>{m[1][6], m[1][7], m[1][8], m[1][11], m[1][12]}),
              (std::vector<INT64>{1, 60, 0, -1, -1}));
    EXPECT_EQ(m[2][6], 1);
    EXPECT_EQ(m[2][11], -1);
    EXPECT_EQ(m[2][12], 1000);
    EXPECT_EQ((std::vector<INT64>{m[2][7], m[2][8]}), (std::vector<INT64>{1, 2}));
}

TEST_F(Session, ARepeatedProviderResultIsRecordedOnce) {
    m_session->ProviderEvent(false, 0, CZuvoString(), 0);  // equals the initial previous result
    m_session->ProviderEvent(true, 77, CZuvoString(u"net"), 0);
    m_session->ProviderEvent(true, 77, CZuvoString(u"net"), 0);
    m_session->ProviderEvent(false, 77, CZuvoString(u"net"), 12);
    m_session->ProviderEvent(true, 77, CZuvoString(u"net"), 0);
    std::vector<SReportedElement> report = Report(*m_db);
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ((std::vector<INT64>{report[0].values[0], report[1].values[0], report[2].values[0]}),
              (std::vector<INT64>{10, 9, 10}));
    EXPECT_EQ(report[1].values[6], 77);
    EXPECT_EQ(report[1].values[7], 12);
    EXPECT_EQ(report[1].ssid, u"net");
}

TEST_F(Session, TheLastRunsCellularCountsGoWithTheFirstRecordOnly) {
    SAPInfo ap = AccessPoint(31);
    m_session->StartUpEvent(100, 200);
    m_session->TerminationEvent(0, 0, 150, 260, &ap);
    EXPECT_EQ(AppSetting(NRegEntries::PROP_CELLULAR_RX).Get64(), 50u);
    EXPECT_EQ(AppSetting(NRegEntries::PROP_CELLULAR_TX).Get64(), 60u);

    auto next = CMeasurementSessionProbe::Make(m_db.get());
    next->StartUpEvent(-1, -1);
    for (int i = 0; i < 2; ++i) {
        next->InternetEvent(10, 10, &ap);
        next->DisconnectEvent(20, 20, -1, -1, &ap);
    }
    std::vector<std::vector<INT64>> m = Measurements();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ((std::vector<INT64>{m[0][9], m[0][10], m[1][9], m[1][10]}), (std::vector<INT64>{50, 60, -1, -1}));
    EXPECT_EQ(AppSetting(NRegEntries::PROP_CELLULAR_RX).Get64(), 0u);
    EXPECT_EQ(AppSetting(NRegEntries::PROP_CELLULAR_TX).Get64(), 0u);

    // Counters that went backwards, or no modem at the period's start, keep 0.
    for (auto [startRx, endRx] : {std::pair<INT64, INT64>{100, 50}, {-1, 50}}) {
        auto last = CMeasurementSessionProbe::Make(m_db.get());
        last->StartUpEvent(startRx, 0);
        AppSetting(NRegEntries::PROP_CELLULAR_RX).Set64(9);
        last->TerminationEvent(0, 0, endRx, 10, &ap);
        EXPECT_EQ(AppSetting(NRegEntries::PROP_CELLULAR_RX).Get64(), 0u);
    }
}

}  // namespace
