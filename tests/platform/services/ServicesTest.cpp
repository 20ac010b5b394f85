// The service control manager: the tool and the API against a real service
// process, the error codes callers rely on, and the machine's simulated services.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "ScopedEnv.h"
#include "platform/EventLog.h"
#include "platform/KernelObject.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

using zuvo::text::FromUtf8;

class ServicesTest : public zuvo::test::MachineRootTest {
protected:
    std::string LogPath() const { return m_log.empty() ? m_root.Path() + "/controls.log" : m_log; }
    std::string m_log;  // when set, the log kept outside the machine root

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

// The power events a service hears, from the tool and from the machine,
// and the process the manager names for it.
TEST_F(ServicesTest, PowerEventsReachTheHandlerFromTheToolAndFromTheMachine) {
    // The machine's folder exists before the service watches it (an event
    // from before its start is not heard).
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_MACHINE_TOOL, "resume"}).exitCode, 0);
    Install(u"ZuvoTest", "normal");
    Install(u"Deaf", "no-power");
    EXPECT_EQ(Sc({"power", "ZuvoTest", "suspend"}).exitCode, 3);  // not running
    ASSERT_EQ(Sc({"start", "ZuvoTest"}).exitCode, 0);
    ASSERT_EQ(Sc({"start", "Deaf"}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    ASSERT_TRUE(WaitForState(u"Deaf", SERVICE_RUNNING));

    // The tool's events reach the handler before the tool ends.
    EXPECT_EQ(Sc({"power", "ZuvoTest", "suspend"}).exitCode, 0);
    EXPECT_EQ(Sc({"power", "ZuvoTest", "resume"}).exitCode, 0);
    EXPECT_EQ(Controls(), (std::vector<std::string>{"13 4", "13 7"}));
    struct BadCase {
        std::vector<std::string> args;
        int exitCode;
    } badCases[] = {
        {{"power", "ZuvoTest", "sleep"}, 2},
        {{"power", "ZuvoTest"}, 2},
        {{"power", "Deaf", "suspend"}, 3},
        {{"power", "Nope", "resume"}, 1},
    };
    for (const auto& c : badCases) EXPECT_EQ(Sc(c.args).exitCode, c.exitCode) << c.args.back();
    {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE deaf = OpenServiceW(scm, u"Deaf", SERVICE_ALL_ACCESS);
        EXPECT_FALSE(zuvo::services::SendPowerEvent(deaf, PBT_APMSUSPEND));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
        CloseServiceHandle(deaf);
        CloseServiceHandle(scm);
    }

    // The machine's events, as the system sends them: a suspend is asked
    // first, a resume is automatic before the user's. The deaf service hears none.
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_MACHINE_TOOL, "suspend"}).exitCode, 0);
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_MACHINE_TOOL, "resume"}).exitCode, 0);
    const std::vector<std::string> all{"13 4", "13 7", "13 0", "13 4", "13 18", "13 7"};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Controls() != all && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Controls(), all);

    // The service's process, while it runs, and none once it has stopped.
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = OpenServiceW(scm, u"ZuvoTest", SERVICE_QUERY_STATUS);
    ASSERT_NE(svc, nullptr);
    SERVICE_STATUS_PROCESS process{};
    DWORD needed = 0;
    EXPECT_FALSE(QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), 8, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, sizeof process);
    ASSERT_TRUE(
        QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process, &needed));
    EXPECT_EQ(process.dwCurrentState, SERVICE_RUNNING);
    ASSERT_NE(process.dwProcessId, 0u);
    std::ifstream cmdline("/proc/" + std::to_string(process.dwProcessId) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("--log"), std::string::npos);
    EXPECT_NE(Sc({"query", "ZuvoTest"}).output.find("PID\t" + std::to_string(process.dwProcessId) + "\n"),
              std::string::npos);
    for (const char* name : {"ZuvoTest", "Deaf"}) EXPECT_EQ(Sc({"stop", name}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_STOPPED));
    ASSERT_TRUE(
        QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process, &needed));
    EXPECT_EQ(process.dwProcessId, 0u);
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
}

