// The run folder and the service manager against members of the product's
// group: root never follows what a member plants, a member can neither forge
// nor stall what root relies on, each user gets what the rules give, and a
// started service takes nothing of its starter but what it is given.
//
// The tests with other users run as root, with two members made for the
// suite (one by primary group, one by a supplementary group) and `nobody`;
// they are skipped with a message otherwise.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "ScopedEnv.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

namespace fsys = std::filesystem;
using zuvo::text::FromUtf8;

constexpr uid_t kNobody = 65534;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The one file of `folder` whose name starts with "svc-" and ends with
// `suffix`; empty when there is none or more than one.
std::string ServiceFile(const std::string& folder, const std::string& suffix) {
    std::string found;
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("svc-", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            if (!found.empty()) return {};
            found = e.path().string();
        }
    }
    return found;
}

// Polls (bounded) until `done` holds.
template <typename F>
bool Eventually(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Becomes the user named args[0] ("nobody" without any group of the
// product): its primary group and every group the group database gives it.
bool BecomeUser(const std::string& name) {
    if (name == "nobody") return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
    struct passwd* pw = getpwnam(name.c_str());
    if (!pw) return false;
    uid_t uid = pw->pw_uid;
    gid_t gid = pw->pw_gid;
    return initgroups(name.c_str(), gid) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

// As user args[0]: plants a symbolic link args[1] -> args[2].
ZUVO_CHILD_ROLE(user_plants_link) {
    if (!BecomeUser(args.at(0))) return 100;
    return symlink(args.at(2).c_str(), args.at(1).c_str()) == 0 ? 0 : 1;
}

// As user args[0]: runs the program args[2..] with its output and errors in
// the file args[1], and exits with its code.
ZUVO_CHILD_ROLE(user_runs) {
    int out = open(args.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || !BecomeUser(args.at(0))) return 100;
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (size_t i = 2; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return 101;
}

// As user args[0]: sends the control args[2] straight to the control socket
// args[1]; exits with the answer (200 and up: could not ask).
ZUVO_CHILD_ROLE(user_sends_control) {
    if (!BecomeUser(args.at(0))) return 200;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, args.at(1).c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 201;
    uint32_t control = static_cast<uint32_t>(std::stoul(args.at(2)));
    if (send(fd, &control, sizeof control, MSG_NOSIGNAL) != sizeof control) return 202;
    pollfd p{fd, POLLIN, 0};
    uint32_t answer = 0;
    if (poll(&p, 1, 20000) != 1 || recv(fd, &answer, sizeof answer, 0) != sizeof answer) return 203;
    return answer < 200 ? static_cast<int>(answer) : 204;
}

// As user args[0]: tries to forge the service's files in the services
// folder: args[1] the status record, args[2] the control socket, args[3] the
// status lock. Exits with a bit for each attempt that worked.
ZUVO_CHILD_ROLE(user_forges) {
    if (!BecomeUser(args.at(0))) return 100;
    const std::string &status = args.at(1), &sock = args.at(2), &lock = args.at(3);
    const std::string folder = fsys::path(status).parent_path().string();
    int worked = 0;
    if (int fd = open(status.c_str(), O_WRONLY); fd >= 0) worked |= 1, close(fd);
    if (int fd = open((folder + "/forged").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666); fd >= 0) worked |= 2, close(fd);
    if (rename(status.c_str(), (folder + "/moved").c_str()) == 0) worked |= 4;
    if (unlink(sock.c_str()) == 0) worked |= 8;
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (folder + "/fake.sock").c_str(), sizeof addr.sun_path - 1);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) worked |= 16;
    if (int fd = open(lock.c_str(), O_RDONLY); fd >= 0) worked |= 32, close(fd);
    return worked;
}

// As user args[0]: holds the lock file args[1] until the file args[3]
// appears, after making args[2]. Exits 3 when it cannot open the lock.
ZUVO_CHILD_ROLE(user_holds_lock) {
    if (!BecomeUser(args.at(0))) return 100;
    int fd = open(args.at(1).c_str(), O_RDONLY);
    if (fd < 0) return 3;
    if (flock(fd, LOCK_EX) != 0) return 4;
    std::ofstream(args.at(2)) << "held";
    for (int i = 0; i < 6000 && access(args.at(3).c_str(), F_OK) != 0; ++i) usleep(10000);
    return 0;
}

// Runs a child role and gives its exit code; one still running after a
// generous bound is killed and reported as hanging (-2).
int RunBounded(const std::string& role, const std::vector<std::string>& args) {
    zuvo::test::ChildProcess child(role, args);
    for (int i = 0; i < 6000; ++i) {
        if (child.HasExited()) return child.Wait();
        usleep(10000);
    }
    child.Kill(SIGKILL);
    child.Wait();
    return -2;
}

class ServiceFixture : public zuvo::test::MachineRootTest {
protected:
    std::string LogPath() const { return m_root.Path() + "/controls.log"; }

    // The test service as a table entry; `extra` goes on its command line.
    void Install(const std::u16string& name, const std::string& extra = {}) {
        std::string bin = std::string("\"") + ZUVO_TEST_SERVICE + "\" --log \"" + LogPath() + "\" --mode normal" +
                          extra;
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(scm, nullptr);
        SC_HANDLE svc = CreateServiceW(scm, name.c_str(), nullptr, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                       SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, FromUtf8(bin).c_str(), nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(svc, nullptr) << GetLastError();
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
    }

    // Start, a control, or a query (control 0) through the API; the last error.
    static DWORD Act(const std::u16string& name, DWORD control, DWORD* state = nullptr) {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_ALL_ACCESS);
        DWORD err = GetLastError();
        SERVICE_STATUS st{};
        if (svc) {
            BOOL ok = control == kStart ? StartServiceW(svc, 0, nullptr)
                      : control == 0    ? QueryServiceStatus(svc, &st)
                                        : ControlService(svc, control, &st);
            err = ok ? ERROR_SUCCESS : GetLastError();
            if (control != kStart && state) *state = st.dwCurrentState;
            CloseServiceHandle(svc);
        }
        CloseServiceHandle(scm);
        return err;
    }
    static constexpr DWORD kStart = 0xFFFFFFFFu;

    static DWORD State(const std::u16string& name) {
        DWORD state = 0;
        return Act(name, 0, &state) == ERROR_SUCCESS ? state : 0;
    }

    static bool WaitForState(const std::u16string& name, DWORD want) {
        return Eventually([&] { return State(name) == want; });
    }

    std::vector<std::string> Controls() const {
        std::ifstream in(LogPath());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    std::string ServicesFolder() const { return m_root.Path() + "/services"; }
    std::string RunFolder() const { return m_root.Path() + "/run"; }
};

// Tests with other users: two members of a group made for the suite, and
// `nobody`.
class SecondUsers : public zuvo::test::SecondUsersOf<ServiceFixture> {};

TEST_F(SecondUsers, RootRefusesALinkAMemberPlantsAtAnyNameItOpensInTheRunFolder) {
    // What a member would like root to overwrite, widen or cut to nothing.
    const std::string target = m_root.Path() + "/precious";
    std::ofstream(target) << "precious\n";
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // A simulated service's record and lock are the names root rewrites
    // there; a first write shows their names.
    ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"SimLinked", nullptr, SERVICE_DEMAND_START, 0, nullptr));
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"SimLinked", SERVICE_STOPPED));
    const std::string status = ServiceFile(RunFolder(), ".status");
    ASSERT_FALSE(status.empty());
    const std::string statusLock = status.substr(0, status.size() - 7) + ".lock";
    ASSERT_EQ(unlink(statusLock.c_str()), 0);
    std::string iniHost;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Linked.ini", iniHost));
    const std::string run = RunFolder();

    struct Case {
        const char* what;
        std::string name;  // planted at
        bool hardLink;     // planted by root as a second name of the target (a member may not)
        std::function<bool()> open;
        bool refused;  // the open fails with ERROR_ACCESS_DENIED (else: it may work, never through the link)
    } cases[] = {
        {"named mutex", run + "/mutex.Linked", false,
         [] { return CreateMutexW(nullptr, FALSE, u"Global\\Linked") != nullptr; }, true},
        {"named mutex, hard link", run + "/mutex.Hard", true,
         [] { return CreateMutexW(nullptr, FALSE, u"Global\\Hard") != nullptr; }, true},
        {"named event", run + "/event.Linked", false,
         [] { return CreateEventW(nullptr, TRUE, TRUE, u"Global\\Linked") != nullptr; }, true},
        {"named event's FIFO", run + "/eventfifo.Fifo", false,
         [] { return CreateEventW(nullptr, TRUE, TRUE, u"Global\\Fifo") != nullptr; }, true},
        {"section", run + "/section.Linked", false,
         [] {
             return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Global\\Linked") !=
                    nullptr;
         },
         true},
        {"section, hard link", run + "/section.Hard", true,
         [] {
             return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Global\\Hard") !=
                    nullptr;
         },
         true},
        {"status lock", statusLock, false,
         [] { return zuvo::services::SetSimulatedServiceState(u"SimLinked", SERVICE_RUNNING) != FALSE; }, true},
        {"status temporary", status + ".tmp." + std::to_string(getpid()), false,
         [] { return zuvo::services::SetSimulatedServiceState(u"SimLinked", SERVICE_STOPPED) != FALSE; }, false},
        {"ini file's lock", zuvo::machine::RunObjectPath("ini", FromUtf8(iniHost).c_str()), false,
         [] { return WritePrivateProfileStringW(u"S", u"K", u"v", u"C:\\Linked.ini") != FALSE; }, false},
    };
    for (const auto& c : cases) {
        for (const std::string& member : Members()) {
            SCOPED_TRACE(std::string(c.what) + " planted for " + member);
            if (c.hardLink) {
                ASSERT_EQ(link(target.c_str(), c.name.c_str()), 0);
            } else {
                ASSERT_EQ(RunBounded("user_plants_link", {member, c.name, target}), 0);
            }
            SetLastError(ERROR_SUCCESS);
            bool opened = c.open();
            if (c.refused) {
                EXPECT_FALSE(opened);
                EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            }
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(ReadAll(target), "precious\n");
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, 0u);
            // The planted name is still the member's (or gone), never followed.
            struct stat planted {};
            if (lstat(c.name.c_str(), &planted) == 0 && !c.hardLink) {
                EXPECT_TRUE(S_ISLNK(planted.st_mode));
            }
            unlink(c.name.c_str());
        }
    }
    // The run folder is sticky: a member cannot replace another's names.
    struct stat st {};
    ASSERT_EQ(stat(run.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_ISVTX);
}

