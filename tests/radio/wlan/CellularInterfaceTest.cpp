// The cellular adapter found among the machine's adapters by its extended
// interface row, kept once found, and read for its counters by the driver.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "CCellularInterface.h"
#include "CClassDriverEnvFactory.h"
#include "IWiFi.h"
#include "MachineRootFixture.h"
#include "WlanScenario.h"
#include "platform/MachineModel.h"

namespace {

using namespace zuvo::test;

std::string Adapter(const std::string& guid, const std::string& kind, bool connected, const std::string& mac) {
    return R"({"guid": ")" + guid + R"(", "kind": ")" + kind + R"(", "connected": )" + (connected ? "true" : "false") +
           R"(, "mac": ")" + mac + R"(", "rx": 5000, "tx": 7000})";
}

// The scenario with these adapters after the Wi-Fi adapter.
std::string WithAdapters(const std::string& others) {
    std::string scenario = ScenarioText();
    size_t end = scenario.find("],", scenario.find("\"adapters\": ["));
    size_t wifiEnd = scenario.find("},", scenario.find("\"adapters\": [")) + 1;
    scenario.replace(wifiEnd, end - wifiEnd, others.empty() ? "" : ", " + others);
    return scenario;
}

const std::string kVirtualGuid = "{B0000000-0000-4000-8000-000000000002}";
const std::string kWiredGuid = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}";

class CellularInterfaceTest : public MachineRootTest {};

TEST_F(CellularInterfaceTest, TheFirstConnectedAdapterOfAnotherMediumIsChosen) {
    struct Case {
        std::string adapters;
        WORD status;
        std::string chosen;
    };
    const Case cases[] = {
        // Ethernet never counts, whatever its order.
        {Adapter(kWiredGuid, "wired", true, "00:1b:21:40:50:60") + ", " +
             Adapter(kCellGuid, "cellular", true, "00:1b:99:00:00:01"),
         0, kCellGuid},
        // A connected virtual adapter (medium unspecified) listed first.
        {Adapter(kVirtualGuid, "virtual", true, "00:1b:99:00:00:02") + ", " +
             Adapter(kCellGuid, "cellular", true, "00:1b:99:00:00:01"),
         0, kVirtualGuid},
        // A modem that is not connected is not taken.
        {Adapter(kWiredGuid, "wired", true, "00:1b:21:40:50:60") + ", " +
             Adapter(kCellGuid, "cellular", false, "00:1b:99:00:00:01"),
         1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapters);
        LoadScenarioText(m_root.Path(), WithAdapters(c.adapters));
        CCellularInterface cellular;
        EXPECT_EQ(cellular.Config(true), c.status);
        EXPECT_EQ(std::string(cellular.GetAdapterName()), c.chosen);
        // A copy has a name of its own.
        CCellularInterface copy(cellular);
        EXPECT_STREQ(copy.GetAdapterName(), cellular.GetAdapterName());
        EXPECT_NE(copy.GetAdapterName(), cellular.GetAdapterName());
    }
}

TEST_F(CellularInterfaceTest, TheModemFoundStaysChosenAndItsCountersAreRead) {
    LoadScenarioText(m_root.Path(), WithAdapters(Adapter(kCellGuid, "cellular", true, "00:1b:99:00:00:01")));
    std::unique_ptr<IBaseInt> made(CClassDriverEnvFactory::GetInterface());
    auto* wifi = dynamic_cast<IWiFi*>(made.get());
    ASSERT_NE(wifi, nullptr);
    ASSERT_EQ(wifi->Config(false), 0);
    int64_t rx = 0, tx = 0;
    EXPECT_TRUE(wifi->GetCellularRxTxUsage(rx, tx));
    EXPECT_EQ(rx, 5000);
    EXPECT_EQ(tx, 7000);

    // The modem disconnects: it stays the cellular adapter.
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        zuvo::sim::FindAdapter(m, kCellGuid)->connected = false;
        zuvo::sim::FindAdapter(m, kCellGuid)->rxOctets = 6000;
        return true;
    });
    EXPECT_EQ(wifi->SearchCellularAdapter(), 0);
    EXPECT_TRUE(wifi->GetCellularRxTxUsage(rx, tx));
    EXPECT_EQ(rx, 6000);

    // Without any modem, the counters are not known.
    LoadScenarioText(m_root.Path(), WithAdapters(""));
    made.reset(CClassDriverEnvFactory::GetInterface());
    wifi = dynamic_cast<IWiFi*>(made.get());
    ASSERT_EQ(wifi->Config(false), 0);
    rx = tx = 0;
    EXPECT_FALSE(wifi->GetCellularRxTxUsage(rx, tx));
    EXPECT_EQ(rx, -1);
    EXPECT_EQ(tx, -1);
}

// The modem's name is written when a search first finds it, while the
// measurements read the counters by that name from other threads (and a
// scan may search at the same time as the driver's configuration): readers
// never see a part of the name, and two searches agree on one name.
TEST_F(CellularInterfaceTest, TheNameIsWholeForReadersWhileSearchesFindIt) {
    LoadScenarioText(m_root.Path(), WithAdapters(Adapter(kCellGuid, "cellular", true, "00:1b:99:00:00:01")));
    for (int round = 0; round < 10; ++round) {
        CCellularInterface cellular;
        std::atomic<bool> searched{false};
        std::atomic<int> wrong{0};
        std::thread reader([&] {
            for (;;) {
                const bool last = searched.load();
                int64_t rx = 0, tx = 0;
                if (cellular.GetCurrentRxTxUsage(rx, tx) ? rx != 5000 : last) wrong.fetch_add(1);
                if (last) return;
            }
        });
        std::thread other([&] { EXPECT_EQ(cellular.Config(false), 0); });
        EXPECT_EQ(cellular.Config(false), 0);
        other.join();
        searched.store(true);
        reader.join();
        EXPECT_EQ(wrong.load(), 0) << round;
        EXPECT_EQ(std::string(cellular.GetAdapterName()), kCellGuid);
    }
}

}  // namespace
