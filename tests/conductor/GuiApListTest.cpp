// The access-point list rebuilt from the engine's lists: which records come,
// stay (the same record, updated) and go; what an update marks as changed;
// which record of a network name stays; the trace records and the
// no-internet timer flag. The model here is logging in, so no owner request
// leaves (those are proved against the community peer).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "LoggerProbe.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

namespace {

namespace ze = zuvo::zuvoeng;

// One engine record as the tests vary it.
struct SApListEngineRow {
    std::string bssid;
    std::string ssid;
    // Nonzero means the engine still lists the access point but did not hear it in its latest
    // scan. Such a row creates no record and removes a known one, unless its status is 5
    // (connected), in which case the record is updated and stays.
    int aging = 0;
    int status = 0;        // ECONNECTION_STATUS
    int availability = 2;  // EAP_INFO
    int loginType = 0;     // EAP_LOGIN_TYPE
    float rssi = 5;
};

// The casts let a row carry numbers outside the enumerations, which the conversion tests rely on.
// The AP type is public for each row, so a test that needs another type changes the returned
// record itself.
ze::CApInfoExt ApListEngine(const SApListEngineRow& row) {
    ze::CApInfoExt engine;
    engine.SetBssid(row.bssid);
    engine.SetSsid(row.ssid);
    engine.SetAging(row.aging);
    engine.SetConnectionStatus(static_cast<ze::ECONNECTION_STATUS>(row.status));
    engine.SetApInfo(static_cast<ze::EAP_INFO>(row.availability));
    engine.SetApLoginType(static_cast<ze::EAP_LOGIN_TYPE>(row.loginType));
    engine.SetNormalRssi(row.rssi);
    engine.SetApType(ze::AP_TYPE_EXT_PUBLIC);
    return engine;
}

// The engine's order is the order of the rows, which matters because new records are appended in
// that order and a tie between equal records goes to the one made first.
ze::CApInfoExtVec ApListVec(const std::vector<SApListEngineRow>& rows, long partitionSize = 0) {
    std::vector<ze::CApInfoExt> records;
    for (const auto& row : rows) records.push_back(ApListEngine(row));
    ze::CApInfoExtVec list;
    list.SetApInfoExtVec(records);
    list.SetLatestPartitionSize(partitionSize);
    return list;
}

// A BSSID text whose last byte is n.
std::string ApListMacText(int n) {
    // Ten fixed hex digits, two for n and the terminator make 13. The mask keeps n to two digits,
    // so 1 gives "001a2b3c4d01", while 256 would give the same address as 0.
    char text[13];
    std::snprintf(text, sizeof text, "001a2b3c4d%02x", n & 0xff);
    return text;
}

// The list as "ssid ssid ...", in list order.
std::string ApListNames(const CConductorDatabase& model) {
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    model.GetGuiApInfoList(list);
    std::string names;
    for (const auto& ap : list) {
        if (!names.empty()) names += ' ';
        // Appending through c_str() stops at the first zero character, so the text compares equal
        // to a plain literal even if the string object held padding behind the name.
        names += ap->m_ssid.GetAsStdString().c_str();
    }
    return names;
}

// The trace ids this part of the model wrote (source file 4), in order.
std::string ApListTraceIds() {
    std::string ids;
    // Taking the records also empties the capture. The step tests depend on this: each step
    // expects only its own ids, and would otherwise see those of all the steps before it.
    for (const std::string& record : CLoggerProbe::TakeRecords()) {
        const SParsedRecord parsed = SParsedRecord::Parse(record);
        if (parsed.FileId() != 4) continue;
        // The ids are joined with no separator, so "12" reads as id 1 followed by id 2. This works
        // for the single-digit ids expected here.
        ids += std::to_string(parsed.MessageId());
    }
    return ids;
}

}  // namespace

// Capture starts in SetUp, after the model member has been constructed, so trace records written
// by the model's constructor never reach a test's expectations. Each test gets a fresh fixture and
// with it an empty list.
class GuiApList : public testing::Test {
protected:
    void SetUp() override { CLoggerProbe::StartCapture(); }
    void TearDown() override { CLoggerProbe::StopCapture(); }

