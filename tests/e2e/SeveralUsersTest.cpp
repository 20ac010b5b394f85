// Several users on one machine root: the root's owner and two members of the
// product's group, each with a desktop of its own on the one Warden that the
// set-up program installed. Each desktop runs in a child of this binary as
// its user, on a GUI thread of its own; the children meet through marker
// files in a folder every user may write, and the test's process (root, the
// root's owner) installs, upgrades and checks what each user left behind.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CConductorDatabase.h"
#include "CEncKey.h"
#include "CGUIToCore.h"
#include "CMacAddr.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "Eventually.h"
#include "PartnerApi.h"
#include "RunProgram.h"
#include "SGuiAPInfo.h"
#include "SecondUsersFixture.h"
#include "SilentInstall.h"
#include "WardenServiceState.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"

namespace several_users_test {

namespace cs = clientapi_scenario;
namespace fsys = std::filesystem;
using zuvo::test::Eventually;

// The machine of the SDK's tests: the open "Corner" and the WPA2 "Locked".
constexpr unsigned char kCorner[6] = {0x02, 0x00, 0x00, 0x00, 0x0a, 0x01};
constexpr unsigned char kLocked[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
const std::set<std::string> kBoth = {"020000000a01", "020000000c50"};
constexpr const char* kLockedKey = "locked-key-1";
// The credentials the first member stores for a hotspot provider.
constexpr const char16_t* kProvider = u"MemberNet";
constexpr const char* kStoredUser = "member-walker";
constexpr const char* kStoredPassword = "MemberSecret7";

// The marker files: `Mark` leaves one, `WaitMark` waits for one (or gives up
// when the test's process left "abort" or five minutes passed).
void Mark(const std::string& work, const std::string& name) { std::ofstream(work + "/" + name) << "1"; }
bool WaitMark(const std::string& work, const std::string& name) {
    return Eventually([&] { return fsys::exists(work + "/" + name) || fsys::exists(work + "/abort"); },
                      std::chrono::minutes(5)) &&
           !fsys::exists(work + "/abort");
}

std::string Hex(const CMacAddr& mac) {
    std::string text;
    mac.ToStdString(text);
    return text;
}

// The BSSIDs of the window's access-point list.
std::set<std::string> Listed() {
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    CConductorDatabase::GetInstance().GetGuiApInfoList(list);
    std::set<std::string> bssids;
    for (const auto& ap : list) bssids.insert(Hex(ap->m_bssid));
    return bssids;
}

// What the window shows of the engine: its session, the spots list's state
// and the network it says the machine is joined to, with the internet.
struct SWindow {
    bool lost = true;
    bool spotsEnabled = false;
    std::string joined;
    bool internet = false;
};

SWindow ReadWindow(zuvo::test::DesktopRunner& desktop) {
    SWindow state;
    desktop.OnGuiThread([&] {
        if (!g_pMainDlg) return;
        state.lost = g_pMainDlg->IsEngineSessionLost();
        state.spotsEnabled = g_pMainDlg->SpotsView().m_hWnd && g_pMainDlg->SpotsView().IsWindowEnabled();
        const CConductorDatabase& model = CConductorDatabase::GetInstance();
        if (model.IsConnectedAP()) {
            if (CRefCountPtr<SGuiAPInfo> ap = model.GetConnectedAP()) state.joined = Hex(ap->m_bssid);
        }
        state.internet = model.GetIsInternet();
    });
    return state;
}

// Posts the window's keep-alive until its state holds (the keep-alive is how
// a window finds its engine's session gone and opens a new one).
bool KeepAliveUntil(zuvo::test::DesktopRunner& desktop, const std::function<bool(const SWindow&)>& holds) {
    return Eventually(
        [&] {
            ::PostMessageW(desktop.MainHandle(), WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0);
            return holds(ReadWindow(desktop));
        },
        std::chrono::seconds(150));
}

bool JoinedWithInternet(zuvo::test::DesktopRunner& desktop, const unsigned char (&bssid)[6]) {
    const std::string wanted = Hex(CMacAddr(bssid));
    return KeepAliveUntil(desktop, [&](const SWindow& s) { return s.joined == wanted && s.internet; });
}

// Whether a member may stop Warden through the service manager: the error
// the stop gave (0 when it was sent).
DWORD StopWardenError() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return GetLastError();
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_STOP);
    DWORD error = 0;
    if (!service) {
        error = GetLastError();
    } else {
        SERVICE_STATUS status{};
        if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) error = GetLastError();
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return error;
}

