// Warden as the service of a machine root: a client's activation starts
// it, calls reach the engine across processes through the typed proxy and
// by dispatch id, and a stop control ends it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CZuvoEngParser.h"
#include "ChildProcess.h"
#include "EngineScenario.h"
#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "Eventually.h"
#include "RunProgram.h"
#include "ServiceScenario.h"
#include "WardenLib.h"
#include "WardenServiceState.h"
#include "platform/AtlBase.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace warden_service_test {

namespace ze = zuvo::zuvoeng;

using zuvo::test::WardenState;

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

// The Warden processes serving this machine root: their command line's
// arguments joined by blanks, one entry each.
std::vector<std::string> WardensOfRoot(const std::string& root) {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ends while it is read fails the read: it is gone.
        std::string args;
        std::string env;
        try {
            std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
            args.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
            if (args.find("/warden") == std::string::npos) continue;
            std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
            env.assign(std::istreambuf_iterator<char>(environ), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;
        }
        if (env.find(std::string("ZUVO_ROOT=") + root + '\0') == std::string::npos) continue;
        // A zombie has no command line left; a live server has.
        if (args.empty()) continue;
        for (char& c : args)
            if (c == '\0') c = ' ';
        found.push_back(args);
    }
    closedir(proc);
    return found;
}

// A client's session key from Init, or "" (the service must be running).
std::string OpenSession(IZuvoEng* engine) {
    ze::CIntKey in;
    in.SetIntKey("sdk-client");
    in.SetIsInternal(false);
    CComVariant request, out;
    if (!ze::CZuvoEngParser::IntKeyToVariant(in, &request) || engine->Init(request, &out) != S_OK) return "";
    ze::CIntKey opened;
    return ze::CZuvoEngParser::IntKeyFromVariant(out, &opened) ? opened.GetIntKey() : "";
}

// The number of sessions the engine counts, seen through the key; -1 when refused.
int SessionCount(IZuvoEng* engine, const std::string& key) {
    CComVariant request, out;
    if (!ze::CZuvoEngParser::IntKeyToVariant(service_scenario::Key(key), &request)) return -1;
    if (engine->GetGeneralInfo(request, &out) != S_OK) return -1;
    ze::CGeneralInfo info;
    return ze::CZuvoEngParser::GeneralInfoFromVariant(out, &info) ? info.GetNumOfClients() : -1;
}

// Another client process: opens and registers a session, tries the first
// client's key (args[0]), and ends without releasing anything. Its exit
// code is 10 x the sessions it counted + 1 when the other key was refused.
ZUVO_CHILD_ROLE(warden_second_client) {
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 99;
    zuvo::warden::RegisterZuvoEngProxy();
    IZuvoEng* engine = nullptr;
    if (CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                         reinterpret_cast<void**>(&engine)) != S_OK)
        return 98;
    const std::string own = OpenSession(engine);
    CComVariant request, out;
    if (own.empty() || !ze::CZuvoEngParser::IntKeyToVariant(service_scenario::Key(own), &request) ||
        engine->RegisterCallbacks(request, &out) != S_OK)
        return 97;
    const int count = SessionCount(engine, own);
    const bool refused = SessionCount(engine, args.at(0)) == -1;
    _exit(count * 10 + (refused ? 1 : 0));
}

TEST(WardenService, APlainLocalServerEndsWithItsLastClient) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(service_scenario::kOneOpenNetwork);
    if (!scenario.RunBody()) return;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-RegServer"}).exitCode, 0);
    const char* root = std::getenv("ZUVO_ROOT");
    ASSERT_NE(root, nullptr);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    zuvo::warden::RegisterZuvoEngProxy();
    CComPtr<IZuvoEng> engine;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng, reinterpret_cast<void**>(&engine)),
        S_OK);
    const std::vector<std::string> serving = WardensOfRoot(root);
    ASSERT_EQ(serving.size(), 1u);
    EXPECT_NE(serving[0].find("-Embedding"), std::string::npos) << serving[0];
    EXPECT_EQ(WardenState(), 0u);  // no service entry

    engine.Release();
    EXPECT_TRUE(zuvo::test::Eventually([&] { return WardensOfRoot(root).empty(); }));
}

