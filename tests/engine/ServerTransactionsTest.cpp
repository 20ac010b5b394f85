// The server transaction layer and the Server Resource's AO handling: ids,
// cancelled ids, transactions run one at a time in submission order, the AOs
// that reach the Server Resource and what it raises for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineHold.h"
#include "CAOReqBase.h"
#include "CC2AServerResReportMsg.h"
#include "CCoreMsg.h"
#include "CTechWinDatabase.h"
#include "CTransParamReqBase.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "CTransParamResBase.h"
#include "CTransaction.h"
#include "CTransactionManager.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"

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

// The first value of the first record of the kind of `key` (its payload
// ignored) after record `after`; 0 when none came in time.
unsigned FirstIdAfter(zuvo::test::EngineRunner& engine, TraceKey key, size_t after) {
    key.payload.reset();
    unsigned id = 0;
    zuvo::test::Eventually([&] {
        engine.Traces().WaitFor(key, 0);
        const auto& records = engine.Traces().Records();
        for (size_t i = after; i < records.size() && id == 0; ++i)
            if (zuvo::test::TraceWatch::Matches(records[i], key) && !records[i].payload.empty())
                id = static_cast<unsigned>(std::stoul(records[i].payload[0]));
        return id != 0;
    });
    return id;
}

// The transaction id of the first password-retrieval AO (type 14) the
// Server Resource took after record `after`; 0 when none came in time.
unsigned PasswordAOId(zuvo::test::EngineRunner& engine, size_t after) {
    const TraceKey aoRequest{0, kServerResourceFile, kMsgAORequest, std::nullopt};
    unsigned id = 0;
    zuvo::test::Eventually([&] {
        engine.Traces().WaitFor(aoRequest, 0);
        const auto& records = engine.Traces().Records();
        for (size_t i = after; i < records.size() && id == 0; ++i)
            if (zuvo::test::TraceWatch::Matches(records[i], aoRequest) && records[i].payload.size() == 3 &&
                records[i].payload[2] == "14")
                id = static_cast<unsigned>(std::stoul(records[i].payload[1]));
        return id != 0;
    });
    return id;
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

// A transaction that only records its request, and a request that makes
// one: the manager's queue and cancel rules without any thread behind them.
class QueueTestTransaction : public CTransaction {
public:
    void Start(CTransParamReqBase* request) override { m_request = request; }
    void OnAOResponse(CAOResBase*) override {}
    void OnAOTimeout(uint32_t) override {}
    // As when the transaction has posted its result.
    void MarkResultPosted() { m_bDone = true; }
};

class QueueTestRequest : public CTransParamReqBase {
public:
    explicit QueueTestRequest(WORD id, std::vector<QueueTestTransaction*>* made)
        : CTransParamReqBase(0, 0), m_made(made) {
        m_transId = id;
    }
    CTransaction* CreateTransaction() override {
        auto* t = new QueueTestTransaction;
        m_made->push_back(t);
        return t;
    }
    void Trace() const override {}

private:
    std::vector<QueueTestTransaction*>* m_made;
};

CTransParamResBase* QueueTestResult(WORD id) {
    auto* result = new CTransParamResBase(1, 0);
    result->m_transId = id;
    return result;
}

TEST(ServerTransactionQueue, ACancelledQueuedRequestIsRemovedAndTheOthersKeepTheirOrder) {
    std::vector<QueueTestTransaction*> made;
    CTransactionManager manager;
    manager.Submit(new QueueTestRequest(10, &made));
    manager.Submit(new QueueTestRequest(11, &made));
    manager.Submit(new QueueTestRequest(12, &made));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(manager.QueuedCount(), 2u);

    manager.Cancel(11);
    // Removed from the queue, not recorded as a cancelled id.
    EXPECT_EQ(manager.QueuedCount(), 1u);
    EXPECT_EQ(manager.CancelledCount(), 0u);
    ASSERT_TRUE(manager.IsRunning());

    manager.OnTransactionResult(QueueTestResult(10));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->GetRequest()->m_transId, 12);
    EXPECT_EQ(manager.QueuedCount(), 0u);
    manager.OnTransactionResult(QueueTestResult(12));
    EXPECT_FALSE(manager.IsRunning());
}