bool Check(bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "  check failed: %s\n", what);
    return condition;
}
#define USERS_CHECK(cond) \
    if (!Check((cond), #cond)) return false

// One user's desktop. args: the user ("root" for the root's owner), the
// markers' folder, the part ("owner", "first" or "second" member) and the
// root's user folders of the other two users. Exit code 0, or 20 + the
// failed step.
ZUVO_CHILD_ROLE(several_users_desktop) {
    const std::string user = args.at(0), work = args.at(1), part = args.at(2);
    const std::vector<std::string> others = {args.at(3), args.at(4)};
    if (user != "root" && !zuvo::test::BecomeUser(user)) return 100;
    const bool member = part != "owner";
    zuvo::test::DesktopRunner desktop;
    desktop.Start();
    const auto step = [&](int number, const char* name) {
        std::fprintf(stderr, "%s (%s) step %d: %s\n", part.c_str(), user.c_str(), number, name);
    };
    const auto run = [&]() -> int {
        step(0, "the window opens on the engine's state: both networks listed, the session open");
        if (![&] {
                USERS_CHECK(desktop.WaitForMainWindow() != nullptr);
                USERS_CHECK(Eventually([] { return Listed() == kBoth; }, std::chrono::seconds(90)));
                USERS_CHECK(KeepAliveUntil(desktop, [](const SWindow& s) { return !s.lost && s.spotsEnabled; }));
                return true;
            }())
            return 20;
        Mark(work, part + ".ready");

        step(1, "the first member joins Locked through its window's command; every window shows it joined");
        if (![&] {
                if (part == "first") {
                    USERS_CHECK(WaitMark(work, "connect"));
                    CEncKey key;
                    key = zuvo::text::FromUtf8(kLockedKey).c_str();
                    USERS_CHECK(CZuvoApp::Queue().ConnectAP(CMacAddr(kLocked), key));
                }
                USERS_CHECK(JoinedWithInternet(desktop, kLocked));
                return true;
            }())
            return 21;
        Mark(work, part + ".joined");

        step(2, "stored secrets: the first member stores credentials; only the owner reads their password");
        if (![&] {
                std::string storedUser, password;
                bool shared = true;
                if (part == "first") {
                    USERS_CHECK(CZuvoApp::Queue().SetAutoLoginCred(CMacAddr(kLocked), kProvider, kStoredUser,
                                                                   kStoredPassword, false));
                    USERS_CHECK(Eventually([&] {
                        return CZuvoApp::Queue().GetAutoLoginCred(CMacAddr(kLocked), kProvider, storedUser, password,
                                                                  shared) &&
                               storedUser == kStoredUser;
                    }));
                    Mark(work, "stored");
                }
                USERS_CHECK(WaitMark(work, "stored"));
                USERS_CHECK(
                    CZuvoApp::Queue().GetAutoLoginCred(CMacAddr(kLocked), kProvider, storedUser, password, shared));
                USERS_CHECK(storedUser == kStoredUser);
                USERS_CHECK(password == (member ? "" : kStoredPassword));
                return true;
            }())
            return 22;

        step(3, "a member can neither stop Warden nor enter another user's folder");
        if (member && ![&] {
                USERS_CHECK(StopWardenError() == ERROR_ACCESS_DENIED);
                USERS_CHECK(zuvo::test::WardenState() == static_cast<DWORD>(SERVICE_RUNNING));
                for (const std::string& folder : others) {
                    DIR* dir = opendir(folder.c_str());
                    const int error = errno;
                    if (dir) closedir(dir);
                    USERS_CHECK(dir == nullptr && error == EACCES);
                    USERS_CHECK(access((folder + "/LogFiles").c_str(), F_OK) != 0 && errno == EACCES);
                }
                return true;
            }())
            return 23;
        Mark(work, part + ".checked");

        step(4,
             "after the owner's upgrade the window's session is back; the second member joins Corner and "
             "every window shows it");
        if (![&] {
                USERS_CHECK(WaitMark(work, "upgraded"));
                USERS_CHECK(KeepAliveUntil(desktop, [](const SWindow& s) { return !s.lost && s.spotsEnabled; }));
                Mark(work, part + ".rebound");
                if (part == "second") {
                    USERS_CHECK(WaitMark(work, "owner.rebound") && WaitMark(work, "first.rebound"));
                    // The new engine answers commands once it runs and has
                    // seen Corner, as the user sees it listed before joining.
                    USERS_CHECK(Eventually(
                        [] {
                            ZuvoApInfo ap{};
                            return ZuvoGetApByBSSID(kCorner, &ap);
                        },
                        std::chrono::seconds(120)));
                    USERS_CHECK(CZuvoApp::Queue().ConnectAP(CMacAddr(kCorner), CEncKey()));
                }
                if (!JoinedWithInternet(desktop, kCorner)) {
                    const SWindow state = ReadWindow(desktop);
                    std::string listed;
                    for (const std::string& bssid : Listed()) listed += " " + bssid;
                    std::fprintf(stderr, "  the window: session %s, joined '%s', internet %d, lists%s\n",
                                 state.lost ? "lost" : "open", state.joined.c_str(), state.internet ? 1 : 0,
                                 listed.c_str());
                    return Check(false, "JoinedWithInternet(desktop, kCorner)");
                }
                return true;
            }())
            return 24;
        Mark(work, part + ".corner");
        WaitMark(work, "exit");
        return 0;
    };
    const int code = run();
    if (code != 0) Mark(work, "abort");
    const bool ended = desktop.Exit();
    return code != 0 ? code : ended ? 0 : 30;
}

// Ends every process whose program lies in `folder` but Warden (the desktop
// an installation starts), so that nothing outlives the test.
void EndDesktopsOf(const std::string& folder, bool wardenToo) {
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto exe = fsys::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe.string().rfind(folder + "/", 0) == 0 && (wardenToo || exe.filename() != "warden"))
            kill(std::stoi(pid), SIGKILL);
    }
}

