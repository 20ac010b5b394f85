// The detection manager's state: what a fresh manager answers, waking and
// parking the detectors, writes while parked, and the one-minute window in
// which a verified internet outlives a later "no internet".
#include <gtest/gtest.h>

#include "CDetectionManager.h"
#include "EngineHold.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "ITrigger.h"
#include "NTriggers.h"
#include "platform/Time.h"
#include "platform/TimeScale.h"

namespace {

// A wake trigger that counts what the detector state does with it.
class CountingTrigger : public ITrigger {
public:
    void Create(bool, bool) override {}
    void Set() override { ++sets; }
    void Reset() override { ++resets; }
    int sets = 0;
    int resets = 0;
};

// Moves the since-boot clock forward by ms (product time).
void Advance(uint64_t ms) { zuvo::timescale::SetUptimeBias(zuvo::timescale::UptimeBias() + ms); }

TEST(DetectionState, AFreshManagerReportsNothingConnectedAndNothingToMeasure) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CDetectionManager& detection = CDetectionManager::GetInstance();
    EXPECT_FALSE(detection.IsAPConnected());
    EXPECT_FALSE(detection.IsInternet());
    EXPECT_FALSE(detection.IsHotspotGate());
    EXPECT_TRUE(detection.IsMeasuredInternet());
    EXPECT_TRUE(detection.IsMeasuredBW());
    EXPECT_EQ(detection.GetInternetStatus(), DETECT_STAGE_NONE);
    EXPECT_EQ(detection.GetHttpRate(), 0.0f);
    EXPECT_EQ(detection.GetSkipNoInternet(), 0);
    CInternetDetectionParam& internet = detection.GetInternetDetect();
    EXPECT_TRUE(internet.IsStopped());
    EXPECT_TRUE(detection.GetApDetect().IsStopped());
    EXPECT_FALSE(internet.IsConnStateSent());
    EXPECT_TRUE(internet.IsMeasuredDevices());
    // The capture-HTML event exists, manual-reset and not set.
    ITrigger* capture = internet.GetCaptureHtmlEvent();
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(NTriggers::WaitForTrigger(capture, 0));
    capture->Set();
    EXPECT_TRUE(NTriggers::WaitForTrigger(capture, 0));
    EXPECT_TRUE(NTriggers::WaitForTrigger(capture, 0));  // stays set
}

TEST(DetectionState, WakingTwiceSetsEachWakeTriggerOnceAndParkingResetsIt) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CDetectionManager& detection = CDetectionManager::GetInstance();
    CountingTrigger apWake, internetWake;
    detection.GetApDetect().SetWakeTrigger(&apWake);
    detection.GetInternetDetect().SetWakeTrigger(&internetWake);

    detection.WakeUpDetectorThreads(true);
    EXPECT_TRUE(detection.IsAPConnected());
    EXPECT_FALSE(detection.IsMeasuredInternet());
    EXPECT_FALSE(detection.IsMeasuredBW());
    detection.GetInternetDetect().SetHttpRate(5e6f);
    detection.WakeUpDetectorThreads(true);
    // The second call only repeats the resets.
    EXPECT_EQ(apWake.sets, 1);
    EXPECT_EQ(internetWake.sets, 1);
    EXPECT_EQ(detection.GetHttpRate(), 0.0f);
    EXPECT_FALSE(detection.GetApDetect().IsStopped());

    detection.WakeUpDetectorThreads(false);
    detection.WakeUpDetectorThreads(false);
    EXPECT_EQ(apWake.resets, 1);
    EXPECT_EQ(internetWake.resets, 1);
    EXPECT_FALSE(detection.IsAPConnected());
    EXPECT_TRUE(detection.IsMeasuredInternet());
    EXPECT_TRUE(detection.GetInternetDetect().IsConnStateSent());

    // Only parked detectors are woken.
    detection.GetApDetect().WakeUp(true);
    detection.MakeSureDetectorsAreRunning();
    EXPECT_EQ(apWake.sets, 2);
    EXPECT_EQ(internetWake.sets, 2);
    detection.GetApDetect().SetWakeTrigger(nullptr);
    detection.GetInternetDetect().SetWakeTrigger(nullptr);
}

TEST(DetectionState, TheStartedDetectorThreadsWakeTriggersAreTheOnesWokenAndParked) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // The connection manager wakes and parks the detectors itself as it
    // joins and evaluates: held, only the test does.
    zuvo::test::HoldConnectionManager(engine);
    CDetectionManager& detection = CDetectionManager::GetInstance();
    ITrigger* apWake = detection.GetApDetect().GetWakeTrigger();
    ITrigger* internetWake = detection.GetInternetDetect().GetWakeTrigger();
    ASSERT_NE(apWake, nullptr);
    ASSERT_NE(internetWake, nullptr);
    EXPECT_NE(apWake, internetWake);
    EXPECT_FALSE(NTriggers::WaitForTrigger(apWake, 0));
    detection.WakeUpDetectorThreads(true);
    // The woken AP detector checks at once; when it finds the association
    // changed it reports that and parks itself, which resets its trigger
    // again. Either way only the starter's trigger can have woken it.
    const zuvo::test::TraceKey changed{7, 44, 814, std::nullopt};
    EXPECT_TRUE(NTriggers::WaitForTrigger(apWake, 0) || engine.Traces().WaitFor(changed, 10000));
    // Its park also parks the internet detector.
    EXPECT_TRUE(NTriggers::WaitForTrigger(internetWake, 0) || engine.Traces().Seen(changed));
    detection.WakeUpDetectorThreads(false);
    EXPECT_FALSE(NTriggers::WaitForTrigger(apWake, 0));
    EXPECT_FALSE(NTriggers::WaitForTrigger(internetWake, 0));
    EXPECT_TRUE(engine.Stop());
}