TEST(ServerTransactionQueue, AResultPostedBeforeTheCancelIsDroppedWhenItArrives) {
    struct SCase {
        const char* what;
        bool resultPosted;
        size_t recorded;  // the id kept to drop one later result
    };
    const SCase cases[] = {
        {"cancelled before its result: ended, nothing left to drop", false, 0},
        {"cancelled after it posted its result: the result is dropped", true, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QueueTestTransaction*> made;
        CTransactionManager manager;
        manager.Submit(new QueueTestRequest(20, &made));
        manager.Submit(new QueueTestRequest(21, &made));
        ASSERT_EQ(made.size(), 1u);
        if (c.resultPosted) made[0]->MarkResultPosted();
        manager.Cancel(20);
        EXPECT_FALSE(manager.IsRunning());
        EXPECT_EQ(manager.CancelledCount(), c.recorded);
        // The client manager asks before it hands a result on; the posted
        // result is dropped once, and a second arrival would not be.
        EXPECT_EQ(manager.IsCancelled(20), c.resultPosted);
        EXPECT_FALSE(manager.IsCancelled(20));
        // The next queued transaction starts (on the message the cancel posts).
        manager.StartNext();
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[1]->GetRequest()->m_transId, 21);
        manager.OnTransactionResult(QueueTestResult(21));
    }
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
    // Nothing else started meanwhile (the schedule's own steps may start
    // transactions of their own later).
    size_t started = 0;
    for (const SParsedRecord& r : engine.Traces().Records()) {
        if (zuvo::test::TraceWatch::Matches(r, ResultOf(5))) break;
        if (zuvo::test::TraceWatch::Matches(r, TraceKey{0, kManagerFile, kMsgStarted, std::nullopt})) ++started;
    }
    EXPECT_EQ(started, 4u);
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
    // Not logged in, the Server Resource's schedule starts logins of its own
    // (and their timer transactions take ids): each AO's id is read from its
    // record.
    size_t before = engine.Traces().Records().size();
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    const unsigned first = PasswordAOId(engine, before);
    ASSERT_NE(first, 0u);
    // The pending flag goes from 0 to 1 (server-resource report 1, a C2A 8).
    EXPECT_TRUE(engine.Traces().WaitForSequence(
        {AORequest(0, first, 14), TraceKey{0, kServerResourceFile, 664, std::vector<std::string>{"0", "1"}},
         TraceKey{6, kEventsFile, 431, std::nullopt}, ResultOf(first)}));
    EXPECT_TRUE(CServerResource::GetInstance().IsPasswordPending());
    before = engine.Traces().Records().size();
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    const unsigned second = PasswordAOId(engine, before);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(engine.Traces().WaitForSequence(
        {AORequest(0, second, 14), TraceKey{0, kServerResourceFile, 639, std::nullopt}, ResultOf(second)}));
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

// The server-resource reports (C2A 8) the technician window holds, as
// "type value", in order.
std::vector<std::string> ServerResourceReports() {
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    std::vector<std::string> seen;
    for (CC2AMsg* msg : reports) {
        if (auto* r = dynamic_cast<CC2AServerResReportMsg*>(msg))
            seen.push_back(std::to_string(r->m_report.GetReportType()) + " " + std::to_string(r->m_report.GetData()));
        delete msg;
    }
    return seen;
}

TEST(ServerTransactions, AnAPRegistrationAOSendsNothingAndForcesTheNextTopology) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnect(engine);
    // The first connect's login found no network; its failed access step
    // cleared the login flag and with it any forced topology.
    EXPECT_FALSE(CServerResource::GetInstance().IsTopologyForced());
    CTechWinDatabase::GetInstance().ClearBaseReportList();
    auto* request = new CSrvTransReqBase(SRV_TRANS_AP_REGISTRATION, 0, 0);
    const WORD id = request->Submit();
    ASSERT_TRUE(engine.Traces().WaitForSequence({AORequest(0, id, AO_SERVER_AP_REGISTRATION), ResultOf(id)}));
    // The AO is announced (report 4 with its type - 10) and nothing is sent
    // for it (no report 2); it stops the schedule and forces the next topology.
    const std::vector<std::string> reports = ServerResourceReports();
    const auto announced = std::find(reports.begin(), reports.end(), "4 2");
    ASSERT_NE(announced, reports.end());
    for (auto it = announced; it != reports.end(); ++it) EXPECT_NE(it->rfind("2 ", 0), 0u) << *it;
    EXPECT_TRUE(CServerResource::GetInstance().IsTopologyForced());
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerTransactions, APowerResumeWhileLoggedInLogsInAgain) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnect(engine);
    CRuntimeDatabase::GetInstance().SetSCMLoginFlag(true);
    CCoreMsg::Send(CORE_MSG_POWER_RESUME, 0, nullptr);
    // The login AO finds the flag set, clears it (old 1, new 0) and starts
    // a new login sequence with its access step.
    EXPECT_TRUE(
        engine.Traces().WaitForSequence({TraceKey{0, kServerResourceFile, kMsgAORequest, std::nullopt},
                                         TraceKey{0, kServerResourceFile, 641, std::nullopt},
                                         TraceKey{0, kServerResourceFile, 665, std::vector<std::string>{"1", "0"}},
                                         TraceKey{0, kServerResourceFile, 642, std::nullopt},
                                         TraceKey{0, 57, 678, std::vector<std::string>{"Access", "8"}}}));
    bool loginAO = false;
    for (const auto& r : engine.Traces().Records())
        if (zuvo::test::TraceWatch::Matches(r, TraceKey{0, kServerResourceFile, kMsgAORequest, std::nullopt}) &&
            r.payload.size() == 3 && r.payload[0] == "1" && r.payload[2] == "13")
            loginAO = true;
    EXPECT_TRUE(loginAO) << "the login AO reached the Server Resource while logged in";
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
    // Not logged in, the Server Resource's schedule may start transactions
    // of its own meanwhile: ids are read from the records.
    const size_t before = engine.Traces().Records().size();
    CCoreMsg::Send(CORE_MSG_LOGIN, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_CANCEL_LOGIN, 0, nullptr);
    // The cancel names the login's transaction, a new id after the first
    // connect's (whether it runs, waits in the queue or has not begun).
    const unsigned login = FirstIdAfter(engine, TraceKey{0, kCancelLoginFile, 630, std::nullopt}, before);
    EXPECT_GT(login, 2u);
    // Whether it was still running or had posted its result, the layer is
    // idle afterwards and runs the next transaction.
    const size_t cancelled = engine.Traces().Records().size();
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    const unsigned next = FirstIdAfter(engine, Started(0), cancelled);
    ASSERT_NE(next, 0u);
    EXPECT_TRUE(engine.Traces().WaitFor(ResultOf(next)));
    EXPECT_TRUE(engine.Stop());
}

}  // namespace server_transactions_test
