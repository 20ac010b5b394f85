// The installer package run as the wizard runs it: a real installation into
// a fresh machine root, the machine's start after a host restart, and runs
// that fail (bad packages, unsafe folders, a second run, a run killed half
// way) leaving the destination, the registry and the service table as they
// were.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "ArchiveWriter.h"
#include "EngineScenario.h"
#include "RunProgram.h"
#include "SanitizedBuild.h"
#include "ScopedEnv.h"
#include "SecondUsersFixture.h"
#include "SetupProgramOfVersion.h"
#include "SigningKey.h"
#include "SilentInstall.h"
#include "WardenServiceState.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"

extern char** environ;

namespace {

namespace fsys = std::filesystem;
using zuvo::test::SetRegistryString;
using zuvo::text::FromUtf8;
using zuvo::text::ToUtf8;

constexpr const char* kDestinationSwitch = "/P=C:\\Program Files\\Zuvo\"";  // as the wizard's line arrives

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
    // Never through the old name: it may be a link to the build's file.
    unlink(path.c_str());
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

struct ChildResult {
    int exitCode = -1;   // -2: killed after the deadline
    std::string output;  // standard output and errors
    long maxRssKiB = 0;  // the most memory the program held at once
};

// Runs a program with this process's environment, its output collected;
// one that runs past a generous deadline is killed.
ChildResult RunChild(const std::vector<std::string>& args, const char* stopBefore = nullptr, bool killStopped = false,
                     const std::string& folder = {}, const std::vector<std::string>& extraEnv = {}) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (stopBefore) env.push_back(std::string("ZUVO_SETUP_STOP_BEFORE=") + stopBefore);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    ChildResult result;
    if (rc != 0) {
        close(pipefd[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool open = true;
    int status = 0;
    for (;;) {
        if (open) {
            pollfd p{pipefd[0], POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                const ssize_t n = read(pipefd[0], buf, sizeof buf);
                if (n > 0) result.output.append(buf, static_cast<size_t>(n));
                else open = false;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        struct rusage usage {};
        const pid_t done = wait4(pid, &status, WNOHANG | (killStopped ? WUNTRACED : 0), &usage);
        if (done == pid) result.maxRssKiB = usage.ru_maxrss;
        if (done == pid && killStopped && WIFSTOPPED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.exitCode = -3;  // killed where it stopped itself
            break;
        }
        if (done == pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.exitCode = -2;
            break;
        }
    }
    for (char buf[4096];;) {
        const ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0) break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    return result;
}

// Every file and folder under `folder`: relative name -> kind, mode and
// content digest (the content itself for small files).
std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fsys::exists(fsys::symlink_status(folder, ec))) return out;
    for (auto it = fsys::recursive_directory_iterator(folder, ec); !ec && it != fsys::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fsys::relative(it->path(), folder).string();
        struct stat st {};
        lstat(it->path().c_str(), &st);
        std::string what = S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "file";
        what += " " + std::to_string(st.st_mode & 07777);
        if (S_ISREG(st.st_mode)) what += " " + std::to_string(std::hash<std::string>{}(ReadText(it->path())));
        out[rel] = what;
    }
    return out;
}

// A whole hive below `path`, one line per key and value.
void DumpKey(HKEY hive, const std::u16string& path, std::vector<std::string>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out.push_back("[" + ToUtf8(path) + "]");
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        DWORD chars = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string data(size, '\0');
        DWORD got = size;
        RegQueryValueExW(key, chars ? name : nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        out.push_back(ToUtf8(std::u16string(name, chars)) + " " + std::to_string(type) + " " +
                      std::to_string(std::hash<std::string>{}(data.substr(0, got))));
    }
    std::vector<std::u16string> subs;
    for (DWORD i = 0;; ++i) {
        WCHAR name[260];
        DWORD chars = 260;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subs.emplace_back(name, chars);
    }
    RegCloseKey(key);
    for (const auto& s : subs) DumpKey(hive, path.empty() ? s : path + u"\\" + s, out);
}

std::string RegistryListing() {
    std::vector<std::string> lines;
    DumpKey(HKEY_LOCAL_MACHINE, u"", lines);
    lines.push_back("--- user");
    DumpKey(HKEY_CURRENT_USER, u"", lines);
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::u16string GetString(HKEY hive, const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(no key)";
    DWORD type = 0, size = 0;
    std::u16string text;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        text.resize(size / 2 + 1);
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
        text.resize(size / 2);
        while (!text.empty() && text.back() == u'\0') text.pop_back();
    } else {
        text = u"(no value)";
    }
    RegCloseKey(key);
    return text;
}

using zuvo::test::ArchiveWriter;

struct CraftedEntry {
    std::string name;
    int type;
    std::string content;
    std::string target;
    bool program = false;  // mode 0755 (so is every file whose name holds "prog")
};

// A Debian package of the given data entries; md5sums lists each regular
// file of `entries` with its digest, or `lie` for the first when set.
std::string CraftPackage(const std::vector<CraftedEntry>& entries, bool lie) {
    ArchiveWriter data(false);
    std::string sums;
    bool first = true;
    for (const auto& e : entries) {
        data.Add(e.name, e.type, e.content, e.target,
                 e.type == AE_IFREG && (e.program || e.name.find("prog") != std::string::npos) ? 0755 : 0644);
        if (e.type == AE_IFREG) {
            std::string name = e.name.rfind("./", 0) == 0 ? e.name.substr(2) : e.name;
            unsigned char digest[16];
            unsigned int n = 0;
            EVP_Digest(e.content.data(), e.content.size(), digest, &n, EVP_md5(), nullptr);
            char hex[33] = {};
            for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
            std::string h = hex;
            if (lie && first) h[0] = h[0] == '0' ? '1' : '0';
            first = false;
            sums += h + "  " + name + "\n";
        }
    }
    ArchiveWriter control(false);
    control.Add("./control", AE_IFREG,
                "Package: zuvo\nVersion: 3.9.3.0\nArchitecture: amd64\nMaintainer: x\nDescription: x\n");
    control.Add("./md5sums", AE_IFREG, sums);
    ArchiveWriter deb(true);
    deb.Add("debian-binary", AE_IFREG, "2.0\n");
    deb.Add("control.tar.gz", AE_IFREG, control.Finish());
    deb.Add("data.tar.gz", AE_IFREG, data.Finish());
    return deb.Finish();
}

// A small package of the runner's own steps: two files in two folders, a
// program the script runs, the start-up unit and the uninstall entry.
std::vector<CraftedEntry> SmallPackage(const std::string& data, const std::string& script) {
    return {
        {"./", AE_IFDIR, {}, {}},
        {"./opt/", AE_IFDIR, {}, {}},
        {"./opt/zuvo/", AE_IFDIR, {}, {}},
        {"./opt/zuvo/sub/", AE_IFDIR, {}, {}},
        {"./opt/zuvo/install.script", AE_IFREG, script, {}},
        {"./opt/zuvo/prog", AE_IFREG, "#!/bin/sh\nexit 0\n", {}},
        {"./opt/zuvo/sub/data.txt", AE_IFREG, data, {}},
    };
}

// Warden's state once a start or stop under way has ended (bounded).
DWORD SettledWardenState() {
    for (int i = 0; i < 1500; ++i) {
        const DWORD state = zuvo::test::WardenState();
        if (state != SERVICE_START_PENDING && state != SERVICE_STOP_PENDING) return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return zuvo::test::WardenState();
}

// One machine root with the package's folder beside the wizard's place.
class PackageRoot {
public:
    PackageRoot() {
        m_ok = m_scenario.Prepare();
        char tmpl[] = "/tmp/zuvo-setup-XXXXXX";
        m_work = mkdtemp(tmpl) ? tmpl : "";
        m_pkg = m_work + "/download";
        m_config = m_work + "/config";
        m_ok = m_ok && !m_work.empty() && mkdir(m_pkg.c_str(), 0755) == 0 && mkdir(m_config.c_str(), 0700) == 0 &&
               chmod(m_work.c_str(), 0755) == 0;
        WriteText(m_work + "/SetupWizard.txt", "");
        // The package's files linked (every change below goes through
        // WriteText, which never writes through the old name).
        m_ok = m_ok && zuvo::test::PrepareSilentInstall(ZUVO_BUILD_BIN, ZUVO_PUBLISHER_PEM, m_pkg,
                                                        zuvo::test::SilentInstallFiles::Link);
        std::string host;
        zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", host);
        m_dest = host;
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    ~PackageRoot() {
        if (SettledWardenState() != 0 && zuvo::test::WardenState() != SERVICE_STOPPED)
            zuvo::test::RunProgram({ZUVO_SC_TOOL, "stop", "Warden"});
        for (int i = 0; i < 500 && zuvo::test::WardenState() != 0 && zuvo::test::WardenState() != SERVICE_STOPPED; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::error_code ec;
        if (!m_work.empty()) fsys::remove_all(m_work, ec);
    }
    bool Ok() const { return m_ok; }
    const std::string& Dest() const { return m_dest; }
    const std::string& Pkg() const { return m_pkg; }
    const std::string& Work() const { return m_work; }
    const zuvo::test::EngineScenario& Scenario() const { return m_scenario; }

    ChildResult Setup(std::vector<std::string> args, const char* stopBefore = nullptr) const {
        args.insert(args.begin(), m_pkg + "/Setup");
        // In the wizard's folder, beside its log, which the plug-in appends to.
        return RunChild(args, stopBefore, stopBefore != nullptr, m_work);
    }
    ChildResult Install() const { return Setup({"/S", kDestinationSwitch}); }
    // A run of the package's runner with more environment (a kill point, a script).
    ChildResult SetupWith(std::vector<std::string> args, const std::vector<std::string>& env) const {
        args.insert(args.begin(), m_pkg + "/Setup");
        return RunChild(args, nullptr, false, m_work, env);
    }

    // Whether the plug-in's log says an export the script called is not
    // built yet (its failure then fails the run by design).
    bool PluginPending() const {
        const std::string log = ReadText(m_work + "/SetupWizard.txt");
        std::string ascii;
        for (size_t i = 0; i + 1 < log.size(); i += 2) ascii.push_back(log[i]);
        return ascii.find("not built") != std::string::npos;
    }

    // An installation of a small package of the runner's own steps
    // (extraction, a program run, the start-up unit and the uninstall
    // entry), signed with `key`; then the build's package and key again.
    void InstallCrafted(const zuvo::test::SigningKey& key, const std::vector<CraftedEntry>& entries) const {
        const std::string deb = ReadText(m_pkg + "/Zuvo.deb"), sig = ReadText(m_pkg + "/Zuvo.deb.sig"),
                          helperSig = ReadText(m_pkg + "/libHelper.so.sig");
        TrustAndSign(key, CraftPackage(entries, false));
        const ChildResult run = Install();
        ASSERT_EQ(run.exitCode, 0) << run.output;
        WriteText(m_pkg + "/Zuvo.deb", deb);
        WriteText(m_pkg + "/Zuvo.deb.sig", sig);
        WriteText(m_pkg + "/libHelper.so.sig", helperSig);
        ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", u"Publisher Key",
                                      FromUtf8(ReadText(ZUVO_PUBLISHER_PEM))));
    }

    // What a failed run must leave as it was (Warden's state once it has
    // settled).
    std::string State() const {
        SettledWardenState();
        // The destination and the folder above it themselves (an empty one
        // lists as a missing one).
        std::string out;
        for (const fsys::path& folder : {fsys::path(m_dest), fsys::path(m_dest).parent_path()})
            out += folder.string() + (fsys::exists(fsys::symlink_status(folder)) ? " there\n" : " gone\n");
        for (const auto& [rel, what] : Listing(m_dest)) out += rel + " " + what + "\n";
        out += "warden " + std::to_string(zuvo::test::WardenState()) + "\n";
        return out + RegistryListing() + ReadText(m_config + "/autostart/ZuvoStartup.desktop");
    }

    // Signs the package's files with `key` and makes it the machine's publisher.
    void TrustAndSign(const zuvo::test::SigningKey& key, const std::string& deb) const {
        SetRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", u"Publisher Key", FromUtf8(key.PublicPem()));
        WriteText(m_pkg + "/Zuvo.deb", deb);
        WriteText(m_pkg + "/Zuvo.deb.sig", key.Sign(deb));
        WriteText(m_pkg + "/libHelper.so.sig", key.Sign(ReadText(m_pkg + "/libHelper.so")));
    }

private:
    zuvo::test::ScopedEnv m_scale{"ZUVO_TIME_SCALE", "1"};
    zuvo::test::EngineScenario m_scenario;
    std::string m_work, m_pkg, m_config, m_dest;
    zuvo::test::ScopedEnv m_xdg{"XDG_CONFIG_HOME", "/nonexistent"};
    bool m_ok = false;
};

// Each case makes a root of its own; the suite's members (made when run as
// root) are for the cases that run a program as a member of the root's group.
struct NoSharedRoot : ::testing::Test {
protected:
    struct {
        std::string Path() const { return {}; }
    } m_root;
};

class PackageRun : public zuvo::test::SecondUsersOf<NoSharedRoot> {
protected:
    void SetUp() override {}
    static bool HaveMembers() { return geteuid() == 0 && s_made; }

    // Gives the machine root to the suite's group, as a shared root is from
    // its start: what the scenario made in it already goes to the group too.
    static bool ShareRoot() {
        const char* root = std::getenv("ZUVO_ROOT");
        struct group* g = getgrnam(s_group.c_str());
        if (!root || !g || chown(root, 0, g->gr_gid) != 0 || chmod(root, 02750) != 0) return false;
        // This process's registry replaces the members' view of the machine
        // hive through a temporary meanwhile (a thread of its own): a name
        // gone when it is reached is skipped, and a walk that lost its place
        // starts again. What is made later gets the group from the root.
        for (int walk = 0; walk < 5; ++walk) {
            std::error_code ec;
            for (auto it = fsys::recursive_directory_iterator(root, ec);
                 !ec && it != fsys::recursive_directory_iterator(); it.increment(ec)) {
                if (lchown(it->path().c_str(), static_cast<uid_t>(-1), g->gr_gid) != 0 && errno != ENOENT) return false;
            }
            if (!ec) return true;
        }
        return false;
    }

    // The arguments that run a program as the member `name`.
    static std::vector<std::string> AsMember(const std::string& name, std::vector<std::string> args) {
        struct passwd* pw = getpwnam(name.c_str());
        if (!pw) return args;
        std::vector<std::string> out{"/usr/bin/setpriv", "--reuid=" + std::to_string(pw->pw_uid),
                                     "--regid=" + std::to_string(pw->pw_gid), "--init-groups", "--"};
        out.insert(out.end(), args.begin(), args.end());
        return out;
    }
};

TEST_F(PackageRun, ARealInstallPlacesThePackageAndRegistersAndStartsWarden) {
    PackageRoot root;
    ASSERT_TRUE(root.Ok());
    const ChildResult run = root.Install();
    if (run.exitCode != 0 && root.PluginPending()) GTEST_SKIP() << "the plug-in's exports are not built yet";
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The plug-in found the runner's window when it told it to hide and
    // to finish.
    EXPECT_NE(run.output.find("the pre-installer window got message 1027 (hide)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the pre-installer window got message 1028 (finish)"), std::string::npos) << run.output;

    // The destination holds the package's data, file for file.
    const std::string unpacked = root.Work() + "/unpacked";
    ASSERT_EQ(zuvo::test::RunProgram({"/usr/bin/dpkg-deb", "-x", root.Pkg() + "/Zuvo.deb", unpacked}).exitCode, 0);
    std::map<std::string, std::string> installed = Listing(root.Dest()), shipped = Listing(unpacked + "/opt/zuvo");
    for (const char* extra : {"Zuvo.md5sums", "zuvo-boot.service"}) EXPECT_EQ(installed.erase(extra), 1u) << extra;
    EXPECT_EQ(installed, shipped);
    EXPECT_FALSE(fsys::exists(root.Dest() + "/Setup.journal"));

    // The uninstall entry, as the wizard reads it back.
    const char16_t* uninstall = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo";
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, uninstall, u"DisplayIcon"), u"C:\\Program Files\\Zuvo\\Zuvo.exe");
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, uninstall, u"DisplayVersion"), u"3.9.3.0");
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, uninstall, u"UninstallString"),
              u"\"C:\\Program Files\\Zuvo\\Setup.exe\" /S /U");

    // Warden: the installed program, running as the installing user, and
    // answering through the class the installation registered.
    const zuvo::test::ProgramResult query = zuvo::test::RunProgram({ZUVO_SC_TOOL, "query", "Warden"});
    EXPECT_NE(query.output.find("BINARY_PATH\t\"" + root.Dest() + "/warden\""), std::string::npos) << query.output;
    const SERVICE_STATUS_PROCESS status = zuvo::test::WardenStatus();
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    struct stat proc {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(status.dwProcessId)).c_str(), &proc), 0);
    EXPECT_EQ(proc.st_uid, geteuid());
    EXPECT_EQ(zuvo::test::RunProgram({ZUVO_WARDEN_CALL_TOOL, "version"}).output, "3.9.3.0 3930\n");

    // The logon task, the PATH entry and the start-up unit.
    const std::string task = ReadText(root.Work() + "/config/autostart/ZuvoStartup.desktop");
    EXPECT_NE(task.find("\nExec=env \"ZUVO_ROOT=" + std::string(std::getenv("ZUVO_ROOT")) + "\" \"" + root.Dest() +
                        "/ZuvoStartup\"\n"),
              std::string::npos)
        << task;
    const std::string path = ToUtf8(
        GetString(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Session Manager\\Environment", u"Path"));
    size_t count = 0;
    for (size_t at = 0; (at = Lower(path).find("c:\\program files\\zuvo", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << path;
    const std::string unit = ReadText(root.Dest() + "/zuvo-boot.service");
    EXPECT_NE(unit.find("ExecStart=\"" + root.Dest() + "/zuvo-sc\" boot --once"), std::string::npos) << unit;
    EXPECT_NE(unit.find("Environment=\"ZUVO_ROOT=" + std::string(std::getenv("ZUVO_ROOT"))), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nLimitNOFILE=65536\n"), std::string::npos) << unit;
    // The unit lies in a folder of the root's owner: the administrator is
    // told to enable a copy only root can change, never to link this file.
    EXPECT_EQ(unit.find("systemctl link"), std::string::npos) << unit;
    EXPECT_NE(unit.find("install -o root -g root -m 0644 <this file> /etc/systemd/system/zuvo-boot.service"),
              std::string::npos)
        << unit;

    // The installed programs load no library of ours from anywhere else.
    for (const char* program : {"warden", "zuvo-sc", "ZuvoStartup", "Setup"}) {
        const std::string loaded =
            zuvo::test::RunProgram({"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", root.Dest() + "/" + program}).output;
        std::istringstream lines(loaded);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("zuvo") == std::string::npos && line.find("lib") == std::string::npos) continue;
            const bool ours = line.find("libzuvo_") != std::string::npos ||
                              line.find(ZUVO_BUILD_BIN) != std::string::npos;
            if (ours) {
                EXPECT_NE(line.find(root.Dest() + "/"), std::string::npos) << program << ": " << line;
            }
            EXPECT_EQ(line.find("not found"), std::string::npos) << program << ": " << line;
        }
    }
}

// Each bad input, into a fresh root and over an installation: a clear
// line, the run's own exit code, and nothing changed.
TEST_F(PackageRun, AFailedRunLeavesTheDestinationTheRegistryAndTheServicesAsTheyWere) {
    const zuvo::test::SigningKey trusted, other;
    const std::vector<CraftedEntry> base = {
        {"./", AE_IFDIR, {}, {}},
        {"./opt/", AE_IFDIR, {}, {}},
        {"./opt/zuvo/", AE_IFDIR, {}, {}},
        {"./opt/zuvo/install.script", AE_IFREG, "extract\n", {}},
        {"./opt/zuvo/prog", AE_IFREG, "#!/bin/sh\n", {}},
    };
    auto crafted = [&](std::vector<CraftedEntry> extra, bool lie) {
        std::vector<CraftedEntry> entries = base;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return [&trusted, entries, lie](const PackageRoot& r) { r.TrustAndSign(trusted, CraftPackage(entries, lie)); };
    };
    auto edit = [](const char* name, std::function<std::string(std::string)> change) {
        return [name, change](const PackageRoot& r) {
            const std::string path = r.Pkg() + "/" + name;
            WriteText(path, change(ReadText(path)));
        };
    };
    struct Case {
        const char* what;
        std::function<void(const PackageRoot&)> spoil;
        std::vector<std::string> args;  // empty: the wizard's line
        int exitCode;
        const char* says;
        bool asRoot = false;         // the row needs root (another user's folder, a mount)
        bool readOnlyDrive = false;  // the run sees the "Program Files" folder mounted read-only
    } cases[] = {
        {"a byte changed",
         edit("Zuvo.deb",
              [](std::string b) {
                  b[b.size() / 2] ^= 1;
                  return b;
              }),
         {},
         4,
         "Zuvo.deb fails its signature check"},
        {"cut short",
         edit("Zuvo.deb", [](std::string b) { return b.substr(0, b.size() / 2); }),
         {},
         4,
         "Zuvo.deb fails its signature check"},
        {"no signature",
         [](const PackageRoot& r) { unlink((r.Pkg() + "/Zuvo.deb.sig").c_str()); },
         {},
         4,
         "Zuvo.deb.sig is missing"},
        {"signed by another key",
         [&other](const PackageRoot& r) {
             WriteText(r.Pkg() + "/Zuvo.deb.sig", other.Sign(ReadText(r.Pkg() + "/Zuvo.deb")));
         },
         {},
         4,
         "Zuvo.deb fails its signature check"},
        {"plug-in signed by another key",
         [&other](const PackageRoot& r) {
             WriteText(r.Pkg() + "/libHelper.so.sig", other.Sign(ReadText(r.Pkg() + "/libHelper.so")));
         },
         {},
         4,
         "libHelper.so fails its signature check"},
        {"md5sums disagree", crafted({}, true), {}, 7, "does not match the package's md5sums"},
        {"a name with ..", crafted({{"./opt/zuvo/../x", AE_IFREG, "x", {}}}, false), {}, 7, "outside"},
        {"an absolute name", crafted({{"/etc/zuvo-x", AE_IFREG, "x", {}}}, false), {}, 7, "outside"},
        {"a link",
         crafted({{"./opt/zuvo/l", AE_IFLNK, {}, "/etc/passwd"}}, false),
         {},
         7,
         "neither a file nor a folder"},
        {"a device", crafted({{"./opt/zuvo/d", AE_IFCHR, {}, {}}}, false), {}, 7, "neither a file nor a folder"},
        // The names the runner writes itself: its journal (which the file
        // would replace), its list of the installed files, the start-up unit
        // and files moved aside.
        {"a file named as the runner's journal",
         crafted({{"./opt/zuvo/Setup.journal", AE_IFREG, "new 2e2e\n", {}}}, false),
         {},
         7,
         "opt/zuvo/Setup.journal, a name the runner keeps for itself"},
        {"a file named as the installed files' list",
         crafted({{"./opt/zuvo/Zuvo.md5sums", AE_IFREG, "x", {}}}, false),
         {},
         7,
         "a name the runner keeps for itself"},
        {"a folder named as a file moved aside",
         crafted({{"./opt/zuvo/prog.zuvo-old/", AE_IFDIR, {}, {}}, {"./opt/zuvo/prog.zuvo-old/x", AE_IFREG, "x", {}}},
                 false),
         {},
         7,
         "a name the runner keeps for itself"},
        {"a program that finds the disk full",
         [&trusted](const PackageRoot& r) {
             // The product's programs exit with the failure's code: ERROR_DISK_FULL.
             std::vector<CraftedEntry> entries = SmallPackage("x\n", "extract\nrun full\n");
             entries.push_back({"./opt/zuvo/full", AE_IFREG, "#!/bin/sh\nexit 112\n", {}, true});
             r.TrustAndSign(trusted, CraftPackage(entries, false));
         },
         {},
         9,
         "the disk is full"},
        {"a package of 4 GiB",
         [](const PackageRoot& r) {
             const std::string path = r.Pkg() + "/Zuvo.deb";
             unlink(path.c_str());
             const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             if (fd < 0 || ftruncate(fd, off_t{4} << 30) != 0)
                 ADD_FAILURE() << "the sparse package: " << std::strerror(errno);
             if (fd >= 0) close(fd);
         },
         {},
         7,
         "is too big for a package"},
        {"the group may write the package's folder",
         [](const PackageRoot& r) { chmod(r.Pkg().c_str(), 0775); },
         {},
         5,
         "may be changed by another user"},
        {"the destination is a link",
         [](const PackageRoot&) {
             std::string elsewhere, linked;
             zuvo::fs::ToHostPath(u"C:\\Elsewhere", elsewhere);
             zuvo::fs::ToHostPath(u"C:\\Linked", linked);
             fsys::create_directories(elsewhere);
             symlink(elsewhere.c_str(), linked.c_str());
         },
         {"/S", "/P=C:\\Linked\\"},
         6,
         "is a link or not a folder"},
        {"the destination is on Z:", nullptr, {"/S", "/P=Z:\\tmp\\zuvo-setup-z\\"}, 6, "lies on Z:"},
        {"the destination belongs to another user",
         [](const PackageRoot& r) {
             fsys::create_directories(r.Dest());
             if (chown(r.Dest().c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown: " << std::strerror(errno);
         },
         {},
         6,
         "belongs to another user",
         true},
        {"the destination's drive is read-only",
         [](const PackageRoot& r) { fsys::create_directories(r.Dest()); },
         {},
         6,
         "cannot be written",
         true,
         true},
        {"another run holds the lock", nullptr, {}, 2, "another installation runs"},
    };
    const bool privateMounts =
        geteuid() == 0 &&
        zuvo::test::RunProgram({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"}).exitCode == 0;
    for (bool installedFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (installedFirst ? ", over an installation" : ", fresh root"));
            if (c.asRoot && geteuid() != 0) continue;  // as another user, or with a mount of its own: root only
            if (c.readOnlyDrive && !privateMounts) continue;
            PackageRoot r;
            ASSERT_TRUE(r.Ok());
            if (installedFirst) {
                r.InstallCrafted(trusted, SmallPackage("old\n", "extract\nrun prog\nboot-unit\nuninstall-entry\n"));
                if (HasFatalFailure()) return;
            }
            if (c.spoil) c.spoil(r);
            std::string holder;
            const int lock = c.exitCode == 2 ? zuvo::services::HoldProgramInstance("Setup Running", "the test", holder)
                                             : -1;
            const std::string before = r.State();
            ChildResult run;
            if (c.readOnlyDrive) {
                // In a private mount namespace: "Program Files" bound onto
                // itself read-only, then the wizard's line.
                const std::string programFiles = fsys::path(r.Dest()).parent_path().string();
                run = RunChild({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                                "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 100\n"
                                "shift\nexec \"$@\"",
                                "ro", programFiles, r.Pkg() + "/Setup", "/S", kDestinationSwitch},
                               nullptr, false, r.Work());
            } else {
                run = c.args.empty() ? r.Install() : r.Setup(c.args);
            }
            if (lock >= 0) close(lock);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
            EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
            EXPECT_EQ(r.State(), before);
        }
    }
}

// The plug-in, with the platform libraries it brings, is checked and loaded
// only by a run whose script calls it, and then before anything is written:
// a plug-in that cannot be loaded or has no signature fails such a run with
// nothing changed, and does not concern a run that only extracts.
TEST_F(PackageRun, OnlyARunThatCallsThePluginChecksAndLoadsIt) {
    const zuvo::test::SigningKey key;
    struct Row {
        const char* script;
        bool signedPlugin;  // else its signature is missing
        int exitCode;
        const char* says;
    } rows[] = {
        {"extract\n", true, 0, "installed into"},
        {"call HidePreinstaller\nextract\n", true, 8, "the plug-in cannot be loaded"},
        {"extract\n", false, 0, "installed into"},
        {"call HidePreinstaller\nextract\n", false, 4, "libHelper.so.sig is missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script) + (row.signedPlugin ? "signed" : "no signature"));
        PackageRoot r;
        ASSERT_TRUE(r.Ok());
        WriteText(r.Pkg() + "/libHelper.so", "no shared object\n", 0755);
        r.TrustAndSign(key, CraftPackage(SmallPackage("new\n", row.script), false));
        if (!row.signedPlugin) unlink((r.Pkg() + "/libHelper.so.sig").c_str());
        const std::string before = r.State();
        const ChildResult run = r.Install();
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
        if (row.exitCode == 0) EXPECT_EQ(ReadText(r.Dest() + "/sub/data.txt"), "new\n");
        else EXPECT_EQ(r.State(), before);
    }
}

// A run killed half way (its files extracted, its uninstall entry and
// start-up unit written, its program not yet run) leaves its journal; the
// roll-back-only run undoes it, and so does the next run.
TEST_F(PackageRun, ARunKilledHalfWayIsRolledBackByTheNextRun) {
    const zuvo::test::SigningKey key;
    const std::string script = "extract\nuninstall-entry\nboot-unit\nrun prog\n";
    for (bool installedFirst : {false, true}) {
        for (const char* next : {"/R", "/P"}) {
            SCOPED_TRACE(std::string(installedFirst ? "over an installation" : "fresh root") + ", then " + next);
            PackageRoot r;
            ASSERT_TRUE(r.Ok());
            if (installedFirst) {
                r.InstallCrafted(key, SmallPackage("old\n", script));
                if (HasFatalFailure()) return;
            }
            r.TrustAndSign(key, CraftPackage(SmallPackage("new\n", script), false));
            const std::string before = r.State();
            const ChildResult killed = r.Setup({"/S", kDestinationSwitch}, "run");
            ASSERT_EQ(killed.exitCode, -3) << killed.output;
            EXPECT_TRUE(fsys::exists(r.Dest() + "/Setup.journal"));
            EXPECT_EQ(ReadText(r.Dest() + "/sub/data.txt"), "new\n");
            EXPECT_TRUE(fsys::exists(r.Dest() + "/zuvo-boot.service"));
            if (std::string(next) == "/R") {
                const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
                EXPECT_EQ(rolled.exitCode, 0) << rolled.output;
                EXPECT_NE(rolled.output.find("rolling it back"), std::string::npos) << rolled.output;
                EXPECT_EQ(r.State(), before);
            } else {
                // The next run undoes the unfinished one first, then installs.
                const ChildResult again = r.Install();
                EXPECT_EQ(again.exitCode, 0) << again.output;
                EXPECT_NE(again.output.find("rolling it back"), std::string::npos) << again.output;
                EXPECT_EQ(ReadText(r.Dest() + "/sub/data.txt"), "new\n");
                EXPECT_FALSE(fsys::exists(r.Dest() + "/Setup.journal"));
                EXPECT_FALSE(fsys::exists(r.Dest() + "/sub/data.txt.zuvo-old"));
            }
        }
    }
}

// An upgrade while the product runs: the desktop program is asked to quit
// and ends, Warden is stopped, replaced and started again from the new files
// with the start type its owner chose.
TEST_F(PackageRun, AnUpgradeOverARunningInstallationClosesTheDesktopAndKeepsWardensStartType) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult first = r.Install();
    if (first.exitCode != 0 && r.PluginPending()) GTEST_SKIP() << "the plug-in's exports are not built yet";
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "config", "Warden", "--start", "auto"}).exitCode, 0);
    ASSERT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    const DWORD oldWarden = zuvo::test::WardenStatus().dwProcessId;

    // The desktop of this root, under its file name "Zuvo.exe".
    const std::string desktop = r.Work() + "/desktop/Zuvo", report = r.Work() + "/desktop.txt";
    fsys::create_directories(r.Work() + "/desktop");
    fsys::copy_file(ZUVO_STANDIN_DESKTOP, desktop);
    chmod(desktop.c_str(), 0755);
    std::vector<std::string> args{desktop, report};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, desktop.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    for (int i = 0; i < 1500 && ReadText(report) != "ready\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ReadText(report), "ready\n");

    const ChildResult second = r.Install();
    EXPECT_EQ(second.exitCode, 0) << second.output;
    int status = -1;
    pid_t ended = 0;
    for (int i = 0; i < 3000 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_EQ(ended, pid) << "the desktop program still ran";
    EXPECT_EQ(ReadText(report), "ready\nquit\n");

    EXPECT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    const DWORD newWarden = zuvo::test::WardenStatus().dwProcessId;
    EXPECT_NE(newWarden, oldWarden);
    char exe[4096] = {};
    EXPECT_GT(readlink(("/proc/" + std::to_string(newWarden) + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), r.Dest() + "/warden");
    EXPECT_NE(zuvo::test::RunProgram({ZUVO_SC_TOOL, "query", "Warden"}).output.find("START_TYPE\t2 auto"),
              std::string::npos);
    HKEY key = nullptr;
    DWORD removal = 0, type = 0, size = sizeof removal;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"RemovalStatus", nullptr, &type, reinterpret_cast<BYTE*>(&removal), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(removal, 1u);
    for (const auto& [rel, what] : Listing(r.Dest())) EXPECT_EQ(rel.find(".zuvo-old"), std::string::npos) << rel;
}

// A full disk: the destination's drive (its "Program Files" folder) on a
// small tmpfs in a private mount namespace, fresh and over an installation
// copied onto it (an upgrade needs room for the old files beside the new).
TEST_F(PackageRun, AFullDiskFailsTheRunAndLeavesTheDestinationAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace with a tmpfs needs root here";
    if (zuvo::test::RunProgram({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/true"}).exitCode != 0)
        GTEST_SKIP() << "this host allows no private mount namespace";
    for (bool installedFirst : {false, true}) {
        SCOPED_TRACE(installedFirst ? "over an installation" : "fresh root");
        PackageRoot r;
        ASSERT_TRUE(r.Ok());
        const std::string programFiles = fsys::path(r.Dest()).parent_path().string(), old = r.Work() + "/old";
        std::string size = "1m";
        if (installedFirst) {
            const ChildResult first = r.Install();
            if (first.exitCode != 0 && r.PluginPending()) GTEST_SKIP() << "the plug-in's exports are not built yet";
            ASSERT_EQ(first.exitCode, 0) << first.output;
            ASSERT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
            ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "stop", "Warden"}).exitCode, 0);
            ASSERT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_STOPPED));
            fsys::copy(r.Dest(), old, fsys::copy_options::recursive);
            uintmax_t bytes = 0;
            for (const auto& e : fsys::recursive_directory_iterator(old))
                if (e.is_regular_file()) bytes += e.file_size();
            size = std::to_string(bytes / 1024 + 2048) + "k";
        } else {
            fsys::create_directories(programFiles);
        }
        const std::string before = r.State();
        // Inside the namespace: the small drive, the installation on it, the
        // listing before and after the run, and the run's exit code.
        const std::string listing =
            "cd \"$1\" && find . -printf '%p %m %y\\n' | sort && find . -type f -exec md5sum {} + | sort";
        const std::string script = "mount -t tmpfs -o size=" + size + ",mode=0755 tmpfs \"$1\" || exit 100\n" +
                                   (installedFirst ? "cp -a \"$2\" \"$1/Zuvo\" || exit 101\n" : "") + "(" + listing +
                                   ") > \"$3/before\"\n"
                                   "cd \"$4\" && ./Setup /S '" +
                                   kDestinationSwitch +
                                   "' > \"$3/run.txt\" 2>&1\n"
                                   "rc=$?\n(" +
                                   listing + ") > \"$3/after\"\nexit $rc\n";
        const ChildResult run = RunChild({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c", script,
                                          "full", programFiles, old, r.Work(), r.Pkg()});
        const std::string said = ReadText(r.Work() + "/run.txt");
        EXPECT_EQ(run.exitCode, 9) << run.output << said;
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        EXPECT_NE(said.find("the run was rolled back"), std::string::npos) << said;
        EXPECT_EQ(ReadText(r.Work() + "/after"), ReadText(r.Work() + "/before"));
        EXPECT_FALSE(ReadText(r.Work() + "/before").empty());
        EXPECT_EQ(r.State(), before);
    }
}

// After a host restart: ZuvoStartup starts Warden only when its start type
// is automatic, the host really started again and the root's owner logs on
// (a member of the root's group is silently refused); the desktop program
// beside it starts in every row. The member rows need the suite's members.
TEST_F(PackageRun, AfterAHostRestartZuvoStartupStartsWhatTheMachineStarts) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    if (HaveMembers()) {
        ASSERT_TRUE(ShareRoot());
    }
    const ChildResult install = r.Install();
    if (install.exitCode != 0 && r.PluginPending()) GTEST_SKIP() << "the plug-in's exports are not built yet";
    ASSERT_EQ(install.exitCode, 0) << install.output;
    // A folder every user may write to, for the stand-in's mark.
    const std::string marks = r.Work() + "/marks", marker = marks + "/desktop-started";
    ASSERT_EQ(mkdir(marks.c_str(), 0777), 0);
    ASSERT_EQ(chmod(marks.c_str(), 01777), 0);
    WriteText(r.Dest() + "/Zuvo", "#!/bin/sh\necho started >> '" + marker + "'\n", 0755);
    struct Row {
        const char* start;
        bool newBoot;
        bool kill;
        bool member;
        bool runs;
    } rows[] = {
        {"auto", true, false, false, true},     {"auto", true, true, false, true},
        {"auto", false, false, false, false},   {"auto", false, true, false, false},
        {"demand", true, false, false, false},  {"demand", true, true, false, false},
        {"demand", false, false, false, false}, {"demand", false, true, false, false},
        {"auto", true, false, true, false},     {"auto", true, true, true, false},
        {"demand", true, false, true, false},
    };
    int boot = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.start) + (row.newBoot ? ", new boot" : ", same boot") +
                     (row.kill ? ", killed" : ", stopped") + (row.member ? ", member" : ", owner"));
        if (row.member && !HaveMembers()) continue;  // needs root to make and become members
        // The host's current start is the one the machine has seen.
        const std::string seen = "boot-" + std::to_string(++boot);
        {
            zuvo::test::ScopedEnv id("ZUVO_BOOT_ID", seen);
            ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "boot", "--once"}).exitCode, 0);
        }
        ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "config", "Warden", "--start", row.start}).exitCode, 0);
        if (SettledWardenState() != SERVICE_RUNNING) {
            ASSERT_EQ(zuvo::test::RunProgram({ZUVO_SC_TOOL, "start", "Warden"}).exitCode, 0);
        }
        for (int i = 0; i < 1000 && zuvo::test::WardenState() != SERVICE_RUNNING; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(zuvo::test::WardenState(), static_cast<DWORD>(SERVICE_RUNNING));
        if (row.kill) {
            kill(static_cast<pid_t>(zuvo::test::WardenStatus().dwProcessId), SIGKILL);
        } else {
            zuvo::test::RunProgram({ZUVO_SC_TOOL, "stop", "Warden"});
        }
        for (int i = 0; i < 1000 && zuvo::test::WardenState() != SERVICE_STOPPED; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(zuvo::test::WardenState(), static_cast<DWORD>(SERVICE_STOPPED));
        unlink(marker.c_str());

        zuvo::test::ScopedEnv id("ZUVO_BOOT_ID", row.newBoot ? seen + "-again" : seen);
        const std::vector<std::string> program{r.Dest() + "/ZuvoStartup"};
        const ChildResult startup = RunChild(row.member ? AsMember(Members()[0], program) : program);
        EXPECT_EQ(startup.exitCode, 0) << startup.output;
        for (int i = 0; i < 1000 && !fsys::exists(marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fsys::exists(marker));
        if (row.runs) {
            for (int i = 0; i < 1000 && zuvo::test::WardenState() != SERVICE_RUNNING; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(zuvo::test::WardenState(), static_cast<DWORD>(row.runs ? SERVICE_RUNNING : SERVICE_STOPPED));
    }
}

}  // namespace

namespace {

// Runs `args` in the wizard's folder through a shell that gives the run a
// file for its output, read back as its output: the desktop program an
// installation starts outlives the run and would hold a pipe open.
ChildResult RunWithOutputFile(const PackageRoot& r, std::vector<std::string> args) {
    const std::string output = r.Work() + "/run-output.txt";
    args.insert(args.begin(), {"/bin/sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\" 2>&1", "sh", output});
    zuvo::test::ScopedEnv headless("ZUVO_UI_BACKEND", "headless");
    ChildResult run = RunChild(args, nullptr, false, r.Work());
    run.output = ReadText(output);
    return run;
}

// Setup /S /W of the installation while the web host serves `program` as
// the one-file set-up program with `signature`.
ChildResult DownloadAndRun(const PackageRoot& r, const std::string& program, const std::string& signature) {
    const std::string served = r.Scenario().WebFilesFolder() + "/download/client";
    fsys::create_directories(served);
    WriteText(served + "/ZuvoSetup.exe", program, 0755);
    WriteText(served + "/ZuvoSetup.exe.sig", signature);
    return RunWithOutputFile(r, {r.Dest() + "/Setup", "/S", "/W"});
}

// The build's one-file set-up program as version a.b.c.d, signed as the
// build signs it: {the file, its signature}.
std::pair<std::string, std::string> SetupProgramOfVersion(const PackageRoot& r, uint16_t a, uint16_t b, uint16_t c,
                                                          uint16_t d) {
    const std::string out = r.Work() + "/ZuvoSetup-" + std::to_string(a) + "." + std::to_string(b) + "." +
                            std::to_string(c) + "." + std::to_string(d) + ".exe";
    if (!zuvo::test::WriteSetupProgramOfVersion(ZUVO_BUNDLE_WORK, ZUVO_SIGNING_KEY_FILE, out, a, b, c, d)) return {};
    return {ReadText(out), ReadText(out + ".sig")};
}

// A set-up program of a version past the build's (the installation's).
std::pair<std::string, std::string> NewerSetupProgram(const PackageRoot& r) {
    return SetupProgramOfVersion(r, 3, 9, 4, 0);
}

// Ends every process that runs `program` (the desktop program an
// installation started).
void EndProgram(const std::string& program) {
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const std::string id = entry.path().filename();
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto file = fsys::read_symlink(entry.path() / "exe", ec);
        if (!ec && file.string() == program) kill(std::stoi(id), SIGKILL);
    }
}

// Whether a process runs a program of `folder`.
bool RunsProgramOf(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const auto file = fsys::read_symlink(entry.path() / "exe", ec);
        if (!ec && file.string().rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

// What a removal takes away and what it keeps, in one line each.
std::string RemovalState(const PackageRoot& r) {
    std::string out;
    out += std::string("destination ") + (fsys::exists(fsys::symlink_status(r.Dest())) ? "there" : "gone") + "\n";
    out += "warden " + std::to_string(SettledWardenState()) + "\n";
    out += "uninstall entry " +
           ToUtf8(GetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo",
                            u"UninstallString")) +
           "\n";
    out += std::string("logon task ") +
           (fsys::exists(r.Work() + "/config/autostart/ZuvoStartup.desktop") ? "there" : "gone") + "\n";
    const std::string path = Lower(ToUtf8(
        GetString(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Session Manager\\Environment", u"Path")));
    out += std::string("path entry ") + (path.find("c:\\program files\\zuvo") != std::string::npos ? "there" : "gone") +
           "\n";
    return out;
}

// The uninstall entry's command removes the installation as the machine
// root's owner: Warden stopped and unregistered, the logon task, the PATH
// entry, the shortcuts, the files (the start-up unit among them) and the
// entry itself; the data and the machine's other values stay. A member of
// the root's group is refused before anything is removed.
TEST_F(PackageRun, TheUninstallEntryRemovesTheProductAndKeepsTheData) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult install = r.Install();
    ASSERT_EQ(install.exitCode, 0) << install.output;
    ASSERT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    const std::string installed =
        "destination there\nwarden 4\nuninstall entry \"C:\\Program Files\\Zuvo\\Setup.exe\" /S /U\n"
        "logon task there\npath entry there\n";
    ASSERT_EQ(RemovalState(r), installed);
    std::string shortcut, data;
    const std::string user = getpwuid(geteuid())->pw_name;
    zuvo::fs::ToHostPath(FromUtf8("C:\\Users\\" + user + "\\Desktop\\Zuvo.lnk").c_str(), shortcut);
    zuvo::fs::ToHostPath(u"C:\\ProgramData\\Zuvo\\kept.txt", data);
    fsys::create_directories(fsys::path(shortcut).parent_path());
    fsys::create_directories(fsys::path(data).parent_path());
    WriteText(shortcut, "link");
    WriteText(data, "the user's data");

    // The entry's command: the installed runner, from the wizard's folder.
    const std::vector<std::string> removal{r.Dest() + "/Setup", "/S", "/U"};
    if (HaveMembers()) {
        ASSERT_TRUE(ShareRoot());
        const ChildResult member = RunChild(AsMember(Members()[0], removal), nullptr, false, r.Work());
        EXPECT_EQ(member.exitCode, 3) << member.output;
        EXPECT_EQ(RemovalState(r), installed);
        EXPECT_TRUE(fsys::exists(shortcut));
    }
    const ChildResult removed = RunChild(removal, nullptr, false, r.Work());
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(RemovalState(r),
              "destination gone\nwarden 0\nuninstall entry (no key)\nlogon task gone\npath entry gone\n");
    EXPECT_NE(zuvo::test::RunProgram({ZUVO_WARDEN_CALL_TOOL, "version"}).exitCode, 0);
    EXPECT_FALSE(fsys::exists(shortcut));
    EXPECT_EQ(ReadText(data), "the user's data");
    bool hit = false;
    for (const auto& request : r.Scenario().WebRequests())
        hit = hit || request.target.rfind("/static/statistics/PC/UserBehavior12.php?c=0&u=0&o=", 0) == 0;
    EXPECT_TRUE(hit) << "no uninstall hit reached the web host";
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", u"Publisher Key"),
              FromUtf8(ReadText(ZUVO_PUBLISHER_PEM)));
}

// The runner loads its own two libraries only for the runs that need them,
// as it loads its platform libraries: a runner whose package library is
// missing cannot check or read a package, and one whose window library is
// missing cannot run a script that calls the plug-in; either fails with its
// reason and leaves the installation as it was.
TEST_F(PackageRun, WithoutItsOwnLibrariesTheRunnerFailsAndChangesNothing) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult install = r.Install();
    ASSERT_EQ(install.exitCode, 0) << install.output;

    // An upgrade by a runner beside the package without libSetupPackage.so
    // (the installed runner and its libraries, the package and the plug-in).
    const std::string runner = r.Work() + "/runner";
    ASSERT_EQ(mkdir(runner.c_str(), 0755), 0);
    for (const auto& e : fsys::directory_iterator(r.Dest())) {
        const std::string name = e.path().filename().string();
        if (name == "Setup" ||
            (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 && name != "libSetupPackage.so"))
            fsys::copy_file(e.path(), runner + "/" + name);
    }
    for (const char* name : {"Zuvo.deb", "Zuvo.deb.sig", "libHelper.so", "libHelper.so.sig"})
        fsys::copy_file(r.Pkg() + "/" + name, runner + "/" + name, fsys::copy_options::overwrite_existing);
    const std::string before = r.State();
    const ChildResult upgrade = RunChild({runner + "/Setup", "/S", kDestinationSwitch}, nullptr, false, r.Work());
    EXPECT_EQ(upgrade.exitCode, 8) << upgrade.output;
    EXPECT_NE(upgrade.output.find("libSetupPackage.so cannot be loaded"), std::string::npos) << upgrade.output;
    EXPECT_EQ(r.State(), before);

    // The installed runner without libSetupWindow.so: the removal's script
    // calls the plug-in, whose first message finds no window.
    ASSERT_EQ(unlink((r.Dest() + "/libSetupWindow.so").c_str()), 0);
    const std::string installed = r.State();
    const ChildResult removal = RunChild({r.Dest() + "/Setup", "/S", "/U"}, nullptr, false, r.Work());
    EXPECT_EQ(removal.exitCode, 8) << removal.output;
    EXPECT_NE(removal.output.find("the pre-installer window could not be made"), std::string::npos) << removal.output;
    EXPECT_NE(removal.output.find("the run was rolled back"), std::string::npos) << removal.output;
    EXPECT_EQ(r.State(), installed);
}

// A removal killed half way (its files moved aside, the entry not yet
// removed) leaves its journal and the runner: the entry's command run
// again rolls the half removal back and removes the installation whole.
TEST_F(PackageRun, ARemovalKilledHalfWayIsCompletedByTheNextRemoval) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult install = r.Install();
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const std::vector<std::string> removal{r.Dest() + "/Setup", "/S", "/U"};
    const ChildResult killed = RunChild(removal, "remove-uninstall-entry", true, r.Work());
    ASSERT_EQ(killed.exitCode, -3) << killed.output;
    EXPECT_TRUE(fsys::exists(r.Dest() + "/Setup.journal"));
    EXPECT_TRUE(fsys::exists(r.Dest() + "/Setup"));
    EXPECT_FALSE(fsys::exists(r.Dest() + "/warden"));
    const ChildResult again = RunChild(removal, nullptr, false, r.Work());
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("rolling it back"), std::string::npos) << again.output;
    EXPECT_EQ(RemovalState(r),
              "destination gone\nwarden 0\nuninstall entry (no key)\nlogon task gone\npath entry gone\n");
}

// A removal that fails after it moved the files aside puts back the files
// it moved, never a file an earlier run left aside at the same place.
TEST_F(PackageRun, AFailedRemovalPutsBackWhatItMovedNotWhatAnEarlierRunLeftAside) {
    const zuvo::test::SigningKey key;
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    r.InstallCrafted(key, SmallPackage("current\n", "extract\n"));
    if (HasFatalFailure()) return;
    WriteText(r.Dest() + "/sub/data.txt.zuvo-old", "stale\n");
    const std::string script = r.Work() + "/failing-removal.script";
    WriteText(script, "remove-files\nno-such-step\n");
    zuvo::test::ScopedEnv failing("ZUVO_SETUP_SCRIPT", script);
    const ChildResult run = r.Setup({"/S", "/U", kDestinationSwitch});
    EXPECT_EQ(run.exitCode, 8) << run.output;
    EXPECT_NE(run.output.find("the run was rolled back"), std::string::npos) << run.output;
    EXPECT_EQ(ReadText(r.Dest() + "/sub/data.txt"), "current\n");
    EXPECT_EQ(ReadText(r.Dest() + "/prog"), "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(fsys::exists(r.Dest() + "/Setup.journal"));
}

// Setup /S /W in the program folder: the web host serves the build's
// one-file set-up program, which the runner downloads, checks and runs
// silently: it upgrades the installation with new files. With a signature
// that is not the publisher's nothing is started.
TEST_F(PackageRun, DownloadAndRunUpgradesWithASignedSetupProgramOnly) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult install = r.Install();
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const std::string program = ReadText(std::string(ZUVO_BUILD_BIN) + "/ZuvoSetup.exe");
    std::string windows;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Windows", windows));

    // A signature by another key: exit 11, nothing downloaded or started.
    const zuvo::test::SigningKey stranger;
    struct stat before {};
    ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &before), 0);
    {
        zuvo::test::ScopedEnv scale("ZUVO_TIME_SCALE", "20");
        const ChildResult refused = DownloadAndRun(r, program, stranger.Sign(program));
        EXPECT_EQ(refused.exitCode, 11) << refused.output;
    }
    EXPECT_FALSE(fsys::exists(fsys::symlink_status(windows + "/ZuvoSetup.exe")));
    struct stat after {};
    ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // The publisher's signature on a newer set-up program: it runs and
    // installs anew.
    const auto [newer, newerSignature] = NewerSetupProgram(r);
    ASSERT_FALSE(newer.empty());
    const ChildResult upgraded = DownloadAndRun(r, newer, newerSignature);
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.output;
    EXPECT_EQ(ReadText(windows + "/ZuvoSetup.exe"), newer);
    ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo",
                        u"UninstallString"),
              u"\"C:\\Program Files\\Zuvo\\Setup.exe\" /S /U");
    EXPECT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    const DWORD pid = zuvo::test::WardenStatus().dwProcessId;
    char exe[4096] = {};
    EXPECT_GT(readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), r.Dest() + "/warden");
    std::vector<std::string> targets;
    for (const auto& request : r.Scenario().WebRequests()) targets.push_back(request.target);
    EXPECT_NE(std::find(targets.begin(), targets.end(), "/download/client/ZuvoSetup.exe"), targets.end());
    // The desktop program the upgrade started ends with the test.
    EndProgram(r.Dest() + "/zuvo");
}