TEST(DetectionState, AWakeUpInterruptsADetectorInItsWait) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CDetectionManager& detection = CDetectionManager::GetInstance();
    CAPDetectionParam& ap = detection.GetApDetect();
    CInternetDetectionParam& internet = detection.GetInternetDetect();
    detection.WakeUpDetectorThreads(true);
    EXPECT_FALSE(ap.IsInterrupted());
    EXPECT_FALSE(internet.IsInterrupted());
    ap.SetStage(CAPDetectionParam::STAGE_CHECK_WAIT);
    internet.SetStage(DETECT_STAGE_CHECKED);
    detection.WakeUpDetectorThreads(false);
    EXPECT_TRUE(ap.IsInterrupted());
    EXPECT_TRUE(internet.IsInterrupted());
    ap.SetInterrupt(false);
    EXPECT_FALSE(ap.IsInterrupted());
}

TEST(DetectionState, WritesToAParkedDetectorChangeNothing) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CDetectionManager& detection = CDetectionManager::GetInstance();
    CInternetDetectionParam& internet = detection.GetInternetDetect();
    internet.SetStatus(CInternetDetectionParam::STATUS_INTERNET);
    internet.SetHttpRate(1e6f);
    detection.GetApDetect().SetStatus(0);
    EXPECT_EQ(internet.GetStatus(), CInternetDetectionParam::STATUS_UNKNOWN);
    EXPECT_EQ(detection.GetSkipNoInternet(), 0);  // no verification time either
    EXPECT_FALSE(detection.IsInternet());
    EXPECT_EQ(detection.GetHttpRate(), 0.0f);
    EXPECT_FALSE(detection.IsAPConnected());

    detection.WakeUpDetectorThreads(true);
    detection.GetApDetect().SetStatus(1);
    EXPECT_FALSE(detection.IsAPConnected());
    internet.SetStatus(CInternetDetectionParam::STATUS_CAPTIVE);
    EXPECT_TRUE(detection.IsHotspotGate());
    EXPECT_EQ(detection.GetApDetect().IncFailures(), 1);
    EXPECT_EQ(detection.GetApDetect().IncFailures(), 2);
    detection.GetApDetect().ResetFailures();
    EXPECT_EQ(detection.GetApDetect().IncFailures(), 1);
}

TEST(DetectionState, AVerifiedInternetOutlivesALaterNoInternetForAMinute) {
    zuvo::test::EngineScenario scenario;
    // The clock also runs on its own between the steps: at scale 1 and with
    // ten seconds to spare, however slowly the test itself is scheduled.
    scenario.TimeScale(1);
    if (!scenario.RunBody()) return;
    CDetectionManager& detection = CDetectionManager::GetInstance();
    CInternetDetectionParam& internet = detection.GetInternetDetect();
    detection.WakeUpDetectorThreads(true);
    internet.SetStatus(CInternetDetectionParam::STATUS_INTERNET);
    internet.SetStatus(CInternetDetectionParam::STATUS_NO_INTERNET);
    EXPECT_TRUE(detection.IsInternet());
    Advance(50000);
    EXPECT_TRUE(detection.IsInternet());
    EXPECT_EQ(detection.GetSkipNoInternet(), 1);
    Advance(11000);  // 61 s after the verification
    EXPECT_FALSE(detection.IsInternet());
    EXPECT_EQ(detection.GetSkipNoInternet(), 0);

    // Across the since-boot counter's wrap.
    const DWORD now = GetTickCount();
    Advance(static_cast<uint64_t>(0xFFFFFFFFu - now) - 10000);
    internet.SetStatus(CInternetDetectionParam::STATUS_INTERNET);
    internet.SetStatus(CInternetDetectionParam::STATUS_NO_INTERNET);
    Advance(30000);
    EXPECT_LT(GetTickCount(), 0x80000000u) << "the clock has wrapped";
    EXPECT_TRUE(detection.IsInternet());

    // A wake-up forgets the verification.
    detection.WakeUpDetectorThreads(true);
    EXPECT_EQ(detection.GetSkipNoInternet(), 0);
    EXPECT_FALSE(detection.IsInternet());
}

TEST(DetectionState, SkipNoInternetRule) {
    using P = CInternetDetectionParam;
    struct Case {
        bool verified;
        DWORD now;
        DWORD verifiedAt;
        int skip;
    } cases[] = {
        {false, 30000, 0, 0},                 // never verified, 30 s after boot
        {false, 30000, 30000, 0},             // the time alone means nothing
        {true, 100000, 100000, 1},            // at once
        {true, 160000, 100000, 1},            // 60 s later
        {true, 161000, 100000, 0},            // 61 s later
        {true, 0x00001000u, 0xFFFFF000u, 1},  // 8 s later, across the wrap
        {true, 0x0000F000u, 0xFFFF0000u, 0},  // 126 s later, across the wrap
        {true, 100000, 100001, 0},            // "before" the verification: a whole wrap ago
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::SkipNoInternet(c.verified, c.now, c.verifiedAt), c.skip)
            << c.verified << " " << c.now << " " << c.verifiedAt;
}

}  // namespace
