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
#include "platform/Registry.h"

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

// As member args[0]: reads the provider credentials root stored (the user
// name, no password), then stores, reads, replaces and removes its own.
ZUVO_CHILD_ROLE(insiderapi_member_credentials) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    CLIENTAPI_CHECK(CInsiderApiSingleton::IsInitialized(), 10);
    std::string user = "?", password = "?";
    bool shared = true;
    CLIENTAPI_CHECK(sdk.GetAutoLoginCred("", u"RootNet", user, password, shared), 11);
    CLIENTAPI_CHECK(user == "root-user" && password.empty(), 12);
    CLIENTAPI_CHECK(sdk.SetAutoLoginCred("", u"MemberNet", "member-user", "MemberSecret7", false), 13);
    CLIENTAPI_CHECK(sdk.GetAutoLoginCred("", u"MemberNet", user, password, shared), 14);
    CLIENTAPI_CHECK(user == "member-user" && password.empty(), 15);
    CLIENTAPI_CHECK(sdk.SetAutoLoginCred("", u"MemberNet", "member-two", "MemberSecret8", false), 16);
    CLIENTAPI_CHECK(sdk.GetAutoLoginCred("", u"MemberNet", user, password, shared), 17);
    CLIENTAPI_CHECK(user == "member-two" && password.empty(), 18);
    CLIENTAPI_CHECK(sdk.RemoveAutoLoginCred("", u"MemberNet"), 19);
    CLIENTAPI_CHECK(!sdk.GetAutoLoginCred("", u"MemberNet", user, password, shared), 20);
    CLIENTAPI_CHECK(sdk.SetAutoLoginCred("", u"KeptNet", "kept-user", "KeptSecret9", false), 22);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 23);
    return 0;
}

TEST_F(InsiderApiRights, StoredPasswordsAreAnsweredToRootAloneWhileMembersStoreReplaceAndRemoveThem) {
    ASSERT_TRUE(PrepareHere());
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up());
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    ASSERT_TRUE(CInsiderApiSingleton::IsInitialized());
    ASSERT_TRUE(sdk.SetAutoLoginCred("", u"RootNet", "root-user", "RootSecret55", false));
    std::string user, password;
    bool shared = false;
    ASSERT_TRUE(sdk.GetAutoLoginCred("", u"RootNet", user, password, shared));
    EXPECT_EQ(password, "RootSecret55");

    EXPECT_EQ(zuvo::test::RunRoleBounded("insiderapi_member_credentials", {s_supplementary}), 0);

    // What the member stored is the engine's for everyone, and root reads
    // its text; what it removed is gone.
    struct SCase {
        const char16_t* provider;
        bool stored;
        const char* user;
        const char* password;
    };
    const SCase cases[] = {{u"RootNet", true, "root-user", "RootSecret55"},
                           {u"KeptNet", true, "kept-user", "KeptSecret9"},
                           {u"MemberNet", false, "", ""}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.user);
        user = password = "";
        EXPECT_EQ(sdk.GetAutoLoginCred("", c.provider, user, password, shared), c.stored);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
    }
    // Removed by root: nothing answered.
    EXPECT_TRUE(sdk.RemoveAutoLoginCred("", u"RootNet"));
    EXPECT_FALSE(sdk.GetAutoLoginCred("", u"RootNet", user, password, shared));
    EXPECT_TRUE(CInsiderApiSingleton::Terminate());
}

// The nine time-outs of a preferences record, in the SDK's order.
struct Timeouts {
    int values[9];
};
bool SendPreferences(const Timeouts& t) {
    const int* v = t.values;
    return CInsiderApiSingleton::GetInstance().SetPreferences(true, true, false, true, true, false, v[0], v[1], v[2],
                                                              v[3], v[4], v[5], v[6], v[7], v[8]);
}
constexpr Timeouts kAccepted = {{40, 91, 6, 31, 11, 21, 61, 121, 999}};

// As member args[0]: a preferences record with any time-out out of 1 to 999
// seconds is refused whole; one within the range is taken.
ZUVO_CHILD_ROLE(insiderapi_member_preferences) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    CLIENTAPI_CHECK(CInsiderApiSingleton::IsInitialized(), 10);
    const int outOfRange[] = {0, -5, 1000, 2000000000};
    int code = 11;
    for (int slot = 0; slot < 9; ++slot) {
        for (int bad : outOfRange) {
            Timeouts t = kAccepted;
            t.values[slot] = bad;
            CLIENTAPI_CHECK(!SendPreferences(t), code);
        }
        ++code;
    }
    if (args.at(1) == "then-accepted") CLIENTAPI_CHECK(SendPreferences(kAccepted), 30);
    CLIENTAPI_CHECK(CInsiderApiSingleton::Terminate(), 31);
    return 0;
}

DWORD MachineSetting(const char16_t* name) {
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) value = 0;
    RegCloseKey(key);
    return value;
}

TEST_F(InsiderApiRights, AMembersPreferencesWithATimeOutOutOfRangeAreRefusedAndChangeNothing) {
    ASSERT_TRUE(PrepareHere());
    cs::WardenService warden;
    ASSERT_TRUE(warden.Up());
    const char16_t* const names[] = {
        u"Manual connect timeout",   u"Manual obtain timeout",      u"Auto connect timeout",
        u"Auto obtain timeout",      u"Disconnect timeout",         u"Auto http detect first timeout",
        u"Auto http detect timeout", u"Manual http detect timeout", u"Http delay timeout"};
    // Root's own record first: what the refused ones must leave.
    ASSERT_TRUE(CInsiderApiSingleton::IsInitialized());
    const Timeouts before = {{30, 90, 5, 30, 10, 20, 60, 120, 5}};
    ASSERT_TRUE(SendPreferences(before));
    for (const char* then : {"alone", "then-accepted"}) {
        SCOPED_TRACE(then);
        EXPECT_EQ(zuvo::test::RunRoleBounded("insiderapi_member_preferences", {s_supplementary, then}), 0);
        const Timeouts& stored = std::string(then) == "alone" ? before : kAccepted;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(MachineSetting(names[i]), static_cast<DWORD>(stored.values[i]))
                << std::string(names[i], names[i] + 12);
    }
    EXPECT_TRUE(CInsiderApiSingleton::Terminate());
}

}  // namespace insiderapi_rights_test