TEST_F(SecondUsers, AMembersForgedStatusRecordAndControlSocketChangeNothingRootReliesOn) {
    Install(u"Guarded");
    ASSERT_EQ(Act(u"Guarded", kStart), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(u"Guarded", SERVICE_RUNNING));
    const std::string status = ServiceFile(ServicesFolder(), ".status");
    const std::string sock = ServiceFile(ServicesFolder(), ".sock");
    const std::string lock = ServiceFile(ServicesFolder(), ".lock");
    ASSERT_FALSE(status.empty() || sock.empty() || lock.empty());
    // Neither member can write, make, move or remove anything there, nor
    // open the lock; a record under the old name in the run folder is
    // nobody's concern.
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(RunBounded("user_forges", {member, status, sock, lock}), 0);
    }
    const std::string old = RunFolder() + "/" + fsys::path(status).filename().string();
    EXPECT_EQ(RunBounded("user_runs", {s_primary, m_root.Path() + "/out", "/usr/bin/touch", old}), 0);
    EXPECT_EQ(State(u"Guarded"), SERVICE_RUNNING);
    EXPECT_EQ(Act(u"Guarded", kStart), ERROR_SERVICE_ALREADY_RUNNING);

    // A socket the service does not serve gets no control, even one root
    // made: the caller checks who listens.
    ASSERT_EQ(rename(sock.c_str(), (sock + ".real").c_str()), 0);
    int impostor = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(impostor, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(impostor, 4), 0);
    EXPECT_EQ(Act(u"Guarded", SERVICE_CONTROL_STOP), ERROR_SERVICE_REQUEST_TIMEOUT);
    pollfd p{impostor, POLLIN, 0};
    if (poll(&p, 1, 0) == 1) {
        int conn = accept(impostor, nullptr, nullptr);
        uint32_t request = 0;
        EXPECT_LE(recv(conn, &request, sizeof request, MSG_DONTWAIT), 0) << "the impostor was sent a control";
        close(conn);
    }
    close(impostor);
    ASSERT_EQ(rename((sock + ".real").c_str(), sock.c_str()), 0);

    // The real service still runs and is stopped by root's control.
    EXPECT_EQ(Act(u"Guarded", SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(u"Guarded", SERVICE_STOPPED));
    EXPECT_EQ(Controls(), std::vector<std::string>{"1"});
}

