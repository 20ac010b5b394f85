// A simulated machine with a Wi-Fi, a wired and a cellular adapter, and
// helpers that change their leases as the machine's DHCP would.
#pragma once

#include <string>

#include "MachineRootFixture.h"
#include "platform/MachineModel.h"

namespace zuvo::test {

inline const std::string kWifiGuid = "{11111111-AAAA-4BBB-8CCC-000000000001}";
inline const std::string kWiredGuid = "{22222222-AAAA-4BBB-8CCC-000000000002}";
inline const std::string kCellGuid = "{33333333-AAAA-4BBB-8CCC-000000000003}";

struct SLease {
    std::string ip, gateway, dhcpServer;
    int64_t obtained = 0;
    std::string mask = "255.255.255.0";
};

inline void SetLease(const std::string& guid, const SLease& lease) {
    sim::Update([&](sim::Model& m) {
        sim::Adapter* a = sim::FindAdapter(m, guid);
        if (!a) return false;
        a->haveLease = true;
        a->lease = {lease.ip, lease.mask, lease.gateway, lease.dhcpServer, lease.obtained, lease.obtained + 86400};
        return true;
    });
}

inline void DropLease(const std::string& guid) {
    sim::Update([&](sim::Model& m) {
        sim::Adapter* a = sim::FindAdapter(m, guid);
        if (!a) return false;
        a->haveLease = false;
        a->lease = {};
        return true;
    });
}

inline const sim::Adapter* AdapterOf(const sim::Model& m, const std::string& guid) {
    for (const auto& a : m.adapters)
        if (a.guid == guid) return &a;
    return nullptr;
}

class ThreeAdapterMachine : public MachineRootTest {
protected:
    void SetUp() override {
        sim::Update([](sim::Model& m) {
            auto add = [&](const std::string& guid, const char* kind, uint8_t last, uint32_t index) {
                sim::Adapter a;
                a.guid = guid;
                a.kind = kind;
                a.description = std::string(kind) + " adapter";
                a.mac = {0x02, 0, 0, 0, 0, last};
                a.index = index;
                a.rxOctets = 1000u * last;
                a.txOctets = 0xFFFFFFF0u;
                m.adapters.push_back(a);
            };
            add(kWifiGuid, "wifi", 1, 11);
            add(kWiredGuid, "wired", 2, 12);
            add(kCellGuid, "cellular", 3, 13);
            return true;
        });
    }
};

}  // namespace zuvo::test
