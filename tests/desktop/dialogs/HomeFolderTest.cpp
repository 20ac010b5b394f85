// A desktop process given a machine root of its own leaves nothing in the
// user's home folder: its program's folder is looked up before main runs
// (the language bundle beside it), and that lookup must not make the default
// root there; its text is drawn from the fonts the host has cached already.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace home_folder_test {

// The exit code of this binary run again on `filter` with `home` as its home
// folder and no other folder of the user named; -1 when it did not end.
int RunWithHome(const std::string& home, const std::string& filter) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name != "ZUVO_ROOT" && name.rfind("XDG_", 0) != 0) env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filterArg = "--gtest_filter=" + filter;
    char* argv[] = {self.data(), filterArg.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(HomeFolder, ADesktopProcessWithItsOwnRootLeavesNothingInTheHomeFolder) {
    std::string home = (std::filesystem::temp_directory_path() / "zuvo-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(home.data()), nullptr) << std::strerror(errno);
    // A test that opens the main window and draws its menus and text.
    EXPECT_EQ(RunWithHome(home, "MainWindowCommands.TheMenusShowEachStatesItemsEnabledNamedAndChecked"), 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        left.push_back(entry.path().string().substr(home.size()));
    EXPECT_EQ(left, std::vector<std::string>{});
    std::filesystem::remove_all(home);
}

}  // namespace home_folder_test
