#include "WizardFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"

extern char** environ;

namespace zuvo::test::wizard {

namespace fsys = std::filesystem;

WizardRun RunChild(const std::vector<std::string>& args, const std::vector<std::string>& extra,
                   const std::string& folder, int deadlineSeconds) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        vars[v.substr(0, v.find('='))] = v;
    }
    for (const auto& v : extra) vars[v.substr(0, v.find('='))] = v;
    std::vector<std::string> env;
    for (auto& [k, v] : vars) env.push_back(v);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    WizardRun result;
    if (rc != 0) {
        close(pipefd[0]);
        result.output = "cannot start " + args[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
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
        if (waitpid(pid, &status, WNOHANG) == pid) {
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
    close(pipefd[0]);
    return result;
}

std::vector<std::string> LogLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find(u"\r\n", at);
        lines.push_back(
            zuvo::text::ToUtf8(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at)));
        if (end == std::u16string::npos) break;
        at = end + 2;
    }
    return lines;
}

bool LogHas(const std::vector<std::string>& log, const std::string& part) {
    for (const auto& l : log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fsys::exists(fsys::symlink_status(folder, ec))) return out;
    for (auto it = fsys::recursive_directory_iterator(folder, ec); !ec && it != fsys::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        lstat(it->path().c_str(), &st);
        std::string what = S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "file";
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            what += " " + std::to_string(std::hash<std::string>{}(s.str()));
        }
        out[fsys::relative(it->path(), folder).string()] = what;
    }
    return out;
}

namespace {

void DumpKey(HKEY hive, const std::u16string& path, std::vector<std::string>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    out.push_back("[" + zuvo::text::ToUtf8(path) + "]");
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        DWORD chars = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string data(size, '\0');
        DWORD got = size;
        RegQueryValueExW(key, chars ? name : nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
        out.push_back(zuvo::text::ToUtf8(std::u16string(name, chars)) + " " + std::to_string(type) + " " +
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

constexpr const char16_t* kAppKey = u"Software\\Telvora\\Zuvo";

}  // namespace

std::string RegistryListing() {
    std::vector<std::string> lines;
    DumpKey(HKEY_LOCAL_MACHINE, u"", lines);
    lines.push_back("--- user");
    DumpKey(HKEY_CURRENT_USER, u"", lines);
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

std::string AppValue(bool machine, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(none)";
    DWORD type = 0, size = 0;
    std::string out = "(none)";
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::string data(size, '\0');
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (type == REG_DWORD && size == 4) {
            DWORD v = 0;
            std::memcpy(&v, data.data(), 4);
            out = std::to_string(v);
        } else {
            std::u16string text(size / 2, u'\0');
            std::memcpy(text.data(), data.data(), text.size() * 2);
            while (!text.empty() && text.back() == u'\0') text.pop_back();
            out = "\"" + zuvo::text::ToUtf8(text) + "\"";
        }
    }
    RegCloseKey(key);
    return out;
}

bool SetAppDword(bool machine, const char16_t* name, unsigned value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD v = value;
    const bool ok = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool SetAppString(bool machine, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

WizardWorld::WizardWorld(const char* machineJson, int timeScale,
                         const std::function<void(const std::string& root)>& share)
    : m_timeScale(timeScale) {
    if (machineJson) m_scenario.Machine(machineJson);
    m_scenario.TimeScale(timeScale);
    if (share) share(m_scenario.Root());
    m_ok = m_scenario.Prepare();
    char tmpl[] = "/tmp/zuvo-wizard-XXXXXX";
    m_work = mkdtemp(tmpl) ? tmpl : "";
    m_programs = m_work + "/download";
    m_config = m_work + "/config";
    m_ok = m_ok && !m_work.empty() && chmod(m_work.c_str(), 0755) == 0 && mkdir(m_programs.c_str(), 0755) == 0 &&
           mkdir(m_config.c_str(), 0700) == 0;
    m_ok = m_ok && Link(std::string(ZUVO_BUILD_BIN) + "/zuvo-webhost", "zuvo-webhost");
    std::string host;
    zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", host);
    m_destination = host;
}

std::vector<int> ProgramsUnder(const std::string& folder) {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const std::string exe = fsys::read_symlink(entry.path() / "exe", linkError).string();
        if (!linkError && exe.rfind(folder + "/", 0) == 0) pids.push_back(std::stoi(pid));
    }
    return pids;
}

WizardWorld::~WizardWorld() {
    // What an installation started from the root (Warden, the desktop
    // program) would outlive the root's folder: ended first, again while
    // one of them starts another.
    for (int pass = 0; pass < 200; ++pass) {
        const std::vector<int> running = ProgramsUnder(m_scenario.Root());
        if (running.empty()) break;
        for (int pid : running) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::error_code ec;
    if (!m_work.empty()) fsys::remove_all(m_work, ec);
}

void WizardWorld::Identity(int major, int minor, int productType, const std::string& servicePack) {
    std::ofstream ini(m_scenario.Root() + "/machine/profile.ini", std::ios::app);
    ini << "[Identity]\nMajorVersion=" << major << "\nMinorVersion=" << minor << "\nProductType=" << productType
        << "\nServicePack=" << servicePack << "\n";
}

bool WizardWorld::Link(const std::string& from, const std::string& name) const {
    const std::string to = m_programs + "/" + name;
    unlink(to.c_str());
    if (link(from.c_str(), to.c_str()) == 0) return true;
    std::error_code ec;
    return fsys::copy_file(from, to, ec);
}

bool WizardWorld::UseRealPackage() {
    bool ok = true;
    for (const char* name : {"Setup", "Setup.sig", "Zuvo.deb", "Zuvo.deb.sig", "libHelper.so", "libHelper.so.sig"})
        ok = Link(std::string(ZUVO_BUILD_BIN) + "/" + name, name) && ok;
    return ok;
}

bool WizardWorld::UseFakePackage() {
    return Link(ZUVO_FAKE_PACKAGE, "Setup") && Link(std::string(ZUVO_FAKE_PACKAGE) + ".sig", "Setup.sig");
}

std::vector<std::string> WizardWorld::Environment() const {
    std::vector<std::string> env = m_scenario.Environment();
    env.push_back("ZUVO_TIME_SCALE=" + std::to_string(m_timeScale));
    env.push_back("ZUVO_UI_BACKEND=headless");
    env.push_back("XDG_CONFIG_HOME=" + m_config);
    // A sanitizer build's wizard that drew text ends holding the font
    // library's patterns where the leak checker cannot see them.
    env.push_back("LSAN_OPTIONS=suppressions=" ZUVO_PROGRAM_LEAKS);
    return env;
}

WizardRun WizardWorld::Wizard(const std::string& fileName, const std::vector<std::string>& args,
                              const std::vector<std::string>& extra, const std::vector<std::string>& wrapper) const {
    const std::string program = m_programs + "/" + fileName;
    if (access(program.c_str(), X_OK) != 0 && !Link(std::string(ZUVO_BUILD_BIN) + "/SetupWizard", fileName)) return {};
    std::vector<std::string> argv = wrapper;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = Environment();
    env.insert(env.end(), extra.begin(), extra.end());
    return RunChild(argv, env, m_work);
}

}  // namespace zuvo::test::wizard
