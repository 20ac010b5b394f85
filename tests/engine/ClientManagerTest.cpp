// The client manager's own messages on a running engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Eventually.h"
#include "CC2CSrvResLoginEvt.h"
#include "CCommonDBman.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"
#include "CZuvoClientManager.h"
#include "ClientEvents.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "EngineTestWorkers.h"
#include "NRegEntries.h"

namespace {

using zuvo::test::TraceKey;

// Second field of a TraceKey, compared with FileId() of a record; the third field is the message
// id. The unhandled-type test below looks for this number among all records, so a wrong value
// there would let the loop pass without checking anything.
constexpr unsigned kClientManagerFile = 38;
constexpr unsigned kCoreMsgFile = 36;
// Without a payload the key matches on its three numbers alone, whatever values the record
// carries.
const TraceKey kTerminationEvent{0, 342, 4216, std::nullopt};

// A new property object is built on each call, so a caller that polls sees the stored value change
// instead of a copy taken earlier.
DWORD DiagMode() {
    return static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH));
}

using zuvo::test::Eventually;

// The message's parameter runs opposite to the stored mode: 1 switches tracing off and stores 0,
// and 0 switches it on and stores 1.
TEST(ClientManager, SetLogsSwitchesTracingAndStoresTheChoice) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);

    CCoreMsg::Send(CORE_MSG_SET_LOGS, 1, nullptr);
    EXPECT_TRUE(Eventually([] { return !CLogger::GetInstance().IsEnabled() && DiagMode() == 0; }));
    // The switch off is the log's last word before it falls silent.
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, kClientManagerFile, 151, std::vector<std::string>{"1"}}));
    CCoreMsg::Send(CORE_MSG_SET_LOGS, 0, nullptr);
    // This wait has to come before the two plain checks below, which do not poll: the record is
    // the sign that the message was handled.
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, kClientManagerFile, 151, std::vector<std::string>{"0"}}));
    EXPECT_TRUE(CLogger::GetInstance().IsEnabled());
    EXPECT_EQ(DiagMode(), 1u);
    EXPECT_TRUE(engine.Stop());
}

TEST(ClientManager, PowerDownRecordsATerminationEvent) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // Shows that start-up alone writes no such event, so the match below can be credited to the
    // power-down message.
    EXPECT_FALSE(engine.Traces().Seen(kTerminationEvent));
    CCoreMsg::Send(CORE_MSG_POWER_DOWN, 0, nullptr);
    EXPECT_TRUE(engine.Traces().WaitForSequence({TraceKey{0, kCoreMsgFile, 145, std::nullopt}, kTerminationEvent}));
    EXPECT_TRUE(engine.Stop());
}

TEST(ClientManager, ATypeItDoesNotHandleIsDeletedWithoutEffect) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // Drops the records of start-up, where the client manager may have written its own; the loop
    // below accepts none from it.
    engine.Traces().Clear();
    std::atomic<int> deletions{0};
    (new zuvo::test::CountedMsg(CORE_MSG_SCAN, deletions))->Send(0);
    // The deletion marks the end of the message's handling. Looking for absent records any earlier
    // would prove nothing, since they could still be written.
    EXPECT_TRUE(Eventually([&] { return deletions == 1; }));
    // Taken and traced as every message, and nothing else done.
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, kCoreMsgFile, 131, std::nullopt}));
    for (const SParsedRecord& record : engine.Traces().Records())
        EXPECT_NE(record.FileId(), kClientManagerFile) << "message id " << record.MessageId();
    EXPECT_TRUE(engine.Stop());
}

// Runs the same login result twice, first with status 18 and then with 0. The address slot is
// compared both after each result and at the moment the client is woken, which shows the order of
// storing and telling.
TEST(ClientManager, LoginResultStoresTheCacheServerOnlyOnSuccessAndAlwaysTellsTheClients) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    const CMeasurementParams* params = CRuntimeDatabase::GetInstance().GetMeasurementParams();
    ASSERT_NE(params, nullptr);
    const CIPAddr cacheServer = params->GetCacheServerIPAddr();
    // A slot 5 that differs from the cache server's address.
    const BYTE other[8] = {static_cast<BYTE>(cacheServer.GetAsUINT() == 0x01020304 ? 5 : 4), 3, 2, 1};
    CCommonDBman& servers = CCommonDBman::GetInstance();
    // Assuming the first byte is the lowest, bytes 4,3,2,1 read as 0x01020304. If the cache server
    // has that very address, the first byte becomes 5, giving 0x01020305, so the slot differs in
    // either case.
    servers.SetSrvIPAddr(SERVER_CACHE, CIPAddr(other));
    // Read back from the slot instead of computed from the bytes, so the comparisons below do not
    // depend on byte order.
    const UINT before = servers.GetSrvIPAddr(SERVER_CACHE).GetAsUINT();
    // The desktop application, woken by the login result, reads slot 5.
    zuvo::test::ClientEvents desktop("desktop", true);
    ASSERT_TRUE(desktop.Registered());
    // Atomic because the event callback writes it while the test body reads it.
    std::atomic<UINT> slotSeen{0};
    desktop.OnEvent([&](int number) {
        if (number == 10) slotSeen = servers.GetSrvIPAddr(SERVER_CACHE).GetAsUINT();
    });

    (new CC2CSrvResLoginEvt(0, 18))->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
    // C2A 0 with the status.
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{6, 39, 431, std::vector<std::string>{"0", "18"}}));
    // The second argument is a running count: 1 after the failed login and 2 after the successful
    // one, as the first event still counts.
    ASSERT_TRUE(desktop.WaitFor(10, 1));
    EXPECT_EQ(slotSeen.load(), before);
    EXPECT_EQ(servers.GetSrvIPAddr(SERVER_CACHE).GetAsUINT(), before);
    // The failed status is stored even though the address is not.
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetLoginStatus(), 18);

    (new CC2CSrvResLoginEvt(0, 0))->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{6, 39, 431, std::vector<std::string>{"0", "0"}}));
    ASSERT_TRUE(desktop.WaitFor(10, 2));
    // Stored before the clients were told.
    EXPECT_EQ(slotSeen.load(), cacheServer.GetAsUINT());
    EXPECT_TRUE(engine.Stop());
}

TEST(ClientManager, TransactionIdsAreKeptWhenGivenAndNewWhenNot) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CZuvoClientManager& manager = CZuvoClientManager::GetInstance();
    EXPECT_EQ(manager.AssignTransactionId(77), 77);
    // Zero stands for no id given, which is why the ids handed out must themselves never be zero.
    WORD first = manager.AssignTransactionId(0);
    WORD second = manager.AssignTransactionId(0);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);
}

}  // namespace
