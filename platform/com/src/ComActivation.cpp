// CoCreateInstance of a class served by another process: connecting to the
// class's socket, and activating the class when nothing listens there.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ComClient.h"
#include "platform/Paths.h"
#include "platform/PeerRights.h"
#include "platform/Registry.h"
#include "platform/SafeOpen.h"
#include "platform/SocketName.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::com::detail {

namespace {

constexpr DWORD kDefaultActivationMs = 30000;
// How often a waiting client looks for the activated server's socket.
constexpr int kActivationPollMs = 10;
constexpr const char* kEmbeddingSwitch = "-Embedding";

std::atomic<DWORD> g_activationMs{kDefaultActivationMs};

enum class Reach {
    Connected,
    NothingListens,  // no name, or a name nobody listens on
    Failed,          // `hr` says why
};

// Connects to the class's socket and waits for the server to admit us.
// The name must be a socket (never a link) of root or the root's owner, and
// its listener one of them, before a byte is sent.
Reach Connect(REFCLSID clsid, std::shared_ptr<ClientConnection>& out, HRESULT& hr) {
    std::string path = ClassSocketPath(clsid, false);
    if (path.empty()) return Reach::NothingListens;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return Reach::NothingListens;
        hr = E_ACCESSDENIED;
        return Reach::Failed;
    }
    if (!S_ISSOCK(st.st_mode) || (st.st_uid != 0 && st.st_uid != safeopen::RootOwner())) {
        hr = E_ACCESSDENIED;
        return Reach::Failed;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        hr = E_OUTOFMEMORY;
        return Reach::Failed;
    }
    zuvo::net::SocketName name(path);
    if (!name.Ok() || connect(fd, name.Address(), name.Size()) != 0) {
        int err = errno;
        close(fd);
        if (err == ECONNREFUSED || err == ENOENT) return Reach::NothingListens;
        hr = err == EACCES || err == EPERM ? E_ACCESSDENIED : HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
        return Reach::Failed;
    }
    if (!safeopen::ListenerTrusted(fd)) {
        close(fd);
        hr = E_ACCESSDENIED;
        return Reach::Failed;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto c = std::make_shared<ClientConnection>();
    c->fd = fd;
    // The server speaks first: hello, or a refusal.
    uint64_t deadline = CallDeadline();
    std::vector<uint8_t> frame;
    for (;;) {
        wire::ParseResult r = c->in.Take(frame);
        if (r == wire::ParseResult::Complete) break;
        uint64_t now = NowMs();
        pollfd p{fd, POLLIN, 0};
        int n = r == wire::ParseResult::Bad || now >= deadline
                    ? -1
                    : poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && c->in.Fill(fd) >= 0) continue;
        // A connection that ends before the hello is a server that is going
        // away (a killed server's socket accepts until its last thread has
        // gone): no server, so the class is activated again.
        if (n > 0 && r != wire::ParseResult::Bad) return Reach::NothingListens;
        hr = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
        return Reach::Failed;
    }
    wire::Frame f = View(frame);
    if (f.kind == wire::Kind::Refusal) {
        // A refusal says why: not admitted, or the server's budget for the
        // caller is spent.
        hr = FAILED(f.value) ? f.value : E_ACCESSDENIED;
        return Reach::Failed;
    }
    if (f.kind != wire::Kind::Hello || f.value != static_cast<int32_t>(wire::kProtocolVersion)) {
        hr = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
        return Reach::Failed;
    }
    out = std::move(c);
    return Reach::Connected;
}

std::u16string GuidText(REFGUID g) {
    OLECHAR text[39];
    StringFromGUID2(g, text, 39);
    return text;
}

// A string value of a key under HKCR; false when there is none.
bool ClassesValue(const std::u16string& key, const char16_t* name, std::u16string& value) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueExW(h, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ) && size <= 64 * 1024;
    if (ok) {
        std::u16string buf(size / 2 + 1, u'\0');
        ok = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) == ERROR_SUCCESS;
        if (ok) value.assign(buf.c_str());
    }
    RegCloseKey(h);
    return ok;
}

bool KeyExists(const std::u16string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// The program and its arguments of a "LocalServer32" command line: a
// quoted part keeps its spaces.
std::vector<std::u16string> SplitLine(const std::u16string& line) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    bool quoted = false, any = false;
    for (char16_t ch : line) {
        if (ch == u'"') {
            quoted = !quoted;
            any = true;
        } else if ((ch == u' ' || ch == u'\t') && !quoted) {
            if (any) parts.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur.push_back(ch);
            any = true;
        }
    }
    if (any) parts.push_back(cur);
    return parts;
}

