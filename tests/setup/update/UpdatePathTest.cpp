// The software update from the service's offer to the upgraded machine: an
// installation made by the build's package, whose engine the Java peer
// offers the build's one-file set-up program on the download host; the
// engine downloads and checks it, the internal SDK tells it ready with its
// place in the data folder's "Update", and the program started there as the
// desktop starts an update ("open", "/S /G") installs over the installation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CInsiderApiSingleton.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "HessianPeer.h"
#include "PartnerApi.h"
#include "RunProgram.h"
#include "ServerPeerControl.h"
#include "SetupProgramOfVersion.h"
#include "SilentInstall.h"
#include "WardenServiceState.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/ui/ShellExecuteEx.h"

namespace update_path_test {

namespace cs = clientapi_scenario;
namespace ze = zuvo::zuvoeng;
namespace fsys = std::filesystem;

constexpr const char16_t* kAppKey = u"Software\\Telvora\\Zuvo";

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SetDword(HKEY hive, const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(hive, kAppKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return false;
    const bool ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                    ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// A DWORD of the application key; -1 when absent.
long long AppDword(HKEY hive, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, type = 0, size = sizeof value;
    const bool read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_DWORD;
    RegCloseKey(key);
    return read ? static_cast<long long>(value) : -1;
}

// Whether a process runs a program of `folder`.
bool RunsProgramOf(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const auto exe = fsys::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe.string().rfind(folder + "/", 0) == 0 && exe.filename() != "warden") return true;
    }
    return false;
}

// Ends every process whose program lies in `folder` (the desktop the
// update's wizard started), so that nothing outlives the test.
void EndProgramsOf(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto exe = fsys::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe.string().rfind(folder + "/", 0) == 0) kill(std::stoi(pid), SIGKILL);
    }
}

// The desktop's part: asks the internal SDK until the update is ready (the
// engine downloads it after its first connect reply) and writes what it
// tells into args[0]. 0, or the step that failed.
ZUVO_CHILD_ROLE(update_path_desktop) {
    if (!ZuvoInit("update-desktop")) return 10;
    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    ze::ECLIENT_VERSION_UPDATE update{};
    std::string path;
    bool ready = false;
    const bool told = zuvo::test::Eventually([&] { return sdk.GetClientVersionUpdate(update, path, ready) && ready; },
                                             std::chrono::seconds(180));
    std::ofstream(args.at(0)) << static_cast<int>(update) << "\n" << (ready ? 1 : 0) << "\n" << path;
    CInsiderApiSingleton::Terminate();
    ZuvoTerminate();
    return told ? 0 : 13;
}

