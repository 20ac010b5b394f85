// Who may do what with Warden running as the service of a shared machine
// root: members of the product's group call its operations but may not
// start, stop or send it power events; a user outside the group does not
// reach it at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CClientSessions.h"
#include "CMachineProperty.h"
#include "CZuvoEngParser.h"
#include "CallbackEventName.h"
#include "EngineMachines.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "NCommonExports.h"
#include "NRegEntries.h"
#include "RunProgram.h"
#include "SanitizedBuild.h"
#include "ScopedEnv.h"
#include "SecondUsersFixture.h"
#include "WardenLib.h"
#include "WardenServiceState.h"
#include "platform/AtlBase.h"
#include "platform/ComWire.h"
#include "platform/MachineModel.h"
#include "platform/PrivateEvent.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Sync.h"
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

// Starts Warden as the service of the machine root at `root` and checks
// who reaches it and who changes it.
void CheckWhoReachesWarden(const std::string& root, const std::string& primary, const std::string& supplementary) {
    const std::string scenario = root + "/scenario.json";
    std::ofstream(scenario) << zuvo::test::machines::kNoWifiAdapter;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(scenario, error)) << error;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);
    ASSERT_EQ(ChangeWarden(EChange::Start), 0u);
    ASSERT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_RUNNING; })) << zuvo::test::WardenStartReport();

    struct SCase {
        std::string user;
        std::string role;
        std::vector<std::string> extra;
        int exitCode;
    };
    const std::vector<SCase> cases{
        {primary, "warden_user_calls", {}, 0},          {supplementary, "warden_user_calls", {}, 0},
        {"nobody", "warden_user_calls", {}, -1},  // -1: refused or not reached
        {primary, "warden_user_changes", {"stop"}, 5},  {supplementary, "warden_user_changes", {"power"}, 5},
        {primary, "warden_user_changes", {"power"}, 5}, {supplementary, "warden_user_changes", {"start"}, 5},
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

TEST_F(WardenUsers, MembersCallButNeitherStartStopNorPowerAndStrangersDoNotConnect) {
    CheckWhoReachesWarden(m_root.Path(), s_primary, s_supplementary);
}

// A machine root of 200 characters, its class's socket name far past what a
// socket's name may be: the same rights hold.
TEST_F(WardenUsers, InARootOf200CharactersMembersCallAndStrangersDoNotConnect) {
    std::string root = m_root.Path();
    struct group* g = getgrnam(s_group.c_str());
    ASSERT_NE(g, nullptr);
    while (root.size() < 200) {
        root += "/" + std::string(std::min<size_t>(60, 199 - root.size()), 'r');
        ASSERT_EQ(mkdir(root.c_str(), 0750), 0) << root;
        ASSERT_EQ(chown(root.c_str(), 0, g->gr_gid), 0);
        ASSERT_EQ(chmod(root.c_str(), 02750), 0);
    }
    ASSERT_EQ(root.size(), 200u);
    zuvo::test::ScopedEnv env("ZUVO_ROOT", root);
    ASSERT_FALSE(zuvo::machine::RunPath().empty());
    CheckWhoReachesWarden(root, s_primary, s_supplementary);
}

// ---- a session's callback events ----

// The public events every session has.
constexpr int kPublicEvents[] = {1, 2, 3, 4, 5, 7, 9};

bool SignAppears(const std::string& path) {
    return RightsEventually([&] { return access(path.c_str(), F_OK) == 0; });
}

// Writes a sign file whole: a reader never sees it half written.
void WriteSign(const std::string& path, const std::string& text) {
    std::ofstream(path + ".tmp") << text;
    rename((path + ".tmp").c_str(), path.c_str());
}

std::string ReadSign(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// One call of the engine's COM object with a session key; the HRESULT.
template <class Out>
HRESULT CallWithKey(IZuvoEng* engine, HRESULT (IZuvoEng::*method)(VARIANT, VARIANT*), const std::string& key, Out& out,
                    bool (*decode)(const VARIANT&, Out*)) {
    ze::CIntKey in;
    in.SetIntKey(key);
    CComVariant request, answer;
    ze::CZuvoEngParser::IntKeyToVariant(in, &request);
    const HRESULT hr = (engine->*method)(request, &answer);
    decode(answer, &out);
    return hr;
}

std::string OpenPublicSession(IZuvoEng* engine) {
    ze::CIntKey in, out;
    in.SetIntKey("member-client");
    in.SetIsInternal(false);
    CComVariant request, answer;
    ze::CZuvoEngParser::IntKeyToVariant(in, &request);
    if (const HRESULT hr = engine->Init(request, &answer); hr != S_OK) {
        std::fprintf(stderr, "a member's Init: 0x%08X\n", static_cast<unsigned>(hr));
        return "";
    }
    ze::CZuvoEngParser::IntKeyFromVariant(answer, &out);
    return out.GetIntKey();
}

// As member args[0], with signs in folder args[1]: a session whose first
// event another member made first (its registration must fail), then a
// session with its own events (registered). Exit 0 when both went so.
ZUVO_CHILD_ROLE(warden_callback_client) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string signs = args.at(1);
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 99;
    zuvo::warden::RegisterZuvoEngProxy();
    IZuvoEng* engine = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                                             reinterpret_cast<void**>(&engine));
    if (FAILED(created)) {
        std::fprintf(stderr, "warden_callback_client: CoCreateInstance: 0x%08X\n", static_cast<unsigned>(created));
        return 2;
    }
    const std::string squatted = OpenPublicSession(engine);
    if (squatted.empty()) return 3;
    WriteSign(signs + "/squat-this", squatted);
    if (!SignAppears(signs + "/squatted")) return 4;
    ze::CErrorCode error;
    const HRESULT refused = CallWithKey(engine, &IZuvoEng::RegisterCallbacks, squatted, error,
                                        &ze::CZuvoEngParser::ErrorCodeFromVariant);
    if (refused != zuvo::warden::kOperationRefused) return 5;

    // A session of its own, its events made first as the SDK makes them.
    const std::string own = OpenPublicSession(engine);
    if (own.empty()) return 6;
    std::vector<HANDLE> events;
    for (int number : kPublicEvents) {
        HANDLE h = CreatePrivateEventW(nullptr, FALSE, FALSE, zuvo::test::CallbackEventName(number, own).c_str());
        if (!h) return 7;
        events.push_back(h);
    }
    const HRESULT registered = CallWithKey(engine, &IZuvoEng::RegisterCallbacks, own, error,
                                           &ze::CZuvoEngParser::ErrorCodeFromVariant);
    if (registered != S_OK) return 8;
    WriteSign(signs + "/try-this", own);
    if (!SignAppears(signs + "/tried")) return 9;
    for (HANDLE h : events) CloseHandle(h);
    engine->Release();
    return 0;
}

