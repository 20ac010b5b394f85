// Foundation objects across two processes of one machine root: the client-
// event channel, the named mutex, the shared block and the thread registry's
// stop. Each test runs this binary again as a child with a role.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CClassFactory.h"
#include "CConMutex.h"
#include "CExtInterface.h"
#include "CSharedMem.h"
#include "CThreadsMan.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NTriggers.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

constexpr DWORD kLongWait = 20000;  // a bound for waits that should end at once

HANDLE OpenWhenMade(const char16_t* name) {
    for (int i = 0; i < 20000; ++i) {
        if (HANDLE h = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name)) return h;
        Sleep(1);
    }
    return nullptr;
}

// Process A of the channel test is the test itself: it registers the
// clients and raises the events. Process B is this client program.
ZUVO_CHILD_ROLE(client_program) {
    HANDLE step = OpenWhenMade(u"XStep");
    HANDLE done = OpenWhenMade(u"XDone");
    // The events of the internal client K exist; the ordinary client P has
    // none of the internal kinds.
    HANDLE premium = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\ZUVO_CALLBACK22_K");
    HANDLE refresh = OpenEventW(SYNCHRONIZE, FALSE, u"Global\\ZUVO_CALLBACK4_P");
    if (!step || !done || !premium || !refresh) return 2;
    if (OpenEventW(SYNCHRONIZE, FALSE, u"Global\\ZUVO_CALLBACK10_P") != nullptr) return 3;
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    SetEvent(done);  // 1: ready, waiting
    HANDLE wait1[3] = {local, refresh, premium};
    if (WaitForMultipleObjects(3, wait1, FALSE, kLongWait) != WAIT_OBJECT_0 + 2) return 4;  // SetEvent(16)
    if (WaitForSingleObject(refresh, 0) != WAIT_TIMEOUT) return 5;

    SetEvent(done);  // 2: A now raises kind 6 (nothing for P) and kind 10 (P's event 4)
    if (WaitForSingleObject(step, kLongWait) != WAIT_OBJECT_0) return 6;
    if (WaitForSingleObject(refresh, 0) != WAIT_OBJECT_0) return 7;
    if (WaitForSingleObject(premium, 0) != WAIT_TIMEOUT) return 8;

    SetEvent(done);  // 3: A raises kind 16 twice before this wait
    if (WaitForSingleObject(step, kLongWait) != WAIT_OBJECT_0) return 9;
    if (WaitForSingleObject(premium, kLongWait) != WAIT_OBJECT_0) return 10;
    if (WaitForSingleObject(premium, 50) != WAIT_TIMEOUT) return 11;  // the two signals merged
    return 0;
}

class CrossProcessTest : public zuvo::test::MachineRootTest {};

TEST_F(CrossProcessTest, ClientEventsWakeAClientProgram) {
    std::unique_ptr<IExtInterface> channel(
        dynamic_cast<IExtInterface*>(CClassFactory::GetInterface(EInterfaceType::ExtInterface)));
    HANDLE step = CreateEventW(nullptr, FALSE, FALSE, u"XStep");
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, u"XDone");
    ASSERT_TRUE(channel->RegisterExtInterface(u"K", false, true));
    ASSERT_TRUE(channel->RegisterExtInterface(u"P", false, false));
    zuvo::test::ChildProcess client("client_program");

    ASSERT_EQ(WaitForSingleObject(done, kLongWait), WAIT_OBJECT_0);
    channel->SetEvent(EXT_EVENT_PREMIUM_NOTIFICATION);  // kind 16: K's event 22

    ASSERT_EQ(WaitForSingleObject(done, kLongWait), WAIT_OBJECT_0);
    channel->SetEvent(EXT_EVENT_LOGIN_RESULT);  // kind 6: internal only
    channel->SetEvent(EXT_EVENT_REFRESH_LIST);  // kind 10: event 4 of every client
    SetEvent(step);

    ASSERT_EQ(WaitForSingleObject(done, kLongWait), WAIT_OBJECT_0);
    channel->SetEvent(EXT_EVENT_PREMIUM_NOTIFICATION);
    channel->SetEvent(EXT_EVENT_PREMIUM_NOTIFICATION);
    SetEvent(step);

    EXPECT_EQ(client.Wait(), 0);
    channel->UnRegisterExtInterface(u"K");
    channel->UnRegisterExtInterface(u"P");
    CloseHandle(step);
    CloseHandle(done);
}

