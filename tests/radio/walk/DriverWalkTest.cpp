// One whole connection through whichever OS adapter library the binary links
// (both are built and walked): the factory's driver object is configured,
// scans, associates with the right key, gets its address, reports the
// network and disconnects. The machine runs both systems' Wi-Fi services, so
// one scenario serves either library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CClassDriverEnvFactory.h"
#include "CEncKey.h"
#include "CSsid.h"
#include "HttpFixture.h"
#include "IWiFi.h"
#include "MachineRootFixture.h"
#include "platform/MachineModel.h"

namespace {

constexpr const char* kScenario = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 40},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30"},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "mac": "00:1b:21:40:50:60",
     "speed": 100000000}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none"},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "ip": "192.168.1.23", "gateway": "192.168.1.1", "dhcpServer": "192.168.1.1"}
  ],
  "services": [{"name": "Dhcp"}, {"name": "Wlansvc"}, {"name": "WZCSVC"}]
})";

class DriverWalkTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        std::string path = m_root.Path() + "/scenario.json";
        std::ofstream(path) << kScenario;
        std::string error;
        ASSERT_TRUE(zuvo::sim::LoadScenario(path, error)) << error;
        // Usage hits go to the recording fixture.
        std::filesystem::create_directories(m_root.Path() + "/machine");
        std::ofstream(m_root.Path() + "/machine/hosts.ini") << "WEB=" << m_web.Host() << ":" << m_web.Port() << "\n";
    }

    zuvo::test::HttpFixture m_web;
};

TEST_F(DriverWalkTest, FactoryDriverScansConnectsGetsTheAddressAndDisconnects) {
    std::unique_ptr<IBaseInt> made(CClassDriverEnvFactory::GetInterface());
    auto* wifi = dynamic_cast<IWiFi*>(made.get());
    ASSERT_NE(wifi, nullptr);
    ASSERT_EQ(wifi->Config(true), 0);

    std::vector<SWiFiApInfo> found;
    unsigned count = 0;
    EXPECT_EQ(wifi->Scan(SCAN_TYPE_START, found, count), 0);
    ASSERT_EQ(wifi->Scan(SCAN_TYPE_COLLECT, found, count), 0);
    EXPECT_EQ(count, found.size());
    std::set<std::string> networks;
    for (const SWiFiApInfo& r : found)
        networks.insert(std::string(reinterpret_cast<const char*>(r.m_ssid), CSsid::Size(r.m_ssid)));
    EXPECT_EQ(networks, (std::set<std::string>{"CoffeeShop", "HomeNet"}));

    CSsid ssid;
    ssid.FromStdString("HomeNet");
    CEncKey key;
    const std::string phrase = "correct horse";
    for (size_t i = 0; i < phrase.size(); ++i)
        key.SetAt(static_cast<unsigned>(i), static_cast<unsigned char>(phrase[i]));
    bool written = false;
    ASSERT_EQ(
        wifi->F1Association(ssid, ENC_TYPE_AES, key, AUTH_MODE_RSNA_PSK, ROUTER_TYPE_INFRASTRUCTURE, 10000, &written),
        0);
    EXPECT_TRUE(written);

    BYTE bssid[8] = {}, gateway[8] = {}, mask[8] = {}, ip[8] = {};
    ASSERT_EQ(wifi->F3Dhcp(bssid, gateway, mask, ip, 10000), 0);
    EXPECT_EQ(std::vector<BYTE>(ip, ip + 4), (std::vector<BYTE>{192, 168, 1, 23}));
    EXPECT_EQ(std::vector<BYTE>(gateway, gateway + 4), (std::vector<BYTE>{192, 168, 1, 1}));

    BYTE name[32];
    std::memset(name, 0xAA, sizeof name);
    ASSERT_EQ(wifi->GetSSID(name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 32), "HomeNet" + std::string(25, '\0'));

    EXPECT_EQ(wifi->ApDisconnect(5000), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (zuvo::sim::Snapshot()->adapters[0].state != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zuvo::sim::Snapshot()->adapters[0].state, 0u);
    ASSERT_EQ(wifi->GetSSID(name), 0);
    EXPECT_EQ(name[0], 0);

    // The one adapter was counted in a usage hit.
    auto hits = m_web.WaitForRequests(1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].target.find("sid=514"), std::string::npos) << hits[0].target;
}

}  // namespace
