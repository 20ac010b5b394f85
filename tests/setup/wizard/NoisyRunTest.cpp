// The watched package run through the installation thread, as the
// installing page starts it: the status texts name the package's files as
// they appear, each batch of them starts a new wait, and a package silent
// for the whole wait is ended and rolled back. The body runs in a child of
// this test binary placed beside the fake package, which it takes for the
// wizard's "Setup.exe".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CommandLineParser.h"
#include "Install.h"
#include "SetupLog.h"
#include "TestWindow.h"
#include "WizardFixture.h"
#include "platform/Text.h"

namespace {

using zuvo::test::wizard::WizardRun;
using zuvo::test::wizard::WizardWorld;

constexpr const char* kBodyMode = "ZUVO_NOISY_BODY";

TEST(WizardNoisyRun, DISABLED_Body) {
    const char* mode = std::getenv(kBodyMode);
    const char* root = std::getenv("ZUVO_NOISY_ROOT");
    ASSERT_TRUE(mode && root);
    // The test binary's start set a root that cannot exist: the body's is the parent's.
    setenv("ZUVO_ROOT", root, 1);
    zuvo::test::TestWindow page;
    page.OnMessage(WM_INSTALL_STATUS, [](UINT, WPARAM wParam, LPARAM) {
        WCHAR* text = reinterpret_cast<WCHAR*>(wParam);
        std::string note = text ? zuvo::text::ToUtf8(text) : "(none)";
        delete[] text;
        return note;
    });
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"");
    StartInstallationThread(page.Handle());
    ASSERT_TRUE(page.WaitForCount(WM_INSTALL_DONE, 1, std::chrono::minutes(3)));
    const auto done = page.Messages(WM_INSTALL_DONE);
    std::vector<std::string> texts;
    for (const auto& m : page.Messages(WM_INSTALL_STATUS)) texts.push_back(m.note);
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    if (std::string(mode) == "minutes") {
        EXPECT_EQ(done[0].wParam, 1u);
        EXPECT_EQ(setupwizard::GetResultCode(), 0);
        // The first file, written the moment the package started, is there too.
        EXPECT_TRUE(has("Extracting libUtils.so"));
        for (int i = 1; i <= 10; ++i) EXPECT_TRUE(has("Extracting file" + std::to_string(i) + ".txt")) << i;
        // The package's own journal and the files it stages are no files
        // of the product: never told.
        for (const std::string& t : texts)
            EXPECT_TRUE(t.find("Setup.journal") == std::string::npos && t.find(".zuvo-") == std::string::npos) << t;
    } else {
        EXPECT_EQ(done[0].wParam, 0u);
        EXPECT_EQ(setupwizard::GetResultCode(), 6);
        EXPECT_TRUE(texts.empty());
    }
    setupwizard::CloseLog();
}

struct NoisyCase {
    const char* mode;
    const char* package;
    bool rolledBack;
};

TEST(WizardNoisyRun, StatusTextsNameTheFilesAndASilentPackageIsEndedAndRolledBack) {
    const NoisyCase cases[] = {
        // A file every product minute for ten: each starts a new two-minute wait.
        {"minutes", "10 60000 0", false},
        {"stall", "stall", true},
    };
    for (const NoisyCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // Scaled so that a loaded machine's start of the package still fits
        // the first wait (8 s real).
        WizardWorld world(nullptr, 15);
        ASSERT_TRUE(world.Ok());
        ASSERT_TRUE(world.UseFakePackage());
        const std::string body = world.Programs() + "/wizard-body";
        ASSERT_EQ(link("/proc/self/exe", body.c_str()) == 0 ||
                      std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe"), body),
                  true);
        const std::string record = world.Work() + "/package-runs";
        std::vector<std::string> env = world.Environment();
        env.push_back(std::string(kBodyMode) + "=" + c.mode);
        env.push_back("ZUVO_NOISY_ROOT=" + world.Scenario().Root());
        env.push_back(std::string("ZUVO_FAKE_PACKAGE=") + c.package);
        env.push_back("ZUVO_FAKE_PACKAGE_UTILS=" ZUVO_BUILD_BIN "/libUtils.so");
        env.push_back("ZUVO_FAKE_PACKAGE_RECORD=" + record);
        env.push_back("ZUVO_FAKE_PACKAGE_JOURNAL=1");
        // This binary finds its libraries beside itself: in the build's bin/.
        env.push_back("LD_LIBRARY_PATH=" ZUVO_BUILD_BIN);
        const WizardRun run = zuvo::test::wizard::RunChild(
            {body, "--gtest_also_run_disabled_tests", "--gtest_filter=WizardNoisyRun.DISABLED_Body"}, env,
            world.Work());
        std::string log;
        for (const auto& l : world.Log()) log += l + "\n";
        EXPECT_EQ(run.exitCode, 0) << run.output << log;
        std::ifstream in(record);
        const std::string runs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(runs.find("/R") != std::string::npos, c.rolledBack) << runs;
        EXPECT_EQ(zuvo::test::wizard::LogHas(world.Log(), "WaitForMultipleObjects() returned [258]"), c.rolledBack);
    }
}

}  // namespace
