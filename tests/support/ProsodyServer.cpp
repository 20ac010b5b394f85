#include "ProsodyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "FreePort.h"
#include "TestCa.h"

namespace zuvo::test {

namespace {

using Clock = std::chrono::steady_clock;

// prosody reads its configuration, loads its modules and opens its port in
// well under a second; a loaded CI machine gets much longer.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kStopLimit = std::chrono::seconds(20);
// The Debian prosody-modules folder (mod_privacy_lists lives there).
constexpr const char* kCommunityModules = "/usr/lib/prosody/modules";

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// prosody's file-name form of a node or host: every character but letters
// and digits as %xx.
std::string StoreName(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

bool PortAccepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Whether the process exists and has not ended (a zombie has ended).
bool Alive(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// Runs a program to its end with its output into `output` (appended) and
// `input` as its standard input (none: /dev/null); its exit status, or -1.
// Secrets go in `input`: a process's arguments are every user's to read in
// /proc for as long as it runs.
int RunToEnd(const std::vector<std::string>& argv, const std::string& output, const std::string* input = nullptr) {
    std::vector<std::string> store(argv);
    std::vector<char*> args;
    for (auto& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    int inPipe[2] = {-1, -1};
    if (input && ::pipe2(inPipe, O_CLOEXEC) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) {
        if (input) {
            ::close(inPipe[0]);
            ::close(inPipe[1]);
        }
        return -1;
    }
    if (pid == 0) {
        int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        int in = input ? inPipe[0] : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        if (in >= 0) ::dup2(in, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (input) {
        ::close(inPipe[0]);
        // A few bytes, far below a pipe's buffer: written whole at once. A
        // program that ends without reading them must not end this one.
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        [[maybe_unused]] ssize_t written = ::write(inPipe[1], input->data(), input->size());
        ::sigaction(SIGPIPE, &previous, nullptr);
        ::close(inPipe[1]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProsodyServer::ProsodyServer(const ProsodyOptions& options) {
    char pattern[] = "/tmp/zuvo-prosody-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make prosody's folder");
    m_dir = pattern;
    m_removeDir = true;
    Configure(options);
    Start();
}

ProsodyServer::ProsodyServer(const std::string& dir, const ProsodyOptions& options) {
    std::filesystem::create_directories(dir);
    m_dir = std::filesystem::absolute(dir).lexically_normal().string();
    Configure(options);
    Start();
}

ProsodyServer::~ProsodyServer() {
    if (m_owned) Stop();
    if (m_removeDir) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

void ProsodyServer::Configure(const ProsodyOptions& options) {
    m_detached = options.detached;
    TestCa& ca = options.ca ? *options.ca : TestCa::Shared();
    m_caFile = ca.CaFile();
    // The data folder first: prosody does not make it.
    std::filesystem::create_directories(m_dir + "/data");
    std::filesystem::create_directories(m_dir + "/certs");
    m_port = FreePort();
    if (!m_port) throw std::runtime_error("no free port for prosody");
    m_config = m_dir + "/prosody.cfg.lua";
    std::ostringstream c;
    c << "-- A test server of the chat adapter's tests, on loopback only.\n"
      << "run_as_root = true\n"
      << "data_path = " << Quoted(m_dir + "/data") << "\n"
      << "certificates = " << Quoted(m_dir + "/certs") << "\n"
      << "plugin_paths = { " << Quoted(kCommunityModules) << " }\n"
      << "modules_enabled = { \"roster\"; \"saslauth\"; \"tls\"; \"disco\"; \"privacy_lists\" }\n"
      << "modules_disabled = { \"s2s\"; \"offline\" }\n"
      << "c2s_ports = { " << m_port << " }\n"
      << "c2s_interfaces = { \"127.0.0.1\" }\n"
      << "c2s_direct_tls_ports = { }\n"
      << "legacy_ssl_ports = { }\n"
      << "s2s_ports = { }\n"
      << "http_ports = { }\n"
      << "https_ports = { }\n"
      << "authentication = \"internal_hashed\"\n"
      << "storage = \"internal\"\n"
      // A message body of a few MiB passes whole.
      << "c2s_stanza_size_limit = " << options.stanzaSizeLimit << "\n"
      << "log = { " << (options.debugLog || std::getenv("ZUVO_PROSODY_DEBUG") ? "debug" : "info") << " = "
      << Quoted(m_dir + "/prosody.log") << " }\n";
    if (options.offerTls) {
        ServerCert cert = ca.ForServer(options.certificateHost);
        c << "c2s_require_encryption = true\n"
          << "VirtualHost " << Quoted(kDomain) << "\n"
          << "  ssl = { certificate = " << Quoted(cert.cert) << "; key = " << Quoted(cert.key) << " }\n";
    } else {
        c << "c2s_require_encryption = false\n"
          << "allow_unencrypted_plain_auth = true\n"
          << "VirtualHost " << Quoted(kDomain) << "\n"
          << "  ssl = { }\n";
    }
    std::ofstream(m_config) << c.str();
}

void ProsodyServer::Start() {
    if (Running()) return;
    std::string out = m_dir + "/prosody.out";
    std::vector<std::string> store = {"prosody", "--config", m_config};
    std::vector<char*> args;
    for (auto& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    bool detached = m_detached;
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start prosody");
    if (pid == 0) {
        if (detached) {
            ::setsid();
        } else {
            // Never outlives the test process, even one that crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
        }
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (o >= 0) {
            ::dup2(o, STDOUT_FILENO);
            ::dup2(o, STDERR_FILENO);
        }
        if (in >= 0) ::dup2(in, STDIN_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    m_pid = pid;
    m_owned = true;
    auto deadline = Clock::now() + kStartLimit;
    while (!PortAccepts(m_port)) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid || Clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            std::ifstream log(out);
            std::stringstream text;
            text << log.rdbuf();
            throw std::runtime_error("prosody did not start on port " + std::to_string(m_port) + ": " + text.str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool ProsodyServer::Running() const { return m_pid > 0 && Alive(m_pid); }

void ProsodyServer::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    auto deadline = Clock::now() + kStopLimit;
    bool killed = false;
    for (;;) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid || !Alive(m_pid)) break;
        if (!killed && Clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            killed = true;
        }
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, 100);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    m_pid = -1;
}

std::string ProsodyServer::LogText() const {
    std::ifstream log(m_dir + "/prosody.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
}

void ProsodyServer::Register(const std::string& user, const std::string& password) const {
    // Without the password among its arguments prosodyctl asks for it twice
    // on its standard input.
    const std::string typed = password + "\n" + password + "\n";
    int rc = RunToEnd({"prosodyctl", "--config", m_config, "register", user, kDomain}, m_dir + "/prosodyctl.out",
                      &typed);
    if (rc != 0) throw std::runtime_error("prosodyctl register " + user + " failed (" + std::to_string(rc) + ")");
}

void ProsodyServer::MakeContacts(const std::string& user1, const std::string& user2) const {
    std::string folder = m_dir + "/data/" + StoreName(kDomain) + "/roster";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& owner, const std::string& contact) {
        std::ofstream(folder + "/" + StoreName(owner) + ".dat")
            << "return {\n\t[false] = {\n\t\t[\"version\"] = 1;\n\t\t[\"pending\"] = {};\n\t};\n\t["
            << Quoted(contact + "@" + kDomain)
            << "] = {\n\t\t[\"groups\"] = {};\n\t\t[\"subscription\"] = \"both\";\n\t};\n};\n";
    };
    write(user1, user2);
    write(user2, user1);
}

void ProsodyServer::WriteState(const std::string& stateFile) const {
    std::string temp = stateFile + ".new";
    {
        std::ofstream out(temp);
        out << "port=" << m_port << "\npid=" << m_pid << "\nca=" << m_caFile << "\ndir=" << m_dir
            << "\nconfig=" << m_config << "\n";
    }
    std::filesystem::rename(temp, stateFile);
}

std::unique_ptr<ProsodyServer> ProsodyServer::Attach(const std::string& stateFile) {
    std::ifstream in(stateFile);
    if (!in) return nullptr;
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    std::unique_ptr<ProsodyServer> s(new ProsodyServer(Attached{}));
    s->m_port = static_cast<uint16_t>(std::atoi(values["port"].c_str()));
    s->m_pid = std::atoi(values["pid"].c_str());
    s->m_caFile = values["ca"];
    s->m_dir = values["dir"];
    s->m_config = values["config"];
    s->m_owned = false;
    s->m_detached = true;
    if (!s->m_port || !Alive(s->m_pid) || s->m_config.empty() || !PortAccepts(s->m_port)) return nullptr;
    return s;
}

ProsodyServer& SharedProsody() {
    static std::unique_ptr<ProsodyServer> server = [] {
        std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
        std::unique_ptr<ProsodyServer> shared = ProsodyServer::Attach(exe + ".prosody/server.txt");
        return shared ? std::move(shared) : std::make_unique<ProsodyServer>(ProsodyOptions{});
    }();
    return *server;
}

std::string TestAccount(const std::string& role) {
    std::string name = role + "-" + std::to_string(::getpid());
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += "-";
        for (char c : std::string(info->test_suite_name()) + "-" + info->name())
            name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-');
    }
    return name;
}

}  // namespace zuvo::test
