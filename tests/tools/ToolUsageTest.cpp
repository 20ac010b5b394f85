#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "ToolRun.h"

namespace {

using zuvo::test::RunTool;
using zuvo::test::ToolResult;

struct Tool {
    const char* name;
    const char* program;
};
const Tool kTools[] = {
    {"zuvo-reg", ZUVO_REG_PROGRAM},
    {"zuvo-cipher", ZUVO_CIPHER_PROGRAM},
    {"zuvo-demo", ZUVO_DEMO_PROGRAM},
    {"zuvo-sc", ZUVO_SC_PROGRAM},
    {"zuvo-machine", ZUVO_MACHINE_PROGRAM},
    {"zuvo-partition", ZUVO_PARTITION_PROGRAM},
    {"zuvo-wlan-demo", ZUVO_WLAN_DEMO_PROGRAM},
    {"zuvo-engine", ZUVO_ENGINE_PROGRAM},
    {"zuvo-rc", ZUVO_RC_PROGRAM},
    {"zuvo-skin", ZUVO_SKIN_PROGRAM},
    {"zuvo-warden-call", ZUVO_WARDEN_CALL_PROGRAM},
    {"warden", ZUVO_WARDEN_PROGRAM},
};

bool IsEmptyFolder(const std::string& path) {
    return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

class ToolUsage : public zuvo::test::MachineRootTest {};

// Help goes to standard output and does nothing else: zuvo-demo in
// particular must not run its walk (which would write into the root).
TEST_F(ToolUsage, HelpPrintsTheUsageOnStandardOutputAndDoesNothingElse) {
    for (const auto& tool : kTools) {
        for (const char* flag : {"--help", "-h"}) {
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{flag}, std::vector<std::string>{"x", flag, "y"}}) {
                SCOPED_TRACE(std::string(tool.name) + " " + args[0]);
                ToolResult r = RunTool(tool.program, args);
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool.name, 0), 0u) << r.out;
                EXPECT_EQ(r.err, "");
                EXPECT_TRUE(IsEmptyFolder(m_root.Path()));
            }
        }
    }
}

// The build's helpers and the tests' stand-ins in build/bin are run by hand
// too: a request for help prints the usage and acts on nothing (the
// extension packer once wrote an archive named "--help").
TEST_F(ToolUsage, TheBuildHelpersAndTestStandInsPrintTheirUsageAndActOnNothing) {
    const Tool helpers[] = {
        {"OfferPreInstaller", ZUVO_OFFER_PRE_INSTALLER_PROGRAM},
        {"ZuvoToolBarInstaller", ZUVO_TOOLBAR_INSTALLER_PROGRAM},
        {"zuvo-toolbar-xpi", ZUVO_TOOLBAR_XPI_PROGRAM},
        {"ZuvoSetup.exe", ZUVO_SETUP_STUB_PROGRAM},
        {"zuvo-bundle-join", ZUVO_BUNDLE_JOIN_PROGRAM},
        {"AdapCtrlUtil", ZUVO_ADAPCTRL_PROGRAM},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_root.Path());
    // The stand-ins write their arguments where these name, when set.
    const std::string argsFile = m_root.Path() + "/args";
    setenv("ZUVO_OFFER_ARGS", argsFile.c_str(), 1);
    setenv("ZUVO_TOOLBAR_ARGS", argsFile.c_str(), 1);
    for (const auto& tool : helpers) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(tool.name) + " " + flag);
            ToolResult r = RunTool(tool.program, {flag});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool.name, 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(IsEmptyFolder(m_root.Path()));
        }
    }
    unsetenv("ZUVO_OFFER_ARGS");
    unsetenv("ZUVO_TOOLBAR_ARGS");
    std::filesystem::current_path(before);
}