// As member args[0], with signs in folder args[1]: makes the first event of
// the other member's first session, then tries to open, make, set and wait
// on every event of its second one. Exit 0 when every try was refused.
ZUVO_CHILD_ROLE(warden_callback_squatter) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string signs = args.at(1);
    if (!SignAppears(signs + "/squat-this")) return 2;
    HANDLE squat = CreateEventW(nullptr, FALSE, FALSE,
                                zuvo::test::CallbackEventName(1, ReadSign(signs + "/squat-this")).c_str());
    if (!squat) return 3;
    WriteSign(signs + "/squatted", "made");
    if (!SignAppears(signs + "/try-this")) return 4;
    const std::string victim = ReadSign(signs + "/try-this");
    int reached = 0;
    for (int number : kPublicEvents) {
        const std::u16string name = zuvo::test::CallbackEventName(number, victim);
        for (HANDLE h : {OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str()),
                         CreateEventW(nullptr, FALSE, FALSE, name.c_str())}) {
            if (!h) continue;
            ++reached;
            SetEvent(h);
            WaitForSingleObject(h, 0);
            CloseHandle(h);
        }
    }
    WriteSign(signs + "/tried", "done");
    CloseHandle(squat);
    return reached == 0 ? 0 : 10 + reached;
}

// Warden run as a plain server (no service marker) with its standard error
// in the file args[0] and its standard output beside it, in "warden.stdout".
ZUVO_CHILD_ROLE(warden_plain_server) {
    const int err = open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) != STDERR_FILENO) return 100;
    close(err);
    const std::string said = (std::filesystem::path(args.at(0)).parent_path() / "warden.stdout").string();
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) != STDOUT_FILENO) return 100;
    close(out);
    const std::string program = std::string(ZUVO_BIN_DIR) + "/warden";
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    return 101;
}