TEST_F(SecondUsers, AMemberHoldingAStatusLockStallsNobodyPastItsDeadline) {
    // A program's service: a member cannot even open its lock, and root's
    // suspend (whose handler reports through the lock) goes through.
    Install(u"Locked");
    ASSERT_EQ(Act(u"Locked", kStart), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(u"Locked", SERVICE_RUNNING));
    const std::string programLock = ServiceFile(ServicesFolder(), ".lock");
    ASSERT_FALSE(programLock.empty());
    // A simulated service's lock is in the run folder, which members write.
    ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"SimLocked", nullptr, SERVICE_DEMAND_START, 0, nullptr));
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"SimLocked", SERVICE_RUNNING));
    const std::string simulatedLock = ServiceFile(RunFolder(), ".lock");
    ASSERT_FALSE(simulatedLock.empty());
    const std::string exchange = m_root.Path() + "/exchange";
    ASSERT_EQ(mkdir(exchange.c_str(), 0777), 0);
    ASSERT_EQ(chmod(exchange.c_str(), 0777), 0);

    struct Case {
        const char* what;
        std::string lock;
        bool memberOpens;
        std::function<DWORD()> rootActs;  // the last error
        DWORD expected;
    } cases[] = {
        {"program's status lock", programLock, false, [] { return Act(u"Locked", SERVICE_CONTROL_PAUSE); },
         ERROR_SUCCESS},
        {"simulated service's status lock", simulatedLock, true,
         [] {
             return zuvo::services::SetSimulatedServiceState(u"SimLocked", SERVICE_STOPPED) ? ERROR_SUCCESS
                                                                                            : GetLastError();
         },
         ERROR_SERVICE_DATABASE_LOCKED},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string held = exchange + "/held" + std::to_string(n),
                          release = exchange + "/release" + std::to_string(n);
        ++n;
        zuvo::test::ChildProcess holder("user_holds_lock", {s_supplementary, c.lock, held, release});
        if (c.memberOpens) {
            ASSERT_TRUE(Eventually([&] { return access(held.c_str(), F_OK) == 0; }));
        } else {
            EXPECT_EQ(holder.Wait(), 3);
        }
        // Ends (bounded here only so that a fault fails instead of hanging).
        auto acting = std::async(std::launch::async, c.rootActs);
        ASSERT_EQ(acting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        EXPECT_EQ(acting.get(), c.expected);
        std::ofstream(release) << "go";
        if (c.memberOpens) {
            EXPECT_EQ(holder.Wait(), 0);
        }
    }
    EXPECT_TRUE(WaitForState(u"Locked", SERVICE_PAUSED));
    // Once let go, the simulated service's lock serves root again.
    EXPECT_TRUE(zuvo::services::SetSimulatedServiceState(u"SimLocked", SERVICE_STOPPED));
    EXPECT_EQ(Act(u"Locked", SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(u"Locked", SERVICE_STOPPED));
}

TEST_F(SecondUsers, EachUserGetsWhatTheRulesGiveAndARefusalIsError5) {
    Install(u"Ruled");
    ASSERT_EQ(Act(u"Ruled", kStart), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(u"Ruled", SERVICE_RUNNING));
    ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"SimRuled", nullptr, SERVICE_DEMAND_START, 0, nullptr));
    const std::string sock = ServiceFile(ServicesFolder(), ".sock");
    ASSERT_FALSE(sock.empty());
    const std::string out = m_root.Path() + "/out";

    // Through the tool: members query a program's service and are refused
    // everything that changes it, in words and as error 5; the simulated
    // machine's services keep their rules (members start and stop them).
    struct ToolCase {
        std::string user;
        std::vector<std::string> args;
        int exitCode;
        const char* says;  // in the tool's output, or empty
    } toolCases[] = {
        {s_primary, {"query", "Ruled"}, 0, "STATE\t4 RUNNING"},
        {s_supplementary, {"query", "Ruled"}, 0, "STATE\t4 RUNNING"},
        {s_primary, {"stop", "Ruled"}, 3, "stop Ruled: access denied"},
        {s_supplementary, {"stop", "Ruled"}, 3, "(error 5)"},
        {s_supplementary, {"suspend", "Ruled"}, 3, "(error 5)"},
        {s_supplementary, {"start", "Ruled"}, 3, "(error 5)"},
        {s_supplementary, {"power", "Ruled", "suspend"}, 3, "(error 5)"},
        {s_primary, {"power", "Ruled", "resume"}, 3, "power Ruled: access denied"},
        {s_supplementary, {"start", "SimRuled"}, 0, ""},
        {s_primary, {"stop", "SimRuled"}, 0, "STATE\t1 STOPPED"},
        {"nobody", {"query", "Ruled"}, -1, ""},  // -1: any failure
    };
    for (const auto& c : toolCases) {
        SCOPED_TRACE(c.user + " " + c.args.at(0) + " " + c.args.at(1));
        std::vector<std::string> args{c.user, out, ZUVO_SC_TOOL};
        args.insert(args.end(), c.args.begin(), c.args.end());
        int rc = RunBounded("user_runs", args);
        std::string said = ReadAll(out);
        if (c.exitCode >= 0) {
            EXPECT_EQ(rc, c.exitCode) << said;
        } else {
            EXPECT_TRUE(rc != 0 && rc != -2) << said;
        }
        if (*c.says) {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
    }

    // Straight to the socket: the service's own check gives members the
    // interrogation only; everything else is answered with error 5, and
    // other users do not reach the socket at all.
    struct SocketCase {
        std::string user;
        DWORD control;
        int answer;
    } socketCases[] = {
        {s_primary, SERVICE_CONTROL_INTERROGATE, 0},    {s_supplementary, SERVICE_CONTROL_INTERROGATE, 0},
        {s_supplementary, SERVICE_CONTROL_STOP, 5},     {s_primary, SERVICE_CONTROL_PAUSE, 5},
        {s_supplementary, SERVICE_CONTROL_SHUTDOWN, 5}, {s_primary, SERVICE_CONTROL_POWEREVENT, 5},
        {"nobody", SERVICE_CONTROL_INTERROGATE, 201},
    };
    for (const auto& c : socketCases) {
        SCOPED_TRACE(c.user + " control " + std::to_string(c.control));
        EXPECT_EQ(RunBounded("user_sends_control", {c.user, sock, std::to_string(c.control)}), c.answer);
    }
    EXPECT_EQ(State(u"Ruled"), SERVICE_RUNNING);
    EXPECT_EQ(Controls(), (std::vector<std::string>{"4", "4"}));
    EXPECT_EQ(Act(u"Ruled", SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(u"Ruled", SERVICE_STOPPED));
}

// Without other users.

TEST_F(ServiceFixture, AStartedServiceHoldsNoDescriptorOfItsStarterAndGetsACleanEnvironment) {
    const std::string environ = m_root.Path() + "/environ";
    Install(u"Clean", " --environ \"" + environ + "\"");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);  // inheritable, as a caller's pipe may be
    int file = open((m_root.Path() + "/held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    zuvo::test::ScopedEnv secret("ZUVO_CALLER_SECRET", "1");
    zuvo::test::ScopedEnv scale("ZUVO_TIME_SCALE", "1");
    zuvo::test::ScopedEnv lang("LANG", "C.UTF-8");
    ASSERT_EQ(Act(u"Clean", kStart), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForState(u"Clean", SERVICE_RUNNING));
    ASSERT_TRUE(Eventually([&] { return ReadAll(environ).find("--\n") != std::string::npos; }));
    // Our end closed, the pipe reads its end: nobody else holds it.
    close(pipeFds[1]);
    pollfd p{pipeFds[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    char byte;
    EXPECT_EQ(read(pipeFds[0], &byte, 1), 0);
    close(pipeFds[0]);
    close(file);

    std::string text = ReadAll(environ);
    std::string vars = text.substr(0, text.find("--\n")), fds = text.substr(text.find("--\n") + 3);
    EXPECT_EQ(fds, "") << "descriptors the service got from its starter";
    std::vector<std::string> lines;
    std::istringstream in(vars);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('=')));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"LANG", "PATH", "ZUVO_ROOT", "ZUVO_SERVICE_ARGC", "ZUVO_SERVICE_NAME",
                                               "ZUVO_TIME_SCALE"}));
    EXPECT_NE(vars.find("ZUVO_ROOT=" + m_root.Path() + "\n"), std::string::npos);
    EXPECT_EQ(Act(u"Clean", SERVICE_CONTROL_STOP), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForState(u"Clean", SERVICE_STOPPED));
}