// Every file or folder under `root` that `uid` owns, by its path inside the
// root; the machine's named objects under "run/" are not the product's files.
std::vector<std::string> OwnedBy(const std::string& root, uid_t uid) {
    std::vector<std::string> owned;
    std::error_code ec;
    for (auto it = fsys::recursive_directory_iterator(root, fsys::directory_options::skip_permission_denied, ec);
         it != fsys::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        struct stat st {};
        const std::string path = fsys::relative(it->path(), root).string();
        if (path.rfind("run/", 0) != 0 && lstat(it->path().c_str(), &st) == 0 && st.st_uid == uid)
            owned.push_back(path);
    }
    return owned;
}

class SeveralUsers : public zuvo::test::SecondUsersOf<cs::ScenarioRoot> {
protected:
    // The build's package run silently by the root's owner, as the one-file
    // program runs it: a first installation, or an upgrade over one.
    zuvo::test::ProgramResult RunSetup() {
        return zuvo::test::RunSilentInstall(m_package, {"XDG_CONFIG_HOME=" + m_work + "/config"});
    }
    DWORD WardenPid() { return zuvo::test::WardenStatus().dwProcessId; }
    std::string WardenProgram() {
        std::error_code ec;
        return fsys::read_symlink("/proc/" + std::to_string(WardenPid()) + "/exe", ec).string();
    }

    std::string m_work, m_package;
};