// Started by hand, the program serves the class as a plain local server and
// says so; "Service started" is a service's alone.
TEST(WardenService, AProgramStartedByHandSaysItIsAPlainLocalServerNotAService) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(service_scenario::kOneOpenNetwork);
    if (!scenario.RunBody()) return;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-RegServer"}).exitCode, 0);
    const char* root = std::getenv("ZUVO_ROOT");
    ASSERT_NE(root, nullptr);
    zuvo::test::ProgramResult byHand;
    std::thread serving([&] { byHand = zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden"}); });
    const std::string socket = std::string(root) + "/services/com-F4F730A7-8BAD-4368-A446-C20B58270834.sock";
    EXPECT_TRUE(zuvo::test::Eventually([&] { return access(socket.c_str(), F_OK) == 0; }));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    zuvo::warden::RegisterZuvoEngProxy();
    {
        CComPtr<IZuvoEng> engine;
        EXPECT_EQ(CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                                   reinterpret_cast<void**>(&engine)),
                  S_OK);
    }
    // Its last client gone, the program ends.
    serving.join();
    EXPECT_EQ(byHand.exitCode, 0);
    EXPECT_EQ(byHand.output.find("Service started"), std::string::npos) << byHand.output;
    EXPECT_NE(byHand.output.find("plain local server"), std::string::npos) << byHand.output;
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

    // Sessions end with their connection: a second client that sees two
    // sessions, cannot use this one's key and dies leaves none behind.
    EXPECT_EQ(SessionCount(engine, key), 1);
    zuvo::test::ChildProcess second("warden_second_client", {key});
    EXPECT_EQ(second.Wait(), 21);
    EXPECT_TRUE(zuvo::test::Eventually([&] { return SessionCount(engine, key) == 1; }));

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

// The machine of one open network loaded from a scenario written in
// `folder`, Warden registered as the service of the current root and started
// through the service manager.
void LoadOneNetworkAndStartWarden(const std::string& folder) {
    std::ofstream(folder + "/scenario.json") << service_scenario::kOneOpenNetwork;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(folder + "/scenario.json", error)) << error;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_START);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(StartServiceW(service, 0, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// A machine root of any length: with a path of 200 characters the class's
// socket name (over 250 bytes) is far past what a socket's name may be, yet
// the service starts, serves its class and a client joins it.
TEST(WardenService, AMachineRootOfAnyLengthServesItsClass) {
    zuvo::test::MachineRoot base;
    std::string root = base.Path();
    // Folders of at most 60 characters each, as a deep clone has them.
    while (root.size() < 200) {
        root += "/" + std::string(std::min<size_t>(60, 199 - root.size()), 'r');
        ASSERT_EQ(mkdir(root.c_str(), 0750), 0) << root;
    }
    ASSERT_EQ(root.size(), 200u);
    zuvo::test::ScopedEnv env("ZUVO_ROOT", root);
    ASSERT_NO_FATAL_FAILURE(LoadOneNetworkAndStartWarden(base.Path()));
    auto events = [&] {
        std::ifstream in(root + "/machine/events.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(zuvo::test::Eventually([] {
        const DWORD state = WardenState();
        return state == SERVICE_RUNNING || state == SERVICE_STOPPED;
    }));
    ASSERT_EQ(WardenState(), static_cast<DWORD>(SERVICE_RUNNING)) << events();
    const std::string socket = root + "/services/com-F4F730A7-8BAD-4368-A446-C20B58270834.sock";
    struct stat st {};
    ASSERT_EQ(lstat(socket.c_str(), &st), 0) << socket;
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    zuvo::warden::RegisterZuvoEngProxy();
    CComPtr<IZuvoEng> engine;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng, reinterpret_cast<void**>(&engine)),
        S_OK);
    // Init answers once the engine runs in the service.
    std::string key;
    EXPECT_TRUE(zuvo::test::Eventually([&] { return !(key = OpenSession(engine)).empty(); }));
    EXPECT_EQ(key.size(), 38u);
    EXPECT_EQ(SessionCount(engine, key), 1);
    engine.Release();
    ASSERT_TRUE(StopWarden());
    EXPECT_TRUE(zuvo::test::Eventually([] { return WardenState() == SERVICE_STOPPED; }));
    EXPECT_NE(events().find("Service started"), std::string::npos) << events();
    // The start set the machine up for its members.
    EXPECT_EQ(lstat((root + "/users").c_str(), &st), 0);
}

// A test's machine root goes with the test, also when its service was still
// ending (a service writes its last files after it reported itself
// stopped): nothing of it is made again afterwards.
TEST(WardenService, ATestsRootIsGoneOnceItsServiceHasEnded) {
    std::string path;
    pid_t pid = 0;
    {
        zuvo::test::MachineRoot root;
        path = root.Path();
        ASSERT_NO_FATAL_FAILURE(LoadOneNetworkAndStartWarden(path));
        ASSERT_TRUE(zuvo::test::Eventually([] { return WardenState() == SERVICE_RUNNING; }))
            << zuvo::test::WardenStartReport();
        pid = static_cast<pid_t>(zuvo::test::WardenStatus().dwProcessId);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(StopWarden());
        ASSERT_TRUE(zuvo::test::Eventually([] { return WardenState() == SERVICE_STOPPED; }));
    }
    // Once the service's process has gone (a zombie until the manager's
    // thread reaps it), its root is not there.
    EXPECT_TRUE(zuvo::test::Eventually([pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        return text.empty() || text.find(") Z ") != std::string::npos;
    }));
    struct stat st {};
    EXPECT_NE(lstat(path.c_str(), &st), 0) << path << " was made again";
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace warden_service_test