// Setup /S /W runs only what its own version record (inside the signed
// bytes) names the set-up program, newer than the installation: another
// program the publisher signed (the partner's pre-installer, the runner
// itself), an older set-up program or the installed version's own is
// refused with 11 and the reason, and nothing of the installation changes.
TEST_F(PackageRun, DownloadAndRunRefusesASignedProgramThatIsNotANewerSetupProgram) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult install = r.Install();
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const std::string bin = ZUVO_BUILD_BIN;
    const auto older = SetupProgramOfVersion(r, 3, 8, 0, 0);
    ASSERT_FALSE(older.first.empty());
    const std::string runner = ReadText(bin + "/Setup");
    struct Case {
        const char* what;
        std::string program, signature;
        const char* why;
    } cases[] = {
        {"the partner's pre-installer", ReadText(bin + "/OfferPreInstaller"), ReadText(bin + "/OfferPreInstaller.sig"),
         "\"OfferPreInstaller\", not the set-up program"},
        {"the runner", runner, zuvo::test::SignWithKeyFile(ZUVO_SIGNING_KEY_FILE, runner),
         "\"Setup\", not the set-up program"},
        {"an older set-up program", older.first, older.second,
         "the set-up program of 3.8.0.0, not newer than the installed 3.9.3.0"},
        {"the installed version's set-up program", ReadText(bin + "/ZuvoSetup.exe"),
         ReadText(bin + "/ZuvoSetup.exe.sig"), "the set-up program of 3.9.3.0, not newer than the installed 3.9.3.0"},
    };
    struct stat before {};
    ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &before), 0);
    zuvo::test::ScopedEnv scale("ZUVO_TIME_SCALE", "20");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.program.empty() || c.signature.empty());
        const ChildResult refused = DownloadAndRun(r, c.program, c.signature);
        EXPECT_EQ(refused.exitCode, 11) << refused.output;
        EXPECT_NE(refused.output.find(std::string("is not run: it is ") + c.why), std::string::npos) << refused.output;
        struct stat after {};
        ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    }
}

