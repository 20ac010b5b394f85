// A desktop process given a machine root of its own leaves nothing in the
// user's home folder: its program's folder is looked up before main runs
// (the language bundle beside it), and that lookup must not make the default
// root there; its text is drawn from the fonts the host has cached already.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace home_folder_test {

// What this binary run again on `filter` writes, with `home` as its home
// folder and no other folder of the user named; empty when it did not run.
std::string RunWithHome(const std::string& home, const std::string& filter) {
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
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) said.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR) break;
    }
    close(out[0]);
    int status = 0;
    while (spawned == 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return said;
}

TEST(HomeFolder, ADesktopProcessWithItsOwnRootLeavesNothingInTheHomeFolder) {
    std::string home = (std::filesystem::temp_directory_path() / "zuvo-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(home.data()), nullptr) << std::strerror(errno);
    // A test that opens the main window and draws its menus and text.
    const std::string said = RunWithHome(home, "MainWindowCommands.TheMenusShowEachStatesItemsEnabledNamedAndChecked");
    EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        left.push_back(entry.path().string().substr(home.size()));
    EXPECT_EQ(left, std::vector<std::string>{});
    std::filesystem::remove_all(home);
}

}  // namespace home_folder_test
