#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CConfiguration.h"
#include "CCoreInit.h"
#include "CRuntimeDatabase.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "platform/Registry.h"

namespace {

const char16_t* const kApp = u"Software\\Telvora\\Zuvo";

bool ReadDword(const char16_t* name, DWORD& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApp, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value;
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD;
}

void WriteDword(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApp, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

struct SPref {
    const char16_t* name;
    DWORD emptyHive;
};

// The fifteen values in their order, with what an empty hive receives.
std::vector<SPref> Preferences() {
    return {
        {u"Auto other", CConfiguration::GetDefAutoConnectToOther()},
        {u"Auto accept terms", CConfiguration::GetDefAutoConnectToAccept()},
        {u"Auto credentials", CConfiguration::GetDefAutoConnectToCredentials()},
        {u"Detect accept terms", CConfiguration::GetDefAutoDetectAccept()},
        {u"Detect credentials", CConfiguration::GetDefAutoDetectCredentials()},
        {u"Store credentials", 0},
        {u"Manual connect timeout", 30},
        {u"Manual obtain timeout", 90},
        {u"Auto connect timeout", 5},
        {u"Auto obtain timeout", 30},
        {u"Disconnect timeout", 10},
        {u"Auto http detect first timeout", 20},
        {u"Auto http detect timeout", 60},
        {u"Manual http detect timeout", 120},
        {u"Http delay timeout", 5},
    };
}

class RuntimeDatabase : public zuvo::test::MachineRootTest {};

TEST_F(RuntimeDatabase, EmptyHiveReceivesTheDefaults) {
    CRuntimeDatabase& db = CRuntimeDatabase::GetInstance();
    db.LoadPrefSetting();
    for (const SPref& pref : Preferences()) {
        DWORD value = 12345;
        ASSERT_TRUE(ReadDword(pref.name, value)) << std::string(pref.name, pref.name + 8);
        EXPECT_EQ(value, pref.emptyHive);
    }
    EXPECT_EQ(db.GetAutoOther(), CConfiguration::GetDefAutoConnectToOther());
    EXPECT_EQ(db.GetAutoAccept(), CConfiguration::GetDefAutoConnectToAccept());
    EXPECT_FALSE(db.GetStoreCredentials());
    const LONG timeouts[] = {
        db.GetManualConnectTimeout(),  db.GetManualObtainTimeout(),     db.GetAutoConnectTimeout(),
        db.GetAutoObtainTimeout(),     db.GetDisconnectTimeout(),       db.GetAutoHttpDetectFirstTimeout(),
        db.GetAutoHttpDetectTimeout(), db.GetManualHttpDetectTimeout(), db.GetHttpDelayTimeout()};
    EXPECT_EQ(std::vector<LONG>(std::begin(timeouts), std::end(timeouts)),
              (std::vector<LONG>{30, 90, 5, 30, 10, 20, 60, 120, 5}));
}

TEST_F(RuntimeDatabase, StoredValuesWinAndOnlyOneIsAFlag) {
    WriteDword(u"Auto other", 2);
    WriteDword(u"Detect credentials", 0);
    WriteDword(u"Store credentials", 1);
    WriteDword(u"Disconnect timeout", 0);
    WriteDword(u"Http delay timeout", 77);
    // Time-outs out of 1 to 999 s (0 stops every connection) read as their
    // defaults; the range's ends are taken.
    WriteDword(u"Manual obtain timeout", 2000000000);
    WriteDword(u"Auto connect timeout", 0xFFFFFFFFu);  // -1
    WriteDword(u"Auto obtain timeout", 999);
    WriteDword(u"Manual http detect timeout", 1000);
    WriteDword(u"Auto http detect timeout", 1);
    CRuntimeDatabase& db = CRuntimeDatabase::GetInstance();
    db.LoadPrefSetting();
    EXPECT_FALSE(db.GetAutoOther());
    EXPECT_FALSE(db.GetDetectCredentials());
    EXPECT_TRUE(db.GetStoreCredentials());
    EXPECT_EQ(db.GetDisconnectTimeout(), 10);
    EXPECT_EQ(db.GetHttpDelayTimeout(), 77);
    EXPECT_EQ(db.GetManualObtainTimeout(), 90);
    EXPECT_EQ(db.GetAutoConnectTimeout(), 5);
    EXPECT_EQ(db.GetAutoObtainTimeout(), 999);
    EXPECT_EQ(db.GetManualHttpDetectTimeout(), 120);
    EXPECT_EQ(db.GetAutoHttpDetectTimeout(), 1);
    DWORD kept = 0;
    ASSERT_TRUE(ReadDword(u"Auto other", kept));
    EXPECT_EQ(kept, 2u);  // a present value is never replaced by the default

    // SetPrefSetting writes every current value, flags as 1 or 0.
    db.SetAutoOther(true);
    db.SetManualConnectTimeout(45);
    db.SetPrefSetting();
    DWORD value = 0;
    ASSERT_TRUE(ReadDword(u"Auto other", value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(ReadDword(u"Manual connect timeout", value));
    EXPECT_EQ(value, 45u);
    ASSERT_TRUE(ReadDword(u"Detect credentials", value));
    EXPECT_EQ(value, 0u);
    db.LoadPrefSetting();  // leave the defaults of an empty hive for later tests
}

TEST(RuntimeDatabaseRecord, NetworkProfileAndRequests) {
    CRuntimeDatabase& db = CRuntimeDatabase::GetInstance();
    struct Case {
        DWORD topology, stored;
    };
    for (const Case& c : {Case{90000, 180000}, Case{600000, 600000}, Case{180000, 180000}}) {
        CNetProf profile;
        profile.SetTopologyFrequency(c.topology);
        const CNetProf* before = db.GetNetworkProfile();
        db.SetNetworkProfile(profile, true);
        EXPECT_EQ(db.GetNetworkProfile()->GetTopologyFrequency(), c.stored);
        EXPECT_EQ(db.GetNetworkProfile()->GetScanFrequency(), 0u);  // kept
        EXPECT_NE(before, db.GetNetworkProfile());
    }
    CCoreInit init;
    init.SetCoreValues();
    EXPECT_TRUE(db.Config(init));
    EXPECT_EQ(db.GetMeasurementParams()->GetAlphaRssi(), 75);

    db.SetLogErrorReportRequest(static_cast<ELogReportType>(1));
    db.SetLogErrorReportRequest(static_cast<ELogReportType>(2));
    EXPECT_EQ(db.GetLogErrorReportRequest(), 3);

    std::u16string name63(63, u'u');
    db.SetReqPassUserName(name63.c_str());
    EXPECT_EQ(std::string(db.GetReqPassUserName()), std::string(63, 'u'));
    std::u16string name64(64, u'v');
    const WCHAR* tooLong = name64.c_str();
    db.SetReqPassUserName(tooLong);  // refused: the stored name stays
    EXPECT_EQ(std::string(db.GetReqPassUserName()), std::string(63, 'u'));

    EXPECT_FALSE(db.IsNoNeedToShowDisclaimer("Cafe"));
    db.SetNoNeedToShowDisclaimer("Cafe");
    db.SetNoNeedToShowDisclaimer("Cafe");
    EXPECT_TRUE(db.IsNoNeedToShowDisclaimer("Cafe"));
    EXPECT_FALSE(db.IsNoNeedToShowDisclaimer("cafe"));
    EXPECT_EQ(db.GetLoginStatus(), 1);
    EXPECT_EQ(db.GetRetPassStatus(), 1);
}

TEST(RuntimeDatabaseRecord, ReadersDuringWritesSeeWholeValues) {
    // Texts and profiles are written by one thread and read by others.
    CRuntimeDatabase& db = CRuntimeDatabase::GetInstance();
    const std::string a(200, 'a'), b(300, 'b');
    CNetProf start;
    start.SetTopologyFrequency(300000);
    start.SetScanFrequency(300000);
    db.SetNetworkProfile(start, false);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            db.SetOpenBrowserUrl(i % 2 ? a : b);
            CNetProf profile;
            profile.SetTopologyFrequency(i % 2 ? 200000 : 300000);
            profile.SetScanFrequency(i % 2 ? 200000 : 300000);
            db.SetNetworkProfile(profile, false);
        }
    });
    bool whole = true;
    for (int i = 0; i < 2000; ++i) {
        std::string url = db.GetOpenBrowserUrl();
        whole = whole && (url.empty() || url == a || url == b);
        const CNetProf* profile = db.GetNetworkProfile();
        whole = whole && profile->GetScanFrequency() == profile->GetTopologyFrequency();
    }
    writer.join();
    EXPECT_TRUE(whole);
}

// Saves the preferences again and again, the nine time-outs all 101, then
// all 202, until it is killed.
ZUVO_CHILD_ROLE(runtime_preferences_saver) {
    CRuntimeDatabase& db = CRuntimeDatabase::GetInstance();
    for (LONG v = 101;; v = v == 101 ? 202 : 101) {
        db.SetManualConnectTimeout(v);
        db.SetManualObtainTimeout(v);
        db.SetAutoConnectTimeout(v);
        db.SetAutoObtainTimeout(v);
        db.SetDisconnectTimeout(v);
        db.SetAutoHttpDetectFirstTimeout(v);
        db.SetAutoHttpDetectTimeout(v);
        db.SetManualHttpDetectTimeout(v);
        db.SetHttpDelayTimeout(v);
        db.SetPrefSetting();
    }
    return 0;
}

TEST_F(RuntimeDatabase, ASaveKilledAtAnyMomentLeavesTheEarlierOrTheLaterSetWhole) {
    const char16_t* const names[] = {
        u"Manual connect timeout",   u"Manual obtain timeout",      u"Auto connect timeout",
        u"Auto obtain timeout",      u"Disconnect timeout",         u"Auto http detect first timeout",
        u"Auto http detect timeout", u"Manual http detect timeout", u"Http delay timeout"};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> moment(0, 3000);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The earlier set, all 7.
        for (const char16_t* name : names) WriteDword(name, 7);
        zuvo::test::ChildProcess saver("runtime_preferences_saver");
        // Killed once it has saved (the first round: a save of its own).
        ASSERT_TRUE(zuvo::test::Eventually([&] {
            DWORD v = 0;
            return ReadDword(names[0], v) && (v == 101 || v == 202);
        }));
        // At an arbitrary moment of its saves.
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        saver.Kill(SIGKILL);
        saver.Wait();
        std::vector<DWORD> stored;
        for (const char16_t* name : names) {
            DWORD v = 0;
            ASSERT_TRUE(ReadDword(name, v));
            stored.push_back(v);
        }
        EXPECT_TRUE(stored == std::vector<DWORD>(9, 7) || stored == std::vector<DWORD>(9, 101) ||
                    stored == std::vector<DWORD>(9, 202))
            << stored[0] << " " << stored[4] << " " << stored[8];
    }
}

}  // namespace