// The product's life as a user meets it: the wizard installs it silently,
// Setup /S /W upgrades it with the downloaded one-file program, and the
// uninstall entry's command removes it. After each step the machine holds
// what that step leaves: the upgrade keeps the installation whole (new
// files, Warden running from them, the values the wizard wrote), the
// removal takes every part of the product away and keeps the user's data
// and the machine's values that are not the product's files or entries
// (the installed version the wizard recorded is the product's).
TEST_F(PackageRun, TheWizardsInstallationIsUpgradedAndThenRemovedWhole) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    // The wizard beside the package, as the one-file program unpacks it.
    for (const char* name : {"SetupWizard", "Setup.sig", "zuvo-webhost"}) {
        std::error_code ec;
        fsys::copy_file(std::string(ZUVO_BUILD_BIN) + "/" + name,
                        r.Pkg() + "/" + (std::string(name) == "SetupWizard" ? "SetupWizard.exe" : name), ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
    const std::string installed =
        "destination there\nwarden 4\nuninstall entry \"C:\\Program Files\\Zuvo\\Setup.exe\" /S /U\n"
        "logon task there\npath entry there\n";
    auto machineValue = [](const char16_t* name) {
        HKEY key = nullptr;
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::string("(no key)");
        const bool ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                            ERROR_SUCCESS &&
                        type == REG_DWORD;
        RegCloseKey(key);
        return ok ? std::to_string(value) : std::string("(none)");
    };

    const ChildResult wizard = RunWithOutputFile(r, {r.Pkg() + "/SetupWizard.exe", "/s", "/ch=12"});
    ASSERT_EQ(wizard.exitCode, 0) << wizard.output;
    ASSERT_EQ(RemovalState(r), installed);
    EXPECT_EQ(machineValue(u"Channel ID"), "12");
    const std::string version = machineValue(u"ZuvoVersion");
    EXPECT_NE(version, "(none)");
    struct stat first {};
    ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &first), 0);
    std::string data;
    zuvo::fs::ToHostPath(u"C:\\ProgramData\\Zuvo\\kept.txt", data);
    fsys::create_directories(fsys::path(data).parent_path());
    WriteText(data, "the user's data");

    const auto [newer, newerSignature] = NewerSetupProgram(r);
    ASSERT_FALSE(newer.empty());
    const ChildResult upgrade = DownloadAndRun(r, newer, newerSignature);
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.output;
    EXPECT_EQ(RemovalState(r), installed);
    struct stat second {};
    ASSERT_EQ(stat((r.Dest() + "/warden").c_str(), &second), 0);
    EXPECT_NE(second.st_ino, first.st_ino);
    char exe[4096] = {};
    const std::string wardenLink = "/proc/" + std::to_string(zuvo::test::WardenStatus().dwProcessId) + "/exe";
    EXPECT_GT(readlink(wardenLink.c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), r.Dest() + "/warden");
    EXPECT_EQ(machineValue(u"Channel ID"), "12");
    EXPECT_EQ(machineValue(u"ZuvoVersion"), version);

    // The entry's command, with whatever the upgrade left running.
    const std::string entry = ToUtf8(GetString(
        HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo", u"UninstallString"));
    ASSERT_EQ(entry, "\"C:\\Program Files\\Zuvo\\Setup.exe\" /S /U");
    const ChildResult removal = RunWithOutputFile(r, {r.Dest() + "/Setup", "/S", "/U"});
    ASSERT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_EQ(RemovalState(r),
              "destination gone\nwarden 0\nuninstall entry (no key)\nlogon task gone\npath entry gone\n");
    EXPECT_NE(zuvo::test::RunProgram({ZUVO_WARDEN_CALL_TOOL, "version"}).exitCode, 0);
    // A program the removal ended may take a moment to be gone.
    for (int i = 0; i < 1000 && RunsProgramOf(r.Dest()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(RunsProgramOf(r.Dest())) << "a program of the removed installation still runs";
    bool hit = false;
    for (const auto& request : r.Scenario().WebRequests())
        hit = hit || request.target.rfind("/static/statistics/PC/UserBehavior12.php?c=", 0) == 0;
    EXPECT_TRUE(hit) << "no uninstall hit reached the web host";
    EXPECT_EQ(ReadText(data), "the user's data");
    EXPECT_EQ(machineValue(u"Channel ID"), "12");
    // The installed version goes with the product: a wizard would otherwise
    // refuse an older one as if a newer were installed. So do the defaults
    // and flags the wizard wrote for the programs; the campaign stays for a
    // later installation (checked above).
    for (const char16_t* name :
         {u"ZuvoVersion", u"Keyword ID", u"Landing Page ID", u"DefOfferToolbar", u"Send Track Hits UI",
          u"Send Track Hits Eng", u"DefDisplayDisclaimer", u"DefDisplayPopups", u"ZuvoUpgrade"})
        EXPECT_EQ(machineValue(name), "(none)") << ToUtf8(name);
    for (const char16_t* name : {u"Campaign ID", u"Creative ID"})
        EXPECT_NE(machineValue(name), "(none)") << ToUtf8(name);
    EndProgram(r.Dest() + "/zuvo");
}

}  // namespace

namespace {

// The kill sweep. An install into a fresh root (its folders made), one into
// the folder the wizard made, an upgrade,
// and a removal by the installed runner (which deletes the files it runs
// on), each killed right before each of its changes in turn, from the first
// to the last; after each kill the roll-back (/R), and after the same kill
// again the same run again, reach exactly the state before the killed run
// or the state after it: the destination's files with their modes and
// contents, the whole registry and the service table. The packages are small
// ones of the runner's own steps (extraction, a program, the start-up unit,
// the uninstall entry), so the sweep is quick.
constexpr int kKilled = 128 + SIGKILL;
constexpr const char* kSweepScript = "extract\nrun prog\nboot-unit\nuninstall-entry\n";
constexpr const char* kSweepRemoval = "remove-files\nremove-uninstall-entry\n";

// The build's runner and the libraries of the build it links, as files of
// a package: the removal by the installed runner deletes what it runs on.
std::vector<CraftedEntry> RunnerFiles() {
    const std::string setup = std::string(ZUVO_BUILD_BIN) + "/Setup";
    std::vector<CraftedEntry> out{{"./opt/zuvo/Setup", AE_IFREG, ReadText(setup), {}, true}};
    const std::string loaded = zuvo::test::RunProgram({"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", setup}).output;
    std::istringstream lines(loaded);
    const std::string from = std::string("=> ") + ZUVO_BUILD_BIN + "/";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(from);
        if (at == std::string::npos) continue;
        const std::string path = line.substr(at + 3, line.find(' ', at + 3) - at - 3);
        out.push_back({"./opt/zuvo/" + fsys::path(path).filename().string(), AE_IFREG, ReadText(path), {}});
    }
    return out;
}

struct SweepCase {
    const char* what;
    std::function<void(const PackageRoot&)> reset;  // brings the root to the state before
    std::function<ChildResult(const PackageRoot&, const std::vector<std::string>&)> run;
};

TEST(KillSweep, EveryKillOfAnInstallAnUpgradeAndARemovalEndsBeforeOrAfterIt) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const zuvo::test::SigningKey key;
    const std::vector<CraftedEntry> runner = RunnerFiles();
    ASSERT_GE(runner.size(), 2u);
    auto package = [&runner](const std::string& data, bool more) {
        std::vector<CraftedEntry> entries = SmallPackage(data, kSweepScript);
        if (more) entries.push_back({"./opt/zuvo/sub/more.txt", AE_IFREG, "more\n", {}});
        entries.insert(entries.end(), runner.begin(), runner.end());
        return CraftPackage(entries, false);
    };
    const std::string v1 = package("old\n", false), v2 = package("new\n", true);
    const std::string removal = r.Work() + "/removal.script";
    WriteText(removal, kSweepRemoval);
    const std::vector<std::string> removalEnv{"ZUVO_SETUP_SCRIPT=" + removal};
    auto install = [&key](const PackageRoot& root, const std::string& deb) {
        root.TrustAndSign(key, deb);
        const ChildResult run = root.Install();
        EXPECT_EQ(run.exitCode, 0) << run.output;
    };
    // Nothing installed: the package's runner removes what is there.
    auto removeAll = [&removalEnv](const PackageRoot& root) {
        root.SetupWith({"/S", "/U", kDestinationSwitch}, removalEnv);
        std::error_code ec;
        fsys::remove_all(root.Dest(), ec);
    };
    const SweepCase cases[] = {
        {"an install that makes the destination and the folder above it",
         [&](const PackageRoot& root) {
             removeAll(root);
             std::error_code ec;
             fsys::remove_all(fsys::path(root.Dest()).parent_path(), ec);
             root.TrustAndSign(key, v1);
         },
         [](const PackageRoot& root, const std::vector<std::string>& env) {
             return root.SetupWith({"/S", kDestinationSwitch}, env);
         }},
        {"an install into the folder the wizard made",
         [&](const PackageRoot& root) {
             removeAll(root);
             fsys::create_directories(root.Dest());
             root.TrustAndSign(key, v1);
         },
         [](const PackageRoot& root, const std::vector<std::string>& env) {
             return root.SetupWith({"/S", kDestinationSwitch}, env);
         }},
        {"an upgrade",
         [&](const PackageRoot& root) {
             removeAll(root);
             install(root, v1);
             root.TrustAndSign(key, v2);
         },
         [](const PackageRoot& root, const std::vector<std::string>& env) {
             return root.SetupWith({"/S", kDestinationSwitch}, env);
         }},
        {"a removal by the installed runner",
         [&](const PackageRoot& root) {
             removeAll(root);
             install(root, v1);
         },
         [&removalEnv](const PackageRoot& root, const std::vector<std::string>& env) {
             std::vector<std::string> all = removalEnv;
             all.insert(all.end(), env.begin(), env.end());
             // The installed runner while it is there (a removal killed after
             // its commit may have deleted it), else the package's.
             if (fsys::exists(root.Dest() + "/Setup"))
                 return RunChild({root.Dest() + "/Setup", "/S", "/U"}, nullptr, false, root.Work(), all);
             return root.SetupWith({"/S", "/U", kDestinationSwitch}, all);
         }},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.reset(r);
        const ChildResult whole = c.run(r, {});
        ASSERT_EQ(whole.exitCode, 0) << whole.output;
        const std::string after = r.State();
        c.reset(r);
        const std::string before = r.State();
        ASSERT_NE(before, after);
        // The first kill point that fails ends this case's sweep (the state
        // it leaves spoils the rest); the other cases still run.
        auto failures = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int failedBefore = failures();
        bool finished = false;
        for (int k = 1; k <= 400 && !finished && failures() == failedBefore; ++k) {
            SCOPED_TRACE("killed before its change " + std::to_string(k));
            const std::vector<std::string> killAt{"ZUVO_SETUP_KILL_AT=" + std::to_string(k)};
            ChildResult killed = c.run(r, killAt);
            if (killed.exitCode != kKilled) {
                // The run ended before its k-th change: every point was swept.
                EXPECT_EQ(killed.exitCode, 0) << killed.output;
                EXPECT_EQ(r.State(), after);
                EXPECT_GT(k, 10) << "the run makes fewer changes than it should";
                finished = true;
                break;
            }
            const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
            EXPECT_EQ(rolled.exitCode, 0) << killed.output << rolled.output;
            const std::string once = r.State();
            EXPECT_TRUE(once == before || once == after) << killed.output << rolled.output << "before:\n"
                                                         << before << "now:\n"
                                                         << once << "after:\n"
                                                         << after;
            c.reset(r);
            killed = c.run(r, killAt);
            EXPECT_EQ(killed.exitCode, kKilled) << killed.output;
            const ChildResult again = c.run(r, {});
            EXPECT_EQ(again.exitCode, 0) << killed.output << again.output;
            EXPECT_EQ(r.State(), after) << killed.output << again.output;
            c.reset(r);
        }
        EXPECT_TRUE(finished);
    }
}

// The update path's sweep: the wizard upgrades an installation, its package
// run (the upgrade's steps that write the user's settings, the machine's
// PATH and the program folder) killed right before each of its changes in
// turn; the wizard puts back what it wrote itself, the desktop then saves a
// setting of the user's, and the roll-back (/R) reaches exactly the state
// before the wizard's run (or, after the package's commit, the upgrade as
// the package alone makes it), keeping the desktop's setting.
TEST(KillSweep, EveryKillOfAWizardsUpgradeIsRolledBackToTheStateBeforeItKeepingWhatOthersWrote) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const zuvo::test::SigningKey key;
    const std::vector<CraftedEntry> runner = RunnerFiles();
    ASSERT_GE(runner.size(), 2u);
    auto package = [&runner](const std::string& data, const char* script) {
        std::vector<CraftedEntry> entries = SmallPackage(data, script);
        // What the wizard verifies once the package has run.
        entries.push_back({"./opt/zuvo/libUtils.so", AE_IFREG, "no version record\n", {}});
        entries.insert(entries.end(), runner.begin(), runner.end());
        return CraftPackage(entries, false);
    };
    const std::string v1 = package("old\n", kSweepScript);
    const std::string v2 = package("new\n",
                                   "call ParseFileName\ncall ReadCookies\ncall CloseZuvoBrutally\nextract\nrun prog\n"
                                   "call RegisterZuvoPath\nboot-unit\nuninstall-entry\n");
    for (const char* name : {"SetupWizard", "zuvo-webhost"}) {
        std::error_code ec;
        fsys::copy_file(std::string(ZUVO_BUILD_BIN) + "/" + name,
                        r.Pkg() + "/" + (std::string(name) == "SetupWizard" ? "SetupWizard.exe" : name), ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
    WriteText(r.Pkg() + "/Setup.sig", key.Sign(ReadText(r.Pkg() + "/Setup")));
    const char16_t* environment = u"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const std::u16string path = GetString(HKEY_LOCAL_MACHINE, environment, u"Path");
    const std::u16string login = u"Software\\Telvora\\Zuvo\\Login";
    const std::string removal = r.Work() + "/removal.script";
    WriteText(removal, kSweepRemoval);
    // An installation of v1 by the package alone, the user's login saved by
    // the desktop, and v2 to be installed.
    auto reset = [&] {
        r.SetupWith({"/S", "/U", kDestinationSwitch}, {"ZUVO_SETUP_SCRIPT=" + removal});
        std::error_code ec;
        fsys::remove_all(r.Dest(), ec);
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, u"Software\\Telvora");
        zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, u"Software\\Telvora");
        HKEY env = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, environment, 0, KEY_WRITE, &env) == ERROR_SUCCESS) {
            RegDeleteValueW(env, u"Path");
            RegCloseKey(env);
        }
        if (path != u"(no value)" && path != u"(no key)")
            SetRegistryString(HKEY_LOCAL_MACHINE, environment, u"Path", path);
        r.TrustAndSign(key, v1);
        const ChildResult installed = r.Install();
        EXPECT_EQ(installed.exitCode, 0) << installed.output;
        SetRegistryString(HKEY_CURRENT_USER, login.c_str(), u"User", u"ann");
        r.TrustAndSign(key, v2);
    };
    auto wizard = [&r](const std::string& killAt) {
        zuvo::test::ScopedEnv kill("ZUVO_SETUP_KILL_AT", killAt);
        return RunWithOutputFile(r, {r.Pkg() + "/SetupWizard.exe", "/s"});
    };
    reset();
    const std::string before = r.State();
    const ChildResult alone = r.Install();
    ASSERT_EQ(alone.exitCode, 0) << alone.output;
    const std::string committed = r.State();
    reset();
    const ChildResult whole = wizard("0");
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    ASSERT_NE(r.State(), before);
    bool finished = false;
    const int failedBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    for (int k = 1; k <= 400 && !finished; ++k) {
        SCOPED_TRACE("the package killed before its change " + std::to_string(k));
        reset();
        ASSERT_EQ(r.State(), before);
        const ChildResult killed = wizard(std::to_string(k));
        if (killed.exitCode == 0) {
            // The package ended before its k-th change: every point was swept.
            EXPECT_GT(k, 10) << "the package makes fewer changes than it should";
            finished = true;
            break;
        }
        EXPECT_EQ(killed.exitCode, 6) << killed.output;
        // The desktop saves the user's login before the roll-back runs.
        ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, login.c_str(), u"User", u"bea"));
        const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
        EXPECT_EQ(rolled.exitCode, 0) << killed.output << rolled.output;
        EXPECT_EQ(GetString(HKEY_CURRENT_USER, login.c_str(), u"User"), u"bea") << rolled.output;
        SetRegistryString(HKEY_CURRENT_USER, login.c_str(), u"User", u"ann");
        const std::string once = r.State();
        EXPECT_TRUE(once == before || once == committed) << killed.output << rolled.output << "before:\n"
                                                         << before << "now:\n"
                                                         << once << "committed:\n"
                                                         << committed;
        // The first kill point that fails ends the sweep: the state it
        // leaves spoils the rest.
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failedBefore)
            break;
    }
    EXPECT_TRUE(finished);
}

}  // namespace

