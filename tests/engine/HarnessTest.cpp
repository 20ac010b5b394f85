// The engine harness itself: client events as a public and an internal
// client see them, and trace records waited for in order.
#include <gtest/gtest.h>

#include <memory>

#include "CClassFactory.h"
#include "CThreadsMan.h"
#include "ClientEvents.h"
#include "EngineScenario.h"
#include "IExtInterface.h"
#include "LoggerProbe.h"
#include "TraceWatch.h"

namespace {

using zuvo::test::TraceKey;

TEST(ClientEventsHarness, APublicClientSeesOnlyThePublicEvents) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    zuvo::test::ClientEvents publicClient("public-client", false);
    zuvo::test::ClientEvents internalClient("internal-client", true);
    ASSERT_TRUE(publicClient.Registered());
    ASSERT_TRUE(internalClient.Registered());
    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::ExtInterface));
    auto* channel = dynamic_cast<IExtInterface*>(made.get());
    ASSERT_NE(channel, nullptr);
    channel->SetEvent(EXT_EVENT_LOGIN_RESULT);  // event 10, internal clients only
    channel->SetEvent(EXT_EVENT_REFRESH_LIST);  // event 4, every client
    EXPECT_TRUE(internalClient.WaitFor(10));
    EXPECT_TRUE(internalClient.WaitFor(4));
    EXPECT_TRUE(publicClient.WaitFor(4));
    EXPECT_EQ(publicClient.Seen(), std::vector<int>{4});
}

TEST(TraceWatchHarness, FindsRecordsByFieldsAndInOrder) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CLoggerProbe::StartCapture();
    CLogger& logger = CLogger::GetInstance();
    logger.LogTrace(LOG_MODULE_DRV_RESOURCE, 43, 1, LOG_LEVEL_TRACE, 316, "");
    logger.LogTrace(LOG_MODULE_GENERAL, 38, 2, LOG_LEVEL_TRACE, 151, "%u|", 0u);
    zuvo::test::TraceWatch traces;
    EXPECT_TRUE(traces.WaitFor(TraceKey{0, 38, 151, std::vector<std::string>{"0"}}));
    EXPECT_FALSE(traces.Seen(TraceKey{0, 38, 151, std::vector<std::string>{"1"}}));
    EXPECT_FALSE(traces.Seen(TraceKey{0, 43, 316, std::nullopt}));  // another module
    EXPECT_TRUE(traces.WaitForSequence({TraceKey{3, 43, 316, std::nullopt}, TraceKey{0, 38, 151, std::nullopt}}));
    EXPECT_FALSE(traces.WaitForSequence({TraceKey{0, 38, 151, std::nullopt}, TraceKey{3, 43, 316, std::nullopt}}, 0));
    EXPECT_EQ(traces.Count(TraceKey{3, 43, 316, std::nullopt}), 1u);
}

// What EngineRunner and zuvo-engine check after a stop: a registered
// thread that never reports its exit is counted as left running.
TEST(ThreadsLeftAfterTheStop, ARegisteredThreadThatNeverLeavesIsCounted) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    CThreadsMan& threads = CThreadsMan::GetInstance();
    EXPECT_EQ(threads.GetThreadsLeft(), 0u);
    threads.AddThread(424242, u"never leaves");
    threads.AddThread(424243, u"leaves");
    threads.ThreadExitting(424243);
    testing::internal::CaptureStderr();
    threads.Terminate();  // waits the stop's time, scaled
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(threads.GetThreadsLeft(), 1u);
    EXPECT_NE(reported.find("never leaves"), std::string::npos) << reported;
}

}  // namespace