TEST_F(SeveralUsers, TheOwnerAndTwoMembersShareOneWardenKeepTheirOwnFoldersAndRebindAfterTheOwnersUpgrade) {
    ASSERT_TRUE(PrepareHere());
    char tmpl[] = "/tmp/zuvo-users-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_work = tmpl;
    m_package = m_work + "/package";
    const std::string markers = m_work + "/markers";
    ASSERT_EQ(chmod(m_work.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(m_package.c_str(), 0755), 0);
    // Every user leaves its markers here.
    ASSERT_EQ(mkdir(markers.c_str(), 0777), 0);
    ASSERT_EQ(chmod(markers.c_str(), 01777), 0);
    std::string destination;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", destination));
    struct Cleanup {
        std::string work, destination;
        ~Cleanup() {
            std::ofstream(work + "/markers/abort") << "1";
            EndDesktopsOf(destination, false);
            if (zuvo::test::WardenState() == SERVICE_RUNNING) zuvo::test::RunProgram({ZUVO_SC_TOOL, "stop", "Warden"});
            EndDesktopsOf(destination, true);
            std::error_code ec;
            fsys::remove_all(work, ec);
        }
    } cleanup{m_work, destination};

    // The installation by the root's owner (this process, root).
    ASSERT_TRUE(zuvo::test::PrepareSilentInstall(ZUVO_BUILD_BIN, ZUVO_PUBLISHER_PEM, m_package));
    ASSERT_EQ(chdir(m_work.c_str()), 0);
    {
        const auto installed = RunSetup();
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
    }
    EndDesktopsOf(destination, false);
    ASSERT_TRUE(Eventually([] { return zuvo::test::WardenState() == SERVICE_RUNNING; }, std::chrono::seconds(60)));
    ASSERT_EQ(WardenProgram(), destination + "/warden");
    const DWORD installedWarden = WardenPid();

    // The three desktops.
    const std::string usersFolder = m_root.Path() + "/users/";
    const std::vector<std::string> names = {"root", Members()[0], Members()[1]};
    const std::vector<std::string> parts = {"owner", "first", "second"};
    std::vector<uid_t> uids;
    for (const std::string& name : names) uids.push_back(name == "root" ? 0 : zuvo::test::UidOf(name));
    std::vector<std::unique_ptr<zuvo::test::ChildProcess>> desktops;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<std::string> args = {names[i], markers, parts[i]};
        for (size_t j = 0; j < uids.size(); ++j)
            if (j != i) args.push_back(usersFolder + std::to_string(uids[j]));
        desktops.push_back(std::make_unique<zuvo::test::ChildProcess>("several_users_desktop", args));
    }
    // Waits for every desktop's marker of a stage; false when one failed
    // (and left "abort") before it.
    const auto all = [&](const std::string& stage) {
        const auto reached = [&] {
            for (const std::string& part : parts)
                if (!fsys::exists(markers + "/" + part + "." + stage)) return false;
            return true;
        };
        return Eventually([&] { return reached() || fsys::exists(markers + "/abort"); }, std::chrono::minutes(5)) &&
               reached();
    };
    // Ends the desktops (all of them at once when a stage was not reached).
    const auto finish = [&](const std::string& missed = {}) {
        if (!missed.empty()) {
            ADD_FAILURE() << "not every desktop reached the stage \"" << missed << "\"";
            std::ofstream(markers + "/abort") << "1";
        }
        std::ofstream(markers + "/exit") << "1";
        for (size_t i = 0; i < desktops.size(); ++i)
            EXPECT_EQ(desktops[i]->Wait(), 0) << parts[i] << "'s desktop (" << names[i] << "): its output is above";
    };

    if (!all("ready")) return finish("ready");
    std::ofstream(markers + "/connect") << "1";
    if (!all("joined")) return finish("joined");
    if (!all("checked")) return finish("checked");
    EXPECT_EQ(WardenPid(), installedWarden) << "a member's stop reached Warden";

    // The owner's upgrade over the running installation: Warden stopped,
    // replaced and started again while the three desktops run.
    {
        const auto upgraded = RunSetup();
        EXPECT_EQ(upgraded.exitCode, 0) << upgraded.output;
    }
    EndDesktopsOf(destination, false);
    EXPECT_TRUE(Eventually([] { return zuvo::test::WardenState() == SERVICE_RUNNING; }, std::chrono::seconds(60)));
    EXPECT_NE(WardenPid(), installedWarden);
    EXPECT_EQ(WardenProgram(), destination + "/warden");
    std::ofstream(markers + "/upgraded") << "1";
    finish(all("corner") ? "" : "corner");

    // What each user left: its own folder (0700, its own) with its profile
    // (0600) and, for a member, its log (the owner, the service's user, logs
    // in the data folder); nothing in it of another user's or that another
    // may change; nothing of a member's outside it.
    for (size_t i = 0; i < uids.size(); ++i) {
        SCOPED_TRACE(parts[i] + " (" + names[i] + ")");
        const std::string own = "users/" + std::to_string(uids[i]);
        const std::string folder = m_root.Path() + "/" + own;
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, uids[i]);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        const std::string logs = uids[i] == 0 ? m_root.Path() + "/c/ProgramData/Zuvo/LogFiles" : folder + "/LogFiles";
        EXPECT_FALSE(fsys::is_empty(logs)) << "no log in " << logs;
        bool profile = false;
        for (const auto& entry : fsys::recursive_directory_iterator(folder)) {
            ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
            const std::string path = fsys::relative(entry.path(), m_root.Path()).string();
            EXPECT_EQ(st.st_uid, uids[i]) << path;
            EXPECT_EQ(st.st_mode & 022, 0u) << path << " mode " << std::oct << (st.st_mode & 07777);
            if (path.rfind(own + "/Users/", 0) == 0 && S_ISREG(st.st_mode)) {
                profile = true;
                EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
            }
        }
        EXPECT_TRUE(profile) << "no profile in " << folder << "/Users";
        if (uids[i] == 0) continue;
        for (const std::string& path : OwnedBy(m_root.Path(), uids[i]))
            EXPECT_EQ(path.rfind(own, 0), 0u) << path << " is outside the member's own folder";
    }
}

}  // namespace several_users_test