    // Goes through the same text form the engine rows use, so n here names the same access point
    // as n in a row. Callers assert the result before reading from it.
    CRefCountPtr<SGuiAPInfo> ByMacNumber(int n) const {
        CMacAddr mac;
        mac.FromStdString(ApListMacText(n));
        return m_model.GetAPByMac(mac);
    }

    CConductorDatabase m_model;
};

// The steps share one model and each starts from the list the step before left, so they cannot be
// reordered or removed singly without changing what the later ones expect.
TEST_F(GuiApList, RebuildsAddUpdateAndDropRecordsAsTheEngineListsThem) {
    struct Step {
        const char* what;
        std::vector<SApListEngineRow> rows;
        const char* names;
        // Trace ids of source file 4 the rebuild wrote.
        const char* traces;
        // The record of the first address is the one of the step before.
        bool sameFirst;
    };
    // Id 2 is expected wherever no row is connected and id 1 where a known record is. In the third
    // step Cafe has aged but has status 5 and stays, while Park, aged with status 3, goes. In the
    // fifth, three unreadable addresses fall on one zero address: Bad1 makes the record, Bad2 and
    // Bad3 rename it, leaving one entry called Bad3.
    const Step steps[] = {
        {"two new, one aged and new",
         {{ApListMacText(1), "Cafe"}, {ApListMacText(2), "Park"}, {ApListMacText(3), "Old", 2}},
         "Cafe Park",
         "2",
         false},
        {"the same again: updated in place",
         {{ApListMacText(1), "Cafe"}, {ApListMacText(2), "Park"}},
         "Cafe Park",
         "2",
         true},
        {"aged and not connected leaves; aged and connected is updated",
         {{ApListMacText(1), "Cafe", 3, 5}, {ApListMacText(2), "Park", 1, 3}},
         "Cafe",
         "1",
         true},
        {"no longer listed leaves at once", {{ApListMacText(4), "Mall"}}, "Mall", "2", false},
        {"addresses that are not 12 hex digits share the zero address",
         {{ApListMacText(4), "Mall"}, {"001a2b3c4dzz", "Bad1"}, {"abc", "Bad2"}, {"", "Bad3"}},
         "Mall Bad3",
         "2",
         true},
        {"an empty engine list empties the list", {}, "", "2", false},
    };
    // Holding references to the former list keeps its records alive, so a newly made record cannot
    // land in the memory of a released one and pass for the same record.
    std::vector<CRefCountPtr<SGuiAPInfo>> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_model.PrepareGuiAPInfoList(ApListVec(step.rows, 77));
        EXPECT_EQ(ApListNames(m_model), step.names);
        EXPECT_EQ(ApListTraceIds(), step.traces);
        std::vector<CRefCountPtr<SGuiAPInfo>> after;
        m_model.GetGuiApInfoList(after);
        if (step.sameFirst) {
            // front() on an empty vector is undefined, so both lists are checked with ASSERT,
            // which leaves the test at once instead of going on to the comparison.
            ASSERT_FALSE(before.empty());
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(before.front(), after.front());
        }
        before = after;
    }
    // The last rebuild had no rows at all, so this also shows that the partition size does not
    // depend on the engine list having entries.
    EXPECT_EQ(m_model.GetLatestPartitionSize(), 77);
}

