// zuvo-sc: creates, starts, stops, queries and configures the services of
// the machine root (ZUVO_ROOT), sends them the suspend and resume controls,
// and sends one service the machine's power events.
//
//   zuvo-sc create  NAME BINPATH [--display TEXT] [--start auto|demand|disabled] [--depend A,B,...]
//   zuvo-sc config  NAME [--binpath PATH] [--display TEXT] [--start ...] [--depend A,B,...]
//   zuvo-sc start   NAME [ARG...]
//   zuvo-sc stop    NAME
//   zuvo-sc suspend NAME          (the pause control)
//   zuvo-sc resume  NAME          (the continue control)
//   zuvo-sc power   NAME suspend|resume   (a power event, as when the machine suspends or resumes)
//   zuvo-sc query   NAME          state, accepted controls, exit code, process, start type, binary,
//                                 display name, dependencies, description
//   zuvo-sc boot    [--once]      the machine's start: the automatic services that are stopped
//
// Exit codes: 0 done, 1 no such service (boot: a start failed), 2 bad usage,
// 3 failed (boot: refused); a failure is told in words on standard error,
// with the service's name and the error's number.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RootAccess.h"
#include "ToolArgs.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/MachineRoot.h"

namespace {

// Both the boot path and the path of the other commands hand these words to RootReadable, so a
// root that cannot be read is told in the same way whichever command was given.
constexpr const char* kAccessDenied = "access denied (error 5)";

using zuvo::text::FromUtf8;
using zuvo::text::ToUtf8;

const char kUsage[] =
    "usage: zuvo-sc create  NAME BINPATH [--display TEXT] [--start auto|demand|disabled] [--depend A,B,...]\n"
    "       zuvo-sc config  NAME [--binpath PATH] [--display TEXT] [--start auto|demand|disabled] [--depend A,B,...]\n"
    "       zuvo-sc start   NAME [ARG...]\n"
    "       zuvo-sc stop    NAME\n"
    "       zuvo-sc suspend NAME\n"
    "       zuvo-sc resume  NAME\n"
    "       zuvo-sc power   NAME suspend|resume\n"
    "       zuvo-sc query   NAME\n"
    "       zuvo-sc boot    [--once]\n"
    "The services of the machine root named by ZUVO_ROOT.\n"
    "Exit codes: 0 done, 1 no such service (boot: a start failed), 2 bad usage, 3 failed (boot: refused).\n";

// Bad usage: what is wrong, then the usage.
int Usage(const std::string& why) {
    // Message and usage both go to standard error, which leaves standard output to results that a
    // script may read. The returned 2 is the exit code, so callers simply write "return
    // Usage(...)".
    std::fprintf(stderr, "zuvo-sc: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// An error without words of its own gives "failed"; callers print the number beside the text, so
// it can still be told apart. Boot uses the same table for each service it could not start.
const char* ErrorText(DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND: return "the service's program was not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_PARAMETER: return "invalid argument";
    case ERROR_INVALID_NAME: return "not a valid service name";
    case ERROR_WRITE_FAULT: return "the service's status cannot be written";
    case ERROR_INVALID_SERVICE_CONTROL: return "the service does not accept this control now";
    case ERROR_SERVICE_REQUEST_TIMEOUT: return "the service did not answer in time";
    case ERROR_SERVICE_NO_THREAD: return "the service's control channel could not be made";
    case ERROR_SERVICE_DATABASE_LOCKED: return "the service's status is locked by another process; try again";
    case ERROR_SERVICE_ALREADY_RUNNING: return "the service is already running";
    case ERROR_SERVICE_DISABLED: return "the service is disabled (zuvo-sc config NAME --start demand enables it)";
    case ERROR_SERVICE_DOES_NOT_EXIST: return "no such service";
    case ERROR_SERVICE_CANNOT_ACCEPT_CTRL: return "the service is starting or stopping and takes no control now";
    case ERROR_SERVICE_NOT_ACTIVE: return "the service is not running";
    case ERROR_SERVICE_EXISTS: return "a service of that name exists already";
    case ERROR_CANTWRITE: return "the service table cannot be written";
    default: return "failed";
    }
}

// "zuvo-sc: <what>: <words> (error N)"; no such service gives 1, anything else 3.
int Fail(const std::string& what) {
    // The error is read before anything else can replace it. Callers must therefore call Fail
    // straight after the call that failed, and before they close a handle.
    DWORD err = GetLastError();
    std::fprintf(stderr, "zuvo-sc: %s: %s (error %u)\n", what.c_str(), ErrorText(err), static_cast<unsigned>(err));
    return err == ERROR_SERVICE_DOES_NOT_EXIST ? 1 : 3;
}

// The table is indexed by the service state itself: 1 is STOPPED, 4 is RUNNING, 7 is PAUSED. No
// state has the value 0, so its place holds UNKNOWN to keep the others aligned.
const char* StateName(DWORD state) {
    static const char* const names[] = {"UNKNOWN", "STOPPED",          "START_PENDING", "STOP_PENDING",
                                        "RUNNING", "CONTINUE_PENDING", "PAUSE_PENDING", "PAUSED"};
    // The bound is the length of the table; the two must change together.
    return state < 8 ? names[state] : "UNKNOWN";
}

// Indexed by the start type: 2 gives "auto", 3 gives "demand". It knows "boot" and "system" too,
// which ParseStart does not accept as input.
const char* StartName(DWORD start) {
    static const char* const names[] = {"boot", "system", "auto", "demand", "disabled"};
    return start < 5 ? names[start] : "unknown";
}

// Writes start only when the word matches; on false the caller's value stays as it was. The match
// is exact, so "Auto" is refused.
bool ParseStart(const std::string& text, DWORD& start) {
    if (text == "auto") start = SERVICE_AUTO_START;
    else if (text == "demand") start = SERVICE_DEMAND_START;
    else if (text == "disabled") start = SERVICE_DISABLED;
    else return false;
    return true;
}

// "A,B" as a double-NUL-terminated list.
std::u16string DependList(const std::string& text) {
    // "A,,B" becomes A NUL B NUL NUL. An empty text becomes a single NUL, an empty list, which is
    // not the same to the service calls as passing no list at all.
    std::u16string out;
    size_t i = 0;
    while (i <= text.size()) {
        size_t comma = text.find(',', i);
        // The end of the text counts as a last comma, so the final name is taken like the others.
        if (comma == std::string::npos) comma = text.size();
        // Empty names are skipped: one would add a lone NUL, which a reader takes for the end of
        // the list, and the names after it would be lost.
        if (comma > i) {
            out += FromUtf8(text.substr(i, comma - i));
            out.push_back(u'\0');
        }
        i = comma + 1;
    }
    out.push_back(u'\0');
    return out;
}

// The have flags tell an option that was given, even with an empty value, from one left out; main
// passes null or SERVICE_NO_CHANGE for the latter. The default of start matters to create only,
// since config looks at it only with haveStart set.
struct Options {
    bool haveBin = false, haveDisplay = false, haveStart = false, haveDepend = false;
    std::u16string bin, display, depend;
    DWORD start = SERVICE_DEMAND_START;
};

// The options from argv[from] on; "" when they are right, else what is wrong.
std::string ParseOptions(int argc, char** argv, int from, bool binpathAllowed, Options& o) {
    // Options come as name and value, hence the step of two. When an option is repeated, the later
    // value wins.
    for (int i = from; i < argc; i += 2) {
        std::string opt = argv[i];
        if (opt != "--binpath" && opt != "--display" && opt != "--start" && opt != "--depend")
            return "unexpected argument '" + opt + "' (the options are --display, --start, --depend" +
                   (binpathAllowed ? ", --binpath)" : ")");
        if (i + 1 >= argc) return opt + " needs a value";
        // The next word is taken as the value whatever it looks like; here "--display --start"
        // would make "--start" the display name.
        std::string val = argv[i + 1];
        if (opt == "--binpath") {
            // The name is recognised for create as well, only to say where the program belongs
            // instead of calling the option unexpected.
            if (!binpathAllowed) return "create takes the program as BINPATH, not --binpath";
            if (val.empty()) return "--binpath needs a program";
            o.haveBin = true, o.bin = FromUtf8(val);
        } else if (opt == "--display") {
            o.haveDisplay = true, o.display = FromUtf8(val);
        } else if (opt == "--start") {
            if (!ParseStart(val, o.start)) return "--start must be auto, demand or disabled, not '" + val + "'";
            o.haveStart = true;
        } else {
            o.haveDepend = true, o.depend = DependList(val);
        }
    }
    return {};
}

// Status and configuration are both fetched before the first line is printed, so a failure there
// leaves no half answer. Process and description are extras: when their calls fail, their lines
// are left out and the result is still 0.
int Query(SC_HANDLE svc, const std::string& label) {
    SERVICE_STATUS st{};
    if (!QueryServiceStatus(svc, &st)) return Fail(label);
    DWORD needed = 0;
    // This call has no buffer and serves only to learn the size, so its failure is expected and
    // ignored. The second call below is the one that counts.
    QueryServiceConfigW(svc, nullptr, 0, &needed);
    // At least one byte, so that data() has something to point at even when no size was reported.
    std::vector<unsigned char> buf(needed ? needed : 1);
    // The strings of the structure lie in the same buffer, so buf must live until the last of them
    // is printed.
    auto* cfg = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data());
    if (!QueryServiceConfigW(svc, cfg, needed, &needed)) return Fail(label);
    std::printf("STATE\t%u %s\n", static_cast<unsigned>(st.dwCurrentState), StateName(st.dwCurrentState));
    std::printf("CONTROLS\t0x%x\n", static_cast<unsigned>(st.dwControlsAccepted));
    std::printf("EXIT_CODE\t%u\n", static_cast<unsigned>(st.dwWin32ExitCode));
    SERVICE_STATUS_PROCESS process{};
    DWORD processSize = 0;
    if (QueryServiceStatusEx(svc, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&process), sizeof process,
                             &processSize))
        std::printf("PID\t%u\n", static_cast<unsigned>(process.dwProcessId));
    std::printf("START_TYPE\t%u %s\n", static_cast<unsigned>(cfg->dwStartType), StartName(cfg->dwStartType));
    std::printf("BINARY_PATH\t%s\n", ToUtf8(cfg->lpBinaryPathName).c_str());
    std::printf("DISPLAY_NAME\t%s\n", ToUtf8(cfg->lpDisplayName).c_str());
    std::string deps;
    // Steps from name to name, each length plus its NUL, until the empty name that closes the
    // list: A NUL B NUL NUL prints as "A,B".
    for (const WCHAR* p = cfg->lpDependencies; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
        deps += (deps.empty() ? "" : ",") + ToUtf8(p);
    std::printf("DEPENDENCIES\t%s\n", deps.c_str());
    DWORD described = 0;
    QueryServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, nullptr, 0, &described);
    std::vector<unsigned char> text(described ? described : 1);
    if (QueryServiceConfig2W(svc, SERVICE_CONFIG_DESCRIPTION, text.data(), described, &described))
        std::printf("DESCRIPTION\t%s\n",
                    ToUtf8(reinterpret_cast<SERVICE_DESCRIPTIONW*>(text.data())->lpDescription).c_str());
    return 0;
}