// ---- the class's budgets ----

// The class's socket in the root's services folder; empty while none.
std::string WardenSocket(const std::string& root) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root + "/services", ec))
        if (e.path().filename().string().rfind("com-", 0) == 0 && e.path().extension() == ".sock")
            return e.path().string();
    return {};
}

// A connection to the socket that Warden admitted (its hello read); -1 when not.
int Admitted(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    uint8_t first[zuvo::com::wire::kHeaderBytes];
    zuvo::com::wire::Frame f;
    size_t used = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        recv(fd, first, sizeof first, MSG_WAITALL) != sizeof first ||
        zuvo::com::wire::ParseFrame(first, sizeof first, f, used) != zuvo::com::wire::ParseResult::Complete ||
        f.kind != zuvo::com::wire::Kind::Hello) {
        close(fd);
        return -1;
    }
    return fd;
}

// A call frame of `bytes` in all (a text argument to no object).
std::vector<uint8_t> CallFrameOf(size_t bytes) {
    std::vector<uint8_t> frame;
    size_t chars = bytes / 2;
    for (int round = 0; round < 4; ++round) {
        CComVariant text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocStringLen(nullptr, static_cast<UINT>(chars));
        for (size_t i = 0; i < chars; ++i) text.bstrVal[i] = u'a' + i % 26;
        frame.clear();
        zuvo::com::wire::AppendFrame(frame, zuvo::com::wire::Kind::Call, 1, 1, 1, &text);
        if (frame.size() <= bytes) break;
        chars -= (frame.size() - bytes + 1) / 2 + 1;
    }
    return frame;
}

// As member args[0]: opens 64 connections to Warden's socket args[1] and on
// each admitted one sends four call frames of Warden's largest size before
// reading their four answers, all connections at once. Exit 0 when every
// frame was answered; writes how many connections were admitted to args[2].
ZUVO_CHILD_ROLE(warden_member_floods) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    std::vector<int> fds;
    for (int i = 0; i < 64; ++i)
        if (int fd = Admitted(args.at(1)); fd >= 0) fds.push_back(fd);
    std::ofstream(args.at(2)) << fds.size() << "\n";
    const std::vector<uint8_t> frame = CallFrameOf(zuvo::warden::kLargestRequestFrame);
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int fd : fds)
        threads.emplace_back([&, fd] {
            for (int i = 0; i < 4; ++i)
                if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return;
            for (int i = 0; i < 4; ++i) {
                uint8_t reply[zuvo::com::wire::kHeaderBytes];
                if (recv(fd, reply, sizeof reply, MSG_WAITALL) != sizeof reply) return;
                ++answered;
            }
        });
    for (auto& t : threads) t.join();
    // One frame past the class's limit ends its connection unread.
    bool ended = false;
    if (!fds.empty()) {
        const std::vector<uint8_t> tooLong = CallFrameOf(zuvo::warden::kLargestRequestFrame + 4096);
        (void)send(fds[0], tooLong.data(), tooLong.size(), MSG_NOSIGNAL);
        uint8_t byte = 0;
        ended = recv(fds[0], &byte, 1, 0) <= 0;
    }
    for (int fd : fds) close(fd);
    return answered == static_cast<int>(fds.size()) * 4 && ended ? 0 : 1;
}

