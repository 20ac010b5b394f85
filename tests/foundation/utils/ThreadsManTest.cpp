#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CClassFactory.h"
#include "NTriggers.h"
#include "platform/Threads.h"

namespace {

// A worker that follows the protocol: registers, waits on its work and the
// exit trigger, and reports its exit last.
void Worker(CThreadsMan& registry, unsigned key, ITrigger* work, std::atomic<int>* handled) {
    CThreadNamer::SetCurrentThreadName(u"Test worker");
    registry.AddThread(key, u"Test worker");
    ITrigger* triggers[2] = {work, registry.GetExitTrigger()};
    for (;;) {
        ITrigger* fired = NTriggers::WaitForSomeTriggers(triggers, 2, INFINITE);
        if (fired != work) break;
        ++*handled;
    }
    registry.ThreadExitting(key);
}

std::unique_ptr<ITrigger> MakeTrigger(bool manual) {
    std::unique_ptr<ITrigger> t(dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger)));
    t->Create(manual, false);
    return t;
}

TEST(ThreadsMan, TerminateWithNoThreadSetsTheExitTriggerAndReturns) {
    CThreadsMan registry;
    ITrigger* exitTrigger = registry.GetExitTrigger();
    EXPECT_EQ(NTriggers::WaitForTrigger(exitTrigger, 0), nullptr);
    testing::internal::CaptureStderr();
    registry.Terminate();
    registry.Terminate();  // does nothing the second time
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(NTriggers::WaitForTrigger(exitTrigger, 0), exitTrigger);
    EXPECT_EQ(NTriggers::WaitForTrigger(exitTrigger, 0), exitTrigger);  // manual: stays set
    // A thread registering afterwards sees it set at once and leaves.
    std::atomic<int> handled{0};
    auto work = MakeTrigger(false);
    std::thread late(Worker, std::ref(registry), 5u, work.get(), &handled);
    late.join();
}

TEST(ThreadsMan, TerminateStopsWorkersThatHonourTheExitTrigger) {
    CThreadsMan registry;
    // More workers than one wait can take: they are waited on in parts.
    constexpr int kWorkers = 70;
    std::vector<std::unique_ptr<ITrigger>> work;
    std::vector<std::thread> threads;
    std::atomic<int> handled{0};
    for (int i = 0; i < kWorkers; ++i) {
        work.push_back(MakeTrigger(false));
        threads.emplace_back(Worker, std::ref(registry), static_cast<unsigned>(i + 1), work.back().get(), &handled);
    }
    work[0]->Set();
    // Registration is the worker's first step; wait until all are in and the
    // first has done its work.
    for (int i = 0; i < 20000 && handled == 0; ++i) Sleep(1);
    ASSERT_EQ(handled, 1);
    testing::internal::CaptureStderr();
    registry.Terminate();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no worker may be reported";
    for (auto& t : threads) t.join();
}

TEST(ThreadsMan, TwoThreadsOfOneKeyEachEndTheirOwnRecordWhileStopping) {
    CThreadsMan registry;
    // A handle value used again, or a thread that read a newer handle than
    // its own: both register under one key.
    std::atomic<int> handled{0};
    auto first = MakeTrigger(false);
    auto second = MakeTrigger(false);
    std::thread a(Worker, std::ref(registry), 7u, first.get(), &handled);
    std::thread b(Worker, std::ref(registry), 7u, second.get(), &handled);
    first->Set();
    second->Set();
    for (int i = 0; i < 20000 && handled < 2; ++i) Sleep(1);
    ASSERT_EQ(handled, 2);
    testing::internal::CaptureStderr();
    registry.Terminate();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "each thread's exit ends its own record";
    EXPECT_EQ(registry.GetThreadsLeft(), 0u);
    a.join();
    b.join();
}

TEST(ThreadsMan, ExitingAnUnknownKeyChangesNothing) {
    CThreadsMan registry;
    registry.ThreadExitting(12345);
    registry.AddThread(1, u"one");
    registry.ThreadExitting(2);
    registry.ThreadExitting(1);
    testing::internal::CaptureStderr();
    registry.Terminate();  // nothing left running: returns without waiting
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ThreadsMan, TheProcessHasOneRegistry) {
    EXPECT_EQ(&CThreadsMan::GetInstance(), &CThreadsMan::GetInstance());
    EXPECT_NE(CThreadsMan::GetInstance().GetExitTrigger(), nullptr);
    EXPECT_EQ(THREAD_TIMEOUT, 10000u);
}

}  // namespace
