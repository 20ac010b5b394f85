// The engine's one-shot timers and the worker loop that delivers them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CC2CRescueTimerMsg.h"
#include "CCoreMsgRouter.h"
#include "CThreadsMan.h"
#include "CTimer.h"
#include "ITrigger.h"
#include "CZuvoClientManager.h"
#include "EngineScenario.h"
#include "EngineTestWorkers.h"
#include "LoggerProbe.h"
#include "MachineRootFixture.h"
#include "TraceWatch.h"

namespace {

using zuvo::test::RecordingWorker;
using zuvo::test::TraceKey;

constexpr unsigned kTimerFile = 62;
constexpr unsigned kWorkerFile = 71;

TEST(TimerIds, StepOnWrapsToOneThousandWhereTheInvalidIdWouldCome) {
    const struct {
        int last, next;
    } cases[] = {{1000, 1001}, {999, 1000}, {1999999998, 1999999999}, {1999999999, 1000}};
    for (const auto& c : cases) EXPECT_EQ(CTimer::NextTimerId(c.last), c.next) << c.last;
    EXPECT_NE(CTimer::NextTimerId(1999999999), INVALID_TIMER_ID);
}

TEST(TimerKill, TheInvalidIdIsTracedAsAnErrorAndIgnored) {
    zuvo::test::MachineRoot root;
    CLoggerProbe::StartCapture();
    CTimer& timers = CTimer::GetInstance();
    size_t armed = timers.ArmedCount(), cancelled = timers.CancelledCount();
    timers.KillTimer(INVALID_TIMER_ID);
    EXPECT_EQ(timers.ArmedCount(), armed);
    EXPECT_EQ(timers.CancelledCount(), cancelled);
    zuvo::test::TraceWatch traces;
    EXPECT_TRUE(traces.Seen(TraceKey{0, kTimerFile, 703, std::vector<std::string>{}}));
    CLoggerProbe::StopCapture();
}

// The bodies below run with four recording workers, started, in the
// engine's own router (indexes 0 to 3) and tracing captured.
class TimerBody {
public:
    TimerBody() {
        CLoggerProbe::StartCapture();
        CCoreMsgRouter& router = CZuvoClientManager::GetInstance().GetRouter();
        for (int i = 0; i < 4; ++i) {
            router.Register(&m_workers[i]);
            m_workers[i].Start();
        }
        CTimer::GetInstance().ResetTimerIds();
    }
    RecordingWorker& Worker(UINT i) { return m_workers[i]; }
    zuvo::test::TraceWatch& Traces() { return m_traces; }

private:
    // Never destroyed: the child ends without running destructors.
    RecordingWorker* m_workers = new RecordingWorker[4];
    zuvo::test::TraceWatch m_traces;
};

TEST(Timers, AnArmedTimerReachesTheWorkerItWasArmedFor) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    TimerBody body;
    void* info = CC2CRescueTimerMsg::MakeTimerInfo(RESCUE_TIMER_SCAN, 0x1234, 10);
    int id = CTimer::GetInstance().SetTimer(2, info, 200);
    EXPECT_EQ(id, 1001);
    ASSERT_TRUE(body.Worker(2).WaitForHandled(1));
    std::vector<zuvo::test::HandledMsg> handled = body.Worker(2).Handled();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].type, CORE_MSG_TIMER);
    EXPECT_EQ(handled[0].timerId, static_cast<DWORD>(id));
    EXPECT_EQ(handled[0].param, info);
    for (UINT i : {0u, 1u, 3u}) EXPECT_TRUE(body.Worker(i).Handled().empty());
    EXPECT_EQ(CTimer::GetInstance().ArmedCount(), 0u);
}

TEST(Timers, ATimerKilledBeforeItFiresSendsNothing) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    TimerBody body;
    CTimer& timers = CTimer::GetInstance();
    int killed = timers.SetTimer(1, nullptr, 60000);
    timers.KillTimer(killed);
    EXPECT_TRUE(body.Traces().Seen(TraceKey{0, kTimerFile, 700, std::vector<std::string>{std::to_string(killed)}}));
    EXPECT_EQ(timers.CancelledCount(), 0u);
    EXPECT_EQ(timers.ArmedCount(), 0u);
    // A second timer of the same worker is the only message it gets.
    int later = timers.SetTimer(1, nullptr, 100);
    ASSERT_TRUE(body.Worker(1).WaitForHandled(1));
    std::vector<zuvo::test::HandledMsg> handled = body.Worker(1).Handled();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].timerId, static_cast<DWORD>(later));
}

