// The service control manager: the tool and the API against a real service
// process, the error codes callers rely on, and the machine's simulated services.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "platform/KernelObject.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

using zuvo::text::FromUtf8;

class ServicesTest : public zuvo::test::MachineRootTest {
protected:
    std::string LogPath() const { return m_root.Path() + "/controls.log"; }

    // The test service as a table entry, in the given mode.
    void Install(const std::u16string& name, const std::string& mode, DWORD start = SERVICE_DEMAND_START) {
        std::string bin = std::string("\"") + ZUVO_TEST_SERVICE + "\" --log \"" + LogPath() + "\" --mode " + mode;
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(scm, nullptr);
        SC_HANDLE svc = CreateServiceW(scm, name.c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, start,
                                       SERVICE_ERROR_NORMAL, FromUtf8(bin).c_str(), nullptr, nullptr, nullptr, nullptr,
                                       nullptr);
        ASSERT_NE(svc, nullptr) << GetLastError();
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
    }

    static DWORD State(const std::u16string& name) {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS);
        SERVICE_STATUS st{};
        DWORD state = svc && QueryServiceStatus(svc, &st) ? st.dwCurrentState : 0;
        if (svc) CloseServiceHandle(svc);
        CloseServiceHandle(scm);
        return state;
    }

    // Polls the state until it is `want` or ten seconds have passed.
    static bool WaitForState(const std::u16string& name, DWORD want) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (State(name) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return State(name) == want;
    }

    std::vector<std::string> Controls() const {
        std::ifstream in(LogPath());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    static zuvo::test::ProgramResult Sc(std::vector<std::string> args) {
        args.insert(args.begin(), ZUVO_SC_TOOL);
        return zuvo::test::RunProgram(args);
    }
};

