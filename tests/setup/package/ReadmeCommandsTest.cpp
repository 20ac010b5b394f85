// The README's commands for installing the product into a machine root,
// run as written: the runner of the build's folder with its silent switch
// and the destination, on a root that does not exist yet (nothing set
// before: no publisher key, no values the wizard writes), then the
// uninstall entry's command. Each run's output goes to a file: Warden,
// which the installation starts, outlives the run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace readme_commands_test {

namespace fsys = std::filesystem;

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReadmeWorld {
public:
    ReadmeWorld() {
        char tmpl[] = "/tmp/zuvo-readme-XXXXXX";
        if (mkdtemp(tmpl)) m_work = tmpl;
    }
    ~ReadmeWorld() {
        // Whatever a failed run left running ends with the test.
        if (fsys::exists(Root())) Run({ZUVO_SC_TOOL, "stop", "Warden"});
        std::error_code ec;
        if (!m_work.empty()) fsys::remove_all(m_work, ec);
    }
    bool Ok() const { return !m_work.empty(); }
    // Not made: the README's first command meets no root.
    std::string Root() const { return m_work + "/zuvo-root"; }
    std::string Config() const { return m_work + "/config"; }
    // `args` run from the work folder with the README's environment (and a
    // configuration folder of the test's for the logon task, and `extra`,
    // one more NAME=value); exit code and what it wrote.
    zuvo::test::ProgramResult Run(const std::vector<std::string>& args, const std::string& extra = "ZUVO_=") const {
        const std::string output = m_work + "/output.txt";
        std::vector<std::string> line{"/usr/bin/env",
                                      "ZUVO_ROOT=" + Root(),
                                      "XDG_CONFIG_HOME=" + Config(),
                                      extra,
                                      "/bin/sh",
                                      "-c",
                                      "cd \"$1\" && out=$2 && shift 2 && exec \"$@\" > \"$out\" 2>&1",
                                      "sh",
                                      m_work,
                                      output};
        line.insert(line.end(), args.begin(), args.end());
        zuvo::test::ProgramResult result = zuvo::test::RunProgram(line);
        result.output = Text(output);
        return result;
    }

private:
    std::string m_work;
};

// build/bin/Setup /S '/P=C:\Program Files\Zuvo\'      # exit 0: installed
// "$ZUVO_ROOT/c/Program Files/Zuvo/Setup" /S /U       # exit 0: removed
TEST(ReadmeCommands, TheFirstInstallOnAnEmptyRootAndItsRemoval) {
    ReadmeWorld world;
    ASSERT_TRUE(world.Ok());
    const std::string destination = world.Root() + "/c/Program Files/Zuvo";
    const zuvo::test::ProgramResult install = world.Run(
        {ZUVO_BUILD_BIN "/Setup", "/S", "/P=C:\\Program Files\\Zuvo\\"});
    EXPECT_EQ(install.exitCode, 0) << install.output;
    // The logon task starts the installed program from the destination.
    const std::string task = Text(world.Config() + "/autostart/ZuvoStartup.desktop");
    EXPECT_NE(task.find(destination), std::string::npos) << task;
    ASSERT_TRUE(fsys::exists(destination + "/Setup")) << install.output;

    const zuvo::test::ProgramResult removal = world.Run({destination + "/Setup", "/S", "/U"});
    EXPECT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_FALSE(fsys::exists(destination));
    EXPECT_FALSE(fsys::exists(world.Config() + "/autostart/ZuvoStartup.desktop"));
}

// The logon task's program asked for its usage prints it and starts
// nothing (no host start is recorded, nothing beside it is run); any
// other argument is refused the same way with exit 2.
TEST(ReadmeCommands, ZuvoStartupWithAnArgumentPrintsItsUsageAndStartsNothing) {
    ReadmeWorld world;
    ASSERT_TRUE(world.Ok());
    // A copy away from the build's folder: nothing lies beside it to start.
    const std::string program = world.Config() + "/ZuvoStartup";
    fsys::create_directories(world.Config());
    fsys::copy_file(ZUVO_BUILD_BIN "/ZuvoStartup", program);
    const struct {
        const char* arg;
        int exitCode;
    } cases[] = {{"--help", 0}, {"-h", 0}, {"/?", 0}, {"--boot", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // The copy finds the build's libraries as the installed one finds them beside it.
        const zuvo::test::ProgramResult run = world.Run({program, c.arg}, "LD_LIBRARY_PATH=" ZUVO_BUILD_BIN);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find("usage: ZuvoStartup"), std::string::npos) << run.output;
        EXPECT_FALSE(fsys::exists(world.Root() + "/services/boot-id"));
    }
}

}  // namespace readme_commands_test