namespace {

// A run that fails after it started Warden (an upgrade of a running
// installation whose last step fails): the roll-back stops the Warden the
// run started from the new files, puts the old files and entries back and
// starts Warden again from them, as it ran before.
TEST_F(PackageRun, ARunFailingAfterItStartedWardenRunsTheOldWardenAgain) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const ChildResult first = r.Install();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    // The files, Warden's state and the keys the run writes (Warden itself
    // writes values of its own as it stops and starts).
    auto installation = [&r] {
        std::string out;
        for (const auto& [rel, what] : Listing(r.Dest())) out += rel + " " + what + "\n";
        out += "warden " + std::to_string(SettledWardenState()) + "\n";
        std::vector<std::string> keys;
        for (const char16_t* key : {u"SYSTEM\\CurrentControlSet\\Services\\Warden", u"Software\\Classes",
                                    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                    u"System\\CurrentControlSet\\Control\\Session Manager\\Environment"})
            DumpKey(HKEY_LOCAL_MACHINE, key, keys);
        for (const auto& k : keys) out += k + "\n";
        return out;
    };
    const std::string before = installation();
    const std::string script = r.Work() + "/failing-upgrade.script";
    WriteText(script, ReadText(r.Dest() + "/install.script") + "no-such-step\n");
    zuvo::test::ScopedEnv failing("ZUVO_SETUP_SCRIPT", script);
    const ChildResult run = r.Install();
    EXPECT_EQ(run.exitCode, 8) << run.output;
    EXPECT_NE(run.output.find("step: call StartZuvoService"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the run was rolled back"), std::string::npos) << run.output;
    EXPECT_EQ(installation(), before);
    ASSERT_EQ(SettledWardenState(), static_cast<DWORD>(SERVICE_RUNNING));
    char exe[4096] = {};
    const std::string link = "/proc/" + std::to_string(zuvo::test::WardenStatus().dwProcessId) + "/exe";
    EXPECT_GT(readlink(link.c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe), r.Dest() + "/warden");  // not "... (deleted)"
    EndProgram(r.Dest() + "/zuvo");
}

// Warden stopping as it starts (here a folder holds its class's socket
// name, so it cannot serve its class): the installation fails, tells
// Warden's exit code and its reason from the event log, and is rolled back.
TEST_F(PackageRun, AWardenThatStopsAsItStartsFailsTheInstallationAndSaysWhy) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const std::string services = zuvo::services::ProgramServicesFolder(true);
    ASSERT_FALSE(services.empty());
    const std::string taken = services + "/com-F4F730A7-8BAD-4368-A446-C20B58270834.sock";
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    const std::string before = r.State();
    const ChildResult run = r.Install();
    EXPECT_EQ(run.exitCode, 8) << run.output;
    EXPECT_NE(run.output.find("Warden stopped as it started (exit code 1066, its own code 0x"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Class not registered"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the run was rolled back"), std::string::npos) << run.output;
    EXPECT_EQ(r.State(), before);
    rmdir(taken.c_str());
}

std::string HexOf(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) std::snprintf(two, sizeof two, "%02x", c), out += two;
    return out;
}

