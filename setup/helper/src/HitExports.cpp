// The exports that talk to the maker's web servers: the connectivity test,
// the page opened when the machine is online, the install-step and
// uninstall hits, and the download of a fresh set-up program.
//
// The download travels over plain HTTP, which anyone on the way can change,
// and the package's script runs what it fetched: a file counts only once its
// detached signature ("<path>.sig") verifies against the publisher's key, and
// it reaches "ZuvoSetup.exe" (renamed over it) only then.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "HelperExports.h"
#include "HelperKey.h"
#include "SetupLog.h"
#include "platform/FileApi.h"
#include "platform/Format.h"
#include "platform/Internet.h"
#include "platform/OutsideHosts.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/Trust.h"
#include "platform/WinError.h"

namespace {

constexpr const WCHAR* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr DWORD kTestConnectMs = 8000, kTestSendMs = 2000, kTestReceiveMs = 4000;
constexpr DWORD kHitTimeoutMs = 4000;
constexpr DWORD kDownloadReceiveMs = 30 * 60 * 1000;
constexpr int kStepCounterStart = 200;
constexpr int kUninstallBehavior = 12;
constexpr const WCHAR* kDownloadObject = u"./download/client/ZuvoSetup.exe";
constexpr const WCHAR* kSignatureObject = u"./download/client/ZuvoSetup.exe.sig";
constexpr const char16_t* kSetupName = u"ZuvoSetup.exe";
constexpr UINT kBlockBytes = 1024;
constexpr size_t kWriteBatchBytes = 256 * 1024;
// The largest set-up program taken, as the engine's update takes it.
constexpr ULONGLONG kMaxDownloadBytes = 256ull * 1024 * 1024;
constexpr size_t kMaxSignatureBytes = 64 * 1024;
constexpr int kMaxRetries = 3;
constexpr DWORD kAfterFailureMs = 3000, kBeforeRetryMs = 2000;

// "http://host[:port]" of an outside host's product default: the platform
// routes it to wherever the machine points that host.
std::u16string HostUrl(std::string_view name) {
    zuvo::net::HostPort hp;
    zuvo::net::OutsideHostDefault(name, hp);
    std::string url = "http://" + hp.host;
    if (hp.port != 80) url += ":" + std::to_string(hp.port);
    return zuvo::text::FromUtf8(url);
}

std::u16string WebHostName() {
    zuvo::net::HostPort hp;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kWeb, hp);
    return zuvo::text::FromUtf8(hp.host);
}

INTERNET_PORT WebHostPort() {
    zuvo::net::HostPort hp;
    zuvo::net::OutsideHostDefault(zuvo::net::hosts::kWeb, hp);
    return hp.port;
}

// A DWORD of the application key; false when the key or the value is
// missing or of another type (a campaign cookie writes texts).
bool ReadAppDword(HKEY hive, const WCHAR* name, DWORD& value) {
    value = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value;
    const bool ok = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD && size == sizeof value;
    RegCloseKey(key);
    if (!ok) value = 0;
    return ok;
}

DWORD ClientId() {
    DWORD client = 0;
    ReadAppDword(HKEY_LOCAL_MACHINE, u"Client ID", client);
    return client;
}

std::u16string Describe(const CInternetException& e) {
    WCHAR text[129] = {};
    e.GetErrorMessage(text, 129);
    return text;
}

// The hit of one installation step; whether it was sent.
bool SendInstallStepHit(int step) {
    DWORD campaign = 0, channel = 0;
    if (!ReadAppDword(HKEY_CURRENT_USER, u"Campaign ID", campaign) ||
        !ReadAppDword(HKEY_CURRENT_USER, u"Channel ID", channel))
        campaign = channel = 0;
    WCHAR path[256] = {};
    ZuvoFormatW(path, 256, u"%s/%d/%d/%s%d%s", u"/static/statistics", static_cast<int>(campaign),
                static_cast<int>(channel), u"InstallStep", step, u".php");
    const std::u16string url = HostUrl(zuvo::net::hosts::kWeb) + path;
    try {
        CInternetSession session(u"Send Statistics");
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kHitTimeoutMs);
        session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, kHitTimeoutMs);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kHitTimeoutMs);
        std::unique_ptr<CHttpFile> answer(session.OpenURL(url.c_str()));
        return true;
    } catch (const CInternetException& e) {
        helper::Log(u"Install step hit [%d] failed. Description [%s]", step, Describe(e).c_str());
        return false;
    }
}

// Process-wide: the step counter and whether hits still go out.
struct StepHits {
    std::mutex lock;
    int counter = kStepCounterStart;
    bool enabled = true;
};

