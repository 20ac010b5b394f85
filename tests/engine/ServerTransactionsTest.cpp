// The server transaction layer and the Server Resource's AO handling: ids,
// cancelled ids, transactions run one at a time in submission order, the AOs
// that reach the Server Resource and what it raises for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineHold.h"
#include "CCoreMsg.h"
#include "CServerResource.h"
#include "CTransactionManager.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"

namespace server_transactions_test {

using zuvo::test::TraceKey;

constexpr unsigned kManagerFile = 64;
constexpr unsigned kServerResourceFile = 55;
constexpr unsigned kCancelLoginFile = 66;
constexpr unsigned kEventsFile = 39;
constexpr unsigned kMsgStarted = 731;
constexpr unsigned kMsgResult = 726;
constexpr unsigned kMsgAORequest = 638;

TraceKey Started(unsigned id) {
    return TraceKey{0, kManagerFile, kMsgStarted, std::vector<std::string>{std::to_string(id)}};
}
TraceKey ResultOf(unsigned id) {
    // Every server transaction ends with status 1: the exchange is over.
    return TraceKey{0, kManagerFile, kMsgResult, std::vector<std::string>{std::to_string(id), "1"}};
}
TraceKey AORequest(unsigned loginFlag, unsigned id, unsigned aoType) {
    return TraceKey{0, kServerResourceFile, kMsgAORequest,
                    std::vector<std::string>{std::to_string(loginFlag), std::to_string(id), std::to_string(aoType)}};
}

// The connection manager's first scan read asks for one server connect; it
// takes transaction id 2, so a test's own transactions start at 3.
void WaitForTheFirstServerConnect(zuvo::test::EngineRunner& engine) {
    EXPECT_TRUE(engine.Traces().WaitForSequence({Started(2), ResultOf(2)}));
}

TEST(ServerTransactionIds, EachIdFollowsTheLastAndWrapsPast65535To1) {
    struct SStep {
        WORD last;
        WORD next;
    };
    const SStep steps[] = {{1, 2}, {2, 3}, {4, 5}, {65534, 65535}, {65535, 1}, {0, 1}};
    for (const SStep& s : steps) EXPECT_EQ(CTransactionManager::NextTransId(s.last), s.next) << s.last;
    CTransactionManager manager;
    EXPECT_EQ(manager.NewTransId(), 2);
    EXPECT_EQ(manager.NewTransId(), 3);
    EXPECT_EQ(manager.NewTransId(), 4);
}

TEST(ServerTransactionIds, ACancelledUnknownIdDropsOneLaterArrivalAndIsForgottenWhenReissued) {
    CTransactionManager manager;
    manager.Cancel(7);
    manager.Cancel(7);  // recorded once
    EXPECT_EQ(manager.CancelledCount(), 1u);
    EXPECT_TRUE(manager.IsCancelled(7));
    EXPECT_FALSE(manager.IsCancelled(7));
    EXPECT_FALSE(manager.IsCancelled(8));

    // An id handed out again is a new transaction's: its result must arrive.
    manager.Cancel(3);
    EXPECT_EQ(manager.NewTransId(), 2);
    EXPECT_EQ(manager.CancelledCount(), 1u);
    EXPECT_EQ(manager.NewTransId(), 3);
    EXPECT_EQ(manager.CancelledCount(), 0u);
    EXPECT_FALSE(manager.IsCancelled(3));
}

TEST(ServerTransactions, RunOneAtATimeInSubmissionOrderEachAfterThePreviousResult) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnect(engine);
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    // The ids after the first server connect are 3, 4, 5; each transaction starts only once
    // the one before has its result, and its AO reaches the Server Resource.
    EXPECT_TRUE(
        engine.Traces().WaitForSequence({Started(3), AORequest(0, 3, 15), ResultOf(3), Started(4), AORequest(0, 4, 15),
                                         ResultOf(4), Started(5), AORequest(0, 5, 15), ResultOf(5)}));
    EXPECT_EQ(engine.Traces().Count(TraceKey{0, kManagerFile, kMsgStarted, std::nullopt}), 4u);
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerTransactions, APasswordAOWhileNotLoggedInStaysPendingAndASecondChangesNothing) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnect(engine);
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    // The pending flag goes from 0 to 1 (server-resource report 1, a C2A 8).
    EXPECT_TRUE(engine.Traces().WaitForSequence(
        {AORequest(0, 3, 14), TraceKey{0, kServerResourceFile, 664, std::vector<std::string>{"0", "1"}},
         TraceKey{6, kEventsFile, 431, std::nullopt}, ResultOf(3)}));
    EXPECT_TRUE(CServerResource::GetInstance().IsPasswordPending());
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitForSequence(
        {AORequest(0, 4, 14), TraceKey{0, kServerResourceFile, 639, std::nullopt}, ResultOf(4)}));
    EXPECT_EQ(engine.Traces().Count(TraceKey{0, kServerResourceFile, 664, std::nullopt}), 1u);
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerTransactions, LoginConnectAndPowerResumeSendTheirAOs) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnect(engine);
    CCoreMsg::Send(CORE_MSG_LOGIN, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_SERVER_CONNECT, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_POWER_RESUME, 0, nullptr);
    // The login AO clears the server login flag and starts the login; the
    // power resume ends with a login transaction too.
    EXPECT_TRUE(
        engine.Traces().WaitForSequence({AORequest(0, 3, 13), TraceKey{0, kServerResourceFile, 641, std::nullopt},
                                         TraceKey{0, kServerResourceFile, 642, std::nullopt}, ResultOf(3),
                                         AORequest(0, 4, 10), ResultOf(4), AORequest(0, 5, 13), ResultOf(5)}));
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerTransactions, CancelLoginEndsTheLoginTransactionStartedLast) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnect(engine);
    CCoreMsg::Send(CORE_MSG_CANCEL_LOGIN, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, kCancelLoginFile, 631, std::nullopt}));
    CCoreMsg::Send(CORE_MSG_LOGIN, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_CANCEL_LOGIN, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, kCancelLoginFile, 630, std::vector<std::string>{"3"}}));
    // Whether it was still running or had posted its result, the layer is
    // idle afterwards and runs the next transaction.
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitForSequence({Started(4), ResultOf(4)}));
    EXPECT_TRUE(engine.Stop());
}

}  // namespace server_transactions_test
