// Installations the wizard runs silently: a real one of the build's package
// into a fresh root (values, package, verification, Warden, the report page
// and the desktop's start), the values of later runs, and runs that fail
// leaving the registry and the destination as they were.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RunProgram.h"
#include "SecondUsersFixture.h"
#include "WardenServiceState.h"
#include "WizardFixture.h"
#include "platform/Services.h"

namespace {

using zuvo::test::wizard::AppValue;
using zuvo::test::wizard::Listing;
using zuvo::test::wizard::LogHas;
using zuvo::test::wizard::RegistryListing;
using zuvo::test::wizard::WizardRun;
using zuvo::test::wizard::WizardWorld;

// Ends every process running a program of `folder` (the desktop program the
// wizard started, Warden), so that nothing outlives the test.
void EndProgramsOf(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe.string().rfind(folder + "/", 0) == 0) kill(std::stoi(pid), SIGKILL);
    }
}

std::string Joined(const std::vector<std::string>& log) {
    std::string out = "\nthe wizard's log:\n";
    for (const auto& l : log) out += l + "\n";
    return out;
}

bool RunsProgramOf(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
        if (!ec && exe.string() == folder + "/" + name) return true;
    }
    return false;
}

TEST(WizardSilentInstall, InstallsTheBuildsPackageWritesTheValuesAndStartsTheProduct) {
    WizardWorld world(nullptr, 1);
    ASSERT_TRUE(world.Ok());
    ASSERT_TRUE(world.UseRealPackage());
    // The hidden report page gets 10 s of product time: slower time here,
    // so that a loaded machine's web host starts within it.
    const WizardRun run = world.Wizard("setupwizard_12_34_5.exe", {"/ky=7"}, {"ZUVO_TIME_SCALE=0.34"});
    const auto log = world.Log();
    EXPECT_EQ(run.exitCode, 0) << run.output << Joined(log);
    EXPECT_TRUE(LogHas(log, "CInstall(). Running silent installation (Zuvo module only)"));
    EXPECT_TRUE(LogHas(log,
                       "VerifyInstallation(). Determining that [C:\\Program Files\\Zuvo\\libUtils.so] is "
                       "installed correctly"));
    EXPECT_FALSE(LogHas(log, "mismatch"));
    // The package's plug-in wrote its lines into the same log, between the wizard's.
    EXPECT_TRUE(LogHas(log, "AddVistaStartupTask")) << Joined(log);
    // The values, as the desktop, the engine and the plug-in read them.
    const std::pair<bool, const char16_t*> names[] = {
        {true, u"Channel ID"},         {true, u"Campaign ID"},          {true, u"Creative ID"},
        {true, u"Keyword ID"},         {true, u"Landing Page ID"},      {true, u"DefOfferToolbar"},
        {false, u"Toolbar offered"},   {false, u"Marlix offered"},      {false, u"OtherApp offered"},
        {false, u"Silent Invocation"}, {false, u"Bring to focus"},      {false, u"ShowRegisterationWizard"},
        {true, u"Send Track Hits UI"}, {true, u"Send Track Hits Eng"},  {false, u"Got Better"},
        {true, u"ZuvoVersion"},        {true, u"DefDisplayDisclaimer"}, {true, u"DefDisplayPopups"},
        {false, u"ZuvoUpgrade"},       {true, u"ZuvoUpgrade"},          {false, u"DestFolder"},
        {false, u"DelayToolbar"},      {false, u"DelayOther"}};
    std::string values;
    for (const auto& [machine, name] : names)
        values += std::string(machine ? "HKLM " : "HKCU ") +
                  std::string(name, name + std::char_traits<char16_t>::length(name)) + "=" + AppValue(machine, name) +
                  "\n";
    EXPECT_EQ(values,
              "HKLM Channel ID=12\nHKLM Campaign ID=34\nHKLM Creative ID=0\nHKLM Keyword ID=7\n"
              "HKLM Landing Page ID=0\nHKLM DefOfferToolbar=1\nHKCU Toolbar offered=1\nHKCU Marlix offered=1\n"
              "HKCU OtherApp offered=1\nHKCU Silent Invocation=0\nHKCU Bring to focus=1\n"
              "HKCU ShowRegisterationWizard=0\nHKLM Send Track Hits UI=0\nHKLM Send Track Hits Eng=0\n"
              "HKCU Got Better=0\nHKLM ZuvoVersion=3930\nHKLM DefDisplayDisclaimer=0\nHKLM DefDisplayPopups=0\n"
              "HKCU ZuvoUpgrade=0\nHKLM ZuvoUpgrade=0\nHKCU DestFolder=\"C:\\Program Files\\Zuvo\\\"\n"
              "HKCU DelayToolbar=(none)\nHKCU DelayOther=(none)\n");
    EXPECT_TRUE(std::filesystem::exists(world.Destination() + "/libUtils.so"));
    EXPECT_EQ(zuvo::test::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    // The report page was loaded, and the wizard ended once it was (not
    // after the page's whole time); without the hits bit no step hit went out.
    EXPECT_TRUE(LogHas(log, "OpenReportPageHidden(). The report page is done before its 10000 ms")) << Joined(log);
    EXPECT_TRUE(world.Scenario().WaitForWebRequest(
        "/ctlClient/?id=75&cm=34&ch=12&ky=7&cr=0&s=1&t=0&f=0&o=0&maj=6&min=1&sp=Service%20Pack%201&langId=1033"));
    EXPECT_FALSE(world.Scenario().WaitForWebRequest("InstallStep.php", 1));
    // The desktop program the package carries was started from the
    // destination by its unquoted path with a space ("C:\Program Files\...").
    EXPECT_FALSE(LogHas(world.Log(), "CInstall::LaunchZuvo(). CreateProcess() failed")) << Joined(world.Log());
    EXPECT_TRUE(RunsProgramOf(world.Destination(), "zuvo"));

    // Again without a channel: the first one stays; step hits with "/h".
    const WizardRun second = world.Wizard("SetupWizard.exe", {"/s", "/h"});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(AppValue(true, u"Channel ID"), "12");
    EXPECT_EQ(AppValue(true, u"Campaign ID"), "34");
    for (const char* step : {"sid=507", "sid=525", "sid=509"})
        EXPECT_TRUE(world.Scenario().WaitForWebRequest(
            std::string("/static/statistics/InstallStep.php?cm=0&ch=0&") + step +
            "&maj=6&min=1&build=7601&plat=1&SP=Service%20Pack%201&LangId=1033&Err=0"))
            << step;
    const WizardRun third = world.Wizard("SetupWizard.exe", {"/s", "/ch=3"});
    EXPECT_EQ(third.exitCode, 0) << third.output;
    EXPECT_EQ(AppValue(true, u"Channel ID"), "3");
    EXPECT_EQ(AppValue(false, u"ZuvoUpgrade"), "0");
    EXPECT_EQ(AppValue(true, u"ZuvoUpgrade"), "0");
    EndProgramsOf(world.Destination());
}

// How a failing run's package is set up.
enum class FailureKind {
    Fake,       // the fake package, doing what `fake` says
    Unsigned,   // the fake package with a signature that is none
    Damaged,    // the build's package, one byte of Zuvo.deb changed
    FullDrive,  // the build's package, the destination's drive a small tmpfs
    Member,     // the fake package, the wizard run by a member of the root's group
};

struct FailureCase {
    const char* what;
    FailureKind kind;
    const char* fake;  // ZUVO_FAKE_PACKAGE for the fake package
    int exitCode;
    const char* logLine;
    bool rolledBack;  // the package's unfinished run was ended and rolled back
};

const FailureCase kFailureCases[] = {
    {"an unsigned package", FailureKind::Unsigned, "1 0 0", 6, "failed its signature check", false},
    {"a damaged package", FailureKind::Damaged, nullptr, 6, "The installer package failed with exit code [4]", false},
    {"a package that exits 3", FailureKind::Fake, "2 0 3", 6, "The installer package failed with exit code [3]", false},
    {"a package that stalls", FailureKind::Fake, "stall", 6, "WaitForSingleObject() returned error code: [258]", true},
    {"a full destination drive", FailureKind::FullDrive, nullptr, 6, "The installer package failed with exit code [9]",
     false},
    {"a member of the root's group", FailureKind::Member, "1 0 0", 7, "Only the machine's owner may install", false},
};

// Each case makes a root of its own; the suite's members (made when run as
// root) are for the member's case, which is skipped without them.
struct WizardFailureRoots : ::testing::Test {
protected:
    struct {
        std::string Path() const { return {}; }
    } m_root;
};

class WizardRunFailures : public zuvo::test::SecondUsersOf<WizardFailureRoots> {
protected:
    void SetUp() override {}
    static bool HaveMembers() { return geteuid() == 0 && s_made; }
    // Gives the fresh root to the suite's group, as a shared root is.
    static void ShareRoot(const std::string& root) {
        struct group* g = getgrnam(s_group.c_str());
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(chown(root.c_str(), 0, g->gr_gid), 0);
        ASSERT_EQ(chmod(root.c_str(), 02750), 0);
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            ASSERT_EQ(lchown(it->path().c_str(), static_cast<uid_t>(-1), g->gr_gid), 0);
    }
    static std::vector<std::string> AsMember(const std::string& name) {
        struct passwd* pw = getpwnam(name.c_str());
        if (!pw) return {};
        return {"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
                "--init-groups", "--"};
    }
};

std::string InstallTestFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the web fixture saw a step hit `step` carrying `err`.
bool StepHitWithErr(const zuvo::test::EngineScenario& scenario, int step, int err) {
    const std::string sid = "sid=" + std::to_string(step) + "&", code = "&Err=" + std::to_string(err);
    if (!scenario.WaitForWebRequest(sid)) return false;
    for (const auto& request : scenario.WebRequests())
        if (request.target.find(sid) != std::string::npos && request.target.find(code) != std::string::npos)
            return true;
    return false;
}

// The files and folders under the current folder, their modes, kinds and
// digests, as a shell inside a mount namespace lists them.
constexpr const char* kShellListing = "find . -printf '%p %m %y\\n' | sort && find . -type f -exec md5sum {} + | sort";

TEST_F(WizardRunFailures, AFailedRunLeavesTheRegistryAndTheDestinationAsTheyWere) {
    const bool namespaces =
        geteuid() == 0 &&
        zuvo::test::RunProgram({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"}).exitCode == 0;
    for (const bool earlier : {false, true}) {
        for (const FailureCase& c : kFailureCases) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier installation" : ", on a fresh root"));
            if (c.kind == FailureKind::Member && !HaveMembers()) continue;  // needs root to make members
            if (c.kind == FailureKind::FullDrive && !namespaces) continue;  // a private tmpfs needs root
            WizardWorld world(nullptr, 20, [&](const std::string& root) {
                if (c.kind == FailureKind::Member) ShareRoot(root);
            });
            ASSERT_TRUE(world.Ok());
            ASSERT_TRUE(world.UseFakePackage());
            if (earlier) {
                const WizardRun first = world.Wizard(
                    "SetupWizard_1_2_4.exe", {},
                    {"ZUVO_FAKE_PACKAGE=1 0 0", "ZUVO_FAKE_PACKAGE_UTILS=" ZUVO_BUILD_BIN "/libUtils.so"});
                ASSERT_EQ(first.exitCode, 0) << first.output << Joined(world.Log());
                ASSERT_EQ(AppValue(true, u"ZuvoVersion"), "3930");
                std::filesystem::remove(world.Work() + "/SetupWizard.txt");
            }
            std::vector<std::string> env{"ZUVO_FAKE_PACKAGE_RECORD=" + world.Work() + "/package-runs"};
            if (c.fake) env.push_back(std::string("ZUVO_FAKE_PACKAGE=") + c.fake);
            std::vector<std::string> wrapper;
            const std::string programFiles = std::filesystem::path(world.Destination()).parent_path().string();
            switch (c.kind) {
            case FailureKind::Unsigned:
                std::ofstream(world.Programs() + "/Setup.sig.new") << "not a signature";
                std::filesystem::rename(world.Programs() + "/Setup.sig.new", world.Programs() + "/Setup.sig");
                break;
            case FailureKind::Damaged: {
                ASSERT_TRUE(world.UseRealPackage());
                // A copy of the build's package: the folder holds links.
                const std::string deb = world.Programs() + "/Zuvo.deb";
                std::ifstream in(deb, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                ASSERT_GT(bytes.size(), 4096u);
                bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
                std::filesystem::remove(deb);
                std::ofstream(deb, std::ios::binary) << bytes;
                env.push_back("ZUVO_TIME_SCALE=1");
                break;
            }
            case FailureKind::FullDrive: {
                ASSERT_TRUE(world.UseRealPackage());
                env.push_back("ZUVO_TIME_SCALE=1");
                // Inside a namespace of its own: the drive, the earlier
                // installation copied onto it, the listing before and
                // after the wizard's run, and the run's exit code.
                const std::string old = world.Work() + "/old";
                uintmax_t bytes = 0;
                if (earlier) {
                    std::filesystem::copy(world.Destination(), old, std::filesystem::copy_options::recursive);
                    for (const auto& e : std::filesystem::recursive_directory_iterator(old))
                        if (e.is_regular_file()) bytes += e.file_size();
                }
                std::filesystem::create_directories(programFiles);
                const std::string script = "mount -t tmpfs -o size=" + std::to_string(bytes / 1024 + 1024) +
                                           "k,mode=0755 tmpfs \"$1\" || exit 100\n" +
                                           (earlier ? "cp -a \"$2\" \"$1/Zuvo\" || exit 101\n" : "") +
                                           "(cd \"$1\" && " + kShellListing +
                                           ") > \"$3/before\"\n"
                                           "drive=\"$1\" work=\"$3\"\nshift 3\n\"$@\"\nrc=$?\n(cd \"$drive\" && " +
                                           kShellListing + ") > \"$work/after\"\nexit $rc\n";
                wrapper = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script, "full",
                           programFiles,       old,  world.Work()};
                break;
            }
            case FailureKind::Member:
                // The member writes its log in a folder of the test's.
                ASSERT_EQ(chmod(world.Work().c_str(), 01777), 0);
                wrapper = AsMember(Members().front());
                ASSERT_FALSE(wrapper.empty());
                break;
            case FailureKind::Fake: break;
            }
            const std::string registry = RegistryListing();
            const auto files = Listing(world.Destination());
            const WizardRun run = world.Wizard("SetupWizard_1_2_516.exe", {}, env, wrapper);
            const auto log = world.Log();
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output << Joined(log);
            EXPECT_TRUE(LogHas(log, c.logLine)) << Joined(log);
            // The terminal's failure line ends with the cause, not with a
            // hit sent or a value put back after it.
            const size_t told = run.output.find("SetupWizard: ");
            const std::string line = told == std::string::npos
                                         ? std::string()
                                         : run.output.substr(told, run.output.find('\n', told) - told);
            EXPECT_NE(line.find(c.logLine), std::string::npos) << run.output;
            EXPECT_EQ(RegistryListing(), registry);
            EXPECT_EQ(Listing(world.Destination()), files);
            if (c.kind == FailureKind::FullDrive) {
                const std::string before = InstallTestFileText(world.Work() + "/before");
                EXPECT_NE(before, "");
                EXPECT_EQ(InstallTestFileText(world.Work() + "/after"), before);
            }
            EXPECT_EQ(std::filesystem::exists(world.Destination()), earlier);
            EXPECT_TRUE(StepHitWithErr(world.Scenario(), 508, c.exitCode));
            const std::string runs = InstallTestFileText(world.Work() + "/package-runs");
            EXPECT_EQ(runs.find("/R") != std::string::npos, c.rolledBack) << runs;
        }
    }
}

TEST_F(WizardRunFailures, ASecondWizardWhileOneInstallsFailsAtOnceWritingNothing) {
    WizardWorld world;
    ASSERT_TRUE(world.Ok());
    ASSERT_TRUE(world.UseFakePackage());
    const std::string registry = RegistryListing();
    // The first installs with a package that ends only once the second
    // has been refused.
    const std::string release = world.Work() + "/release-first";
    WizardRun first;
    std::thread installing(
        [&] { first = world.Wizard("SetupWizard_1_2_4.exe", {}, {"ZUVO_FAKE_PACKAGE=1 0 3 " + release}); });
    const std::string file = world.Destination() + "/file1.txt";
    for (int i = 0; i < 3000 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string work2 = world.Work() + "/second";
    std::filesystem::create_directory(work2);
    const WizardRun second = zuvo::test::wizard::RunChild({world.Programs() + "/SetupWizard_1_2_4.exe"},
                                                          world.Environment(), work2);
    EXPECT_EQ(second.exitCode, 7) << second.output;
    EXPECT_TRUE(LogHas(zuvo::test::wizard::LogLines(work2 + "/SetupWizard.txt"), "Another installation runs"));
    // The silent run says why on the terminal too, not only in its UTF-16 log.
    EXPECT_NE(second.output.find("SetupWizard: the installation failed before the package ran (exit 7): "),
              std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("Another installation runs"), std::string::npos) << second.output;
    std::ofstream(release) << "go\n";
    installing.join();
    EXPECT_EQ(first.exitCode, 6);
    EXPECT_EQ(RegistryListing(), registry);
}

}  // namespace