StepHits& Steps() {
    static StepHits steps;
    return steps;
}

// A file of the Windows folder made only by this call, mode 0600; -1 when
// it cannot be made. Its host path in `host`.
int MakeTemporary(const std::string& folder, std::string& host) {
    host = folder + "/.ZuvoSetup.exe.XXXXXX";
    const int fd = mkostemp(host.data(), O_CLOEXEC);
    if (fd < 0) host.clear();
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The key the download must be signed with: the machine's "Publisher Key",
// else the one built into the plug-in. Never a file beside the host program.
std::string TrustedKey() {
    HKEY key = nullptr;
    std::string pem;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, zuvo::shell::kPublisherKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key, zuvo::shell::kPublisherKeyValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
            std::u16string text(size / 2 + 1, u'\0');
            if (RegQueryValueExW(key, zuvo::shell::kPublisherKeyValue, nullptr, &type,
                                 reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
                text.resize(size / 2);
                while (!text.empty() && text.back() == u'\0') text.pop_back();
                pem = zuvo::text::ToUtf8(text);
            }
        }
        RegCloseKey(key);
    }
    return pem.empty() ? std::string(helper::kBuiltInPublisherKey) : pem;
}

// Opens and sends a GET for the object on the web host.
std::unique_ptr<CHttpFile> Request(CHttpConnection& connection, const WCHAR* object) {
    std::unique_ptr<CHttpFile> file(
        connection.OpenRequest(CHttpConnection::HTTP_VERB_GET, object, nullptr, 1, nullptr, nullptr,
                               INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT));
    file->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kDownloadReceiveMs);
    file->SendRequest();
    return file;
}

class TemporaryFile {
public:
    ~TemporaryFile() { Drop(); }
    int fd = -1;
    std::string host;
    void Drop() {
        if (fd >= 0) ::close(fd);
        if (!host.empty()) ::unlink(host.c_str());
        fd = -1;
        host.clear();
    }
};

// One attempt: the program into a temporary file, its length and signature
// checked, then renamed over the target. Whether it is in place.
bool DownloadAttempt(const std::string& folder, const std::string& target) {
    TemporaryFile temporary;
    try {
        CInternetSession session(u"Download ZuvoSetup");
        std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(WebHostName().c_str(), WebHostPort()));
        std::unique_ptr<CHttpFile> file = Request(*connection, kDownloadObject);
        // The announced length, known before anything is read.
        const ULONGLONG size = file->Seek(0, CHttpFile::end);
        file->Seek(0, CHttpFile::begin);
        if (size > kMaxDownloadBytes) {
            helper::Log(u"DownloadSetupExe() the answer announces %I64u bytes, more than the %I64u taken", size,
                        kMaxDownloadBytes);
            return false;
        }
        temporary.fd = MakeTemporary(folder, temporary.host);
        if (temporary.fd < 0) {
            helper::Log(u"DownloadSetupExe() cannot make a file in the Windows folder (errno %d)", errno);
            return false;
        }
        ULONGLONG read = 0;
        char block[kBlockBytes];
        // The blocks read are written in batches: a write per 1,024 bytes
        // costs more than the copy.
        std::string batch;
        batch.reserve(kWriteBatchBytes);
        auto flush = [&] {
            const bool ok = WriteAll(temporary.fd, batch.data(), batch.size());
            batch.clear();
            if (!ok) helper::Log(u"DownloadSetupExe() cannot write the download (errno %d)", errno);
            return ok;
        };
        for (UINT n; (n = file->Read(block, kBlockBytes)) > 0;) {
            batch.append(block, n);
            read += n;
            if (batch.size() + kBlockBytes > kWriteBatchBytes && !flush()) return false;
        }
        if (!flush()) return false;
        if (read != size) {
            helper::Log(u"DownloadSetupExe() read %I64u bytes of the %I64u announced", read, size);
            return false;
        }
        // The signature beside it, on the same connection.
        std::unique_ptr<CHttpFile> sigFile = Request(*connection, kSignatureObject);
        DWORD status = 0;
        std::string signature;
        if (sigFile->QueryInfoStatusCode(status) && status == 200) {
            for (UINT n; signature.size() <= kMaxSignatureBytes && (n = sigFile->Read(block, kBlockBytes)) > 0;)
                signature.append(block, n);
        }
        LONG trust = TRUST_E_NOSIGNATURE;
        if (!signature.empty() && signature.size() <= kMaxSignatureBytes) {
            void* content = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, temporary.fd, 0)
                                 : nullptr;
            if (size && content == MAP_FAILED) {
                helper::Log(u"DownloadSetupExe() cannot read the download back (errno %d)", errno);
                return false;
            }
            trust = zuvo::shell::VerifyDetachedSignatureBytes(content, size, signature.data(), signature.size(),
                                                              TrustedKey());
            if (content) munmap(content, size);
        }
        if (trust != 0) {
            helper::Log(u"DownloadSetupExe() the download fails its signature check [0x%x]: it is deleted",
                        static_cast<unsigned>(trust));
            return false;
        }
        if (::fchmod(temporary.fd, 0750) != 0 || ::fsync(temporary.fd) != 0 ||
            ::rename(temporary.host.c_str(), target.c_str()) != 0) {
            helper::Log(u"DownloadSetupExe() cannot put the download in place (errno %d)", errno);
            return false;
        }
        temporary.host.clear();
        SendUrlAfterDownload();
        return true;
    } catch (const CInternetException& e) {
        helper::Log(u"DownloadSetupExe() attempt failed. Description [%s]", Describe(e).c_str());
        return false;
    }
}

}  // namespace