// The machine's event log: one line per event, a line break inside the
// text included, in a file only the users who run services write.
TEST_F(ServicesTest, EventLogKeepsOneLinePerEvent) {
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_MACHINE_TOOL, "resume"}).exitCode, 0);  // the machine's folder
    HANDLE source = RegisterEventSourceW(nullptr, u"Tester");
    ASSERT_NE(source, nullptr);
    LPCWSTR first[] = {u"Service started"};
    LPCWSTR second[] = {u"two", u"parts\nforged\tline"};
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, first, nullptr));
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 2, 0, second, nullptr));
    EXPECT_TRUE(DeregisterEventSource(source));
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, first, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegisterEventSourceW(u"elsewhere", u"Tester"), nullptr);

    const std::string path = zuvo::eventlog::LogPath();
    EXPECT_EQ(path, m_root.Path() + "/machine/events.log");
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find('\t') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"Tester\tinformation\tService started",
                                               "Tester\terror\ttwo parts forged line"}));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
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

// A killed service's first thread may end before the others, which still hold
// its files (a single-instance lock): read stopped then, it would be started
// again into a lock its old process still holds.
TEST_F(ServicesTest, AServiceProcessWhoseFirstThreadEndedLivesUntilItsLastThreadHas) {
    Install(u"Linger", "linger");
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = OpenServiceW(scm, u"Linger", SERVICE_ALL_ACCESS);
    ASSERT_NE(svc, nullptr);
    ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
    // The process's id as it wrote it, then its first thread's end (its stat
    // reads a zombie).
    DWORD pid = 0;
    const auto firstEnded = [&] {
        if (pid == 0) std::ifstream(LogPath() + ".pid") >> pid;
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t close = line.rfind(')');
        return pid != 0 && close != std::string::npos && line.compare(close + 1, 3, " Z ") == 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!firstEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(firstEnded());
    SERVICE_STATUS_PROCESS st{};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&st), sizeof st, &needed));
    EXPECT_EQ(st.dwCurrentState, static_cast<DWORD>(SERVICE_START_PENDING));
    EXPECT_EQ(st.dwProcessId, pid);
    // Its last thread ends it.
    std::ofstream(LogPath() + ".release").put('\n');
    EXPECT_TRUE(WaitForState(u"Linger", SERVICE_STOPPED));
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
}

// A service's process may go on after reporting stopped, holding what it
// held while it ran (its single-instance lock): a start made meanwhile waits
// for it to end, so the new process finds the lock free and runs; a start
// whose old process does not end within the wait fails and says why.
TEST_F(ServicesTest, AStartRightAfterAStopWaitsForTheStoppedProcessToEnd) {
    Install(u"ZuvoTest", "hold-after-stop");
    const auto processOf = [] {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceW(scm, u"ZuvoTest", SERVICE_QUERY_STATUS);
        SERVICE_STATUS_PROCESS st{};
        DWORD needed = 0;
        const bool ok = svc && QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&st),
                                                    sizeof st, &needed);
        if (svc) CloseServiceHandle(svc);
        CloseServiceHandle(scm);
        return ok ? st.dwProcessId : 0;
    };
    ASSERT_EQ(Sc({"start", "ZuvoTest"}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    const DWORD first = processOf();
    ASSERT_NE(first, 0u);
    ASSERT_EQ(Sc({"stop", "ZuvoTest"}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_STOPPED));
    ASSERT_EQ(kill(static_cast<pid_t>(first), 0), 0) << "the stopped process ended before the starts";

    {
        // Its old process outlasts the wait (made short by the time scale).
        zuvo::test::ScopedEnv fast("ZUVO_TIME_SCALE", "1000");
        const auto refused = zuvo::test::RunProgram({ZUVO_SC_TOOL, "start", "ZuvoTest"}, true);
        EXPECT_EQ(refused.exitCode, 3);
        EXPECT_NE(refused.output.find("already running (error 1056)"), std::string::npos) << refused.output;
        EXPECT_EQ(State(u"ZuvoTest"), static_cast<DWORD>(SERVICE_STOPPED));
    }

    // Its old process ends a moment after the start began.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(LogPath() + ".release").put('\n');
    });
    const auto started = Sc({"start", "ZuvoTest"});
    release.join();
    EXPECT_EQ(started.exitCode, 0) << started.output;
    EXPECT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    EXPECT_NE(processOf(), first);
    EXPECT_EQ(Sc({"stop", "ZuvoTest"}).exitCode, 0);
    EXPECT_TRUE(WaitForState(u"ZuvoTest", SERVICE_STOPPED));
}

