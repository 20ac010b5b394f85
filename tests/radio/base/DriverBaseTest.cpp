// The driver base over the simulated machine: the usable-address rule, the
// address sampling, the IP wait with its cancel, the address phase, LAN
// detection, adapter queries and forwarding to the Wi-Fi object.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "CIPHelperIF.h"
#include "MachineSetup.h"
#include "CMachineProperty.h"
#include "CThreadsMan.h"
#include "ChildProcess.h"
#include "NFileOpers.h"
#include "TestDriver.h"
#include "platform/Services.h"
#include "platform/Threads.h"

namespace {

using namespace zuvo::test;

class DriverBase : public ThreeAdapterMachine {
protected:
    void SetUp() override {
        ThreeAdapterMachine::SetUp();
        // Adapter names compare ignoring case.
        m_wifi = new CTestWiFi(Lower(kWifiGuid));
        m_cell = new CTestCellular(kCellGuid);
        m_driver = std::make_unique<CDriverInt>(NFileOpers::GetInstallPath(), m_wifi, m_cell);
        ASSERT_EQ(m_driver->Config(false), 0);
    }
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    CTestWiFi* m_wifi = nullptr;
    CTestCellular* m_cell = nullptr;
    std::unique_ptr<CDriverInt> m_driver;
};

TEST_F(DriverBase, UsableAddressRule) {
    struct Case {
        const char* what;
        SLease lease;
        bool usable;
    };
    const Case cases[] = {
        {"leased address", {"10.0.0.5", "10.0.0.1", "10.0.0.1", 1700000000}, true},
        {"static address without DHCP server", {"10.0.0.5", "10.0.0.1", "", 0}, true},
        {"link-local address, no gateway", {"169.254.3.4", "", "", 0}, false},
        {"zero address", {"0.0.0.0", "10.0.0.1", "10.0.0.1", 0}, false},
        {"broadcast DHCP server", {"10.0.0.5", "10.0.0.1", "255.255.255.255", 0}, false},
        {"lease without a server", {"10.0.0.5", "10.0.0.1", "0.0.0.0", 1700000000}, false},
    };
    for (const Case& c : cases) {
        SetLease(kWifiGuid, c.lease);
        bool hasIp = !c.usable;
        EXPECT_TRUE(CIPHelperIF::GetIsIPExists(kWifiGuid.c_str(), hasIp)) << c.what;
        EXPECT_EQ(hasIp, c.usable) << c.what;
    }
    bool untouched = true;
    EXPECT_FALSE(CIPHelperIF::GetIsIPExists("{00000000-0000-0000-0000-000000000000}", untouched));
    EXPECT_TRUE(untouched);
}

TEST_F(DriverBase, RecentAddressOutlivesItsLossByFiveSamples) {
    SetLease(kWifiGuid, {"10.0.0.5", "10.0.0.1", "10.0.0.1", 1700000000});
    EXPECT_TRUE(m_driver->GetImmediateIPExists());
    DropLease(kWifiGuid);
    for (int sample = 1; sample <= 4; ++sample) EXPECT_TRUE(m_driver->GetImmediateIPExists()) << sample;
    EXPECT_FALSE(m_driver->GetImmediateIPExists());
    // An adapter that cannot be found does not read as a lost connection.
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        m.adapters.erase(m.adapters.begin());
        return true;
    });
    EXPECT_TRUE(m_driver->GetImmediateIPExists());
}

// The detector samples the address while a connection's address wait
// samples it too: the ring of five stays whole (its own lock; a data race
// there is what ThreadSanitizer reports), and after both the rule above
// still holds.
TEST_F(DriverBase, AddressSamplesFromTwoThreadsKeepTheRingOfFive) {
    SetLease(kWifiGuid, {"10.0.0.5", "10.0.0.1", "10.0.0.1", 1700000000});
    std::thread detector([this] {
        for (int i = 0; i < 200; ++i) m_driver->GetImmediateIPExists();
    });
    for (int i = 0; i < 100; ++i) EXPECT_EQ(m_wifi->CheckIP(0), 0) << i;
    detector.join();
    DropLease(kWifiGuid);
    for (int sample = 1; sample <= 4; ++sample) EXPECT_TRUE(m_driver->GetImmediateIPExists()) << sample;
    EXPECT_FALSE(m_driver->GetImmediateIPExists());
}