void ReapLater(pid_t pid) {
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Waits for the server's socket until `deadline`; `alive` tells whether the
// server can still come.
template <typename Alive>
HRESULT WaitForServer(REFCLSID clsid, uint64_t deadline, Alive alive, std::shared_ptr<ClientConnection>& out) {
    for (;;) {
        HRESULT hr = S_OK;
        Reach r = Connect(clsid, out, hr);
        if (r == Reach::Connected) return S_OK;
        if (r == Reach::Failed) return hr;
        if (!alive() || NowMs() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
        std::this_thread::sleep_for(std::chrono::milliseconds(kActivationPollMs));
    }
}

DWORD ServiceState(SC_HANDLE svc) {
    SERVICE_STATUS st{};
    return QueryServiceStatus(svc, &st) ? st.dwCurrentState : SERVICE_STOPPED;
}

HRESULT StartLocalService(REFCLSID clsid, const std::u16string& name, uint64_t deadline,
                          std::shared_ptr<ClientConnection>& out) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS) : nullptr;
    HRESULT hr = S_OK;
    if (!svc) {
        hr = GetLastError() == ERROR_ACCESS_DENIED ? E_ACCESSDENIED : CO_E_SERVER_EXEC_FAILURE;
    } else if (!StartServiceW(svc, 0, nullptr)) {
        DWORD err = GetLastError();
        if (err == ERROR_ACCESS_DENIED) {
            // Members may not start a program's service, but one that runs
            // or is starting will serve them.
            DWORD state = ServiceState(svc);
            if (state != SERVICE_RUNNING && state != SERVICE_START_PENDING) hr = E_ACCESSDENIED;
        } else if (err != ERROR_SERVICE_ALREADY_RUNNING) {
            hr = CO_E_SERVER_EXEC_FAILURE;
        }
    }
    if (SUCCEEDED(hr)) {
        uint64_t nextLook = 0;
        bool running = true;
        hr = WaitForServer(
            clsid, deadline,
            [&] {
                // A service that stopped will not register the class.
                if (NowMs() >= nextLook) {
                    running = ServiceState(svc) != SERVICE_STOPPED;
                    nextLook = NowMs() + 100;
                }
                return running;
            },
            out);
    }
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return hr;
}

HRESULT SpawnLocalServer(REFCLSID clsid, const std::u16string& line, uint64_t deadline,
                         std::shared_ptr<ClientConnection>& out) {
    // The server could not register its class for anyone else.
    if (!MayServe()) return E_ACCESSDENIED;
    std::vector<std::u16string> parts = SplitLine(line);
    std::string program;
    if (parts.empty() || !fs::ToHostPath(parts[0].c_str(), program)) return REGDB_E_CLASSNOTREG;
    if (access(program.c_str(), X_OK) != 0)
        return HRESULT_FROM_WIN32(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);

    // One server for concurrent activations: the first to hold the lock
    // spawns, the others find its socket once they hold it.
    std::string lockPath = ClassLockPath(clsid);
    bool created = false;
    int lockFd = lockPath.empty() ? -1
                                  : safeopen::OpenOrCreate(lockPath, O_RDWR, 0600,
                                                           {safeopen::Kind::File, safeopen::Owner::Trusted}, created);
    if (lockFd < 0) return E_ACCESSDENIED;
    bool held = false;
    while (!(held = flock(lockFd, LOCK_EX | LOCK_NB) == 0) && NowMs() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(kActivationPollMs));
    if (!held) {
        close(lockFd);
        return CO_E_SERVER_EXEC_FAILURE;
    }
    HRESULT hr = S_OK;
    Reach r = Connect(clsid, out, hr);
    if (r == Reach::Connected || r == Reach::Failed) {
        close(lockFd);
        return r == Reach::Connected ? S_OK : hr;
    }

    std::vector<std::string> args{program};
    for (size_t i = 1; i < parts.size(); ++i) args.push_back(text::ToUtf8(parts[i]));
    args.emplace_back(kEmbeddingSwitch);
    std::vector<std::string> env = services::ServiceEnvironment();
    std::vector<char*> av, ev;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& v : env) ev.push_back(v.data());
    ev.push_back(nullptr);
    // As a service is started: no console, nothing of the starter's but
    // what it is given, a session of its own so it outlives its starter.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, av.data(), ev.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        close(lockFd);
        return CO_E_SERVER_EXEC_FAILURE;
    }
    bool exited = false;
    hr = WaitForServer(
        clsid, deadline,
        [&] {
            int status;
            exited = waitpid(pid, &status, WNOHANG) == pid;
            return !exited;
        },
        out);
    if (!exited) ReapLater(pid);
    close(lockFd);
    return hr;
}

}  // namespace

HRESULT CreateRemote(REFCLSID clsid, REFIID iid, void** object) {
    std::shared_ptr<ClientConnection> connection;
    HRESULT hr = S_OK;
    Reach r = Connect(clsid, connection, hr);
    if (r == Reach::Failed) return hr;
    if (r == Reach::NothingListens) {
        std::u16string classKey = u"CLSID\\" + GuidText(clsid);
        if (!KeyExists(classKey)) return REGDB_E_CLASSNOTREG;
        uint64_t deadline = NowMs() + g_activationMs.load();
        std::u16string appId, service, line;
        if (ClassesValue(classKey, u"AppID", appId) && ClassesValue(u"AppID\\" + appId, u"LocalService", service) &&
            !service.empty()) {
            hr = StartLocalService(clsid, service, deadline, connection);
        } else if (ClassesValue(classKey + u"\\LocalServer32", nullptr, line) && !line.empty()) {
            hr = SpawnLocalServer(clsid, line, deadline, connection);
        } else {
            return REGDB_E_CLASSNOTREG;
        }
        if (FAILED(hr)) return hr;
    }
    return CreateOnConnection(std::move(connection), iid, object);
}

}  // namespace zuvo::com::detail

namespace zuvo::com {

void SetActivationTimeout(DWORD ms) { detail::g_activationMs.store(ms ? ms : detail::kDefaultActivationMs); }

}  // namespace zuvo::com
