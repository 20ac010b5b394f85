// The relay writes the model on the SDK callback threads while the GUI
// thread reads it: every value read is one that was written whole. Run under
// ThreadSanitizer too, where any unguarded access is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "CConductorDatabase.h"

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
