// What a member of the product's group may do with the internal SDK: with
// Warden running it opens its internal session and calls the internal
// operations, but it may not change Warden's start type (the service table
// lives in the machine hive, which the group reads but cannot write), and
// its Terminate leaves Warden running.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CInsiderApiSingleton.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "SecondUsersFixture.h"

namespace insiderapi_rights_test {

namespace cs = clientapi_scenario;
namespace ze = zuvo::zuvoeng;

class InsiderApiRights : public zuvo::test::SecondUsersOf<cs::ScenarioRoot> {};

ZUVO_CHILD_ROLE(insiderapi_member_session) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    CLIENTAPI_CHECK(CInsiderApiSingleton::IsInitialized(), 10);
    CLIENTAPI_CHECK(sdk.KeepAlive() && sdk.SetTechWinState(false), 11);
    const DWORD before = cs::ReadWardenConfig().startType;
    CLIENTAPI_CHECK(before == SERVICE_DEMAND_START, 12);
    CLIENTAPI_CHECK(!CInsiderApiSingleton::SetServiceStartType(true), 13);
    CLIENTAPI_CHECK(!CInsiderApiSingleton::SetServiceStartType(false), 14);
    CLIENTAPI_CHECK(cs::ReadWardenConfig().startType == before, 15);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 16);
    return 0;
}

TEST_F(InsiderApiRights, AMemberUsesItsSessionButCannotChangeWardensStartType) {
    ASSERT_TRUE(PrepareHere());
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up());
    const DWORD pid = cs::WardenStatus().dwProcessId;
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("insiderapi_member_session", {member}), 0);
        EXPECT_EQ(cs::ReadWardenConfig().startType, static_cast<DWORD>(SERVICE_DEMAND_START));
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
        EXPECT_EQ(cs::WardenStatus().dwProcessId, pid);
    }
}

}  // namespace insiderapi_rights_test