ZUVO_CHILD_ROLE(lock_con_mutex_until_killed) {
    CConMutex mutex(u"ZuvoLogFileSync");
    HANDLE ready = OpenWhenMade(u"XReady");
    if (!ready) return 2;
    mutex.Lock();
    mutex.Lock();  // re-entered: still one owner to kill
    SetEvent(ready);
    for (;;) Sleep(INFINITE);
}

TEST_F(CrossProcessTest, ConMutexOfAKilledProcessIsTakenByTheNextLock) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"XReady");
    zuvo::test::ChildProcess holder("lock_con_mutex_until_killed");
    ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
    CConMutex mutex;
    ASSERT_TRUE(mutex.Create(u"ZuvoLogFileSync"));
    // Excluded while the other process holds it.
    HANDLE raw = mutex.Detach();
    EXPECT_EQ(WaitForSingleObject(raw, 20), WAIT_TIMEOUT);
    mutex.Attach(raw);
    holder.Kill(SIGKILL);
    holder.Wait();
    mutex.Lock();  // returns: the abandoned mutex is taken
    mutex.Unlock();
    CloseHandle(ready);
}

ZUVO_CHILD_ROLE(read_shared_block) {
    CSharedMem block;
    if (!block.Open(u"ZuvoMainWnd", 256, false)) return 2;
    block.GetMutex().Lock();
    bool same = std::strcmp(static_cast<const char*>(block.Mem()), "hwnd 0x1234") == 0;
    std::strcpy(static_cast<char*>(block.Mem()) + 128, "second instance");
    block.GetMutex().Unlock();
    return same ? 0 : 3;
}

TEST_F(CrossProcessTest, TwoProcessesShareABlockWithoutZeroingIt) {
    CSharedMem block;
    ASSERT_TRUE(block.Open(u"ZuvoMainWnd", 256, false));
    block.GetMutex().Lock();
    std::strcpy(static_cast<char*>(block.Mem()), "hwnd 0x1234");
    block.GetMutex().Unlock();
    zuvo::test::ChildProcess second("read_shared_block");
    EXPECT_EQ(second.Wait(), 0);
    block.GetMutex().Lock();
    EXPECT_STREQ(static_cast<const char*>(block.Mem()) + 128, "second instance");
    block.GetMutex().Unlock();
}

// Runs with the product's time scaled, so the ten seconds of the stop pass in
// a tenth of a second. Three workers honour the exit trigger; one does not.
ZUVO_CHILD_ROLE(stop_with_a_stubborn_worker) {
    CThreadsMan& registry = CThreadsMan::GetInstance();
    std::vector<std::thread> threads;
    std::atomic<int> left{0};
    for (unsigned key = 1; key <= 3; ++key) {
        threads.emplace_back([&registry, key, &left] {
            std::u16string name = u"Good worker " + std::u16string(1, static_cast<char16_t>(u'0' + key));
            registry.AddThread(key, name.c_str());
            ITrigger* exitTrigger = registry.GetExitTrigger();
            NTriggers::WaitForTrigger(exitTrigger, INFINITE);
            ++left;
            registry.ThreadExitting(key);
        });
    }
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stubbornIn{false};
    threads.emplace_back([&] {
        registry.AddThread(99, u"Stubborn worker");
        stubbornIn = true;
        WaitForSingleObject(release, INFINITE);  // never looks at the exit trigger
        registry.ThreadExitting(99);
    });
    // Registration is each worker's first step.
    for (int i = 0; i < 20000 && !stubbornIn; ++i) Sleep(1);
    // A key registered twice: only its first record is touched by its exit.
    registry.AddThread(7, u"Twin first");
    registry.AddThread(7, u"Twin second");
    registry.ThreadExitting(7);
    registry.ThreadExitting(4242);  // not registered: nothing happens

    testing::internal::CaptureStderr();
    registry.Terminate();
    std::string report = testing::internal::GetCapturedStderr();
    SetEvent(release);
    for (auto& t : threads) t.join();
    if (left != 3) return 2;
    if (report.find("\"Stubborn worker\" (key 99") == std::string::npos) return 3;
    if (report.find("Twin second") == std::string::npos) return 4;
    if (report.find("Twin first") != std::string::npos) return 5;
    if (report.find("Good worker") != std::string::npos) return 6;
    return 0;
}

TEST(ThreadsManStop, AWorkerIgnoringTheExitTriggerIsReportedAndTheStopStillEnds) {
    zuvo::test::ChildProcess child("stop_with_a_stubborn_worker", {}, {"ZUVO_TIME_SCALE=100"});
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
