// The real desktop program run by a member of the product's group on a
// shared machine root: with Warden running it opens its window and writes
// only into the member's own folder, leaving the machine hive's values the
// member may not change as they were; with Warden stopped it ends without a
// window and leaves Warden stopped (a member may not start the service).
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CSharedMem.h"
#include "CZuvoApp.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DesktopRunner.h"
#include "NRegEntries.h"
#include "SecondUsersFixture.h"
#include "platform/Registry.h"

namespace desktop_member_run_test {

namespace cs = clientapi_scenario;
namespace fs = std::filesystem;
using zuvo::test::ZuvoProgram;

constexpr DWORD kOtherVersion = 17;

// The program line that runs a program as the member `name`.
std::vector<std::string> AsMember(const std::string& name) {
    const struct passwd* pw = getpwnam(name.c_str());
    if (!pw) return {};
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
            "--init-groups", "--"};
}

bool WriteVersion(DWORD version) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const bool written = RegSetValueExW(key, u"ZuvoVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                                        sizeof version) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

DWORD ReadVersion() {
    HKEY key = nullptr;
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NRegEntries::APP_PROP_PATH, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    if (RegQueryValueExW(key, u"ZuvoVersion", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        value = 0;
    RegCloseKey(key);
    return value;
}

// Every file or folder under the root the user made, by its path inside the
// root; the machine's named objects (events, sections, locks under "run/"),
// which every process of the machine makes, are not files of the product.
std::vector<std::string> MadeBy(const std::string& root, uid_t uid) {
    std::vector<std::string> made;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        struct stat st {};
        const std::string path = fs::relative(it->path(), root).string();
        if (path.rfind("run/", 0) != 0 && lstat(it->path().c_str(), &st) == 0 && st.st_uid == uid) made.push_back(path);
    }
    return made;
}

// As member args[0] (the program's named objects are the member's own, which
// another user's process refuses to read): 0 when the program's published
// main window answers within a minute, or, with args[1] "none", when it has
// published none.
ZUVO_CHILD_ROLE(desktop_member_window) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    if (args.size() > 1 && args[1] == "none") {
        CSharedMem shared;
        uint32_t value = 0;
        if (shared.Open(CZuvoApp::APP_CLASS_NAME, 4, true)) std::memcpy(&value, shared.Mem(), sizeof value);
        return value != 0 && IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(value))) ? 1 : 0;
    }
    return zuvo::test::PublishedMainWindow() != nullptr ? 0 : 1;
}

class DesktopMemberRun : public zuvo::test::SecondUsersOf<cs::ScenarioRoot> {};

TEST_F(DesktopMemberRun, WritesOnlyItsOwnFolderAndWithWardenStoppedEndsWithoutAWindowOrAStart) {
    ASSERT_TRUE(PrepareHere());
    const std::string member = Members().front();
    const uid_t uid = zuvo::test::UidOf(member);
    const std::string own = "users/" + std::to_string(uid);
    ASSERT_TRUE(WriteVersion(kOtherVersion));
    {
        SCOPED_TRACE("Warden running");
        cs::WardenService warden;
        ASSERT_TRUE(warden.Up());
        ZuvoProgram program({}, {"ZUVO_UI_BACKEND=headless"}, AsMember(member));
        EXPECT_EQ(zuvo::test::RunRoleBounded("desktop_member_window", {member}), 0) << "no main window";
        program.Kill(SIGTERM);
        EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0);

        const std::vector<std::string> made = MadeBy(m_root.Path(), uid);
        bool log = false;
        for (const std::string& path : made) {
            EXPECT_EQ(path.rfind(own, 0), 0u) << path << " is outside the member's own folder";
            log |= path.rfind(own + "/LogFiles/", 0) == 0;
        }
        EXPECT_TRUE(log) << "no log in the member's folder";
        EXPECT_EQ(ReadVersion(), kOtherVersion);
    }
    ASSERT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_STOPPED));
    {
        SCOPED_TRACE("Warden stopped");
        ZuvoProgram program({}, {"ZUVO_UI_BACKEND=headless"}, AsMember(member));
        // The start failed (it says why on standard error).
        EXPECT_EQ(program.Wait(std::chrono::seconds(120)), 1);
        EXPECT_EQ(zuvo::test::RunRoleBounded("desktop_member_window", {member, "none"}), 0) << "a main window";
        EXPECT_EQ(cs::WardenState(), static_cast<DWORD>(SERVICE_STOPPED));
    }
}

}  // namespace desktop_member_run_test
