#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "CClassFactory.h"
#include "CConMutex.h"
#include "CTrigger.h"
#include "CWinAutoLock.h"
#include "ILock.h"
#include "MachineRootFixture.h"
#include "NTriggers.h"
#include "platform/Threads.h"

namespace {

template <typename T>
std::unique_ptr<T> MakeSyncObject(EInterfaceType type) {
    return std::unique_ptr<T>(dynamic_cast<T*>(CClassFactory::GetInterface(type)));
}

TEST(ClassFactory, UnknownNumbersGiveNull) {
    for (int n : {-1, 16, 17, 1000}) EXPECT_EQ(CClassFactory::GetInterface(static_cast<EInterfaceType>(n)), nullptr);
    auto lock = MakeSyncObject<ILock>(EInterfaceType::Lock);
    auto mutex = MakeSyncObject<IMutex>(EInterfaceType::Mutex);
    auto trigger = MakeSyncObject<ITrigger>(EInterfaceType::Trigger);
    EXPECT_TRUE(lock && mutex && trigger);
}

TEST(Lock, TwoLocksAreIndependent) {
    auto a = MakeSyncObject<ILock>(EInterfaceType::Lock);
    auto b = MakeSyncObject<ILock>(EInterfaceType::Lock);
    a->Lock();
    std::atomic<bool> took{false};
    std::thread t([&] {
        b->Lock();
        took = true;
        b->Unlock();
    });
    t.join();
    EXPECT_TRUE(took);
    a->Unlock();
}

TEST(Lock, RecursiveOwnerBlocksOthersUntilFullyUnlocked) {
    auto lock = MakeSyncObject<ILock>(EInterfaceType::Lock);
    lock->Lock();
    lock->Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock->Lock();
        entered = true;
        lock->Unlock();
    });
    Sleep(30);
    EXPECT_FALSE(entered);
    lock->Unlock();
    Sleep(30);
    EXPECT_FALSE(entered);  // still held once
    lock->Unlock();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(WinAutoLock, HoldsForTheScope) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    {
        CWinAutoLock hold(&cs);
        std::thread t([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
        t.join();
    }
    std::thread t([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    });
    t.join();
    DeleteCriticalSection(&cs);
}

class ConMutexTest : public zuvo::test::MachineRootTest {};

TEST_F(ConMutexTest, CreateOnANamedMutexFailsAndKeepsItsHandle) {
    CConMutex named(u"ZuvoLogFileSync");
    EXPECT_FALSE(named.Create(u"Other"));
    HANDLE h = named.Detach();
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(named.Detach(), nullptr);
    EXPECT_EQ(named.Attach(h), nullptr);
    CConMutex unnamed;
    unnamed.Lock();  // no handle: nothing happens
    unnamed.Unlock();
    EXPECT_TRUE(unnamed.Create(nullptr));
    CConMutex same;
    EXPECT_TRUE(same.Create(u"ZuvoLogFileSync"));  // an existing name counts as success
}

TEST_F(ConMutexTest, TwoObjectsOfOneNameExcludeEachOtherAcrossThreads) {
    CConMutex a(u"Shared"), b(u"Local\\Shared");
    a.Lock();
    a.Lock();  // re-entered by its owner
    std::atomic<bool> inside{false};
    std::thread t([&] {
        b.Lock();
        inside = true;
        b.Unlock();
    });
    Sleep(30);
    EXPECT_FALSE(inside);
    a.Unlock();
    a.Unlock();
    t.join();
    EXPECT_TRUE(inside);
}

struct Triggers {
    std::unique_ptr<ITrigger> t[3];
    ITrigger* raw[3];
    explicit Triggers(bool manual) {
        for (int i = 0; i < 3; ++i) {
            t[i] = MakeSyncObject<ITrigger>(EInterfaceType::Trigger);
            t[i]->Create(manual, false);
            raw[i] = t[i].get();
        }
    }
};

TEST(NTriggers, SomeReturnsTheFirstSetAndResetsIt) {
    Triggers tr(false);
    tr.raw[0]->Set();
    tr.raw[1]->Set();
    EXPECT_EQ(NTriggers::WaitForSomeTriggers(tr.raw, 2, 0), tr.raw[0]);
    EXPECT_EQ(NTriggers::WaitForSomeTriggers(tr.raw, 2, 0), tr.raw[1]);
    EXPECT_EQ(NTriggers::WaitForSomeTriggers(tr.raw, 2, 0), nullptr);
    EXPECT_EQ(NTriggers::WaitForTrigger(tr.raw[2], 10), nullptr);
}

TEST(NTriggers, BadArgumentsFailWithoutWaiting) {
    Triggers tr(false);
    ITrigger* many[65];
    for (auto& p : many) p = tr.raw[0];
    tr.raw[0]->Set();
    EXPECT_EQ(NTriggers::WaitForSomeTriggers(many, 65, INFINITE), nullptr);
    EXPECT_EQ(NTriggers::WaitForSomeTriggers(many, 0, INFINITE), nullptr);
    EXPECT_EQ(NTriggers::WaitForSomeTriggers(nullptr, 1, INFINITE), nullptr);
    EXPECT_FALSE(NTriggers::WaitForAllTriggers(many, 65, INFINITE));
    EXPECT_FALSE(NTriggers::WaitForAllTriggers(nullptr, 2, INFINITE));
    // A trigger never created has no event: waits on it fail at once.
    auto uncreated = MakeSyncObject<ITrigger>(EInterfaceType::Trigger);
    EXPECT_EQ(NTriggers::WaitForTrigger(uncreated.get(), INFINITE), nullptr);
}

TEST(NTriggers, AllNeedsEveryTriggerWithinTheTime) {
    Triggers tr(true);
    tr.raw[0]->Set();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(NTriggers::WaitForAllTriggers(tr.raw, 2, 100));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    tr.raw[1]->Set();
    EXPECT_TRUE(NTriggers::WaitForAllTriggers(tr.raw, 2, 0));
    tr.raw[1]->Reset();
    EXPECT_FALSE(NTriggers::WaitForAllTriggers(tr.raw, 2, 0));
}

TEST(NTriggers, ManualTriggerReleasesSeveralWaiters) {
    Triggers tr(true);
    std::atomic<int> woke{0};
    std::thread a([&] { woke += NTriggers::WaitForTrigger(tr.raw[0], 10000) != nullptr; });
    std::thread b([&] { woke += NTriggers::WaitForTrigger(tr.raw[0], 10000) != nullptr; });
    tr.raw[0]->Set();
    a.join();
    b.join();
    EXPECT_EQ(woke, 2);
}

}  // namespace
