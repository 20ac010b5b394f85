// Who may start and stop Warden through the SDK: only root and the machine
// root's owner. A member of the product's group whose Warden is stopped
// hears false at once (no polling) and leaves it stopped; with Warden
// running a member uses the SDK, and its last session's end leaves Warden
// running.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "SecondUsersFixture.h"

namespace partnerapi_rights_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

class PartnerApiRights : public zuvo::test::SecondUsersOf<cs::ScenarioRoot> {};

ZUVO_CHILD_ROLE(clientapi_member_init_refused) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    using Counts = cs::ServiceCallCounts;
    Counts::Install();
    CLIENTAPI_CHECK(!ZuvoInit("sdk-member"), 10);
    // One look, one refused start: no polling.
    CLIENTAPI_CHECK(Counts::starts == 1 && Counts::queries == 1, 11);
    ZuvoStatus status{};
    CLIENTAPI_CHECK(!ZuvoGetStatus(&status), 12);
    CLIENTAPI_CHECK(ZuvoTerminate(), 13);
    return 0;
}

ZUVO_CHILD_ROLE(clientapi_member_uses_running_warden) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    using Counts = cs::ServiceCallCounts;
    Counts::Install();
    CLIENTAPI_CHECK(ZuvoInit("sdk-member"), 10);
    CLIENTAPI_CHECK(Counts::starts == 0 && Counts::queries == 1, 11);
    Counts::Remove();
    ZuvoStatus status{};
    CLIENTAPI_CHECK(ZuvoGetStatus(&status), 12);
    CLIENTAPI_CHECK(status.adapter_enabled == 1, 13);
    std::vector<ZuvoApInfo> list;
    CLIENTAPI_CHECK(Eventually([&] {
                        list.clear();
                        return ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list) && list.size() == 2;
                    }),
                    14);
    CLIENTAPI_CHECK(ZuvoConnectBySSID("Locked", "locked-key-1"), 15);
    ZuvoApInfo ap{};
    CLIENTAPI_CHECK(Eventually([&] { return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked"; }), 16);
    // The last session, but a member may not stop Warden.
    CLIENTAPI_CHECK(ZuvoTerminate(), 17);
    return 0;
}

TEST_F(PartnerApiRights, AMembersInitNeedsWardenRunningAndItsTerminateLeavesItRunning) {
    ASSERT_TRUE(PrepareHere());
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up(false));
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("clientapi_member_init_refused", {member}), 0);
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_STOPPED));

        ASSERT_TRUE(cs::StartWarden());
        const DWORD pid = cs::WardenStatus().dwProcessId;
        EXPECT_EQ(zuvo::test::RunRoleBounded("clientapi_member_uses_running_warden", {member}), 0);
        // Still the same process, still serving.
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
        EXPECT_EQ(cs::WardenStatus().dwProcessId, pid);
        ASSERT_TRUE(cs::StopWarden());
    }
}

}  // namespace partnerapi_rights_test
