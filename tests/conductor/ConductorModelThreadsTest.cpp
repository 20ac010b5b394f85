// The relay writes the model on the SDK callback threads while the GUI
// thread reads it: every value read is one that was written whole, and a
// reader holding the model sees the records the rebuilds update in place
// whole. Run under ThreadSanitizer too, where any unguarded access is
// reported.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CConductorDatabase.h"
#include "ChildProcess.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

#if defined(__SANITIZE_THREAD__)
#define ZUVO_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZUVO_UNDER_TSAN 1
#endif
#endif
#ifndef ZUVO_UNDER_TSAN
#define ZUVO_UNDER_TSAN 0
#endif

namespace {

const char16_t* const kModelTexts[2] = {u"first text of the model", u"the second, longer text written by the relay"};

bool IsWrittenText(const CZuvoString& text) {
    if (text.Length() == 0) return true;
    std::u16string read(text.c_str());
    return read == kModelTexts[0] || read == kModelTexts[1];
}

}  // namespace

TEST(ConductorModelThreads, AReaderSeesOnlyValuesWrittenWholeWhileTheRelayWrites) {
    CConductorDatabase model;
    CRefCountPtr<SGuiAPInfo> aps[2] = {CRefCountPtr<SGuiAPInfo>(new SGuiAPInfo),
                                       CRefCountPtr<SGuiAPInfo>(new SGuiAPInfo)};
    aps[0]->m_connectionState = 5;
    CIPAddr addrs[2];
    addrs[0].SetIPAddress(192, 0, 2, 7);
    addrs[1].SetIPAddress(198, 51, 100, 9);
    constexpr int kRounds = 20000;
    std::atomic<bool> writing{true};

    std::thread relay([&] {
        for (int i = 0; i < kRounds; ++i) {
            const int k = i & 1;
            const bool b = k == 1;
            model.SetIsInternet(b);
            model.SetIsHotspotGate(b);
            model.SetManualMode(b);
            model.SetCAPConnected(b);
            model.SetAdapterEnabled(b);
            model.SetLoggingIn(b);
            model.SetMeasuredBW(b);
            model.SetMyLat(k * 45.5);
            model.SetMyLong(k * -12.25);
            model.SetMaxDist(k * 1000.0f);
            model.SetBandwidth(k * 1000);
            model.SetAppSrvPort(k * 8080u);
            model.SetClientId(k * 7u);
            model.SetIsRegSuccess(static_cast<WORD>(k * 3));
            model.SetOtherWifiManagerDesc(CZuvoString(kModelTexts[k]));
            model.SetLastUserName(CZuvoString(kModelTexts[1 - k]));
            model.SetInstallerPath(CZuvoString(kModelTexts[k]));
            model.SetAppSrvIPAddr(addrs[k]);
            model.SetConnectedAP(aps[k]);
            if (k == 0) model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
            model.IncreaseRoamFailedCounter();
            model.SetStartupTime();
        }
        writing = false;
    });

    int reads = 0;
    bool allWhole = true;
    while (writing || reads < 100) {
        ++reads;
        const double lat = model.GetMyLat();
        allWhole &= lat == 0 || lat == 45.5;
        const float dist = model.GetMaxDist();
        allWhole &= dist == 0 || dist == 1.0f;
        const LONG bandwidth = model.GetBandwidth();
        allWhole &= bandwidth == 0 || bandwidth == 1000;
        allWhole &= IsWrittenText(model.GetOtherWifiManagerDesc());
        allWhole &= IsWrittenText(model.GetLastUserName());
        allWhole &= IsWrittenText(model.GetInstallerPath());
        const CIPAddr addr = model.GetAppSrvIPAddr();
        allWhole &= addr.IsEmpty() || addr == addrs[0] || addr == addrs[1];
        CRefCountPtr<SGuiAPInfo> ap = model.GetConnectedAP();
        allWhole &= ap.IsEmpty() || ap == aps[0] || ap == aps[1];
        (void)model.IsConnectedAP();
        (void)model.GetIsInternet();
        (void)model.IsCAPConnected();
        (void)model.ReachMaxFoamFailedCounter();
        (void)model.GetStartupTime();
    }
    relay.join();
    EXPECT_TRUE(allWhole);
    // Only the test's two references and the model's last one remain.
    EXPECT_EQ(aps[0]->GetRefCount(), 1);
    EXPECT_EQ(aps[1]->GetRefCount(), 2);
}