// A process's resident size now ("VmRSS") or at its peak ("VmHWM"), in KiB.
long ResidentKiB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// A machine without a Wi-Fi adapter and Warden registered as its service.
void PrepareWardenMachine(const std::string& root) {
    const std::string scenario = root + "/scenario.json";
    std::ofstream(scenario) << zuvo::test::machines::kNoWifiAdapter;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(scenario, error)) << error;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);
}

// The class's socket once Warden, just started as a plain server in `root`,
// admits a first connection and its engine has started: the class is served
// while the engine still starts, and until then the engine refuses every
// call, a session's opening too (a loaded machine makes that a while).
void WaitUntilWardenAdmits(const std::string& root, std::string& sock) {
    ASSERT_TRUE(RightsEventually([&] { return !WardenSocket(root).empty(); }));
    sock = WardenSocket(root);
    ASSERT_TRUE(RightsEventually([&] {
        const int fd = Admitted(sock);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }));
    std::string said;
    ASSERT_TRUE(RightsEventually([&] {
        std::ifstream in(root + "/warden.stdout");
        said.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return said.find("Serving the engine's class") != std::string::npos;
    })) << "Warden never said its engine started; its standard output:\n"
        << said;
}

// Warden built with the address and undefined-behaviour sanitizers (they
// come together in that tree).
constexpr bool kWardenSanitized = zuvo::test::kSanitizedBuild;
// A sanitizer's Warden keeps freed blocks aside (its quarantine) and its
// blocks carry red zones, so its resident size says nothing of the bound.
constexpr bool kWardenResidentSizeIsMeaningful = !kWardenSanitized;
// The undefined-behaviour checker's type check of a member call probes the
// object's memory through a pipe it opens; with no descriptor left the probe
// fails, the check reports an "invalid vptr" and the sanitizer ends Warden
// (seen in the first object Warden makes at its limit). Only an unchecked
// Warden can be taken to its descriptor limit.
constexpr bool kWardenRunsOutOfDescriptorsSafely = !kWardenSanitized;

TEST_F(WardenUsers, AMembersFloodOfLargestFramesKeepsWardensMemoryBounded) {
    if (!kWardenResidentSizeIsMeaningful) GTEST_SKIP() << "a sanitizer's memory use is not the program's";
    ASSERT_NO_FATAL_FAILURE(PrepareWardenMachine(m_root.Path()));
    zuvo::test::ChildProcess warden("warden_plain_server", {m_root.Path() + "/warden.stderr"});
    std::string sock;
    ASSERT_NO_FATAL_FAILURE(WaitUntilWardenAdmits(m_root.Path(), sock));
    const pid_t pid = warden.Pid();
    // Its start done: the resident size still for a second.
    long start = ResidentKiB(pid, "VmRSS");
    ASSERT_TRUE(RightsEventually([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long now = ResidentKiB(pid, "VmRSS"), before = start;
        start = now;
        return now > 0 && std::labs(now - before) < 256;
    }));

    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    const std::string admitted = signs + "/admitted";
    EXPECT_EQ(zuvo::test::RunRoleBounded("warden_member_floods", {s_primary, sock, admitted}), 0);
    std::string said;
    std::getline(std::ifstream(admitted), said);
    EXPECT_EQ(said, "16");  // a member's quarter of the 64
    // 16 connections of four 1 MiB frames each: the frames in flight are
    // bounded per connection and per user, so the peak stays within
    // 128 MiB of the start, and it goes back once they are handled (Warden
    // keeps two heaps, so no connection thread's heap holds on to it).
    const long peak = ResidentKiB(pid, "VmHWM");
    std::printf("Warden's resident size: %ld KiB at the start, %ld KiB at the peak\n", start, peak);
    EXPECT_LT(peak - start, 128 * 1024) << "KiB at the peak over " << start;
    EXPECT_TRUE(RightsEventually([&] { return ResidentKiB(pid, "VmRSS") - start < 8 * 1024; }, 20000))
        << ResidentKiB(pid, "VmRSS") - start << " KiB over the start";
    warden.Kill(SIGKILL);
    warden.Wait();
}