TEST(UpdatePath, TheOfferedOneFileProgramStartedAsTheDesktopStartsItUpgradesTheInstallation) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;

    char tmpl[] = "/tmp/zuvo-update-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string work = tmpl, package = work + "/download";
    ASSERT_EQ(chmod(work.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(package.c_str(), 0755), 0);
    // The installation's logon task is an autostart entry of the user's:
    // it goes into the test's folder, not the home of whoever runs it.
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    std::string destination;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", destination));
    struct Cleanup {
        std::string work, destination;
        ~Cleanup() {
            EndProgramsOf(destination);
            if (zuvo::test::WardenState() == SERVICE_RUNNING) zuvo::test::RunProgram({ZUVO_SC_TOOL, "stop", "Warden"});
            std::error_code ec;
            fsys::remove_all(work, ec);
        }
    } cleanup{work, destination};

    // The installation, as the wizard has the package make it.
    ASSERT_TRUE(zuvo::test::PrepareSilentInstall(ZUVO_BUILD_BIN, ZUVO_PUBLISHER_PEM, package));
    ASSERT_EQ(chdir(work.c_str()), 0);
    {
        const auto installed = zuvo::test::RunSilentInstall(package);
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
    }
    // Every connect reply offers a critical update: the build's one-file
    // program and its signature on the download host.
    // The update runs only a set-up program newer than the installation:
    // the build's, as version 3.9.4.0.
    const std::string offered = scenario.WebFilesFolder() + "/upd";
    fsys::create_directories(offered);
    ASSERT_TRUE(zuvo::test::WriteSetupProgramOfVersion(ZUVO_BUNDLE_WORK, ZUVO_SIGNING_KEY_FILE,
                                                       offered + "/ZuvoSetup.exe", 3, 9, 4, 0));
    zuvo::test::ServerPeerControl control;
    control.ConnectValue("updateHost", "download.zuvo.example");
    control.ConnectValue("updatePath", "/upd/ZuvoSetup.exe");
    control.ConnectValue("updatePort", "0");
    control.ConnectValue("updateVersion", std::to_string(0x0009000000000000ull));
    control.ConnectValue("updateFlags", "2");
    // The offer names the installer's size, which bounds the download.
    control.ConnectValue("updateKbytes", std::to_string(fsys::file_size(offered + "/ZuvoSetup.exe") / 1024 + 1));

    // The open network is joined without asking the user first.
    ASSERT_TRUE(SetDword(HKEY_LOCAL_MACHINE, u"Auto other", 1));
    // Warden again in the scenario's faster time, as the engine's scan and
    // connection waits are product time.
    ASSERT_TRUE(
        zuvo::test::Eventually([] { return zuvo::test::WardenState() == SERVICE_RUNNING; }, std::chrono::seconds(60)));
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "stop", "Warden"}).exitCode, 0);
    ASSERT_TRUE(
        zuvo::test::Eventually([] { return zuvo::test::WardenState() == SERVICE_STOPPED; }, std::chrono::seconds(60)));
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "start", "Warden"}).exitCode, 0);
    ASSERT_TRUE(
        zuvo::test::Eventually([] { return zuvo::test::WardenState() == SERVICE_RUNNING; }, std::chrono::seconds(60)));
    const DWORD before = zuvo::test::WardenStatus().dwProcessId;
    ASSERT_EQ(fsys::read_symlink("/proc/" + std::to_string(before) + "/exe").string(), destination + "/warden");

    const std::string answer = work + "/answer";
    ASSERT_EQ(cs::RunClient("update_path_desktop", {answer}), 0);
    std::ifstream told(answer);
    int update = -1, ready = -1;
    std::string path;
    told >> update >> ready;
    std::getline(told >> std::ws, path);
    EXPECT_EQ(update, static_cast<int>(ze::CLIENT_VERSION_UPDATE_CRITICAL));
    EXPECT_EQ(ready, 1);
    // In the data folder's "Update", whole, and a program of the group's.
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(zuvo::text::FromUtf8(path).c_str(), host)) << path;
    EXPECT_EQ(fsys::path(host).parent_path().filename(), "Update") << host;
    EXPECT_EQ(FileText(host), FileText(offered + "/ZuvoSetup.exe"));
    struct stat st {};
    ASSERT_EQ(lstat(host.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    // Started there as the desktop starts it, by the machine's owner; its
    // wizard logs in the program's own folder, which goes with it, and the
    // package's steps run in real product time.
    setenv("ZUVO_TIME_SCALE", "1", 1);
    setenv("ZUVO_UI_BACKEND", "headless", 1);
    const std::u16string file = zuvo::text::FromUtf8(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.lpParameters = u"/S /G";
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 600000), WAIT_OBJECT_0);
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hProcess);
    EXPECT_EQ(code, 0u);
    // Nothing is left in the folder the program was started in.
    EXPECT_FALSE(fsys::exists(work + "/SetupWizard.txt"));
    // "/G" reached the wizard, which wrote "Got Better" 1 for the desktop it
    // started from the installation; that desktop shows its message once
    // and clears the value.
    const long long gotBetter = AppDword(HKEY_CURRENT_USER, u"Got Better");
    EXPECT_TRUE(gotBetter == 1 || (gotBetter == 0 && RunsProgramOf(destination))) << gotBetter;
    EXPECT_EQ(AppDword(HKEY_LOCAL_MACHINE, u"ZuvoVersion"), 3930);
    // Warden runs again, a new process of the installed program.
    ASSERT_TRUE(
        zuvo::test::Eventually([] { return zuvo::test::WardenState() == SERVICE_RUNNING; }, std::chrono::seconds(60)));
    const DWORD after = zuvo::test::WardenStatus().dwProcessId;
    EXPECT_NE(after, before);
    EXPECT_EQ(fsys::read_symlink("/proc/" + std::to_string(after) + "/exe").string(), destination + "/warden");
}

}  // namespace update_path_test
