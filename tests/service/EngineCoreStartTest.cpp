// The engine started as the service starts it (the engine core's first
// GetInstance), one case per machine: the start-up hits the machine value
// "Send Track Hits Eng" allows, the startup mode, and a machine without a
// Wi-Fi adapter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "NucleusEngine.h"
#include "ServiceScenario.h"
#include "TraceWatch.h"
#include "platform/Registry.h"

namespace engine_core_start_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;
using zuvo::test::TraceKey;

const WCHAR* const kHitsValue = u"Send Track Hits Eng";

// The value as the registry holds it; nullopt when absent.
std::optional<DWORD> HitsValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, data = 0, size = sizeof data;
    LONG rc = RegQueryValueExW(key, kHitsValue, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    return data;
}

struct StartCase {
    const char* name;
    const char* machine;
    std::optional<DWORD> hits;  // "Send Track Hits Eng" before the start
    bool idleStart;             // "Startup Mode" 1
    bool expectHits;
    uint32_t loadStatus;
};

const StartCase kStartCases[] = {
    {"HitsOnceThenOff", sc::kOneOpenNetwork, 1u, false, true, 0},
    {"HitsOffAndIdleStart", sc::kOneOpenNetwork, 0u, true, false, 0},
    {"NoWifiAdapterStillStarts", sc::kNoWifiAdapter, 2u, false, false, 2},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class EngineCoreStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(EngineCoreStart, AppliesTheMachineValuesAndStarts) {
    const StartCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(c.machine);
    if (c.idleStart) scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    if (c.hits) CMachineProperty(kHitsValue, *c.hits, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    EXPECT_EQ(engine.Start() & 0xFFFF, c.loadStatus);
    ASSERT_TRUE(sc::Core().IsStarted());
    EXPECT_TRUE(
        engine.Traces().WaitForSequence({TraceKey{0, 219, 800, std::nullopt}, TraceKey{0, 219, 801, std::nullopt}}));

    // The engine answers its clients, with or without a Wi-Fi driver.
    const std::string key = sc::OpenSession("start-test", false);
    ze::CErrorCode alive;
    EXPECT_TRUE(sc::Core().KeepAlive(sc::Key(key), &alive));

    if (c.expectHits) {
        EXPECT_TRUE(scenario.WaitForWebRequest("sid=510"));
        EXPECT_TRUE(scenario.WaitForWebRequest("sid=521"));
        // Reset at once: the next start sends none.
        EXPECT_EQ(HitsValue(), std::optional<DWORD>(0u));
    } else {
        // Left as it was.
        EXPECT_EQ(HitsValue(), c.hits);
    }

    if (c.idleStart) {
        // The open network is seen by the first scans but never joined.
        ze::CApType seenIn;
        seenIn.SetIntKey(key);
        EXPECT_TRUE(zuvo::test::Eventually([&] {
            ze::CApInfoVec seen;
            return sc::Core().GetSeenApList(seenIn, &seen) && seen.GetApInfoVec().size() == 1;
        }));
        ze::CConnectionMode mode;
        EXPECT_TRUE(sc::Core().GetConnectionMode(sc::Key(key), &mode));
        EXPECT_EQ(mode.GetConnectionMode(), ze::CONNECTION_MODE_IDLE);
        EXPECT_EQ(sc::JoinedBssid(), "");
        EXPECT_FALSE(engine.Traces().Seen(TraceKey{3, 43, 385, std::nullopt}));
    }
    if (!c.expectHits) {
        // Every start-up hit would have gone before the engine answered.
        EXPECT_FALSE(scenario.WaitForWebRequest("sid=510", 0));
        EXPECT_FALSE(scenario.WaitForWebRequest("sid=521", 0));
    }
    EXPECT_TRUE(engine.Stop());
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineCoreStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

}  // namespace engine_core_start_test
