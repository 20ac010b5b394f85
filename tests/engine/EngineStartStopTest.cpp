// The engine started and stopped on the simulated machine, as the engine
// core does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "CCoreMsgRouter.h"
#include "CDrvResource.h"
#include "CSsid.h"
#include "CWlanProfileXml.h"
#include "CGuiCoreAPI.h"
#include "CServerResource.h"
#include "CZuvoClientManager.h"
#include "ConnectionMgr.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "EngineTestWorkers.h"
#include "platform/MachineModel.h"
#include "platform/Text.h"

namespace {

using zuvo::test::TraceKey;
namespace machines = zuvo::test::machines;

// The measurement session's records of the start and the end of a session.
const TraceKey kStartUpEvent{0, 342, 4214, std::nullopt};
const TraceKey kEngineTerminationEvent{0, 342, 4216, std::nullopt};

bool OtherManagerRuns() {
    for (const auto& process : zuvo::sim::Load().processes)
        if (process.path == machines::kOtherManagerPath) return true;
    return false;
}

void ExpectTheFourWorkersRegisteredInOrder() {
    CCoreMsgRouter& router = CZuvoClientManager::GetInstance().GetRouter();
    CWorkerThread* expected[] = {&CZuvoClientManager::GetInstance(), &CServerResource::GetInstance(),
                                 &ConnectionMgr::GetInstance(), &CGuiCoreAPI::GetInstance()};
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(router.GetThread(i), expected[i]) << "index " << i;
        EXPECT_EQ(expected[i]->GetIndex(), i);
        EXPECT_TRUE(expected[i]->IsRunning()) << "index " << i;
    }
    EXPECT_EQ(router.GetThread(4), nullptr);
}

TEST(EngineStart, OneWifiAdapterStartsTheWholeEngineAndStopsItCleanly) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;

    // The connection manager made before the others still gets index 2.
    ConnectionMgr::GetInstance();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ExpectTheFourWorkersRegisteredInOrder();
    EXPECT_TRUE(engine.Traces().Seen(kStartUpEvent));
    EXPECT_TRUE(scenario.WaitForWebRequest("sid=517"));
    EXPECT_FALSE(scenario.WaitForWebRequest("sid=516", 0));

    EXPECT_TRUE(engine.Stop());
    for (UINT i = 0; i < 4; ++i)
        EXPECT_FALSE(CZuvoClientManager::GetInstance().GetRouter().GetThread(i)->IsRunning()) << "index " << i;
    EXPECT_TRUE(engine.Traces().Seen(kEngineTerminationEvent));
    EXPECT_TRUE(std::filesystem::exists(scenario.Root() + "/c/ProgramData/Zuvo/ZuvoClient.inf"));
    // The driver object is gone, and the resource refuses from now on.
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{3, 43, 338, std::nullopt}));
    engine.Traces().Clear();
    CDrvResource& driver = CDrvResource::GetInstance();
    INT64 rx = 0, tx = 0;
    EXPECT_FALSE(driver.GetRxTxUsage(rx, tx));
    EXPECT_FALSE(driver.GetCellularRxTxUsage(rx, tx));
    EXPECT_EQ(driver.DeleteProfile(CSsid()), 1);
    EXPECT_FALSE(driver.PrepareToClose());
    EXPECT_EQ(engine.Traces().Count(TraceKey{3, 43, 320, std::nullopt}), 4u);
    // A core message after the stop is not delivered.
    std::atomic<int> deletions{0};
    (new zuvo::test::CountedMsg(CORE_MSG_LOGIN, deletions))->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(CZuvoClientManager::GetInstance().QueuedCount(), 0u);
}

