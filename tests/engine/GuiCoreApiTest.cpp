// The GUI Core API on a running engine: each A2C request becomes its core
// message at its worker, the connection manager's running work is dropped
// first for the user's commands, and the payloads go with the request.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "CA2CDisclaimer.h"
#include "CA2CMsg.h"
#include "CA2CSelAPConReq.h"
#include "CLogger.h"
#include "ConnectionMgr.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "TraceWatch.h"

namespace {

using zuvo::test::TraceKey;

constexpr unsigned kRouterFile = 61;
constexpr unsigned kRouterSend = 699;  // "%d|%u|" index, core message type
constexpr unsigned kGuiCoreApiFile = 48;

TraceKey RouterSend(int index, unsigned type) {
    return TraceKey{0, kRouterFile, kRouterSend, std::vector<std::string>{std::to_string(index), std::to_string(type)}};
}

// Messages the router has sent to the connection manager, other than its
// scan cycle's own (timer 3, scan 5, next scan 25), which the handlers of
// earlier commands go on posting (the server transactions a login starts
// send to other workers).
size_t SentToConnectionManager(zuvo::test::TraceWatch& traces) {
    size_t n = 0;
    for (const SParsedRecord& r : traces.Records())
        if (r.FileId() == kRouterFile && r.MessageId() == kRouterSend && r.payload.size() >= 2 && r.payload[0] == "2" &&
            r.payload[1] != "3" && r.payload[1] != "5" && r.payload[1] != "25")
            ++n;
    return n;
}

using zuvo::test::Eventually;

TEST(GuiCoreApi, EachRequestReachesItsWorkerAsItsCoreMessage) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ConnectionMgr& connectionMgr = ConnectionMgr::GetInstance();
    const CMacAddr bssid(0x0109000000002ull);

    struct Case {
        unsigned a2c;
        int index;      // -1: nothing is sent
        unsigned type;  // the core message
        bool prepared;  // PrepareForCommand first
    } cases[] = {
        {100, 0, 18, false}, {101, 0, 19, false}, {102, 0, 20, false}, {103, 2, 16, true}, {104, 2, 15, true},
        {105, 2, 13, true},  {106, -1, 0, false}, {107, 2, 14, true},  {109, 2, 24, true}, {110, 2, 27, false},
        {111, 2, 17, true},  {112, 1, 12, false}, {113, 2, 26, true},
    };
    for (const Case& c : cases) {
        void* payload = nullptr;
        if (c.a2c == A2C_SelAPConReq) payload = new CA2CSelAPConReq(bssid);
        if (c.a2c == A2C_DisclaimerReq) payload = new CA2CDisclaimer(bssid, 2, true);
        connectionMgr.ClearCommandPending();
        engine.Traces().Clear();
        engine.PostA2C(new CA2CMsg(static_cast<EA2CMsgType>(c.a2c), payload));
        const TraceKey handled{0, kGuiCoreApiFile, 418, std::vector<std::string>{std::to_string(c.a2c)}};
        if (c.index < 0) {
            // Nothing for a logout; the next request's message is the only one sent.
            ASSERT_TRUE(engine.Traces().WaitFor(handled)) << c.a2c;
            engine.PostA2C(new CA2CMsg(A2C_RestartEngineReq, nullptr));
            ASSERT_TRUE(engine.Traces().WaitFor(RouterSend(2, 27))) << c.a2c;
            EXPECT_EQ(SentToConnectionManager(engine.Traces()), 1u) << c.a2c;
            continue;
        }
        ASSERT_TRUE(engine.Traces().WaitForSequence({handled, RouterSend(c.index, c.type)})) << c.a2c;
        // The handler clears the flag again: the announcement is in the trace.
        EXPECT_EQ(engine.Traces().Seen(TraceKey{4, 40, 270, std::nullopt}), c.prepared) << c.a2c;
    }

    // An unknown type is an error and nothing else.
    engine.Traces().Clear();
    engine.PostA2C(new CA2CMsg(static_cast<EA2CMsgType>(114), nullptr));
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, kGuiCoreApiFile, 419, std::vector<std::string>{"114"}}));
    engine.PostA2C(new CA2CMsg(A2C_RestartEngineReq, nullptr));
    ASSERT_TRUE(engine.Traces().WaitFor(RouterSend(2, 27)));
    EXPECT_EQ(SentToConnectionManager(engine.Traces()), 1u);
    EXPECT_TRUE(engine.Stop());
}

TEST(GuiCoreApi, TheLogsRequestsPayloadPointerIsTheOnOffValue) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    CLogger& logger = CLogger::GetInstance();
    ASSERT_TRUE(logger.IsEnabled());
    engine.PostA2C(new CA2CMsg(A2C_SetLogsReq, nullptr));
    EXPECT_TRUE(Eventually([&] { return !logger.IsEnabled(); }));
    // Any value but null turns tracing on; it is never read.
    engine.PostA2C(new CA2CMsg(A2C_SetLogsReq, reinterpret_cast<void*>(uintptr_t{1})));
    EXPECT_TRUE(Eventually([&] { return logger.IsEnabled(); }));
    EXPECT_TRUE(engine.Stop());
}

}  // namespace
