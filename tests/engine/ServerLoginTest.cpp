// The Server Resource's own rules: the debug values and the MAC address a
// registration sends.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "CMacAddr.h"
#include "CServerResource.h"
#include "EngineRunner.h"
#include "EngineScenario.h"

namespace server_login_test {

TEST(ServerLogin, TopologyFrequencyIsSecondsWithATenSecondFloor) {
    struct SCase {
        int seconds;
        DWORD ms;
    };
    const SCase cases[] = {{0, 0}, {-3, 0}, {1, 10000}, {5, 10000}, {9, 10000}, {10, 10000}, {30, 30000}};
    for (const SCase& c : cases) EXPECT_EQ(CServerResource::TopologyPeriodFromSeconds(c.seconds), c.ms) << c.seconds;
}

// A machine of one Wi-Fi adapter and one wired adapter, with these MAC
// fields ("null" for none).
std::string TwoAdapters(const std::string& wifiMac, const std::string& wiredMac) {
    return R"({
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": )" +
           wifiMac + R"(},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired",
     "description": "Simulated Gigabit Ethernet", "mac": )" +
           wiredMac + R"(}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

struct SMacCase {
    const char* name;  // of the test case
    const char* what;
    const char* wifiMac;
    const char* wiredMac;
    // The address sent, as hexadecimal digits; "55" alone: 0x55 and five
    // made-up bytes.
    const char* expected;
    bool hit;  // the second-source usage hit is sent
};

const SMacCase kMacCases[] = {
    {"WifiAdapter", "the Wi-Fi adapter's own address", R"("00:1b:77:10:20:30")", R"("00:1b:21:40:50:60")",
     "001B77102030", false},
    {"OtherAdapter", "without it, another adapter's address marked 0x44", "null", R"("00:1b:21:40:50:60")",
     "441B21405060", true},
    {"MadeUp", "without any, a made-up address marked 0x55", "null", "null", "55", false},
};

class ServerRegistrationMac : public testing::TestWithParam<SMacCase> {};

TEST_P(ServerRegistrationMac, ComesFromTheFirstSourceThatHasOne) {
    const SMacCase& c = GetParam();
    SCOPED_TRACE(c.what);
    zuvo::test::EngineScenario scenario;
    scenario.Machine(TwoAdapters(c.wifiMac, c.wiredMac));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    std::string text;
    CServerResource::GetInstance().RegistrationMac().ToStdString(text);
    std::string digits;
    for (char ch : text)
        if (std::isxdigit(static_cast<unsigned char>(ch))) digits += static_cast<char>(std::toupper(ch));
    if (std::string(c.expected) == "55") {
        EXPECT_EQ(digits.size(), 12u) << text;
        EXPECT_EQ(digits.substr(0, 2), "55") << text;
    } else {
        EXPECT_EQ(digits, c.expected);
    }
    if (c.hit) {
        EXPECT_TRUE(scenario.WaitForWebRequest("sid=518"));
    }
    EXPECT_TRUE(engine.Stop());
}

// Named by the case, so that the test's name stays the same from build to build.
void PrintTo(const SMacCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Machines, ServerRegistrationMac, testing::ValuesIn(kMacCases),
                         [](const testing::TestParamInfo<SMacCase>& info) { return info.param.name; });

}  // namespace server_login_test