// A thread of the service may stop the driver at any time, also while the
// engine's stop deletes the driver object (under ASan a use of the deleted
// object is reported).
TEST(EngineStart, StopsOfTheDriverFromAnotherThreadDuringTheEnginesStopNeverReachADeletedDriver) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    std::atomic<bool> done{false};
    std::atomic<long> stops{0};
    std::thread caller([&] {
        while (!done.load()) {
            CDrvResource::GetInstance().StopDriver();
            ++stops;
        }
    });
    // Some stops before the engine's, then the engine's stop alongside.
    while (stops.load() < 100) std::this_thread::yield();
    engine.Stop();
    const long atTheEnd = stops.load();
    while (stops.load() < atTheEnd + 100) std::this_thread::yield();
    done = true;
    caller.join();
    // The driver object was deleted, and the later stops found none.
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{3, 43, 338, std::nullopt}));
    EXPECT_TRUE(
        engine.Traces().WaitForSequence({TraceKey{3, 43, 338, std::nullopt}, TraceKey{3, 43, 321, std::nullopt}}, 0));
}

TEST(EngineStart, WithoutAWifiAdapterTheEngineRunsWithoutItsDriver) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(machines::kNoWifiAdapter);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_DRIVER_NOT_CONFIGURED);
    ExpectTheFourWorkersRegisteredInOrder();
    // Recorded in LoadCore or never.
    EXPECT_FALSE(engine.Traces().Seen(kStartUpEvent));
    EXPECT_TRUE(engine.Stop());
}

TEST(EngineStart, AProfileWhoseDeletionFailedIsDeletedAgainAtTheStop) {
    zuvo::test::EngineScenario scenario;
    std::string machine = machines::kOneWifiAdapter;
    machine.insert(machine.rfind('}'), R"(, "faults": [{"call": "WlanDeleteProfile", "error": 5, "remaining": 1}])");
    scenario.Machine(machine);
    // Idle: no connection attempt of the engine's own writes or deletes a profile meanwhile.
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    // The network's profile is on the machine: the scan cycle's listing
    // retries only the failed deletions of profiles it lists (one already
    // gone needs none), so without it a listing before the stop would leave
    // nothing to retry.
    const auto hasProfile = [] {
        const auto model = zuvo::sim::Snapshot();
        return std::any_of(model->profiles.begin(), model->profiles.end(),
                           [](const zuvo::sim::Profile& p) { return p.name == u"CoffeeShop"; });
    };
    ASSERT_TRUE(zuvo::sim::Update([](zuvo::sim::Model& m) {
        m.profiles.push_back(
            {m.adapters.front().guid, u"CoffeeShop",
             zuvo::text::ToUtf8(CWlanProfileXml::Compose(u"CoffeeShop", ENC_TYPE_NONE, ROUTER_TYPE_INFRASTRUCTURE,
                                                         AUTH_MODE_OPEN, "", false))});
        return true;
    }));
    ASSERT_TRUE(hasProfile());

    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    CSsid ssid;
    ssid.assign("CoffeeShop", 10);
    EXPECT_EQ(CDrvResource::GetInstance().DeleteProfile(ssid), 1);
    EXPECT_TRUE(engine.Stop());
    // Remembered, then tried again (and deleted): by the scan cycle's next
    // profile listing, or else while closing.
    EXPECT_TRUE(engine.Traces().WaitForSequence(
        {TraceKey{3, 43, 409, std::vector<std::string>{"1"}}, TraceKey{3, 43, 403, std::vector<std::string>{"0"}}}, 0));
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{3, 43, 362, std::vector<std::string>{"CoffeeShop"}}) ||
                engine.Traces().Seen(TraceKey{3, 43, 410, std::vector<std::string>{"1"}}));
    EXPECT_FALSE(hasProfile());
}

// The driver ends a manager it sees for the first time without reporting
// it, so the start's hit is still the one of no other manager.
TEST(EngineStart, AnotherWifiManagerIsEndedAtTheStartAndRunsAgainAfterTheStop) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(machines::kOneWifiAdapterAndOtherManager);
    if (!scenario.RunBody()) return;

    ASSERT_TRUE(OtherManagerRuns());
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    EXPECT_FALSE(OtherManagerRuns());
    EXPECT_TRUE(scenario.WaitForWebRequest("sid=517"));
    EXPECT_TRUE(engine.Stop());
    EXPECT_TRUE(OtherManagerRuns());
}

}  // namespace
