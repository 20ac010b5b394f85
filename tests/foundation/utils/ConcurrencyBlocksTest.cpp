#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CMsgQue.h"
#include "CRefCountObj.h"
#include "NTriggers.h"

namespace {

struct CountingLock : ILock {
    int locks = 0, unlocks = 0;
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
};

struct CountingTrigger : ITrigger {
    int sets = 0, resets = 0;
    void Create(bool, bool) override {}
    void Set() override { ++sets; }
    void Reset() override { ++resets; }
};

TEST(AutoLock, HoldsForTheScopeAndToleratesNull) {
    CountingLock lock;
    {
        CAutoLock hold(&lock);
        EXPECT_EQ(lock.locks, 1);
        EXPECT_EQ(lock.unlocks, 0);
    }
    EXPECT_EQ(lock.unlocks, 1);
    CAutoLock none(nullptr);  // neither locks nor unlocks
}

struct Counted : CRefCountObj {
    explicit Counted(std::atomic<int>* deaths) : m_deaths(deaths) {}
    Counted(const Counted&) = default;
    Counted& operator=(const Counted&) = default;
    ~Counted() override { ++*m_deaths; }
    std::atomic<int>* m_deaths;
};

TEST(RefCountObj, CountsNeverTravelWithCopies) {
    std::atomic<int> deaths{0};
    auto* a = new Counted(&deaths);
    EXPECT_EQ(a->GetRefCount(), 0);
    a->AddRef();
    a->AddRef();
    auto* b = new Counted(*a);
    EXPECT_EQ(b->GetRefCount(), 0);  // a copy starts at 0
    b->AddRef();
    *b = *a;
    EXPECT_EQ(b->GetRefCount(), 1);  // assignment keeps the target's count
    b->Release();
    EXPECT_EQ(deaths, 1);
    a->Release();
    EXPECT_EQ(deaths, 1);
    a->Release();
    EXPECT_EQ(deaths, 2);
}

TEST(RefCountObj, SharedBetweenThreadsIsDeletedOnceByTheLastRelease) {
    std::atomic<int> deaths{0};
    auto* obj = new Counted(&deaths);
    constexpr int kThreads = 8, kRounds = 10000;
    obj->AddRef();  // the creator's reference
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        obj->AddRef();
        threads.emplace_back([obj] {
            for (int i = 0; i < kRounds; ++i) {
                obj->AddRef();
                obj->Release();
            }
            obj->Release();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(obj->GetRefCount(), 1);
    EXPECT_EQ(deaths, 0);
    obj->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(MsgQue, KeepsArrivalOrderAndAnswersZeroWhenEmpty) {
    CMsgQue q;
    EXPECT_TRUE(q.IsEmpty());
    SMessage none = q.GetMsg();
    EXPECT_EQ(none.m_id, 0u);
    EXPECT_EQ(none.m_data, nullptr);
    int a = 1, b = 2;
    q.AddMsg(10, &a);
    q.AddMsg(20, &b);
    q.AddMsg(30, nullptr);
    EXPECT_FALSE(q.IsEmpty());
    CMsgQue copy(q);  // a copy has the messages and a lock of its own
    for (CMsgQue* queue : {&q, &copy}) {
        SMessage m = queue->GetMsg();
        EXPECT_EQ(m.m_id, 10u);
        EXPECT_EQ(m.m_data, &a);
        EXPECT_EQ(queue->GetMsg().m_id, 20u);
        EXPECT_EQ(queue->GetMsg().m_id, 30u);
        EXPECT_TRUE(queue->IsEmpty());
    }
}

TEST(MsgQue, TakeAllMovesTheWholeQueueInOrderAndResetsTheTrigger) {
    CMsgQue q;
    auto trigger = std::unique_ptr<ITrigger>(
        dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger)));
    trigger->Create(true, false);
    q.SetMsgTrigger(trigger.get(), 0);
    std::list<SMessage> taken;
    q.TakeAll(taken);  // nothing waits: nothing moves
    EXPECT_TRUE(taken.empty());
    taken.emplace_back(1, nullptr);  // what the caller already holds stays first
    for (unsigned id = 2; id <= 4; ++id) q.AddMsg(id, nullptr);
    EXPECT_EQ(NTriggers::WaitForTrigger(trigger.get(), 0), trigger.get());
    q.TakeAll(taken);
    std::vector<unsigned> ids;
    for (const auto& m : taken) ids.push_back(m.m_id);
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2, 3, 4}));
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(NTriggers::WaitForTrigger(trigger.get(), 0), nullptr);
    q.AddMsg(5, nullptr);  // a later message sets it again
    EXPECT_EQ(NTriggers::WaitForTrigger(trigger.get(), 0), trigger.get());
}

TEST(MsgQue, TriggerFollowsTheThreshold) {
    // threshold -> the number of Set calls after each of four AddMsg calls.
    struct Case {
        int threshold;
        int setsAfter[4];
    } cases[] = {
        {0, {1, 2, 3, 4}}, {2, {0, 0, 1, 2}}, {-1, {0, 0, 0, 0}},  // compared as unsigned: never reached
    };
    for (const auto& c : cases) {
        CMsgQue q;
        CountingTrigger trigger;
        q.SetMsgTrigger(&trigger, c.threshold);
        for (int i = 0; i < 4; ++i) {
            q.AddMsg(static_cast<unsigned>(i + 1), nullptr);
            EXPECT_EQ(trigger.sets, c.setsAfter[i]) << "threshold " << c.threshold << " message " << i + 1;
        }
        for (int i = 0; i < 3; ++i) q.GetMsg();
        EXPECT_EQ(trigger.resets, 0) << "messages still wait";
        q.GetMsg();
        EXPECT_EQ(trigger.resets, 1) << "the last message went";
        q.GetMsg();
        EXPECT_EQ(trigger.resets, 1) << "an empty queue leaves the trigger alone";
    }
}

TEST(MsgQue, AManualTriggerIsSetExactlyWhileMessagesWait) {
    CMsgQue q;
    std::unique_ptr<ITrigger> trigger(dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger)));
    trigger->Create(true, false);
    q.SetMsgTrigger(trigger.get(), 0);
    constexpr int kProducers = 4, kEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&q, p] {
            for (int i = 0; i < kEach; ++i) q.AddMsg(static_cast<unsigned>(p * kEach + i + 1), nullptr);
        });
    std::vector<int> last(kProducers, -1);
    int taken = 0;
    while (taken < kProducers * kEach) {
        ASSERT_EQ(NTriggers::WaitForTrigger(trigger.get(), 20000), trigger.get());
        while (!q.IsEmpty()) {
            SMessage m = q.GetMsg();
            int p = static_cast<int>((m.m_id - 1) / kEach);
            int i = static_cast<int>((m.m_id - 1) % kEach);
            ASSERT_GT(i, last[p]) << "producer " << p << " out of order";
            last[p] = i;
            ++taken;
        }
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(NTriggers::WaitForTrigger(trigger.get(), 0), nullptr);
}

}  // namespace