extern "C" {

bool IsConnectedToInternet() {
    helper::Log(u"Checking whether current host is connected to internet");
    const std::u16string url = HostUrl(zuvo::net::hosts::kNetCheck) + u"/test.html";
    try {
        CInternetSession session;
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kTestConnectMs);
        session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, kTestSendMs);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTestReceiveMs);
        std::unique_ptr<CHttpFile> answer(session.OpenURL(url.c_str()));
        DWORD status = 0;
        if (answer->QueryInfoStatusCode(status)) return true;
        helper::Log(u"QueryInfoStatusCode() failed with error code [0x%x]", GetLastError());
    } catch (const CInternetException& e) {
        helper::Log(u"Exception was caught. Description [%s]", Describe(e).c_str());
    }
    return false;
}

void LaunchURLifConnected() {
    WCHAR page[64] = {};
    ZuvoFormatW(page, 64, u"/ctlClient?id=29&c=%d", static_cast<int>(ClientId()));
    const std::u16string url = HostUrl(zuvo::net::hosts::kWeb) + page;
    if (IsConnectedToInternet()) ShellExecuteW(nullptr, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool SendUrl() {
    StepHits& steps = Steps();
    std::lock_guard<std::mutex> guard(steps.lock);
    if (!steps.enabled) return false;
    steps.enabled = SendInstallStepHit(++steps.counter);
    return steps.enabled;
}

bool SendUrlBeforeDownload() { return SendInstallStepHit(IsWindowsVista() ? 310 : 210); }

bool SendUrlAfterDownload() { return SendInstallStepHit(IsWindowsVista() ? 311 : 211); }

void SendUinstallHit() {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) return;
    WCHAR path[160] = {};
    ZuvoFormatW(path, 160, u"/static/statistics/PC/UserBehavior%d.php?c=%u&u=%u&o=%d", kUninstallBehavior,
                static_cast<unsigned>(ClientId()), 0u, static_cast<int>(version.dwMajorVersion));
    const std::u16string url = HostUrl(zuvo::net::hosts::kWeb) + path;
    try {
        CInternetSession session;
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kTestConnectMs);
        session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, kTestSendMs);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTestReceiveMs);
        std::unique_ptr<CHttpFile> answer(session.OpenURL(url.c_str()));
    } catch (const CInternetException& e) {
        helper::Log(u"Exception was caught on SendUinstallHit. Description [%s]", Describe(e).c_str());
    }
}

int DownloadSetupExe() {
    SendUrlBeforeDownload();
    WCHAR windows[MAX_PATH] = {};
    std::u16string folder;
    if (SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows) == S_OK) folder = windows;
    else folder = u"C:\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string host;
    if (!zuvo::fs::ToHostPath(folder.c_str(), host)) {
        helper::Log(u"DownloadSetupExe() the Windows folder [%s] is not a folder of the machine", folder.c_str());
        return 0;
    }
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    const std::string target = host + "/" + zuvo::text::ToUtf8(kSetupName);
    // A link there is removed, never followed.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        helper::Log(u"DownloadSetupExe() cannot delete the old [%s] (errno %d)", kSetupName, errno);
    for (int retries = 0;;) {
        if (DownloadAttempt(host, target)) return 1;
        Sleep(kAfterFailureMs);
        if (retries >= kMaxRetries) return 0;
        ++retries;
        Sleep(kBeforeRetryMs);
    }
}

}  // extern "C"