// A status the service reports while another writer keeps the status lock
// past its wait (a starter whose write of the start's record stalls on a
// busy disk) is recorded once the lock is free, not lost: the record would
// otherwise keep the older state for as long as the service runs.
TEST_F(ServicesTest, AStatusReportedWhileTheLockIsHeldPastItsWaitIsRecordedOnceItIsFree) {
    Install(u"ZuvoTest", "normal");
    ASSERT_EQ(Sc({"start", "ZuvoTest"}).exitCode, 0);
    ASSERT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    std::string lockPath;
    for (const auto& entry : std::filesystem::directory_iterator(m_root.Path() + "/services"))
        if (entry.path().extension() == ".lock" && entry.path().filename().string().rfind("svc-", 0) == 0)
            lockPath = entry.path().string();
    ASSERT_FALSE(lockPath.empty());
    const int held = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The suspend's answer comes once the handler's report has stopped
    // waiting for the lock, which is still held.
    EXPECT_EQ(Sc({"suspend", "ZuvoTest"}).exitCode, 0);
    EXPECT_EQ(State(u"ZuvoTest"), static_cast<DWORD>(SERVICE_RUNNING));
    close(held);
    EXPECT_TRUE(WaitForState(u"ZuvoTest", SERVICE_PAUSED));
    EXPECT_EQ(Sc({"resume", "ZuvoTest"}).exitCode, 0);
    EXPECT_TRUE(WaitForState(u"ZuvoTest", SERVICE_RUNNING));
    EXPECT_EQ(Sc({"stop", "ZuvoTest"}).exitCode, 0);
    EXPECT_TRUE(WaitForState(u"ZuvoTest", SERVICE_STOPPED));
}

// A root removed while its service stops (a test or a benchmark cleaning up)
// must stay gone: the service's last status write would make it again.
TEST_F(ServicesTest, AServiceWhoseRootWasRemovedWritesNothingThere) {
    char outside[] = "/tmp/zuvo-services-log-XXXXXX";
    ASSERT_NE(mkdtemp(outside), nullptr);
    m_log = std::string(outside) + "/controls.log";
    Install(u"Late", "stop-later");
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = OpenServiceW(scm, u"Late", SERVICE_ALL_ACCESS);
    ASSERT_NE(svc, nullptr);
    ASSERT_TRUE(StartServiceW(svc, 0, nullptr));
    ASSERT_TRUE(WaitForState(u"Late", SERVICE_RUNNING));
    SERVICE_STATUS_PROCESS st{};
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&st), sizeof st, &needed));
    const DWORD pid = st.dwProcessId;
    ASSERT_NE(pid, 0u);
    SERVICE_STATUS plain{};
    ASSERT_TRUE(ControlService(svc, SERVICE_CONTROL_STOP, &plain));
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);

    std::filesystem::remove_all(m_root.Path());
    std::ofstream(m_log + ".release").put('\n');
    // The process ends (gone, or a zombie its starter has not reaped yet, or
    // one being reaped). Its first look that finds it ended is the answer: a
    // second look could find its number taken by another process.
    const auto ended = [&] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(in, line)) return true;
        const size_t close = line.rfind(')');
        return close != std::string::npos &&
               (line.compare(close + 1, 3, " Z ") == 0 || line.compare(close + 1, 3, " X ") == 0);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool gone = false;
    while (!(gone = ended()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone);
    struct stat root {};
    EXPECT_NE(lstat(m_root.Path().c_str(), &root), 0) << "the service made its removed root again";
    std::filesystem::remove_all(outside);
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

    // The description: set, read back with its size probe, shown, removed.
    SERVICE_DESCRIPTIONW description{const_cast<LPWSTR>(u"Runs the test")};
    ASSERT_TRUE(ChangeServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, &description));
    EXPECT_FALSE(QueryServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<unsigned char> text(needed);
    ASSERT_TRUE(QueryServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, text.data(), needed, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<SERVICE_DESCRIPTIONW*>(text.data())->lpDescription), u"Runs the test");
    EXPECT_NE(Sc({"query", "Cfg"}).output.find("DESCRIPTION\tRuns the test\n"), std::string::npos);
    // A change of the rest keeps it; an empty one removes it.
    ASSERT_TRUE(ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(Sc({"query", "Cfg"}).output.find("DESCRIPTION\tRuns the test\n"), std::string::npos);
    description.lpDescription = nullptr;
    ASSERT_TRUE(ChangeServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, &description));
    EXPECT_NE(Sc({"query", "Cfg"}).output.find("DESCRIPTION\t\n"), std::string::npos);
    EXPECT_FALSE(ChangeServiceConfig2W(svc, 2, &description));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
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