// The CPU time (user and system) a process has used, in milliseconds.
long WardenCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

class WardenDescriptors : public zuvo::test::MachineRootTest {};

// Warden out of descriptors refuses each caller at once, spends no CPU
// while callers queue, and admits a caller again once others leave.
TEST_F(WardenDescriptors, OutOfDescriptorsWardenRefusesCallersWithoutSpinningAndAdmitsOnceTheyLeave) {
    if (!kWardenRunsOutOfDescriptorsSafely)
        GTEST_SKIP() << "the sanitizer's own checks need descriptors and end a program that has none";
    ASSERT_NO_FATAL_FAILURE(PrepareWardenMachine(m_root.Path()));
    zuvo::test::ChildProcess warden("warden_plain_server", {m_root.Path() + "/warden.stderr"});
    std::string sock;
    ASSERT_NO_FATAL_FAILURE(WaitUntilWardenAdmits(m_root.Path(), sock));
    const pid_t pid = warden.Pid();
    // Room for a few connections more than Warden holds open once its
    // count of descriptors is still (the settling connection's end closes
    // a moment after ours).
    auto openDescriptors = [pid] {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            (void)e;
            ++n;
        }
        return n;
    };
    size_t open = openDescriptors();
    ASSERT_TRUE(RightsEventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const size_t now = openDescriptors(), before = open;
        open = now;
        return now == before;
    }));
    constexpr size_t kRoom = 6;
    rlimit limit{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &limit), 0);
    limit.rlim_cur = open + kRoom;
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);

    std::vector<int> held;
    for (int i = 0; i < 20; ++i) {
        const int fd = Admitted(sock);
        if (fd >= 0) held.push_back(fd);
    }
    // Some are admitted, and the rest refused at once: the limit was met.
    EXPECT_GE(held.size(), 1u);
    EXPECT_LT(held.size(), 20u);
    // Callers that queue while Warden has no descriptor: it waits for one,
    // never polls its listener in a loop.
    std::vector<int> queued;
    for (int i = 0; i < 5; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) queued.push_back(fd);
        else close(fd);
    }
    const long before = WardenCpuMs(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long spent = WardenCpuMs(pid) - before;
    EXPECT_LT(spent, 1000) << "ms of CPU in 3 s";
    for (int fd : queued) close(fd);
    for (int fd : held) close(fd);
    EXPECT_TRUE(RightsEventually([&] {
        const int fd = Admitted(sock);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }));
    warden.Kill(SIGKILL);
    warden.Wait();
}

// ---- descriptors: one user's sessions leave room for everyone else's ----

// An internal session of the built-in client with its callbacks registered;
// the session key, or "" when Init or the registration was refused.
std::string InternalSessionWithCallbacks(IZuvoEng* engine) {
    ze::CIntKey in, out;
    in.SetIntKey(NCommonExports::BUILT_IN_CLIENT_KEY);
    in.SetIsInternal(true);
    CComVariant request, answer;
    ze::CZuvoEngParser::IntKeyToVariant(in, &request);
    if (engine->Init(request, &answer) != S_OK || !ze::CZuvoEngParser::IntKeyFromVariant(answer, &out)) return "";
    ze::CErrorCode error;
    if (CallWithKey(engine, &IZuvoEng::RegisterCallbacks, out.GetIntKey(), error,
                    &ze::CZuvoEngParser::ErrorCodeFromVariant) != S_OK)
        return "";
    return out.GetIntKey();
}

