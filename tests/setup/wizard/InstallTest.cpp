// Installations the wizard runs silently: a real one of the build's package
// into a fresh root (values, package, verification, Warden, the report page
// and the desktop's start), the values of later runs, and runs that fail
// leaving the registry and the destination as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
    // The report page was loaded; without the hits bit no step hit went out.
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

struct FailureCase {
    const char* what;
    const char* package;  // ZUVO_FAKE_PACKAGE, or "unsigned"
    int exitCode;
    const char* logLine;
    bool rolledBack;  // the package's unfinished run was ended and rolled back
};

const FailureCase kFailureCases[] = {
    {"an unsigned package", "unsigned", 6, "failed its signature check", false},
    {"a package that exits 3", "2 0 3", 6, "The installer package failed with exit code [3]", false},
    {"a package that stalls", "stall", 6, "WaitForSingleObject() returned error code: [258]", true},
};

TEST(WizardFailures, AFailedRunLeavesTheRegistryAndTheDestinationAsTheyWere) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        WizardWorld world;
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.UseFakePackage());
        const std::string record = world.Work() + "/package-runs";
        if (std::string(c.package) == "unsigned") {
            std::ofstream(world.Programs() + "/Setup.sig.new") << "not a signature";
            std::filesystem::rename(world.Programs() + "/Setup.sig.new", world.Programs() + "/Setup.sig");
        }
        const std::string registry = RegistryListing();
        const auto files = Listing(world.Destination());
        const WizardRun run = world.Wizard(
            "SetupWizard_1_2_516.exe", {},
            {std::string("ZUVO_FAKE_PACKAGE=") + c.package, "ZUVO_FAKE_PACKAGE_RECORD=" + record});
        const auto log = world.Log();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << Joined(log);
        EXPECT_TRUE(LogHas(log, c.logLine));
        EXPECT_EQ(RegistryListing(), registry);
        EXPECT_EQ(Listing(world.Destination()), files);
        EXPECT_FALSE(std::filesystem::exists(world.Destination()));
        EXPECT_TRUE(world.Scenario().WaitForWebRequest("sid=508"));
        EXPECT_TRUE(world.Scenario().WaitForWebRequest("Err=6"));
        std::ifstream in(record);
        std::string runs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(runs.find("/R") != std::string::npos, c.rolledBack) << runs;
    }
}

TEST(WizardFailures, ASecondWizardWhileOneInstallsFailsAtOnceWritingNothing) {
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
    std::ofstream(release) << "go\n";
    installing.join();
    EXPECT_EQ(first.exitCode, 6);
    EXPECT_EQ(RegistryListing(), registry);
}

}  // namespace