TEST_F(ToolUsage, AnUnknownOptionIsBadUsageNamedOnStandardError) {
    for (const auto& tool : kTools) {
        SCOPED_TRACE(tool.name);
        ToolResult r = RunTool(tool.program, {"--frobnicate", "x", "y", "z"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("'--frobnicate'"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(IsEmptyFolder(m_root.Path()));
    }
}

// The desktop program prints its usage for help and does not start; on a
// root without the engine's service it says why it cannot start.
TEST_F(ToolUsage, TheDesktopProgramPrintsItsUsageAndSaysWhyItCannotStart) {
    for (const char* flag : {"--help", "-h"}) {
        const ToolResult help = RunTool(ZUVO_DESKTOP_PROGRAM, {flag});
        EXPECT_EQ(help.exitCode, 0) << flag;
        EXPECT_EQ(help.out.rfind("usage: zuvo", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "") << flag;
    }
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    setenv("ZUVO_UI_BACKEND", "headless", 1);
    const ToolResult run = RunTool(ZUVO_DESKTOP_PROGRAM, {"-BringToFocus"});
    unsetenv("ZUVO_UI_BACKEND");
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("zuvo: cannot start: the engine's service Warden is not installed on this machine root", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(m_root.Path()), std::string::npos) << run.err;
}

TEST_F(ToolUsage, AHelpWordAfterDoubleDashIsAnOperand) {
    // zuvo-demo takes it as the hit log's name: one operand, so no usage error,
    // but it is no request for help either.
    ToolResult cipher = RunTool(ZUVO_CIPHER_PROGRAM, {"encrypt", "--", "--help", m_root.Path() + "/out"});
    EXPECT_EQ(cipher.exitCode, 3);
    EXPECT_NE(cipher.err.find("cannot read --help"), std::string::npos) << cipher.err;
    ToolResult demo = RunTool(ZUVO_DEMO_PROGRAM, {"--", "-h", "extra"});
    EXPECT_EQ(demo.exitCode, 2);
    EXPECT_EQ(demo.out, "");
}

// A tool that makes the default machine root (ZUVO_ROOT unset) says where,
// once: the next run finds it made.
TEST_F(ToolUsage, TheDefaultRootMadeByAToolIsNamedOnce) {
    const std::string home = m_root.Path() + "/home";
    std::filesystem::create_directories(home);
    const std::string saved = std::getenv("ZUVO_ROOT") ? std::getenv("ZUVO_ROOT") : "";
    const char* savedHome = std::getenv("HOME");
    const std::string homeBefore = savedHome ? savedHome : "";
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string stateBefore = savedState ? savedState : "";
    unsetenv("ZUVO_ROOT");
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", home.c_str(), 1);
    ToolResult first = RunTool(ZUVO_REG_PROGRAM, {"get", "HKLM\\Software\\Nope", "Value"});
    ToolResult second = RunTool(ZUVO_REG_PROGRAM, {"get", "HKLM\\Software\\Nope", "Value"});
    setenv("ZUVO_ROOT", saved.c_str(), 1);
    if (savedHome) setenv("HOME", homeBefore.c_str(), 1);
    if (savedState) setenv("XDG_STATE_HOME", stateBefore.c_str(), 1);
    const std::string said = "zuvo-reg: made the machine root " + home + "/.local/state/zuvo (ZUVO_ROOT is not set";
    EXPECT_EQ(first.err.rfind(said, 0), 0u) << first.err;
    EXPECT_EQ(second.err.find("made the machine root"), std::string::npos) << second.err;
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/state/zuvo"));
}

// zuvo-sc's usage errors say what is wrong, before the machine is touched.
TEST_F(ToolUsage, TheServiceToolSaysWhatIsWrongWithItsArguments) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"frobnicate", "Svc"}, "unknown command 'frobnicate'"},
        {{"stop"}, "stop needs the service's NAME"},
        {{"query", "Svc", "extra"}, "query takes only the service's NAME, not 'extra'"},
        {{"create", "Svc"}, "create needs the service's BINPATH"},
        {{"create", "Svc", "/bin/true", "--binpath", "/bin/false"},
         "create takes the program as BINPATH, not --binpath"},
        {{"config", "Svc", "--start", "sometimes"}, "--start must be auto, demand or disabled, not 'sometimes'"},
        {{"config", "Svc", "--display"}, "--display needs a value"},
        {{"config", "Svc", "loose"}, "unexpected argument 'loose'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ToolResult r = RunTool(ZUVO_SC_PROGRAM, c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind(std::string("zuvo-sc: ") + c.says, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("usage: zuvo-sc"), std::string::npos) << r.err;
        EXPECT_TRUE(IsEmptyFolder(m_root.Path()));
    }
}

#ifdef ZUVO_WEBHOST_PROGRAM
// The web host speaks only over the control's socket: a descriptor that is
// open but no Unix stream socket (the pipe of its standard output) is
// refused at once instead of being read for ever.
TEST_F(ToolUsage, TheWebHostRefusesADescriptorThatIsNotTheControlsSocket) {
    ToolResult pipe = RunTool(ZUVO_WEBHOST_PROGRAM, {"--fd", "1"});
    EXPECT_EQ(pipe.exitCode, 3);
    EXPECT_NE(pipe.err.find("descriptor 1 is not the control's socket"), std::string::npos) << pipe.err;
    ToolResult closed = RunTool(ZUVO_WEBHOST_PROGRAM, {"--fd", "97"});
    EXPECT_EQ(closed.exitCode, 3);
    EXPECT_NE(closed.err.find("no socket given"), std::string::npos) << closed.err;
}
#endif

}  // namespace