TEST_F(ServiceFixture, LeftoverStatusTemporariesAreSweptAtTheNextStart) {
    Install(u"Swept");
    ASSERT_TRUE(zuvo::services::InstallSimulatedService(u"SimSwept", nullptr, SERVICE_DEMAND_START, 0, nullptr));
    // A writer that is gone, and one that lives (the first process).
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // And one that was killed and is not yet reaped (as a killed service
    // whose parent does not reap it): ended all the same.
    pid_t unreaped = fork();
    if (unreaped == 0) _exit(0);
    ASSERT_GT(unreaped, 0);
    ASSERT_TRUE(Eventually([&] {
        std::ifstream stat("/proc/" + std::to_string(unreaped) + "/stat");
        std::string line;
        return std::getline(stat, line) && line.find(") Z ") != std::string::npos;
    }));
    struct Case {
        const char* name;
        std::u16string service;
        std::string folder;
    } cases[] = {
        {"program", u"Swept", ServicesFolder()},
        {"simulated", u"SimSwept", RunFolder()},
    };
    auto sc = [](std::vector<std::string> args) {
        args.insert(args.begin(), ZUVO_SC_TOOL);
        return zuvo::test::RunProgram(args).exitCode;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = zuvo::text::ToUtf8(c.service);
        ASSERT_EQ(sc({"start", name}), 0);
        ASSERT_TRUE(WaitForState(c.service, SERVICE_RUNNING));
        ASSERT_EQ(sc({"stop", name}), 0);
        ASSERT_TRUE(WaitForState(c.service, SERVICE_STOPPED));
        const std::string status = ServiceFile(c.folder, ".status");
        ASSERT_FALSE(status.empty());
        const std::string dead = status + ".tmp." + std::to_string(gone), live = status + ".tmp.1";
        const std::string zombie = status + ".tmp." + std::to_string(unreaped);
        std::ofstream(dead) << "half";
        std::ofstream(live) << "half";
        std::ofstream(zombie) << "half";
        ASSERT_EQ(sc({"start", name}), 0);
        EXPECT_NE(access(dead.c_str(), F_OK), 0) << "a dead writer's temporary was kept";
        EXPECT_NE(access(zombie.c_str(), F_OK), 0) << "an unreaped writer's temporary was kept";
        EXPECT_EQ(access(live.c_str(), F_OK), 0) << "a live writer's temporary was removed";
        unlink(live.c_str());
        ASSERT_TRUE(WaitForState(c.service, SERVICE_RUNNING));
        EXPECT_EQ(sc({"stop", name}), 0);
        EXPECT_TRUE(WaitForState(c.service, SERVICE_STOPPED));
    }
    waitpid(unreaped, nullptr, 0);
}