TEST_F(GuiApList, TheConnectedRecordIsTracedAndKeepsTheTimerFlagEqualToNoInternet) {
    // Home has status 5, connected, and Cafe is idle. The same rows are used for each later
    // rebuild, so from the second one on Home is a known record that is updated rather than made.
    const std::vector<SApListEngineRow> rows = {{ApListMacText(1), "Home", 0, 5}, {ApListMacText(2), "Cafe"}};
    // A connected record made by this rebuild is counted, not traced.
    m_model.PrepareGuiAPInfoList(ApListVec(rows));
    // Neither id is expected: 1 needs a connected record that existed before the rebuild, and 2
    // needs a list with nothing connected. The call also clears the capture for the cases below.
    EXPECT_EQ(ApListTraceIds(), "");
    EXPECT_FALSE(m_model.GetNoInternetTimerFlag());

    struct Case {
        bool internet;
        bool flagBefore;
        bool flagAfter;
    };
    // All four combinations of the two inputs. The flag afterwards is the opposite of internet
    // whatever it was before, so a rebuild that only raised the flag would fail the third case,
    // and one that only cleared it the first.
    const Case cases[] = {{false, false, true}, {false, true, true}, {true, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "internet " << c.internet << " flag " << c.flagBefore);
        m_model.SetIsInternet(c.internet);
        m_model.SetNoInternetTimerFlag(c.flagBefore);
        m_model.PrepareGuiAPInfoList(ApListVec(rows));
        EXPECT_EQ(m_model.GetNoInternetTimerFlag(), c.flagAfter);
        // Stays empty when no record with id 1 was written, and the size assertion then stops the
        // test before payload[1] is read. The second field must be the name of the connected
        // network.
        std::vector<std::string> payload;
        for (const std::string& record : CLoggerProbe::TakeRecords()) {
            const SParsedRecord parsed = SParsedRecord::Parse(record);
            if (parsed.FileId() == 4 && parsed.MessageId() == 1) payload = parsed.payload;
        }
        ASSERT_EQ(payload.size(), 2u);
        EXPECT_EQ(payload[1], "Home");
    }
}