// Prints the state that came back with the control and does not wait for the service to settle, so
// a stop may well print STOP_PENDING.
int Control(SC_HANDLE svc, DWORD control, const std::string& label) {
    SERVICE_STATUS st{};
    if (!ControlService(svc, control, &st)) return Fail(label);
    std::printf("STATE\t%u %s\n", static_cast<unsigned>(st.dwCurrentState), StateName(st.dwCurrentState));
    return 0;
}

// The machine's start: one line per automatic service it tried.
int Boot(int argc, char** argv) {
    bool once = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) once = true;
        else return Usage("boot takes only --once, not '" + std::string(argv[i]) + "'");
    }
    zuvo::services::AutomaticStartReport report;
    // False means the start as a whole was refused. A single service that failed is no reason for
    // false here; it stands in the report with its own error.
    if (!zuvo::services::StartAutomaticServices(once, &report)) {
        const DWORD err = GetLastError();
        // Fail is not used, because it gives 1 for a missing service, and for boot 1 means that a
        // start failed. Access denied also gets words that fit this command.
        std::fprintf(stderr, "zuvo-sc: boot: %s (error %u)\n",
                     err == ERROR_ACCESS_DENIED ? "only root and the machine root's owner start the machine's services"
                                                : ErrorText(err),
                     static_cast<unsigned>(err));
        return 3;
    }
    if (report.alreadyDone) {
        std::printf("the automatic services were started once since the host started\n");
        return 0;
    }
    // One failure sets the result to 1, but the loop goes on, so that every service in the report
    // gets its line.
    int rc = 0;
    for (const auto& [name, err] : report.services) {
        if (err == ERROR_SUCCESS) {
            std::printf("%s\tstarted\n", ToUtf8(name).c_str());
        } else {
            std::printf("%s\tnot started: %s (error %u)\n", ToUtf8(name).c_str(), ErrorText(err),
                        static_cast<unsigned>(err));
            rc = 1;
        }
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-sc");
    // "boot" has a switch of its own, which the shared option rules would call unknown.
    // A user outside the root's owner and group reads nothing of it: the
    // service table would look empty, and every service "does not exist".
    if (argc >= 2 && std::strcmp(argv[1], "boot") == 0)
        return zuvo::tools::RootReadable("zuvo-sc", kAccessDenied) ? Boot(argc, argv) : 3;
    // A result of 0 or more is an exit code and ends the program here; a negative one lets main go
    // on.
    if (int rc = zuvo::tools::PrepareToolArgs("zuvo-sc", argc, argv, {"--display", "--start", "--depend", "--binpath"},
                                              kUsage);
        rc >= 0)
        return rc;
    if (argc < 2) return Usage("no command given");
    std::string verb = argv[1];
    // This list and the chain of branches at the end of main belong together: the last branch
    // takes whatever is left as query, so a verb added only here would run Query.
    static const char* const verbs[] = {"create", "config", "start", "stop", "suspend", "resume", "power", "query"};
    bool known = false;
    for (const char* v : verbs) known = known || verb == v;
    if (!known) return Usage("unknown command '" + verb + "'");
    if (argc < 3) return Usage(verb + " needs the service's NAME");
    // The arguments are checked before the machine is touched.
    Options o;
    if (verb == "create") {
        if (argc < 4) return Usage("create needs the service's BINPATH after its NAME");
        // Options start at 4 because argv[3] is BINPATH; config has no such word and starts at 3.
        if (std::string why = ParseOptions(argc, argv, 4, false, o); !why.empty()) return Usage(why);
    } else if (verb == "config") {
        if (std::string why = ParseOptions(argc, argv, 3, true, o); !why.empty()) return Usage(why);
    } else if (verb == "power") {
        if (argc != 4 || (std::strcmp(argv[3], "suspend") != 0 && std::strcmp(argv[3], "resume") != 0))
            return Usage("power takes the service's NAME and suspend or resume");
    } else if (verb != "start" && argc > 3) {
        // start is exempt, since its further words are the arguments for the service.
        return Usage(verb + " takes only the service's NAME, not '" + std::string(argv[3]) + "'");
    }
    std::u16string name = FromUtf8(argv[2]);
    // Every error names the service it is about.
    const std::string label = verb + " " + argv[2];
    // Comes after the argument checks, so bad usage gives 2 even where the root cannot be read.
    if (!zuvo::tools::RootReadable("zuvo-sc", kAccessDenied)) return 3;
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm) return Fail("open the service manager");
    // Has no first value: each branch below must set it.
    int rc;
    if (verb == "create") {
        std::u16string bin = FromUtf8(argv[3]);
        // Options left out go in as null. The start type needs no such test, as Options already
        // holds demand.
        SC_HANDLE svc = CreateServiceW(scm, name.c_str(), o.haveDisplay ? o.display.c_str() : nullptr,
                                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, o.start, SERVICE_ERROR_NORMAL,
                                       bin.c_str(), nullptr, nullptr, o.haveDepend ? o.depend.c_str() : nullptr,
                                       nullptr, nullptr);
        // Fail reads the last error, so it has to run before the handles are closed.
        rc = svc ? 0 : Fail(label);
        if (svc) CloseServiceHandle(svc);
        CloseServiceHandle(scm);
        return rc;
    }
    // A name that does not exist is found out here for all verbs but create, and Fail turns it
    // into exit code 1.
    SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_ALL_ACCESS);
    if (!svc) {
        rc = Fail(label);
        CloseServiceHandle(scm);
        return rc;
    }
    if (verb == "config") {
        // Null and SERVICE_NO_CHANGE leave a setting as it is, so only the options given are
        // changed; with none given the call still runs and changes nothing.
        if (!ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, o.haveStart ? o.start : SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                  o.haveBin ? o.bin.c_str() : nullptr, nullptr, nullptr,
                                  o.haveDepend ? o.depend.c_str() : nullptr, nullptr, nullptr,
                                  o.haveDisplay ? o.display.c_str() : nullptr))
            rc = Fail(label);
        else rc = 0;
    } else if (verb == "start") {
        // args owns the texts and ptrs only points into them. The pointers are taken after args is
        // complete, because a growing vector moves its strings, and a short string's characters
        // move with it.
        std::vector<std::u16string> args;
        for (int i = 3; i < argc; ++i) args.push_back(FromUtf8(argv[i]));
        std::vector<LPCWSTR> ptrs;
        for (auto& a : args) ptrs.push_back(a.c_str());
        rc = StartServiceW(svc, static_cast<DWORD>(ptrs.size()), ptrs.empty() ? nullptr : ptrs.data()) ? 0
                                                                                                       : Fail(label);
    } else if (verb == "stop") {
        rc = Control(svc, SERVICE_CONTROL_STOP, label);
    } else if (verb == "power") {
        // As the system tells services: the suspend itself, or the resume the user sees.
        const DWORD event = std::strcmp(argv[3], "suspend") == 0 ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND;
        // Unlike Control, this prints no state; only the exit code tells that the event was sent.
        rc = zuvo::services::SendPowerEvent(svc, event) ? 0 : Fail(label);
    } else if (verb == "suspend") {
        rc = Control(svc, SERVICE_CONTROL_PAUSE, label);
    } else if (verb == "resume") {
        rc = Control(svc, SERVICE_CONTROL_CONTINUE, label);
    } else {
        rc = Query(svc, label);
    }
    CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return rc;
}