TEST(Timers, ATimerKilledAfterItFiredWhileTheWorkerWasBusyIsDropped) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    TimerBody body;
    RecordingWorker& worker = body.Worker(2);
    worker.Hold();
    CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);
    ASSERT_TRUE(worker.WaitForHandled(1));  // now inside, held
    CTimer& timers = CTimer::GetInstance();
    int id = timers.SetTimer(2, nullptr, 10);
    // Fired: its message waits in the busy worker's queue.
    ASSERT_TRUE(body.Traces().WaitFor(TraceKey{0, kTimerFile, 707, std::vector<std::string>{std::to_string(id)}}));
    timers.KillTimer(id);
    EXPECT_EQ(timers.CancelledCount(), 1u);
    worker.Release();
    ASSERT_TRUE(body.Traces().WaitFor(TraceKey{0, kWorkerFile, 740, std::vector<std::string>{std::to_string(id)}}));
    EXPECT_EQ(timers.CancelledCount(), 0u);
    // Only the first message was handed over; a later one still is.
    CCoreMsg::SendCmm(CORE_MSG_SCAN, 9, nullptr);
    ASSERT_TRUE(worker.WaitForHandled(2));
    std::vector<zuvo::test::HandledMsg> handled = worker.Handled();
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[1].type, CORE_MSG_SCAN);
    EXPECT_EQ(handled[1].status, 9);
}

TEST(Timers, AnIdKilledTooLateIsForgottenWhenTheIdIsIssuedAgain) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    TimerBody body;
    CTimer& timers = CTimer::GetInstance();
    int id = timers.SetTimer(3, nullptr, 10);
    ASSERT_TRUE(body.Worker(3).WaitForHandled(1));
    timers.KillTimer(id);  // its message was handled already: never consumed
    EXPECT_EQ(timers.CancelledCount(), 1u);
    timers.ResetTimerIds();
    EXPECT_EQ(timers.SetTimer(3, nullptr, 10), id);
    EXPECT_EQ(timers.CancelledCount(), 0u);
    ASSERT_TRUE(body.Worker(3).WaitForHandled(2));
}

TEST(WorkerLoop, APlainMessageOfTheTimersTypeIsTracedAndDeletedUnhandled) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    TimerBody body;
    RecordingWorker& worker = body.Worker(0);
    std::atomic<int> deletions{0};
    // Of the timer's type but not its class: no timer id to read.
    (new zuvo::test::CountedMsg(CORE_MSG_TIMER, deletions))->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
    CCoreMsg::Send(CORE_MSG_LOGIN, 4, nullptr);
    ASSERT_TRUE(worker.WaitForHandled(1));
    std::vector<zuvo::test::HandledMsg> handled = worker.Handled();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].type, CORE_MSG_LOGIN);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_TRUE(body.Traces().Seen(TraceKey{0, kWorkerFile, 8702, std::nullopt}));
}

TEST(WorkerLoop, AMessageWaitingWhenTheExitTriggerIsSetIsNotHandled) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    TimerBody body;
    RecordingWorker& worker = body.Worker(0);
    worker.Hold();
    CCoreMsg::Send(CORE_MSG_LOGIN, 1, nullptr);
    ASSERT_TRUE(worker.WaitForHandled(1));
    CCoreMsg::Send(CORE_MSG_LOGIN, 2, nullptr);
    CThreadsMan::GetInstance().GetExitTrigger()->Set();
    worker.Release();
    // The worker leaves at its next check, the second message unhandled.
    for (int i = 0; i < 2000 && worker.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.Handled().size(), 1u);
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
}

// The stop waits only for the threads registered when it begins: a worker
// whose thread had not yet been scheduled to register itself would still be
// in its procedure after the stop, and at process exit when its triggers go.
TEST(WorkerLoop, AWorkerStoppedRightAfterItsStartHasLeftWhenTheStopReturns) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    // Many, so that without the wait some thread has not run yet.
    constexpr int kWorkers = 32;
    // Never destroyed: the child ends without running destructors.
    RecordingWorker* workers = new RecordingWorker[kWorkers];
    for (int i = 0; i < kWorkers; ++i) ASSERT_NE(workers[i].Start(), static_cast<uintptr_t>(-1));
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
    for (int i = 0; i < kWorkers; ++i) EXPECT_FALSE(workers[i].IsRunning()) << "worker " << i;
}

}  // namespace