// The machine's start is the owner's: a member is refused and starts
// nothing, and a boot id a member made is not trusted.
TEST_F(SecondUsers, AMemberNeitherStartsTheMachinesServicesNorKeepsItsBootId) {
    Install(u"AutoStarted");
    {
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE svc = OpenServiceW(scm, u"AutoStarted", SERVICE_ALL_ACCESS);
        ASSERT_TRUE(ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        CloseServiceHandle(svc);
        CloseServiceHandle(scm);
    }
    ASSERT_FALSE(zuvo::services::ProgramServicesFolder(true).empty());
    const std::string out = m_root.Path() + "/out";
    const std::string bootId = ServicesFolder() + "/boot-id";
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(RunBounded("user_runs", {member, out, ZUVO_SC_TOOL, "boot", "--once"}), 3);
        EXPECT_NE(ReadAll(out).find("only root and the machine root's owner"), std::string::npos) << ReadAll(out);
        EXPECT_EQ(State(u"AutoStarted"), static_cast<DWORD>(SERVICE_STOPPED));
        EXPECT_FALSE(fsys::exists(bootId));
    }
    // A boot id of a member's (root made the file for the test: a member
    // cannot make names in the services folder).
    {
        std::ofstream(bootId) << "old\n";
        ASSERT_EQ(chown(bootId.c_str(), zuvo::test::UidOf(s_primary), static_cast<gid_t>(-1)), 0);
    }
    zuvo::test::ScopedEnv boot("ZUVO_BOOT_ID", "new");
    zuvo::services::AutomaticStartReport report;
    EXPECT_FALSE(zuvo::services::StartAutomaticServices(true, &report));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(State(u"AutoStarted"), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(ReadAll(bootId), "old\n");
}

}  // namespace