// As user args[0]: opens internal sessions with callbacks, at most args[1],
// until one is refused; writes how many were registered into the sign
// args[2] and keeps them until the sign args[3] appears.
ZUVO_CHILD_ROLE(warden_user_registers_sessions) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 99;
    zuvo::warden::RegisterZuvoEngProxy();
    IZuvoEng* engine = nullptr;
    if (CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                         reinterpret_cast<void**>(&engine)) != S_OK)
        return 98;
    const int most = std::atoi(args.at(1).c_str());
    int registered = 0;
    while (registered < most && !InternalSessionWithCallbacks(engine).empty()) ++registered;
    WriteSign(args.at(2), std::to_string(registered));
    if (!SignAppears(args.at(3))) return 97;
    engine->Release();
    return 0;
}

// Warden raises its soft descriptor limit to the hard one at its start.
// Under a limit of 1024 all the same, one member opening internal sessions
// with callbacks (17 events, 34 descriptors each) is refused long before
// Warden runs out, and root and another member still open theirs, and root
// still joins a network through the public SDK.
TEST_F(WardenUsers, OneMembersSessionsLeaveRoomForRootsAndOtherMembersSessions) {
    const std::string scenario = m_root.Path() + "/scenario.json";
    std::ofstream(scenario) << zuvo::test::machines::kOneWifiAdapter;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(scenario, error)) << error;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    if (mine.rlim_max <= 1024) GTEST_SKIP() << "the hard descriptor limit is " << mine.rlim_max;
    {
        // Started with a soft limit of 1024, as a service unit without a limit of its own starts it.
        rlimit low = mine;
        low.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        const DWORD started = ChangeWarden(EChange::Start);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
        ASSERT_EQ(started, 0u);
    }
    ASSERT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_RUNNING; })) << zuvo::test::WardenStartReport();
    const pid_t pid = static_cast<pid_t>(zuvo::test::WardenStatus().dwProcessId);
    rlimit warden{};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &warden), 0);
    EXPECT_EQ(warden.rlim_cur, mine.rlim_max);
    // Held at 1024 from here on, as a host whose hard limit is 1024 keeps it.
    warden.rlim_cur = warden.rlim_max = 1024;
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &warden, nullptr), 0);

    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    zuvo::test::ChildProcess greedy("warden_user_registers_sessions",
                                    {s_primary, "64", signs + "/greedy", signs + "/done"});
    ASSERT_TRUE(SignAppears(signs + "/greedy"));
    const int taken = std::atoi(ReadSign(signs + "/greedy").c_str());
    // Some, but far fewer than the 27 that would spend Warden's descriptors.
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken * static_cast<int>(zuvo::zuvoeng::CClientSessions::EventDescriptors(true)), 1024 / 4);

    // Another member, and root, still open a session with callbacks.
    zuvo::test::ChildProcess other("warden_user_registers_sessions",
                                   {s_supplementary, "1", signs + "/other", signs + "/done"});
    ASSERT_TRUE(SignAppears(signs + "/other"));
    EXPECT_EQ(ReadSign(signs + "/other"), "1");
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    zuvo::warden::RegisterZuvoEngProxy();
    {
        CComPtr<IZuvoEng> engine;
        ASSERT_EQ(CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                                   reinterpret_cast<void**>(&engine)),
                  S_OK);
        EXPECT_FALSE(InternalSessionWithCallbacks(engine).empty());
    }
    {
        // A join of root's: the service's small client opens a public
        // session with callbacks and waits for its request's outcome.
        const auto tool = [](std::vector<std::string> args) {
            args.insert(args.begin(), std::string(ZUVO_BIN_DIR) + "/zuvo-warden-call");
            return zuvo::test::RunProgram(args, true);
        };
        std::string listed;
        EXPECT_TRUE(RightsEventually([&] {
            listed = tool({"list"}).output;
            return listed.find("CoffeeShop\t") != std::string::npos;
        })) << listed;
        const auto joined = tool({"connect", "--key-file", "/dev/null", "CoffeeShop"});
        EXPECT_EQ(joined.exitCode, 0) << joined.output;
        EXPECT_NE(joined.output.find("joined CoffeeShop 02:00:00:00:01:01"), std::string::npos) << joined.output;
    }
    WriteSign(signs + "/done", "done");
    EXPECT_EQ(greedy.Wait(), 0);
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(ChangeWarden(EChange::Stop), 0u);
    EXPECT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_STOPPED; }));
}

