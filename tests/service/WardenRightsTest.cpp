// Who may do what with Warden running as the service of a shared machine
// root: members of the product's group call its operations but may not
// start, stop or send it power events; a user outside the group does not
// reach it at all.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CZuvoEngParser.h"
#include "EngineMachines.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "SecondUsersFixture.h"
#include "WardenLib.h"
#include "WardenServiceState.h"
#include "platform/AtlBase.h"
#include "platform/MachineModel.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace warden_rights_test {

namespace ze = zuvo::zuvoeng;

bool RightsEventually(const std::function<bool()>& done, int timeoutMs = 60000) {
    return zuvo::test::Eventually(done, std::chrono::milliseconds(timeoutMs));
}

DWORD StateOfWarden() { return zuvo::test::WardenState(); }

// What the service manager answers a change of Warden: 0 when done, else the error.
enum class EChange { Start, Stop, Power };
DWORD ChangeWarden(EChange change) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenServiceW(manager, u"Warden", SERVICE_ALL_ACCESS) : nullptr;
    SERVICE_STATUS status{};
    const bool ok = service && (change == EChange::Start  ? StartServiceW(service, 0, nullptr)
                                : change == EChange::Stop ? ControlService(service, SERVICE_CONTROL_STOP, &status)
                                                          : zuvo::services::SendPowerEvent(service, PBT_APMSUSPEND));
    const DWORD error = ok ? 0 : GetLastError();
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return error;
}

// As user args[0]: the change args[1] ("start", "stop", "power"); exits
// with its error's low byte (0 done, 5 access denied).
ZUVO_CHILD_ROLE(warden_user_changes) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const EChange change = args.at(1) == "start"  ? EChange::Start
                           : args.at(1) == "stop" ? EChange::Stop
                                                  : EChange::Power;
    return static_cast<int>(ChangeWarden(change) & 0xFF);
}

// As user args[0]: reaches the engine's class and opens a session; exits 0
// when Warden answered, 1 when the class refused the user, 2 for another
// failure to reach it, 3 when a call failed on the way.
ZUVO_CHILD_ROLE(warden_user_calls) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 99;
    zuvo::warden::RegisterZuvoEngProxy();
    IZuvoEng* engine = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                                             reinterpret_cast<void**>(&engine));
    if (created == E_ACCESSDENIED) return 1;
    if (FAILED(created)) return 2;
    ze::CIntKey in;
    in.SetIntKey("member-client");
    in.SetIsInternal(false);
    CComVariant request, out;
    ze::CZuvoEngParser::IntKeyToVariant(in, &request);
    // The engine may still be starting: its refusal is Warden's answer too.
    const HRESULT called = engine->Init(request, &out);
    engine->Release();
    return called == S_OK || called == zuvo::warden::kOperationRefused ? 0 : 3;
}

class WardenUsers : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(WardenUsers, MembersCallButNeitherStartStopNorPowerAndStrangersDoNotConnect) {
    const std::string scenario = m_root.Path() + "/scenario.json";
    std::ofstream(scenario) << zuvo::test::machines::kNoWifiAdapter;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(scenario, error)) << error;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);
    ASSERT_EQ(ChangeWarden(EChange::Start), 0u);
    ASSERT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_RUNNING; }));

    struct SCase {
        std::string user;
        std::string role;
        std::vector<std::string> extra;
        int exitCode;
    };
    const std::vector<SCase> cases{
        {s_primary, "warden_user_calls", {}, 0},          {s_supplementary, "warden_user_calls", {}, 0},
        {"nobody", "warden_user_calls", {}, -1},  // -1: refused or not reached
        {s_primary, "warden_user_changes", {"stop"}, 5},  {s_supplementary, "warden_user_changes", {"power"}, 5},
        {s_primary, "warden_user_changes", {"power"}, 5}, {s_supplementary, "warden_user_changes", {"start"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user + " " + c.role + (c.extra.empty() ? "" : " " + c.extra[0]));
        std::vector<std::string> args{c.user};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const int rc = zuvo::test::RunRoleBounded(c.role, args);
        if (c.exitCode >= 0) {
            EXPECT_EQ(rc, c.exitCode);
        } else {
            EXPECT_TRUE(rc == 1 || rc == 2) << rc;
        }
    }
    // Nothing a member asked for changed the service; root stops it.
    EXPECT_EQ(StateOfWarden(), SERVICE_RUNNING);
    EXPECT_EQ(ChangeWarden(EChange::Power), 0u);
    EXPECT_EQ(ChangeWarden(EChange::Stop), 0u);
    EXPECT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_STOPPED; }));
}

}  // namespace warden_rights_test
