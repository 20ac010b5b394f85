// Warden as the service of a machine root: a client's activation starts
// it, calls reach the engine across processes through the typed proxy and
// by dispatch id, and a stop control ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZuvoEngParser.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "RunProgram.h"
#include "ServiceScenario.h"
#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/Services.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace warden_service_test {

namespace ze = zuvo::zuvoeng;

DWORD WardenState() {
    SERVICE_STATUS status{};
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_STATUS | SERVICE_STOP);
    const bool ok = service && QueryServiceStatus(service, &status);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return ok ? status.dwCurrentState : 0;
}

bool StopWarden() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_STOP);
    SERVICE_STATUS status{};
    const bool ok = service && ControlService(service, SERVICE_CONTROL_STOP, &status);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return ok;
}

TEST(WardenService, AnActivatedServiceAnswersCallsAndStops) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(service_scenario::kOneOpenNetwork);
    if (!scenario.RunBody()) return;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    zuvo::warden::RegisterZuvoEngProxy();
    CComPtr<IZuvoEng> engine;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng, reinterpret_cast<void**>(&engine)),
        S_OK);
    EXPECT_TRUE(zuvo::test::Eventually([] { return WardenState() == SERVICE_RUNNING; }));

    // Init answers once the engine runs in the service.
    ze::CIntKey initIn;
    initIn.SetIntKey("sdk-client");
    initIn.SetIsInternal(false);
    CComVariant request;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyToVariant(initIn, &request));
    std::string key;
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        CComVariant out;
        if (engine->Init(request, &out) != S_OK) return false;
        ze::CIntKey opened;
        if (!ze::CZuvoEngParser::IntKeyFromVariant(out, &opened)) return false;
        key = opened.GetIntKey();
        return true;
    }));
    ASSERT_EQ(key.size(), 38u);

    CComVariant keyRequest;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyToVariant(service_scenario::Key(key), &keyRequest));
    CComVariant answer;
    ASSERT_EQ(engine->GetZuvoVersion(keyRequest, &answer), S_OK);
    ze::CZuvoVersion version;
    ASSERT_TRUE(ze::CZuvoEngParser::ZuvoVersionFromVariant(answer, &version));
    EXPECT_EQ(version.GetVersion(), 3930);
    EXPECT_EQ(version.GetVersionStr(), "3.9.3.0");

    // Bad input and an unknown id across the processes.
    CComVariant empty, none;
    EXPECT_EQ(engine->GetZuvoStatus(empty, &none), zuvo::warden::kValueNotCoded);
    DISPPARAMS params{&keyRequest, nullptr, 1, 0};
    EXPECT_EQ(engine->Invoke(68, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &none, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    engine.Release();
    ASSERT_TRUE(StopWarden());
    EXPECT_TRUE(zuvo::test::Eventually([] { return WardenState() == SERVICE_STOPPED; }));
}

}  // namespace warden_service_test