std::string Utf16Bytes(const std::u16string& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

// A journal that names what no run of the runner changes (a file outside
// the program folder, another outside file, another registry key): the
// roll-back touches nothing, fails with exit 10 and keeps the journal.
TEST_F(PackageRun, ARollBackTouchesNothingOutsideWhatARunMayChange) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const std::string victim = fsys::path(r.Dest()).parent_path().string() + "/victim.txt";
    const char16_t* victimKey = u"Software\\Victim";
    const std::string noKey = "00" + HexOf(std::string(8, '\0'));  // "did not exist": no values, no subkeys
    const struct {
        const char* what;
        std::string record;
    } rows[] = {
        {"a name with ..", "new " + HexOf("../victim.txt")},
        {"an absolute name", "moved " + HexOf(victim)},
        {"another outside file", "outside " + HexOf(victim) + " 0 -"},
        {"another registry key", "key M " + HexOf(Utf16Bytes(victimKey)) + " " + noKey},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fsys::create_directories(r.Dest());
        WriteText(r.Dest() + "/prog", "#!/bin/sh\n", 0755);
        WriteText(victim, "not the product's\n");
        ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, victimKey, u"Kept", u"yes"));
        WriteText(r.Dest() + "/Setup.journal", "new " + HexOf("prog") + "\n" + row.record + "\n", 0600);
        const std::string before = r.State();
        const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
        EXPECT_EQ(rolled.exitCode, 10) << rolled.output;
        EXPECT_NE(rolled.output.find("names what the run may not change"), std::string::npos) << rolled.output;
        EXPECT_EQ(ReadText(victim), "not the product's\n");
        EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, victimKey, u"Kept"), u"yes");
        EXPECT_EQ(r.State(), before);
        unlink((r.Dest() + "/Setup.journal").c_str());
    }
}

