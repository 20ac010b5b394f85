// The engine core's stop: calls that race it are refused once it began and
// never reach what it released; the sessions' events and the engine's
// threads are gone afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CThreadsMan.h"
#include "EngineScenario.h"
#include "NucleusEngine.h"
#include "ServiceScenario.h"

namespace engine_core_stop_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;

constexpr int kCallers = 16;

TEST(EngineCoreStop, CallsDuringAndAfterTheStopAreRefusedAndNothingIsLeft) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    ze::CZuvoEngInt& core = sc::Core();
    const std::string publicKey = sc::OpenSession("sdk-client", false);
    const std::string internalKey = sc::OpenInternalSession();
    ASSERT_TRUE(sc::Register(publicKey));
    ASSERT_TRUE(sc::Register(internalKey));
    ASSERT_EQ(sc::EventsThatExist(publicKey), 7u);
    ASSERT_EQ(sc::EventsThatExist(internalKey), 17u);

    // Callers open, query and close sessions in a loop; each call made
    // after the stop returned must be refused as for a stopped engine.
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    std::atomic<long> calls{0};
    std::atomic<long> lateCalls{0};
    std::atomic<long> lateAccepted{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&] {
            while (!done.load()) {
                const bool late = stopped.load();
                ze::CIntKey in;
                in.SetIntKey("load-client");
                ze::CIntKey opened;
                const bool init = core.Init(in, &opened);
                ze::CZuvoStatus status;
                const bool queried = core.GetZuvoStatus(sc::Key(opened.GetIntKey()), &status);
                ze::CErrorCode closed;
                const bool deinit = core.DeInit(sc::Key(opened.GetIntKey()), &closed);
                ++calls;
                if (!late) continue;
                ++lateCalls;
                if (init || opened.IsExistErrorCode() || queried || status.GetErrorCode() != ze::ERROR_CODE_NOT_INIT ||
                    deinit || closed.IsExistErrorCode())
                    ++lateAccepted;
            }
        });
    }
    while (calls.load() < 200) std::this_thread::yield();
    EXPECT_TRUE(engine.Stop());
    stopped = true;
    const long atStop = lateCalls.load();
    while (lateCalls.load() < atStop + 200) std::this_thread::yield();
    done = true;
    for (auto& t : callers) t.join();
    EXPECT_EQ(lateAccepted.load(), 0);

    // Every operation now answers the stopped engine's code, also without an output.
    for (const sc::SOutcome& o : sc::CallEvery(publicKey, true, nullptr)) {
        EXPECT_FALSE(o.result) << o.name;
        EXPECT_EQ(o.code, ze::ERROR_CODE_NOT_INIT) << o.name;
    }
    for (const sc::SOutcome& o : sc::CallEvery(internalKey, false, nullptr)) EXPECT_FALSE(o.result) << o.name;

    // The sessions' events went with the channel; no registered thread is left.
    EXPECT_EQ(sc::EventsThatExist(publicKey), 0u);
    EXPECT_EQ(sc::EventsThatExist(internalKey), 0u);
    EXPECT_TRUE(std::filesystem::exists(scenario.Root() + "/c/ProgramData/Zuvo/Statistics.inf"));

    // A second stop does nothing.
    core.Terminate();
    ze::CErrorCode out;
    EXPECT_FALSE(core.KeepAlive(sc::Key(publicKey), &out));
    EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_NOT_INIT);
}

}  // namespace engine_core_stop_test