namespace {

namespace ze = zuvo::zuvoeng;

constexpr int kHeldRecords = 6;

// The engine's list in one of two versions: the same access points (so every
// rebuild updates the listed records in place) with the version's texts.
ze::CApInfoExtVec HeldVersion(int version) {
    std::vector<ze::CApInfoExt> records;
    for (int i = 0; i < kHeldRecords; ++i) {
        ze::CApInfoExt engine;
        char bssid[13];
        std::snprintf(bssid, sizeof bssid, "02c0ffee00%02x", i);
        engine.SetBssid(bssid);
        engine.SetSsid("net" + std::to_string(i) + (version ? "-second" : "-first"));
        engine.SetApInfo(ze::AP_INFO_AVAIL);
        engine.SetApType(ze::AP_TYPE_EXT_PUBLIC);
        engine.SetProvider(version ? u"the second provider, long enough to live on the heap" : u"first provider");
        engine.SetEncKey(version ? u"second network key" : u"first key");
        records.push_back(engine);
    }
    ze::CApInfoExtVec list;
    list.SetApInfoExtVec(records);
    return list;
}

// Reads the listed records while the relay's thread rebuilds them in place
// 3,000 times, holding the model for each read when `hold`; the reads that
// saw a record of two versions at once.
int MixedReadsDuringRebuilds(bool hold) {
    CConductorDatabase model;
    const ze::CApInfoExtVec versions[2] = {HeldVersion(0), HeldVersion(1)};
    model.PrepareGuiAPInfoList(versions[0]);
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    model.GetGuiApInfoList(records);
    EXPECT_EQ(records.size(), static_cast<size_t>(kHeldRecords));

    constexpr int kRebuilds = 3000;
    std::atomic<bool> rebuilding{true};
    std::thread relay([&] {
        for (int i = 1; i <= kRebuilds; ++i) model.PrepareGuiAPInfoList(versions[i & 1]);
        rebuilding = false;
    });

    int reads = 0, mixed = 0;
    while (rebuilding || reads < 100) {
        ++reads;
        std::optional<CConductorDatabase::CHold> held;
        if (hold) held.emplace(model.Hold());
        for (const auto& ap : records) {
            const std::u16string provider(ap->m_provider.c_str());
            const std::u16string key = ap->m_networkKey.ToWString();
            const std::string ssid = ap->m_ssid.GetAsStdString();
            const int version = provider == u"first provider" ? 0 : 1;
            const bool whole = version == 0 ? key == u"first key" && ssid.ends_with("-first")
                                            : provider == u"the second provider, long enough to live on the heap" &&
                                                  key == u"second network key" && ssid.ends_with("-second");
            if (!whole) ++mixed;
        }
    }
    relay.join();
    // Still the same records: the rebuilds updated them in place.
    std::vector<CRefCountPtr<SGuiAPInfo>> after;
    model.GetGuiApInfoList(after);
    EXPECT_EQ(after, records);
    return mixed;
}

}  // namespace

// The rebuilds update listed records in place on the relay's thread; a
// reader that holds the model sees each record whole and of one version:
// its provider, network key and network name from the same rebuild.
TEST(ConductorModelThreads, AReaderHoldingTheModelSeesRecordsOfOneRebuildWhileRebuildsUpdateThem) {
    EXPECT_EQ(MixedReadsDuringRebuilds(true), 0) << "records read in the middle of a rebuild";
}

// The same reader without the hold, in a child of this program.
ZUVO_CHILD_ROLE(model_reads_without_hold) {
    MixedReadsDuringRebuilds(false);
    return 0;
}

// Under ThreadSanitizer the reader that leaves the hold out is reported, so
// the test above would see a reader that forgot it: the child's report names
// a race on a record the rebuild updates in place.
TEST(ConductorModelThreads, AReaderWithoutTheHoldIsAReportedRace) {
#if !ZUVO_UNDER_TSAN
    GTEST_SKIP() << "only a ThreadSanitizer build sees races";
#endif
    char folder[] = "/tmp/zuvo-model-race-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string log = std::string(folder) + "/report";
    zuvo::test::ChildProcess child("model_reads_without_hold", {},
                                   {"TSAN_OPTIONS=halt_on_error=1 exitcode=66 log_path=" + log});
    EXPECT_EQ(child.Wait(), 66);
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        report.append(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::remove_all(folder);
    EXPECT_NE(report.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << report;
    EXPECT_NE(report.find("MixedReadsDuringRebuilds"), std::string::npos) << report;
}
