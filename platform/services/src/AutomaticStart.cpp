// The machine's start: the program services of automatic start, started once
// per host start by whoever starts the machine (the owner's logon task, or a
// host start-up unit for a shared root).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "ServiceStatusFile.h"
#include "ServiceTable.h"
#include "platform/Registry.h"
#include "platform/SafeOpen.h"
#include "platform/Services.h"
#include "platform/WinError.h"

namespace zuvo::services {

namespace {

constexpr const char* kBootIdFile = "/proc/sys/kernel/random/boot_id";
constexpr size_t kMaxBootId = 128;

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The host's boot id; empty when it cannot be read.
std::string HostBootId() {
    if (const char* forced = std::getenv("ZUVO_BOOT_ID"); forced && *forced)
        return Trimmed(std::string(forced).substr(0, kMaxBootId));
    const int fd = open(kBootIdFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[kMaxBootId] = {};
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n > 0 ? Trimmed(std::string(buf, static_cast<size_t>(n))) : std::string();
}

std::string ReadFrom(int fd) {
    char buf[kMaxBootId + 1] = {};
    const ssize_t n = pread(fd, buf, sizeof buf, 0);
    return n > 0 ? Trimmed(std::string(buf, static_cast<size_t>(n))) : std::string();
}

bool WriteTo(int fd, const std::string& id) {
    const std::string line = id + "\n";
    return ftruncate(fd, 0) == 0 && pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
           fsync(fd) == 0;
}

// The table's names, in the order the table keeps them.
std::vector<std::u16string> TableNames() {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[260] = {};
        DWORD chars = 260;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, chars);
    }
    RegCloseKey(key);
    return names;
}

DWORD StartOne(const std::u16string& name) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm) return GetLastError();
    SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
    DWORD err = svc ? ERROR_SUCCESS : GetLastError();
    if (svc && !StartServiceW(svc, 0, nullptr)) err = GetLastError();
    if (svc) CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return err;
}

}  // namespace

BOOL StartAutomaticServices(bool oncePerBoot, AutomaticStartReport* report) {
    AutomaticStartReport local;
    AutomaticStartReport& out = report ? *report : local;
    out = {};
    // A program runs as its starter: nobody else starts the machine's.
    if (!detail::MayManagePrograms()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int fd = -1;
    std::string bootId;
    if (oncePerBoot) {
        bootId = HostBootId();
        if (bootId.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        const std::string folder = ProgramServicesFolder(true);
        if (folder.empty()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Kept as the engine's single-instance lock is: no link, no file of a
        // member's, and held while the starts run, so the logon task and a
        // start-up unit that run at once start each service once.
        bool created = false;
        fd = safeopen::OpenOrCreate(folder + "/boot-id", O_RDWR, 0640,
                                    safeopen::Expect{safeopen::Kind::File, safeopen::Owner::Trusted}, created);
        if (fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || ReadFrom(fd) == bootId) {
            close(fd);
            out.alreadyDone = locked == 0;
            if (locked != 0) SetLastError(ERROR_ACCESS_DENIED);
            return locked == 0 ? TRUE : FALSE;
        }
    }
    for (const std::u16string& name : TableNames()) {
        detail::ServiceEntry e;
        if (detail::LoadEntry(name, e) != ERROR_SUCCESS || e.simulated || e.start != SERVICE_AUTO_START) continue;
        if (detail::EffectiveStatus(e.name, e.type, false).dwCurrentState != SERVICE_STOPPED) continue;
        out.services.emplace_back(e.name, StartOne(e.name));
    }
    if (fd >= 0) {
        const bool kept = WriteTo(fd, bootId);
        close(fd);
        if (!kept) {
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace zuvo::services