// A journal whose folder records name the program folder twice (damaged,
// or written by another hand) is still undone: the runner removes the file
// and the folders it names and ends with 0 instead of aborting.
TEST_F(PackageRun, ARollBackOfAJournalNamingItsFolderTwiceEnds) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const std::string above = fsys::path(r.Dest()).parent_path().string();
    const std::string dest = "folder " + HexOf(r.Dest()) + "\n", parent = "folder " + HexOf(above) + "\n";
    const struct {
        const char* what;
        std::string folders;
    } rows[] = {
        {"the program folder twice", dest + dest},
        {"the program folder again after the folder above it", dest + parent + dest},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fsys::create_directories(r.Dest());
        WriteText(r.Dest() + "/prog", "#!/bin/sh\n", 0755);
        WriteText(r.Dest() + "/Setup.journal", row.folders + "new " + HexOf("prog") + "\n", 0600);
        const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
        EXPECT_EQ(rolled.exitCode, 0) << rolled.output;
        EXPECT_FALSE(fsys::exists(r.Dest()));
    }
}

// The user's settings key holds values the run changed and values others
// wrote: a roll-back puts back each value its run changed (journaled before
// the change, and as the run left it), but only while it still holds what
// the run left; what others wrote since stays, and a key the run made goes
// only when nothing else is in it.
TEST_F(PackageRun, ARollBackPutsBackOnlyTheValuesItsRunChangedAndKeepsWhatOthersWroteSince) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const std::u16string app = u"Software\\Telvora\\Zuvo";
    auto text = [](const std::u16string& s) { return HexOf(Utf16Bytes(s + u'\0')); };
    // A record of the value "V" of `key`: its content ("" for none).
    auto record = [&](const char* kind, const std::u16string& key, const std::u16string& content) {
        return std::string(kind) + " U " + HexOf(Utf16Bytes(key)) + " " + HexOf(Utf16Bytes(u"V")) + " " +
               (content.empty() ? std::string("0 0 -") : "1 1 " + text(content)) + "\n";
    };
    auto value = [](const std::u16string& key) { return ToUtf8(GetString(HKEY_CURRENT_USER, key.c_str(), u"V")); };
    const struct {
        const char* what;
        const char16_t* before;  // the value before the run ("" none)
        bool leftRecord;         // the run's change ended (else it was killed during it)
        const char16_t* now;     // the value at the roll-back ("" none)
        const char* after;       // the value the roll-back leaves
    } rows[] = {
        {"changed by the run alone", u"old", true, u"new", "old"},
        {"made by the run alone", u"", true, u"new", "(no value)"},
        {"changed by the run, then by another", u"old", true, u"another's", "another's"},
        {"made by the run, then removed by another", u"", true, u"", "(no value)"},
        {"changed by a run killed during the change", u"old", false, u"new", "old"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, (app + u"\\Login").c_str(), u"User", u"the desktop's"));
        std::string journal = record("value", app, row.before);
        if (row.leftRecord) journal += record("left", app, u"new");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, app.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegDeleteValueW(key, u"V");
        RegCloseKey(key);
        if (*row.now) {
            ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, app.c_str(), u"V", row.now));
        }
        fsys::create_directories(r.Dest());
        WriteText(r.Dest() + "/Setup.journal", journal, 0600);
        const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
        EXPECT_EQ(rolled.exitCode, 0) << rolled.output;
        EXPECT_EQ(value(app), row.after);
        EXPECT_EQ(GetString(HKEY_CURRENT_USER, (app + u"\\Login").c_str(), u"User"), u"the desktop's");
    }
    // The keys the run made for its value: gone again when only the run's
    // value was in them, kept (without the run's value) when another wrote
    // one too.
    const std::u16string vendor = u"Software\\Telvora";
    for (const bool others : {false, true}) {
        SCOPED_TRACE(others ? "another's value in the key the run made" : "only the run's value in its key");
        zuvo::registry::DeleteKeyTree(HKEY_CURRENT_USER, vendor.c_str());
        ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, app.c_str(), u"V", u"new"));
        if (others) {
            ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, app.c_str(), u"Other", u"another's"));
        }
        fsys::create_directories(r.Dest());
        WriteText(r.Dest() + "/Setup.journal",
                  "keymade U " + HexOf(Utf16Bytes(vendor)) + "\nkeymade U " + HexOf(Utf16Bytes(app)) + "\n" +
                      record("value", app, u"") + record("left", app, u"new"),
                  0600);
        const ChildResult rolled = r.Setup({"/S", "/R", kDestinationSwitch});
        EXPECT_EQ(rolled.exitCode, 0) << rolled.output;
        EXPECT_EQ(value(app), others ? "(no value)" : "(no key)");
        EXPECT_EQ(ToUtf8(GetString(HKEY_CURRENT_USER, vendor.c_str(), u"V")), others ? "(no value)" : "(no key)");
        if (others) {
            EXPECT_EQ(GetString(HKEY_CURRENT_USER, app.c_str(), u"Other"), u"another's");
        }
    }
}