TEST_F(GuiApList, AnUpdateMarksTheRecordChangedOnlyWhenAShownValueChanges) {
    // Status 2, available, login by accepting terms, signal 5. Each case changes this record in
    // one respect, so a mark that turns up can only come from that change.
    const SApListEngineRow base{ApListMacText(1), "Cafe", 0, 2, 2, 1, 5.0f};
    struct Case {
        const char* what;
        void (*change)(ze::CApInfoExt&);
        bool changed;
        // The signal the record holds after the update, not the one the engine sent. A difference
        // of up to 0.5 is not taken over: 5.5 against 5 leaves 5 in the record, while 5.51 is
        // stored and marks it.
        float rssiAfter;
    };
    // What counts is the converted value, not the engine's number. Availability 42 becomes NoInfo,
    // which differs from the base's Avail and marks the record, whereas category 99 and cost 7
    // convert to what the base already had and leave it unmarked.
    const Case cases[] = {
        {"nothing", [](ze::CApInfoExt&) {}, false, 5.0f},
        {"RSSI up by exactly 0.5", [](ze::CApInfoExt& e) { e.SetNormalRssi(5.5f); }, false, 5.0f},
        {"RSSI down by exactly 0.5", [](ze::CApInfoExt& e) { e.SetNormalRssi(4.5f); }, false, 5.0f},
        {"RSSI up by 0.51", [](ze::CApInfoExt& e) { e.SetNormalRssi(5.51f); }, true, 5.51f},
        {"availability", [](ze::CApInfoExt& e) { e.SetApInfo(ze::AP_INFO_CAPTIVE); }, true, 5.0f},
        {"availability out of range becomes NoInfo",
         [](ze::CApInfoExt& e) { e.SetApInfo(static_cast<ze::EAP_INFO>(42)); }, true, 5.0f},
        {"AP type", [](ze::CApInfoExt& e) { e.SetApType(ze::AP_TYPE_EXT_AD_HOC); }, true, 5.0f},
        {"AP type none becomes Other", [](ze::CApInfoExt& e) { e.SetApType(ze::AP_TYPE_EXT_NONE); }, true, 5.0f},
        {"category", [](ze::CApInfoExt& e) { e.SetApCategory(ze::AP_CATEGORY_HOTEL); }, true, 5.0f},
        {"unknown category converts to none, as before",
         [](ze::CApInfoExt& e) { e.SetApCategory(static_cast<ze::EAP_CATEGORY>(99)); }, false, 5.0f},
        {"login type", [](ze::CApInfoExt& e) { e.SetApLoginType(ze::AP_LOGIN_TYPE_CREDENTIALS); }, true, 5.0f},
        {"cost", [](ze::CApInfoExt& e) { e.SetApCost(ze::AP_COST_PAY); }, true, 5.0f},
        {"unknown cost converts to None, as before",
         [](ze::CApInfoExt& e) { e.SetApCost(static_cast<ze::EAP_COST>(7)); }, false, 5.0f},
        {"connection state", [](ze::CApInfoExt& e) { e.SetConnectionStatus(ze::CONNECTION_STATUS_INTERNET); }, true,
         5.0f},
        {"network name", [](ze::CApInfoExt& e) { e.SetSsid("Cafe2"); }, true, 5.0f},
        {"copied values only",
         [](ze::CApInfoExt& e) {
             // These fields reach the record without marking it, so code that refreshes only
             // marked records will not notice a change in them.
             e.SetNumOfConnectedUsers(9);
             e.SetCnrId(-5);
             e.SetLat(32.5);
             e.SetIsWispr(true);
             e.SetProvider(u"Net");
             e.SetEncType(ze::ENC_TYPE_WPA2);
         },
         false, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the shared record back to the base before each case. After the 5.51 case the
        // signal differs by 0.51, just enough to be taken back to 5. This rebuild may itself mark
        // the record, so the next one must write the mark afresh, not merely raise it.
        m_model.PrepareGuiAPInfoList(ApListVec({base}));
        ze::CApInfoExt changed = ApListEngine(base);
        c.change(changed);
        ze::CApInfoExtVec list;
        list.SetApInfoExtVec({changed});
        m_model.PrepareGuiAPInfoList(list);
        CRefCountPtr<SGuiAPInfo> ap = ByMacNumber(1);
        ASSERT_TRUE(ap);
        EXPECT_EQ(ap->m_changed, c.changed);
        EXPECT_FLOAT_EQ(ap->m_normalRssi, c.rssiAfter);
    }
    // The copied values arrived although nothing was marked; the key is
    // narrowed into the record.
    ze::CApInfoExt copied = ApListEngine(base);
    copied.SetCnrId(-5);
    copied.SetLat(32.5);
    copied.SetEncKey(u"secret-key");
    // 9 lies outside the encryption types, and the record is expected to hold 0 for it. The
    // conversion applies to copied fields too, although they never mark the record.
    copied.SetEncType(static_cast<ze::EENC_TYPE>(9));
    ze::CApInfoExtVec list;
    list.SetApInfoExtVec({copied});
    m_model.PrepareGuiAPInfoList(list);
    CRefCountPtr<SGuiAPInfo> ap = ByMacNumber(1);
    ASSERT_TRUE(ap);
    EXPECT_EQ(ap->m_cnrId, -5);
    EXPECT_EQ(ap->m_lat, 32.5);
    EXPECT_EQ(ap->m_networkKey.GetAsStdString(), "secret-key");
    EXPECT_EQ(ap->m_encType, 0);
    // The std::string on the right makes this a comparison of text. With a bare literal there,
    // EXPECT_EQ would compare two char pointers and so their addresses.
    EXPECT_EQ(ap->m_ssid.GetAsStdString().c_str(), std::string("Cafe"));
}

// On each update the state being replaced becomes the previous one, unless it is 0 (idle) or 4
// (failed). A new record starts with 0 as its previous state.
TEST_F(GuiApList, ThePreviousStateKeepsTheLastStateThatWasNeitherIdleNorFailed) {
    struct Case {
        std::vector<int> states;
        int previous;
    };
    // For 5, 4, 0: the update to 4 saves 5, and the update to 0 replaces a failed state and so
    // leaves 5 alone. For 5, 5 the state does not change, yet the second update still saves 5.
    const Case cases[] = {{{5, 4, 0}, 5}, {{2, 5}, 2}, {{0, 4, 0}, 0}, {{1, 2, 3, 5, 0}, 5}, {{5, 5}, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.states));
        // A fresh model for each case, because the previous state lives in the record and would
        // carry over from one sequence to the next.
        CConductorDatabase model;
        // One rebuild per state, as if each came from its own scan. Handing over all the states in
        // one list would not give the same sequence of updates.
        for (int state : c.states) model.PrepareGuiAPInfoList(ApListVec({{ApListMacText(1), "Cafe", 0, state}}));
        std::vector<CRefCountPtr<SGuiAPInfo>> list;
        model.GetGuiApInfoList(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->m_connectionState, c.states.back());
        EXPECT_EQ(list[0]->m_previousState, c.previous);
    }
}