// The address phase with an address that comes while it waits, a cancel that
// comes first, and no address at all. Delays are product time.
TEST_F(DriverBase, AddressPhaseEndsOnLeaseCancelOrTimeOut) {
    enum class Event { Lease, Cancel, Nothing };
    struct Case {
        const char* what;
        Event event;
        DWORD atMs;
        unsigned timeoutMs;
        WORD status;
    };
    const Case cases[] = {
        {"lease at 600 ms", Event::Lease, 600, 1000, 0},
        {"cancel at 300 ms", Event::Cancel, 300, 1000, 76},
        {"nothing within a time-out under one poll", Event::Nothing, 0, 150, 1},
    };
    for (const Case& c : cases) {
        DropLease(kWifiGuid);
        std::thread peer([&] {
            if (c.event == Event::Nothing) return;
            Sleep(c.atMs);
            if (c.event == Event::Lease)
                SetLease(kWifiGuid, {"192.168.7.20", "192.168.7.1", "192.168.7.1", 1700000000});
            else m_driver->CancelF3();
        });
        BYTE gateway[8], mask[8], ip[8];
        memset(gateway, 0xAA, 8);
        memset(mask, 0xAA, 8);
        memset(ip, 0xAA, 8);
        EXPECT_EQ(m_driver->F3Dhcp(nullptr, gateway, mask, ip, c.timeoutMs), c.status) << c.what;
        peer.join();
        if (c.status == 0) {
            const BYTE wantIp[8] = {192, 168, 7, 20}, wantGateway[8] = {192, 168, 7, 1}, wantMask[8] = {255, 255, 255};
            EXPECT_EQ(memcmp(ip, wantIp, 8), 0) << c.what;
            EXPECT_EQ(memcmp(gateway, wantGateway, 8), 0) << c.what;
            EXPECT_EQ(memcmp(mask, wantMask, 8), 0) << c.what;
        } else {
            const BYTE untouched[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
            EXPECT_EQ(memcmp(ip, untouched, 8), 0) << c.what;
            EXPECT_EQ(memcmp(gateway, untouched, 8), 0) << c.what;
        }
    }
    // A cancel that came while nobody waited does not end the next wait.
    m_driver->CancelF3();
    SetLease(kWifiGuid, {"192.168.7.20", "192.168.7.1", "192.168.7.1", 1700000000});
    EXPECT_EQ(m_wifi->CheckIP(1000), 0);
}

// The program's exit event ends the address phase as its cancel does. The
// exit event stays set once set, so this runs in a process of its own.
const bool kExitRoleRegistered = RegisterChildRole("address_phase_until_exit", [](const std::vector<std::string>&) {
    CDriverInt driver(NFileOpers::GetInstallPath(), new CTestWiFi(kWifiGuid), nullptr);
    driver.Config(false);
    std::thread stopper([] {
        Sleep(300);
        CThreadsMan::GetInstance().Terminate();
    });
    BYTE gateway[8] = {}, mask[8] = {}, ip[8] = {};
    WORD status = driver.F3Dhcp(nullptr, gateway, mask, ip, 5000);
    stopper.join();
    return static_cast<int>(status);
});

TEST_F(DriverBase, ProgramExitEndsTheAddressPhase) {
    ASSERT_TRUE(kExitRoleRegistered);
    ChildProcess child("address_phase_until_exit");
    EXPECT_EQ(child.Wait(), NStatusDefs::CS_CANCELLED);
}

TEST_F(DriverBase, LanIsAnotherAdapterWithAUsableAddress) {
    SetLease(kWifiGuid, {"10.0.0.5", "10.0.0.1", "10.0.0.1", 1700000000});
    SetLease(kCellGuid, {"100.64.0.9", "100.64.0.1", "100.64.0.1", 1700000000});
    EXPECT_FALSE(m_driver->IsLanConnected());
    SetLease(kWiredGuid, {"172.16.0.4", "172.16.0.1", "172.16.0.1", 1700000000});
    EXPECT_TRUE(m_driver->IsLanConnected());
    // Without the cellular object the question is not answered.
    CDriverInt noCell(NFileOpers::GetInstallPath(), new CTestWiFi(kWifiGuid), nullptr);
    noCell.Config(false);
    EXPECT_FALSE(noCell.IsLanConnected());
}

TEST_F(DriverBase, AdapterQueries) {
    SetLease(kWifiGuid, {"10.0.0.5", "10.0.0.1", "10.0.0.1", 1700000000});
    BYTE mac[6] = {};
    EXPECT_EQ(m_driver->GetAdapterMac(mac), 0);
    const BYTE wifiMac[6] = {0x02, 0, 0, 0, 0, 1};
    EXPECT_EQ(memcmp(mac, wifiMac, 6), 0);

    int64_t rx = 0, tx = 0;
    ASSERT_TRUE(m_driver->GetRxTxUsage(rx, tx));
    EXPECT_EQ(rx, 1000);
    EXPECT_EQ(tx, 0xFFFFFFF0LL);  // 32-bit counters widen without sign
    ASSERT_TRUE(m_driver->GetCellularRxTxUsage(rx, tx));
    EXPECT_EQ(rx, 3000);

    zuvo::sim::Update([](zuvo::sim::Model& m) {
        m.arp["10.0.0.1"] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
        return true;
    });
    const BYTE gateway[8] = {10, 0, 0, 1};
    EXPECT_TRUE(m_driver->GetIPMac(gateway, mac));
    EXPECT_EQ(mac[0], 0x0A);
    const BYTE stranger[8] = {10, 0, 0, 99};
    EXPECT_FALSE(m_driver->GetIPMac(stranger, mac));

    // The address phase's release goes through the DHCP client of the adapter.
    EXPECT_EQ(m_driver->ApDisconnect(500), 0);
    bool hasIp = true;
    EXPECT_TRUE(CIPHelperIF::GetIsIPExists(kWifiGuid.c_str(), hasIp));
    EXPECT_FALSE(hasIp);
    EXPECT_FALSE(CIPHelperIF::ReleaseIP("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(CIPHelperIF::RenewIP("{00000000-0000-0000-0000-000000000000}"));

    zuvo::sim::Update([](zuvo::sim::Model& m) {
        m.adapters.erase(m.adapters.begin());
        return true;
    });
    EXPECT_FALSE(m_driver->GetRxTxUsage(rx, tx));
    EXPECT_EQ(rx, -1);
    EXPECT_EQ(tx, -1);
    EXPECT_EQ(m_driver->GetAdapterMac(mac), 1);
    EXPECT_EQ(m_driver->GetValidAdapterMac(mac), 0);  // another adapter has one
    EXPECT_EQ(mac[5], 2);
}

TEST_F(DriverBase, ForwardingToTheWiFiObject) {
    std::vector<SProfileName> profiles;
    EXPECT_EQ(m_driver->GetProfilesNames(profiles), 1u);
    // A failure counts no profile, even when records were appended.
    m_wifi->m_profilesStatus = 1;
    EXPECT_EQ(m_driver->GetProfilesNames(profiles), 0u);
    EXPECT_EQ(profiles.size(), 2u);

    CSsid ssid;
    ssid.FromStdString("Cafe\xE9");
    EXPECT_EQ(m_driver->DeleteProfile(ssid), 0);
    EXPECT_EQ(m_wifi->m_deleted, "Cafe\xE9");

    // Without any adapter object every operation fails without touching its outputs.
    CDriverInt bare(NFileOpers::GetInstallPath(), nullptr, nullptr);
    profiles.clear();
    BYTE buffer[32] = {};
    int64_t rx = 5, tx = 5;
    EXPECT_EQ(bare.Config(false), 1);
    EXPECT_EQ(bare.GetProfilesNames(profiles), 0u);
    EXPECT_TRUE(profiles.empty());
    EXPECT_EQ(bare.F3Dhcp(nullptr, buffer, buffer, buffer, 100), 1);
    EXPECT_EQ(bare.ApDisconnect(100), 1);
    EXPECT_EQ(bare.GetSSID(buffer), 1);
    EXPECT_EQ(bare.GetAPBSsid(buffer), 1);
    EXPECT_EQ(bare.DeleteProfile(ssid), 1);
    EXPECT_EQ(bare.SearchCellularAdapter(), 1);
    EXPECT_FALSE(bare.GetImmediateIPExists());
    EXPECT_FALSE(bare.IsLanConnected());
    EXPECT_FALSE(bare.RepairAdaptor());
    EXPECT_FALSE(bare.GetCellularRxTxUsage(rx, tx));
    bare.CancelF1();
    bare.CancelF3();
    bare.CancelDisconnect();
}

bool Enabled(const std::string& guid) {
    for (const auto& a : zuvo::sim::Load().adapters)
        if (a.guid == guid) return a.enabled;
    return false;
}

// The adapter's connection is found by the wide GUID, or without one by the
// registry's medium of each connection; the repair's cache flushes run
// whenever the connections manager could be used.
TEST_F(DriverBase, RepairCyclesTheWiFiConnectionAndFlushesTheCaches) {
    auto fillArp = [] {
        zuvo::sim::Update([](zuvo::sim::Model& m) {
            m.arp["10.0.0.1"] = {1, 2, 3, 4, 5, 6};
            return true;
        });
    };
    m_wifi->SetWideGuid(u"{11111111-aaaa-4bbb-8ccc-000000000001}");
    EXPECT_TRUE(m_wifi->EnableAdapter(false));
    EXPECT_FALSE(Enabled(kWifiGuid));
    EXPECT_TRUE(Enabled(kWiredGuid));
    fillArp();
    EXPECT_TRUE(m_driver->RepairAdaptor());
    EXPECT_TRUE(Enabled(kWifiGuid));
    EXPECT_TRUE(zuvo::sim::Load().arp.empty());  // "arp -d *" ran

    // Without a wide GUID, the connection whose medium the registry names
    // wireless is the one.
    CTestWiFi* bySubType = new CTestWiFi(kWifiGuid);
    CDriverInt other(NFileOpers::GetInstallPath(), bySubType, nullptr);
    EXPECT_TRUE(bySubType->EnableAdapter(false));
    EXPECT_TRUE(Enabled(kWifiGuid));  // nothing matched
    const std::u16string key =
        u"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\"
        u"{11111111-AAAA-4BBB-8CCC-000000000001}\\Connection";
    CMachineProperty(u"MediaSubType", 2, true, key.c_str());
    EXPECT_TRUE(bySubType->EnableAdapter(false));
    EXPECT_FALSE(Enabled(kWifiGuid));
    EXPECT_TRUE(Enabled(kWiredGuid));
    fillArp();
    EXPECT_TRUE(other.RepairAdaptor());
    EXPECT_TRUE(Enabled(kWifiGuid));
    EXPECT_TRUE(zuvo::sim::Load().arp.empty());
}

TEST_F(DriverBase, DhcpClientServiceIsStartedWhenStopped) {
    // A machine without the service: it cannot be started.
    EXPECT_FALSE(m_driver->IsDHCPServiceOk());
    EXPECT_EQ(m_driver->StartWifiServices(false), NStatusDefs::CS_DHCP_SERVICE_DOWN);

    ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"Dhcp", u"DHCP Client", SERVICE_AUTO_START, 0, nullptr));
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"Dhcp", SERVICE_STOPPED));
    EXPECT_FALSE(m_driver->IsDHCPServiceOk());
    EXPECT_EQ(m_driver->StartWifiServices(true), NStatusDefs::CS_SUCCESS);
    EXPECT_TRUE(m_driver->IsDHCPServiceOk());
}

}  // namespace
