#include "MachineRootFixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace zuvo::test {

namespace {

// The folder of a process's program; "" when it cannot be read.
std::string ProgramFolder(const std::string& pid) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + pid + "/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// The live processes (zombies aside) other than this one whose machine root
// is `root` or a folder inside it and whose program is one of the build's
// (beside this test's): a service the test started, or a program it left
// running. Helpers shared by the binary's tests (a peer, a display) run
// programs of their own and are left alone.
std::vector<pid_t> ProcessesOfRoot(const std::string& root) {
    std::vector<pid_t> found;
    const std::string programs = ProgramFolder("self");
    DIR* proc = opendir("/proc");
    if (!proc || programs.empty()) {
        if (proc) closedir(proc);
        return found;
    }
    const std::string exact = "ZUVO_ROOT=" + root;
    while (dirent* e = readdir(proc)) {
        const std::string name = e->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        if (pid == getpid() || ProgramFolder(name) != programs) continue;
        std::ifstream environ("/proc/" + name + "/environ", std::ios::binary);
        for (std::string entry; std::getline(environ, entry, '\0');) {
            if (entry.rfind(exact, 0) != 0) continue;
            if (entry.size() == exact.size() || entry[exact.size()] == '/') found.push_back(pid);
            break;
        }
    }
    closedir(proc);
    return found;
}

}  // namespace

MachineRoot::MachineRoot() {
    if (const char* prev = std::getenv("ZUVO_ROOT")) {
        m_previous = prev;
        m_hadPrevious = true;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-root-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("cannot create a machine root");
    m_path = made;
    setenv("ZUVO_ROOT", m_path.c_str(), 1);
}

MachineRoot::~MachineRoot() {
    // A process of the machine that is still ending (a service writes its
    // last files after it reported itself stopped) would make the removed
    // root again: the root goes once they have ended, or were ended.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> left = ProcessesOfRoot(m_path);
    while (!left.empty() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = ProcessesOfRoot(m_path);
    }
    for (pid_t pid : left) kill(pid, SIGKILL);
    for (int i = 0; i < 500 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = ProcessesOfRoot(m_path);
    }
    // This process's own lookups name the root no more, so that none of its
    // threads makes it again once it is gone.
    if (m_hadPrevious) setenv("ZUVO_ROOT", m_previous.c_str(), 1);
    else unsetenv("ZUVO_ROOT");
    // A thread that still holds a path in the root (the registry copies its
    // members' view in after a burst of commits, and a connection left tidies
    // its log) adds or takes away a file while the tree is removed, which
    // ends that pass early: the root is removed again until it is gone.
    const Clock::time_point removal = Clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    struct stat st {};
    for (;;) {
        std::filesystem::remove_all(m_path, ec);
        if (lstat(m_path.c_str(), &st) != 0 || Clock::now() >= removal) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (lstat(m_path.c_str(), &st) == 0)
        std::fprintf(stderr, "the test's machine root %s is left: %s\n", m_path.c_str(), ec.message().c_str());
}

}  // namespace zuvo::test
