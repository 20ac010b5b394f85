// The application timer owner: Terminate releases the timer manager once,
// and a timer armed before it never fires after it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "CClassFactory.h"
#include "CConductorMan.h"
#include "CTimerMan.h"
#include "IZuvoTimer.h"

namespace {

// Timer ids of this file, far from the product's own (1 to 22).
constexpr DWORD kConductorTimerId = 7101;
constexpr DWORD kProbeTimerId = 7102;

bool IsArmed(DWORD id) { return CTimerMan::IsArmed(id); }

struct CountingConductorMan : CConductorMan {
    void OnTimerExpired(DWORD) override { ++fired; }
    std::atomic<int> fired{0};
};

struct ProbeCallback : ITimerCallback {
    void OnTimerExpired(DWORD) override {}
};

}  // namespace

TEST(ConductorMan, TerminateReleasesTheTimerManagerOnceAndDisarmsItsTimers) {
    CountingConductorMan man;
    // Long enough never to expire during the test.
    man.SetConductorTimer(kConductorTimerId, 600000);
    EXPECT_TRUE(IsArmed(kConductorTimerId));
    man.KillConductorTimer(kConductorTimerId);
    EXPECT_FALSE(IsArmed(kConductorTimerId));
    man.SetConductorTimer(kConductorTimerId, 600000);

    man.Terminate();
    EXPECT_FALSE(IsArmed(kConductorTimerId));

    // Releasing any timer manager disarms every timer of the process: a
    // second release by a second Terminate would disarm this probe.
    ProbeCallback probe;
    std::unique_ptr<IBaseInt> other(CClassFactory::GetInterface(EInterfaceType::Timer));
    auto* timer = static_cast<IZuvoTimer*>(other.get());
    ASSERT_EQ(timer->Set(kProbeTimerId, 600000, &probe), kProbeTimerId);
    man.Terminate();
    EXPECT_TRUE(IsArmed(kProbeTimerId));

    // Arming after Terminate reaches no timer manager and arms nothing.
    man.SetConductorTimer(kConductorTimerId, 1);
    man.KillConductorTimer(kConductorTimerId);
    EXPECT_FALSE(IsArmed(kConductorTimerId));
    EXPECT_EQ(man.fired, 0);
    timer->Kill(kProbeTimerId);
}