// A gzip member of `size` bytes that inflate to a tar entry "opt/zuvo/bomb"
// announcing `size` - 512 bytes of zeros, its trailer stating `stated`
// bytes; made a mebibyte at a time (each compressed alike after a full flush).
std::string GzipBomb(size_t size, uint32_t stated) {
    std::string first(1 << 20, '\0');
    std::snprintf(first.data(), 100, "./opt/zuvo/bomb");
    std::snprintf(first.data() + 100, 8, "%07o", 0644);
    std::snprintf(first.data() + 108, 8, "%07o", 0);
    std::snprintf(first.data() + 116, 8, "%07o", 0);
    std::snprintf(first.data() + 124, 12, "%011llo", static_cast<unsigned long long>(size - 512));
    std::snprintf(first.data() + 136, 12, "%011o", 0);
    first[156] = '0';
    std::memcpy(first.data() + 257,
                "ustar\0"
                "00",
                8);
    std::memset(first.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i) sum += static_cast<unsigned char>(first[i]);
    std::snprintf(first.data() + 148, 8, "%06o", sum);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    auto pack = [&z](const std::string& in, int flush) {
        std::string out(deflateBound(&z, in.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    gz += pack(first, Z_FULL_FLUSH);
    const std::string zeros(1 << 20, '\0'), packedZeros = pack(zeros, Z_FULL_FLUSH);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(first.data()), static_cast<uInt>(first.size()));
    const uLong zeroCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    for (size_t made = first.size(); made < size; made += zeros.size()) {
        gz += packedZeros;
        crc = crc32_combine(crc, zeroCrc, static_cast<z_off_t>(zeros.size()));
    }
    gz += pack(std::string(), Z_FINISH);
    deflateEnd(&z);
    for (uint32_t v : {static_cast<uint32_t>(crc), stated})
        for (int i = 0; i < 4; ++i) gz.push_back(static_cast<char>(v >> (8 * i)));
    return gz;
}

// A signed package whose data inflates far beyond what it states: refused
// as damaged, and the runner never holds much more memory than the package
// states (its trailer), neither when the trailer lies nor when it states
// more than a package may unpack.
TEST_F(PackageRun, ATarBombIsRefusedBeforeItFillsMemory) {
    const zuvo::test::SigningKey key;
    const struct {
        const char* what;
        size_t size;
        uint32_t stated;
    } rows[] = {
        {"a trailer that says 1 MiB of 512 MiB", size_t{512} << 20, 1u << 20},
        {"a trailer that says 1.25 GiB", size_t{1280} << 20, 1280u << 20},
    };
    // The bomb inflates to 512 MiB or more; a runner that stops at the stated
    // size holds well under 128 MiB. The sanitizer's shadow memory and
    // quarantine about double what a run holds, not what a bomb would add.
    constexpr long kBombBoundKiB = zuvo::test::kSanitizedBuild ? 256 * 1024 : 128 * 1024;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PackageRoot r;
        ASSERT_TRUE(r.Ok());
        ArchiveWriter control(false);
        control.Add("./control", AE_IFREG, "Package: zuvo\nVersion: 3.9.3.0\n");
        control.Add("./md5sums", AE_IFREG, std::string(32, '0') + "  opt/zuvo/bomb\n");
        ArchiveWriter deb(true);
        deb.Add("debian-binary", AE_IFREG, "2.0\n");
        deb.Add("control.tar.gz", AE_IFREG, control.Finish());
        deb.Add("data.tar.gz", AE_IFREG, GzipBomb(row.size, row.stated));
        r.TrustAndSign(key, deb.Finish());
        const std::string before = r.State();
        const ChildResult run = r.Install();
        EXPECT_EQ(run.exitCode, 7) << run.output;
        EXPECT_NE(run.output.find("its compressed data is damaged"), std::string::npos) << run.output;
        EXPECT_LT(run.maxRssKiB, kBombBoundKiB) << "the runner held " << run.maxRssKiB << " KiB";
        EXPECT_EQ(r.State(), before);
    }
}

// The keys of the machine's hive without a value or a subkey, and the
// folders of the user's configuration without an entry.
std::set<std::string> EmptyKeysAndFolders(const PackageRoot& r) {
    std::set<std::string> out;
    std::function<void(const std::u16string&)> walk = [&](const std::u16string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return;
        WCHAR name[260];
        DWORD chars = 260;
        const bool values = RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        std::vector<std::u16string> subs;
        for (DWORD i = 0;; ++i) {
            chars = 260;
            if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            subs.emplace_back(name, chars);
        }
        RegCloseKey(key);
        if (!values && subs.empty() && !path.empty()) out.insert("key " + Lower(ToUtf8(path)));
        for (const auto& sub : subs) walk(path.empty() ? sub : path + u"\\" + sub);
    };
    walk(u"");
    std::error_code ec;
    for (auto it = fsys::recursive_directory_iterator(r.Work() + "/config", ec);
         !ec && it != fsys::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory() && fsys::is_empty(it->path())) out.insert("folder " + it->path().string());
    return out;
}

// A failed installation into a fresh root and an installation removed again
// leave no empty key or folder of theirs: the keys above the uninstall entry
// and Warden's, the logon tasks' folder.
TEST_F(PackageRun, AFailedInstallationAndARemovalLeaveNoEmptyKeyOrFolder) {
    PackageRoot r;
    ASSERT_TRUE(r.Ok());
    const std::set<std::string> fresh = EmptyKeysAndFolders(r);
    const std::string script = r.Work() + "/failing-install.script";
    WriteText(script,
              "call CloseZuvoGracefully\nextract\nkeep-start-type Warden\nrun warden -Service\ncall "
              "RegisterZuvoPath\ncall AddStartupTask\ncall StartZuvoService\nboot-unit\nuninstall-entry\n"
              "no-such-step\n");
    {
        zuvo::test::ScopedEnv failing("ZUVO_SETUP_SCRIPT", script);
        const ChildResult failed = r.Install();
        EXPECT_EQ(failed.exitCode, 8) << failed.output;
        EXPECT_NE(failed.output.find("step: call AddStartupTask"), std::string::npos) << failed.output;
    }
    EXPECT_EQ(EmptyKeysAndFolders(r), fresh);
    const ChildResult install = r.Install();
    ASSERT_EQ(install.exitCode, 0) << install.output;
    const ChildResult removal = RunChild({r.Dest() + "/Setup", "/S", "/U"}, nullptr, false, r.Work());
    ASSERT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_EQ(EmptyKeysAndFolders(r), fresh);
}

// "Setup --help" (and -h, /?) prints the usage on standard output and ends well.
TEST(PackageRunner, HelpPrintsTheUsage) {
    for (const char* help : {"--help", "-h", "/?"}) {
        SCOPED_TRACE(help);
        const ChildResult run = RunChild({std::string(ZUVO_BUILD_BIN) + "/Setup", help});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.rfind("usage: Setup /S /P=<folder>", 0), 0u) << run.output;
        EXPECT_NE(run.output.find("Exit codes: 0 done"), std::string::npos) << run.output;
    }
}

}  // namespace