TEST_F(WardenUsers, ASessionsEventsAreItsUsersAloneAndANameAnotherMemberMadeFailsTheRegistration) {
    const std::string scenario = m_root.Path() + "/scenario.json";
    std::ofstream(scenario) << zuvo::test::machines::kNoWifiAdapter;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(scenario, error)) << error;
    ASSERT_EQ(zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/warden", "-Service"}).exitCode, 0);
    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    ASSERT_EQ(ChangeWarden(EChange::Start), 0u);
    ASSERT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_RUNNING; })) << zuvo::test::WardenStartReport();
    zuvo::test::ChildProcess squatter("warden_callback_squatter", {s_supplementary, signs});
    EXPECT_EQ(zuvo::test::RunRoleBounded("warden_callback_client", {s_primary, signs}), 0);
    EXPECT_EQ(squatter.Wait(), 0);
    EXPECT_EQ(ChangeWarden(EChange::Stop), 0u);
    EXPECT_TRUE(RightsEventually([] { return StateOfWarden() == SERVICE_STOPPED; }));
}

// The whole text of the first file named `name` under `folder`; empty while none.
std::string FileTextUnder(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() != name) continue;
        std::ifstream in(it->path(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return {};
}

// A session's callback event that another member made first is refused, and
// Warden says so, on its standard error and in its log, naming the event and
// the user who made it, rather than leaving a client that hears nothing.
TEST_F(WardenUsers, ACallbackEventAnotherMemberMadeFirstIsReportedOnStderrAndInTheLog) {
    ASSERT_NO_FATAL_FAILURE(PrepareWardenMachine(m_root.Path()));
    CMachineProperty(NRegEntries::PROP_DIAG_MODE_VAL, NRegEntries::APP_PROP_PATH).Set(1u);
    const std::string errors = m_root.Path() + "/warden.stderr";
    zuvo::test::ChildProcess warden("warden_plain_server", {errors});
    std::string sock;
    ASSERT_NO_FATAL_FAILURE(WaitUntilWardenAdmits(m_root.Path(), sock));
    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    zuvo::test::ChildProcess squatter("warden_callback_squatter", {s_supplementary, signs});
    EXPECT_EQ(zuvo::test::RunRoleBounded("warden_callback_client", {s_primary, signs}), 0);
    EXPECT_EQ(squatter.Wait(), 0);

    const std::string squatted = ReadSign(signs + "/squat-this");
    ASSERT_FALSE(squatted.empty()) << "Warden's standard error:\n"
                                   <<
        [&] {
            std::ifstream in(errors);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
    std::string event;
    for (char16_t c : zuvo::test::CallbackEventName(1, squatted)) event += static_cast<char>(c);
    const std::string squatterUid = std::to_string(zuvo::test::UidOf(s_supplementary));
    std::string said;
    const bool reported = RightsEventually([&] {
        std::ifstream in(errors);
        said.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return said.find("warden: the callback event " + event) != std::string::npos;
    });
    EXPECT_TRUE(reported) << "Warden's standard error:\n" << said;
    EXPECT_NE(said.find("user " + squatterUid + " made the name first"), std::string::npos) << said;
    // The log's record: error level, the event's message, the event's name,
    // access denied (5) and the squatting member.
    std::string log;
    const std::string record = "|1|334|" + zuvo::zuvoeng::CClientSessions::KeyTag(squatted) + "|" + event + "|5|" +
                               squatterUid + "|";
    EXPECT_TRUE(RightsEventually([&] {
        log = FileTextUnder(m_root.Path(), "ClientZuvoLog.dat");
        return log.find(record) != std::string::npos;
    })) << "the log holds no record of the refused event "
        << event << " (" << log.size() << " bytes)";
    warden.Kill(SIGKILL);
    warden.Wait();
}

}  // namespace warden_rights_test
