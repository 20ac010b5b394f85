// The router: indexes by registration order, delivery by index, and the
// messages it cannot deliver deleted.
#include <gtest/gtest.h>

#include <atomic>

#include "CCoreMsgRouter.h"
#include "CThreadsMan.h"
#include "CZuvoClientManager.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "EngineTestWorkers.h"
#include "MachineRootFixture.h"

namespace {

using zuvo::test::CountedMsg;
using zuvo::test::RecordingWorker;

class Router : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        for (auto& w : m_workers) ASSERT_TRUE(m_router.Register(&w));
    }
    CCoreMsgRouter m_router;
    RecordingWorker m_workers[4];  // registered, never started
};

TEST_F(Router, RegistrationOrderGivesTheIndexes) {
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(m_workers[i].GetIndex(), i);
        EXPECT_EQ(m_router.GetThread(i), &m_workers[i]);
    }
    EXPECT_EQ(m_router.TraceThreads(), 4u);
    EXPECT_EQ(m_router.GetThread(4), nullptr);
}

TEST_F(Router, AMessageReachesOnlyTheThreadOfItsIndex) {
    m_router.Send(2, new CCoreMsg(CORE_MSG_SCAN, 0, nullptr));
    for (UINT i = 0; i < 4; ++i) EXPECT_EQ(m_workers[i].QueuedCount(), i == 2 ? 1u : 0u);
}

TEST_F(Router, MessagesItCannotDeliverAreDeleted) {
    std::atomic<int> deletions{0};
    // Beyond the registered threads.
    m_router.Send(4, new CountedMsg(CORE_MSG_SCAN, deletions));
    m_router.Send(0xFFFFFFFE, new CountedMsg(CORE_MSG_SCAN, deletions));
    EXPECT_EQ(deletions, 2);
    // Every index once the router is closed.
    m_router.Close();
    for (UINT i = 0; i < 4; ++i) m_router.Send(i, new CountedMsg(CORE_MSG_SCAN, deletions));
    EXPECT_EQ(deletions, 6);
    for (auto& w : m_workers) EXPECT_EQ(w.QueuedCount(), 0u);
}

TEST(RouterOfTheEngine, DefaultIndexAndIndexZeroReachTheSameThread) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    // The body: four recording workers in the engine's own router.
    CCoreMsgRouter& router = CZuvoClientManager::GetInstance().GetRouter();
    static RecordingWorker workers[4];
    for (auto& w : workers) {
        ASSERT_TRUE(router.Register(&w));
        w.Start();
    }
    CCoreMsg* viaDefault = new CCoreMsg(CORE_MSG_SRV_LOGIN_RESULT, 1, nullptr);
    viaDefault->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
    (new CCoreMsg(CORE_MSG_SRV_LOGIN_RESULT, 2, nullptr))->Send(0);
    CCoreMsg::Send(CORE_MSG_SRV_LOGIN_RESULT, 3, nullptr);
    CCoreMsg::SendCmm(CORE_MSG_SCAN, 4, nullptr);
    CCoreMsg::SendGUICoreApi(CORE_MSG_A2C_REQUEST, 5, nullptr);
    ASSERT_TRUE(workers[0].WaitForHandled(3));
    ASSERT_TRUE(workers[2].WaitForHandled(1));
    ASSERT_TRUE(workers[3].WaitForHandled(1));
    std::vector<zuvo::test::HandledMsg> first = workers[0].Handled();
    ASSERT_EQ(first.size(), 3u);
    for (WORD i = 0; i < 3; ++i) EXPECT_EQ(first[i].status, i + 1);
    EXPECT_EQ(workers[2].Handled()[0].status, 4);
    EXPECT_EQ(workers[3].Handled()[0].status, 5);
    EXPECT_EQ(workers[1].QueuedCount(), 0u);
    EXPECT_TRUE(workers[1].Handled().empty());
    // Stopped as the engine core stops: every worker leaves.
    CThreadsMan::GetInstance().Terminate();
    EXPECT_EQ(CThreadsMan::GetInstance().GetThreadsLeft(), 0u);
}

}  // namespace
