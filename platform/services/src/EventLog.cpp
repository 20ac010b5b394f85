// The machine's event log: a line file of the machine root, and syslog.
#include "platform/EventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "ServiceStatusFile.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/WinError.h"

namespace {

// Turns Windows event reports into one-line records in the machine root's log file and, where a
// syslog socket exists, into syslog messages. Registering a source allocates its name and hands
// out the pointer as the handle; a shared set, guarded by one mutex, holds the live handles. A
// report looks its handle up there, joins its strings, then goes to syslog first and the file
// second. Only the file's outcome decides the result, so a failed report may still stand in
// syslog.
struct EventSource {
    std::string name;
};

// Guards g_sources and the objects it points to; a handle is dereferenced only after it is found
// in the set, under this lock.
std::mutex g_sourcesLock;
std::set<EventSource*> g_sources;

const char* TypeName(WORD type) {
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return "error";
    case EVENTLOG_WARNING_TYPE: return "warning";
    case EVENTLOG_AUDIT_SUCCESS: return "audit-success";
    case EVENTLOG_AUDIT_FAILURE: return "audit-failure";
    case EVENTLOG_SUCCESS: return "success";
    // Plain information and unknown types both end here.
    default: return "information";
    }
}

// Audit failures go out at LOG_INFO too; the type's name appears only in the file.
int SyslogLevel(WORD type) {
    return type == EVENTLOG_ERROR_TYPE ? LOG_ERR : type == EVENTLOG_WARNING_TYPE ? LOG_WARNING : LOG_INFO;
}

// One line of text: control characters (a forged second line among them) become blanks.
std::string OneLine(std::string text) {
    // Tabs are blanked as well, so they can separate the log's fields: "a\tb\n" becomes "a b ".
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative where char is signed.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

bool AppendToLog(const std::string& line) {
    // Only the users who run services write the log; a member's program
    // never adds lines in their name.
    if (!zuvo::services::detail::MayManagePrograms()) return false;
    const std::string path = zuvo::eventlog::LogPath();
    bool created = false;
    int fd = zuvo::safeopen::OpenOrCreate(path, O_WRONLY | O_APPEND | O_CLOEXEC, zuvo::machine::CreationMode(0640),
                                          {zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Trusted}, created);
    if (fd < 0) return false;
    // Made by root: the root's owner, who runs the services too, appends to it.
    if (created && geteuid() == 0 && zuvo::safeopen::RootOwner() != 0)
        (void)fchown(fd, zuvo::safeopen::RootOwner(), static_cast<gid_t>(-1));
    // The whole line goes in one write, which O_APPEND places at the file's current end; a short
    // write counts as failure.
    const bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return ok;
}

void ToSyslog(const std::string& source, WORD type, const std::string& text) {
    // Only when a syslog listens: without one the library would keep trying.
    struct stat st {};
    if (stat("/dev/log", &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    static std::mutex lock;
    // openlog keeps the pointer it is given, so the name must outlive the call; the lock stops
    // another report changing it meanwhile.
    static std::string ident;
    std::lock_guard<std::mutex> hold(lock);
    ident = source;
    openlog(ident.c_str(), LOG_PID, LOG_DAEMON);
    syslog(SyslogLevel(type), "%s", text.c_str());
    closelog();
}

}  // namespace

namespace zuvo::eventlog {

std::string LogPath() { return machine::RootPath() + "/machine/events.log"; }

}  // namespace zuvo::eventlog

HANDLE RegisterEventSourceW(LPCWSTR server, LPCWSTR source) {
    if (server && *server) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (!source || !*source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new EventSource{OneLine(zuvo::text::ToUtf8(source))};
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    g_sources.insert(s);
    return s;
}

BOOL ReportEventW(HANDLE eventLog, WORD type, WORD /*category*/, DWORD /*eventId*/, PVOID /*userSid*/, WORD numStrings,
                  DWORD /*dataSize*/, LPCWSTR* strings, LPVOID /*rawData*/) {
    std::string source;
    {
        std::lock_guard<std::mutex> lock(g_sourcesLock);
        auto* s = static_cast<EventSource*>(eventLog);
        if (!g_sources.count(s)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Copied under the lock, since a deregistration may delete the source once it is released.
        source = s->name;
    }
    if (numStrings && !strings) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text;
    for (WORD i = 0; i < numStrings; ++i) {
        // A null string still gets its separator: "a", null, "b" gives "a", two blanks, "b".
        if (i) text += ' ';
        if (strings[i]) text += zuvo::text::ToUtf8(strings[i]);
    }
    text = OneLine(text);
    SYSTEMTIME t{};
    GetSystemTime(&t);
    char when[64];
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    ToSyslog(source, type, text);
    if (!AppendToLog(std::string(when) + '\t' + source + '\t' + TypeName(type) + '\t' + text + '\n')) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL DeregisterEventSource(HANDLE eventLog) {
    std::lock_guard<std::mutex> lock(g_sourcesLock);
    auto* s = static_cast<EventSource*>(eventLog);
    // An unknown or already closed handle erases nothing, so delete is not reached twice for one
    // source.
    if (!g_sources.erase(s)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete s;
    return TRUE;
}