TEST_F(ServicesTest, ToolStartsSuspendsResumesAndStopsAServiceThroughItsHandler) {
    Install(u"ZuvoTest", "normal");
    ASSERT_EQ(Sc({"start", "ZuvoTest"}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    EXPECT_NE(Sc({"query", "ZuvoTest"}).output.find("STATE\t4 RUNNING"), std::string::npos);

    struct Step {
        const char* verb;
        DWORD state;
    };
    for (Step step :
         {Step{"suspend", SERVICE_PAUSED}, Step{"resume", SERVICE_RUNNING}, Step{"stop", SERVICE_STOPPED}}) {
        auto r = Sc({step.verb, "ZuvoTest"});
        EXPECT_EQ(r.exitCode, 0) << step.verb;
        EXPECT_TRUE(WaitForState(u"ZuvoTest", step.state)) << step.verb;
    }
    EXPECT_EQ(Controls(), (std::vector<std::string>{"2", "3", "1"}));
    // A stopped service is started again as a fresh process.
    ASSERT_EQ(Sc({"start", "ZuvoTest"}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    EXPECT_EQ(Sc({"stop", "ZuvoTest"}).exitCode, 0);
    EXPECT_TRUE(WaitForState(u"ZuvoTest", SERVICE_STOPPED));
}

TEST_F(ServicesTest, ServiceWhoseProcessEndsWithoutReportingReadsStopped) {
    Install(u"Early", "exit-early");
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = OpenServiceW(scm, u"early", SERVICE_ALL_ACCESS);  // names ignore case
    ASSERT_NE(svc, nullptr);
    ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
    ASSERT_TRUE(WaitForState(u"Early", SERVICE_STOPPED));
    SERVICE_STATUS st{};
    ASSERT_TRUE(QueryServiceStatus(svc, &st));
    EXPECT_EQ(st.dwWin32ExitCode, ERROR_PROCESS_ABORTED);
    // Controls to a dead service fail as to a stopped one.
    EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
}

TEST_F(ServicesTest, ProgramStartedByHandIsNotAService) {
    auto r = zuvo::test::RunProgram({ZUVO_TEST_SERVICE, "--log", LogPath()});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.output, "1063\n");  // ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
}

TEST_F(ServicesTest, ErrorCodesCallersRelyOn) {
    Install(u"Svc", "normal");
    Install(u"Off", "normal", SERVICE_DISABLED);
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = OpenServiceW(scm, u"Svc", SERVICE_ALL_ACCESS);
    SC_HANDLE off = OpenServiceW(scm, u"Off", SERVICE_ALL_ACCESS);
    SC_HANDLE queryOnly = OpenServiceW(scm, u"Svc", SERVICE_QUERY_STATUS);
    ASSERT_TRUE(svc && off && queryOnly);
    SERVICE_STATUS st{};

    EXPECT_EQ(OpenServiceW(scm, u"NoSuchService", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_FALSE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_FALSE(StartServiceW(off, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
    EXPECT_FALSE(StartServiceW(queryOnly, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateServiceW(scm, u"svc", nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                             SERVICE_ERROR_NORMAL, u"/bin/true", nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);
    EXPECT_FALSE(QueryServiceStatus(scm, &st));  // a manager handle is not a service handle
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
    EXPECT_FALSE(StartServiceW(svc, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
    ASSERT_TRUE(WaitForState(u"Svc", SERVICE_RUNNING));
    EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_TRUE(WaitForState(u"Svc", SERVICE_STOPPED));

    for (SC_HANDLE h : {svc, off, queryOnly, scm}) EXPECT_TRUE(CloseServiceHandle(h));
    EXPECT_FALSE(CloseServiceHandle(scm));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ServicesTest, ConfigurationReadsBackWithItsSizeProbeAndChangesOnlyWhatIsGiven) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = CreateServiceW(scm, u"Cfg", u"Config test", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, u"C:\\Program Files\\x.exe -s", nullptr,
                                   nullptr, u"Dhcp\0Tcpip\0", nullptr, nullptr);
    ASSERT_NE(svc, nullptr);
    ASSERT_TRUE(ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(QueryServiceConfigW(svc, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(needed, sizeof(QUERY_SERVICE_CONFIGW));
    std::vector<unsigned char> buf(needed);
    auto* cfg = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data());
    EXPECT_FALSE(QueryServiceConfigW(svc, cfg, needed - 1, &needed));
    ASSERT_TRUE(QueryServiceConfigW(svc, cfg, needed, &needed));
    EXPECT_EQ(cfg->dwStartType, SERVICE_DISABLED);
    EXPECT_EQ(cfg->dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    EXPECT_EQ(std::u16string(cfg->lpBinaryPathName), u"C:\\Program Files\\x.exe -s");
    EXPECT_EQ(std::u16string(cfg->lpDisplayName), u"Config test");
    EXPECT_EQ(std::u16string(cfg->lpDependencies), u"Dhcp");
    EXPECT_EQ(std::u16string(cfg->lpDependencies + 5), u"Tcpip");
    EXPECT_EQ(cfg->lpDependencies[10], u'\0');

    // The tool shows and changes the same entry.
    EXPECT_EQ(Sc({"config", "Cfg", "--start", "auto", "--depend", "Wlansvc"}).exitCode, 0);
    auto q = Sc({"query", "Cfg"});
    EXPECT_NE(q.output.find("START_TYPE\t2 auto"), std::string::npos) << q.output;
    EXPECT_NE(q.output.find("DEPENDENCIES\tWlansvc\n"), std::string::npos) << q.output;
    EXPECT_EQ(Sc({"query", "Nope"}).exitCode, 1);
    EXPECT_EQ(Sc({"config", "Cfg", "--start", "sometimes"}).exitCode, 2);
    EXPECT_EQ(Sc({"--help"}).exitCode, 0);
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
}

TEST_F(ServicesTest, SimulatedServiceStartsAfterItsDelayAndStopsAtOnce) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\Wlansvc", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD values[][2] = {{SERVICE_WIN32_SHARE_PROCESS, 0}, {SERVICE_AUTO_START, 0}, {1, 0}, {300, 0}};
    const char16_t* names[] = {u"Type", u"Start", u"Simulated", u"StartDelay"};
    for (int i = 0; i < 4; ++i) RegSetValueExW(key, names[i], 0, REG_DWORD, reinterpret_cast<BYTE*>(&values[i][0]), 4);
    RegCloseKey(key);
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = OpenServiceW(scm, u"Wlansvc", SERVICE_ALL_ACCESS);
    ASSERT_NE(svc, nullptr);
    SERVICE_STATUS st{};
    ASSERT_TRUE(QueryServiceStatus(svc, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_STOPPED);
    ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
    ASSERT_TRUE(QueryServiceStatus(svc, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_START_PENDING);
    EXPECT_TRUE(WaitForState(u"Wlansvc", SERVICE_RUNNING));
    EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_PAUSE, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_PAUSED);
    EXPECT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &st));
    EXPECT_EQ(st.dwCurrentState, SERVICE_STOPPED);
    // The machine itself can stop it (the tool's "stop Wlansvc").
    ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"Wlansvc", SERVICE_STOPPED));
    EXPECT_EQ(State(u"Wlansvc"), SERVICE_STOPPED);
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
}

}  // namespace