TEST_F(GuiApList, EachNetworkNameStaysOncePerGroup) {
    // Rows in creation order; survivors named by their row's position (1-based).
    struct Case {
        const char* what;
        std::vector<SApListEngineRow> rows;
        const char* survivors;
    };
    // The argument order differs from the field order of the row: status comes last so that it can
    // be left out, and aging is fixed at 0 so that no row drops out for its age.
    auto row = [](int n, const char* ssid, int availability, int loginType, float rssi, int status = 0) {
        return SApListEngineRow{ApListMacText(n), ssid, 0, status, availability, loginType, rssi};
    };
    // Connection decides first, then the rank from availability and login type, then the signal.
    // Availability 3 and 6 fall into one group and 2 into another, so an unconnected name can keep
    // two records. In the hidden case row 3 beats row 4 with signal 1 against 9, because its rank
    // is better. A connected record removes its twins of both groups.
    const Case cases[] = {
        {"available beats captive with terms", {row(1, "Net", 7, 1, 9), row(2, "Net", 2, 0, 1)}, "2"},
        {"available beats captive with terms, other order", {row(1, "Net", 2, 0, 1), row(2, "Net", 7, 1, 9)}, "1"},
        {"captive with terms beats captive with credentials", {row(1, "Net", 7, 2, 9), row(2, "Net", 7, 1, 1)}, "2"},
        {"equal ranks: the strictly stronger signal", {row(1, "Net", 2, 0, 3), row(2, "Net", 2, 0, 6)}, "2"},
        {"equal ranks: the strictly stronger signal, other order",
         {row(1, "Net", 2, 0, 6), row(2, "Net", 2, 0, 3)},
         "1"},
        {"full tie: the one made first", {row(1, "Net", 2, 0, 4), row(2, "Net", 2, 0, 4)}, "1"},
        {"a connected one beats a better rank", {row(1, "Net", 2, 0, 9), row(2, "Net", 1, 0, 1, 5)}, "2"},
        {"nothing beats a connected one", {row(1, "Net", 1, 0, 1, 5), row(2, "Net", 2, 0, 9)}, "1"},
        {"connected to an open network: the locked twin goes",
         {row(1, "Net", 3, 0, 9), row(2, "Net", 2, 0, 1, 5), row(3, "Other", 3, 0, 1)},
         "2 3"},
        {"connected to a locked network: the open twin goes", {row(1, "Net", 2, 0, 9), row(2, "Net", 4, 0, 1, 5)}, "2"},
        {"not connected: one per group", {row(1, "Net", 3, 0, 9), row(2, "Net", 2, 0, 1)}, "1 2"},
        {"hidden networks: one per group",
         {row(1, "", 2, 0, 1), row(2, "", 2, 0, 9), row(3, "", 6, 0, 1), row(4, "", 3, 0, 9)},
         "2 3"},
        {"three of one name: the best of the three",
         {row(1, "Net", 1, 0, 9), row(2, "Net", 5, 1, 1), row(3, "Net", 2, 0, 1)},
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConductorDatabase model;
        model.PrepareGuiAPInfoList(ApListVec(c.rows));
        std::vector<CRefCountPtr<SGuiAPInfo>> list;
        model.GetGuiApInfoList(list);
        std::string survivors;
        for (const auto& ap : list) {
            // The sixth address byte is the n given to row(), and since rows are numbered in the
            // order listed it is also the row's position.
            const int n = ap->m_bssid.GetAt(5);
            survivors += (survivors.empty() ? "" : " ") + std::to_string(n);
        }
        EXPECT_EQ(survivors, c.survivors);
    }
}

// Two connected records of one name cannot be settled by "a connected one wins", so the address of
// the joined access point is passed to the rebuild as a second argument to break the tie.
TEST_F(GuiApList, ANetworkJoinedThroughOneOfItsAccessPointsKeepsOneRecordWithThatOnesSignal) {
    // The engine marks both access points of the joined network connected;
    // the network stays one record, the same at every rebuild, with one
    // steady signal: the joined access point's, else the stronger one's.
    struct Case {
        const char* what;
        // The engine's order of the two access points: 1 then 2, or 2 then 1.
        bool strongerFirst;
        // The joined access point's number, 0 when the engine names none.
        int joined;
        float signal;
    };
    // Both list orders are tried for each joined access point, so a result that merely follows the
    // first or the last row of the engine's list fails at least one case.
    const Case cases[] = {
        {"joined through the stronger one, listed first", true, 1, 7.0f},
        {"joined through the stronger one, listed second", false, 1, 7.0f},
        {"joined through the weaker one, listed first", false, 2, 3.2f},
        {"joined through the weaker one, listed second", true, 2, 3.2f},
        {"the joined one not known: the stronger one", true, 0, 7.0f},
        {"the joined one not known, the weaker listed first", false, 0, 7.0f},
    };
    // The signals 7.0 and 3.2 are 3.8 apart, well over the 0.5 an update ignores, so a record that
    // swung between the two access points would show it.
    const SApListEngineRow stronger{ApListMacText(1), "HomeNet", 0, ze::CONNECTION_STATUS_CONNECTED, 4, 0, 7.0f};
    const SApListEngineRow weaker{ApListMacText(2), "HomeNet", 0, ze::CONNECTION_STATUS_CONNECTED, 4, 0, 3.2f};
    const SApListEngineRow neighbour{ApListMacText(3), "Neighbour", 0, 0, 2, 0, 5.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConductorDatabase model;
        // The neighbour sits between the two so that merging them cannot depend on their being
        // next to each other in the list.
        const std::vector<SApListEngineRow> rows = c.strongerFirst
                                                       ? std::vector<SApListEngineRow>{stronger, neighbour, weaker}
                                                       : std::vector<SApListEngineRow>{weaker, neighbour, stronger};
        const std::string joined = c.joined == 0 ? std::string() : ApListMacText(c.joined);
        LONG key = 0;
        // The first pass makes the record and the next three update it. Merging the second access
        // point away must not cause a new record on the following pass, when the engine lists both
        // again.
        for (int rebuild = 0; rebuild < 4; ++rebuild) {
            SCOPED_TRACE("rebuild " + std::to_string(rebuild));
            model.PrepareGuiAPInfoList(ApListVec(rows), joined);
            std::vector<CRefCountPtr<SGuiAPInfo>> list;
            model.GetGuiApInfoList(list);
            std::vector<CRefCountPtr<SGuiAPInfo>> home;
            for (const auto& ap : list)
                if (ap->m_ssid.GetAsStdString() == "HomeNet") home.push_back(ap);
            ASSERT_EQ(home.size(), 1u);
            EXPECT_FLOAT_EQ(home[0]->m_normalRssi, c.signal);
            // The first pass has no earlier key to compare with; key still holds its initial 0
            // then.
            if (rebuild > 0) {
                EXPECT_EQ(home[0]->GetKey(), key) << "the network's record was made again";
            }
            key = home[0]->GetKey();
        }
    }
}

TEST_F(GuiApList, AgedRecordsLeaveWithAFewReadsPerRecordHoweverManyAge) {
    // A network the engine no longer hears stays in its list, aged, for a
    // while: at a crowded place thousands age in one scan, and the rebuild
    // holds the model's lock (so the window's painting waits) while it takes
    // them out. It looks at each record a few times, not at the whole list
    // for each record that leaves.
    struct Case {
        const char* what;
        int records;
        // Every n-th record of the list has aged.
        int agedEvery;
    };
    // agedEvery picks the rows whose index it divides: 3 ages 1,000 of 3,000, 1 ages all of them,
    // and 3000 ages only row 0. The list of 30 checks that the limit per record also holds when
    // the list is short.
    const Case cases[] = {
        {"a third of 3,000 age", 3000, 3},
        {"all of 3,000 age", 3000, 1},
        {"one of 3,000 ages", 3000, 3000},
        {"a third of 30 age", 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConductorDatabase model;
        std::vector<SApListEngineRow> rows;
        for (int i = 0; i < c.records; ++i) {
            char bssid[13];
            // Four fixed digits and eight for the index make a full address: row 2999 is
            // "020100000bb7". ApListMacText has room for only 256 different addresses, too few
            // here.
            std::snprintf(bssid, sizeof bssid, "0201%08x", static_cast<unsigned>(i));
            // Each name is unique, so no record is lost to the one-record-per-name rule and the
            // counts below reflect aging alone.
            rows.push_back({bssid, "Net" + std::to_string(i)});
        }
        model.PrepareGuiAPInfoList(ApListVec(rows));
        int aged = 0;
        std::string left;
        for (int i = 0; i < c.records; ++i) {
            if (i % c.agedEvery != 0) {
                if (!left.empty()) left += ' ';
                left += rows[static_cast<size_t>(i)].ssid;
                continue;
            }
            // The status is left at 0, so an aged row here is not connected and its record has to
            // go.
            rows[static_cast<size_t>(i)].aging = 1;
            ++aged;
        }
        model.PrepareGuiAPInfoList(ApListVec(rows));
        // Compares the order as well as the names, so taking records out must keep the rest in
        // sequence; filling a gap with the last record would fail.
        EXPECT_EQ(ApListNames(model), left);
        std::vector<CRefCountPtr<SGuiAPInfo>> list;
        model.GetGuiApInfoList(list);
        EXPECT_EQ(list.size(), static_cast<size_t>(c.records - aged));
        // The limit grows with the list, not with the number leaving: 12,000 reads for 3,000
        // records. Searching the whole list for each of 1,000 aged records could take up to
        // 3,000,000.
        EXPECT_LE(model.GetApListRebuildReads(), static_cast<size_t>(4 * c.records))
            << aged << " of " << c.records << " records aged";
    }
}

TEST_F(GuiApList, OfTwoRecordsOfOneAddressAnAgedListingTakesTheFirstAndTheNextOneTheOther) {
    // Two records of one address (a list set whole may hold them): each aged
    // listing of the address takes the first record still listed, and a
    // listing that has not aged updates the one that stays.
    struct Case {
        const char* what;
        std::vector<SApListEngineRow> rows;
        const char* names;
    };
    // In the first case the address is listed only by its aged row. That row uses up First, yet
    // Second stays, because its address still appears in the engine's list. In the second case the
    // aged row takes First and the fresh one renames Second to Again.
    const Case cases[] = {
        {"aged once", {{ApListMacText(1), "First", 1}, {ApListMacText(2), "Park"}}, "Second Park"},
        {"aged once, then listed again", {{ApListMacText(1), "Cafe", 1}, {ApListMacText(1), "Again"}}, "Again"},
        {"aged twice", {{ApListMacText(1), "Cafe", 1}, {ApListMacText(1), "Cafe", 1}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CConductorDatabase model;
        std::vector<CRefCountPtr<SGuiAPInfo>> records;
        for (const char* name : {"First", "Second"}) {
            CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
            ap->m_ssid.assign(name, static_cast<unsigned>(std::strlen(name)));
            ap->m_bssid.FromStdString(ApListMacText(1));
            records.push_back(ap);
        }
        // The list is set directly because a rebuild would never produce this state: it finds the
        // record by address and updates it instead of adding a second one.
        model.SetGuiApInfoList(records);
        model.PrepareGuiAPInfoList(ApListVec(c.rows));
        EXPECT_EQ(ApListNames(model), c.names);
    }
}
