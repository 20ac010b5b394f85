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

class InsiderScenarioRoot : public ::testing::Test {
protected:
    struct Root {
        std::string path;
        const std::string& Path() const { return path; }
    };
    void SetUp() override {
        m_scenario = std::make_unique<zuvo::test::EngineScenario>();
        m_root.path = m_scenario->Root();
    }
    std::unique_ptr<zuvo::test::EngineScenario> m_scenario;
    Root m_root;
};

class InsiderApiRights : public zuvo::test::SecondUsersOf<InsiderScenarioRoot> {};

// Warden's start type as the manager reads it (0 when it cannot be read).
DWORD WardenStartType() {
    DWORD startType = 0;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return startType;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_CONFIG);
    if (service) {
        DWORD needed = 0;
        QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<unsigned char> buffer(needed + sizeof(QUERY_SERVICE_CONFIGW));
        auto* config = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
        if (QueryServiceConfigW(service, config, static_cast<DWORD>(buffer.size()), &needed))
            startType = config->dwStartType;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return startType;
}

ZUVO_CHILD_ROLE(insiderapi_member_session) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    CLIENTAPI_CHECK(CInsiderApiSingleton::IsInitialized(), 10);
    CLIENTAPI_CHECK(sdk.KeepAlive() && sdk.SetTechWinState(false), 11);
    const DWORD before = WardenStartType();
    CLIENTAPI_CHECK(before == SERVICE_DEMAND_START, 12);
    CLIENTAPI_CHECK(!CInsiderApiSingleton::SetServiceStartType(true), 13);
    CLIENTAPI_CHECK(!CInsiderApiSingleton::SetServiceStartType(false), 14);
    CLIENTAPI_CHECK(WardenStartType() == before, 15);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 16);
    return 0;
}

TEST_F(InsiderApiRights, AMemberUsesItsSessionButCannotChangeWardensStartType) {
    m_scenario->Machine(cs::kMachine);
    m_scenario->StartupMode(1);
    // The body runs in this process: a child body would make the fixture's
    // users again, with a group the files made here do not belong to.
    ASSERT_TRUE(m_scenario->Prepare());
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    const DWORD pid = cs::WardenStatus().dwProcessId;
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("insiderapi_member_session", {member}), 0);
        EXPECT_EQ(WardenStartType(), static_cast<DWORD>(SERVICE_DEMAND_START));
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
        EXPECT_EQ(cs::WardenStatus().dwProcessId, pid);
    }
}

}  // namespace insiderapi_rights_test
