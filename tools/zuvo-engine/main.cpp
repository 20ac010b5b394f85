// Runs the connection engine on the machine of ZUVO_ROOT the way the engine
// core will: the trace log configured, usage hits on, the engine loaded, the
// first scan request posted to the connection manager. It registers as an
// internal client of the client-event channel and prints each event it
// receives in words, with the network it concerns. The machine value "Startup Mode" 1 starts the engine in idle mode.
// On SIGINT or SIGTERM, or after --seconds N, it stops in the engine core's order: the client-event channel closed, the
// registered threads stopped, the engine terminated.
//
//   zuvo-engine [--seconds N]
//
// Each line it prints begins with the local time; an event repeated at once
// is counted rather than printed again. It refuses to run on a machine root
// it may not read, on a machine without adapters, and beside another engine
// of the same root (Warden or another zuvo-engine).
//
// Exit codes: 0 stopped cleanly, 1 the engine did not start (or must not) or
// a registered thread did not leave in time, 2 bad usage.
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CRuntimeDatabase.h"
#include "SAPInfo.h"
#include "CLogger.h"
#include "CSendHit.h"
#include "CThreadsMan.h"
#include "CZuvoString.h"
#include "IExtInterface.h"
#include "CMachineProperty.h"
#include "NRegEntries.h"
#include "NEngineExports.h"
#include "RootAccess.h"
#include "ToolArgs.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/MachineModel.h"
#include "platform/MachineRoot.h"
#include "platform/Services.h"

namespace {

constexpr const char* kUsage =
    "usage: zuvo-engine [--seconds N]\n"
    "Runs the connection engine on the simulated machine of ZUVO_ROOT as the engine core does,\n"
    "prints each client event it receives in words (\"joined HomeNet 02:00:00:00:02:01\",\n"
    "\"internet verified on ...\", \"server login ok\") and stops on SIGINT or SIGTERM, or after N seconds.\n"
    "  --seconds N  stop after N seconds (a whole number, 0 to 86400)\n"
    "  -h, --help   this text; -- ends the options\n"
    "Each line begins with the local time; an event repeated at once is counted, not printed again.\n"
    "It refuses a machine root it may not read, a machine without adapters and a root where an\n"
    "engine runs already (Warden or another zuvo-engine).\n"
    "Exit codes: 0 stopped cleanly, 1 the engine did not start (or must not) or a registered thread\n"
    "did not leave in time, 2 bad usage.\n";

// The name the tool registers under on the client-event channel.
constexpr const char16_t* kClientName = u"zuvo-engine";

struct EventName {
    int number;
    const char* name;
};
// Every event of an internal client, by the number in its name.
constexpr EventName kEvents[] = {
    {1, "status changed"},        {2, "connection state"},     {3, "failed to connect"}, {4, "refresh list"},
    {5, "connected to AP"},       {7, "disconnected from AP"}, {9, "connection mode"},   {10, "login result"},
    {11, "password result"},      {12, "version update"},      {13, "auto login"},       {15, "roam failed"},
    {16, "hotspot found"},        {18, "open browser"},        {20, "internal 20"},      {21, "show disclaimer"},
    {22, "premium notification"},
};

// The access point the engine is joined or joining to, as "SSID BSSID"
// ("" when there is none), read under the knowledge base's lock.
std::string DefaultNetwork() {
    CAPInfoMapLocker lock;
    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) return {};
    std::string hex, mac;
    ap->MacAddress().ToStdString(hex);
    for (size_t i = 0; i < hex.size(); ++i) {
        if (i > 0 && i % 2 == 0) mac += ':';
        mac += hex[i];
    }
    return ap->m_topology.GetCNRSSID().GetAsStdString() + " " + mac;
}

// The default access point's connection state, in words.
const char* ConnectionState() {
    CAPInfoMapLocker lock;
    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) return "no network";
    switch (ap->m_runtime.GetAPConState()) {
    case NStatusDefs::AP_CON_IDLE: return "idle";
    case NStatusDefs::AP_CON_ASSOCIATED: return "associating";
    case NStatusDefs::AP_CON_ADDRESS_OBTAINED: return "obtaining an address";
    case NStatusDefs::AP_CON_INTERNET: return "has its address";
    case NStatusDefs::AP_CON_FAILED: return "failed";
    case NStatusDefs::AP_CON_CONNECTED: return "connected";
    }
    return "unknown";
}

std::string OnNetwork() {
    std::string network = DefaultNetwork();
    return network.empty() ? std::string() : " on " + network;
}

// What an event says, in words, with the values the engine stored for the
// clients before it raised the event.
std::string Describe(int event) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    switch (event) {
    case 1:
        switch (CDetectionManager::GetInstance().GetInternetDetect().GetStatus()) {
        case CInternetDetectionParam::STATUS_INTERNET: return "internet verified" + OnNetwork();
        case CInternetDetectionParam::STATUS_CAPTIVE: return "captive portal" + OnNetwork();
        case CInternetDetectionParam::STATUS_NO_INTERNET: return "no internet" + OnNetwork();
        default: return "internet not checked yet" + OnNetwork();
        }
    case 2: {
        std::string network = DefaultNetwork();
        return network.empty() ? "connection state: no network"
                               : "connection state of " + network + ": " + ConnectionState();
    }
    case 3: return "failed to connect";
    case 4: return "access-point list refreshed";
    case 5: {
        std::string network = DefaultNetwork();
        return network.empty() ? "joined a network that has already left the knowledge base" : "joined " + network;
    }
    case 7: return "disconnected";
    case 9: {
        CDatabaseManager& modes = CDatabaseManager::GetInstance();
        if (modes.IsIdleMode()) return "connection mode: idle";
        if (modes.IsDisconnectedMode()) return "connection mode: disconnected";
        if (modes.IsManualMode()) return "connection mode: manual";
        return "connection mode: automatic";
    }
    case 10: {
        const unsigned status = runtime.GetLoginStatus();
        return status == 0 ? "server login ok" : "server login failed (status " + std::to_string(status) + ")";
    }
    case 11: {
        const unsigned status = runtime.GetRetPassStatus();
        return status == 0 ? "password retrieval ok"
                           : "password retrieval failed (status " + std::to_string(status) + ")";
    }
    case 12: return "software update offered";
    case 13:
        return "hotspot credentials wanted for " + runtime.GetAutoLoginBssid() +
               (runtime.GetAutoLoginType() == 1 ? " (the stored ones were rejected)" : " (none stored)");
    case 15: return "roam failed" + OnNetwork();
    case 16: return "hotspot found" + OnNetwork();
    case 18:
        return "open browser at " + runtime.GetOpenBrowserUrl() + (runtime.GetOpenBrowserForce() ? " (forced)" : "");
    case 20: return "technician report";
    case 21: return "disclaimer of " + runtime.GetConfirmationSSID();
    case 22: {
        std::string ssid;
        zuvo::text::Narrow(runtime.GetPremiumSSID().c_str(), ssid);
        return "premium spot " + ssid;
    }
    }
    return "event " + std::to_string(event);
}

// One line of output with the local time before it ("12:04:31.250 joined
// HomeNet ...").
void PrintTimed(const std::string& text) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    std::printf("%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec / 1000000,
                text.c_str());
    std::fflush(stdout);
}

// Watches the client's named events and prints each as it comes. An event
// text the same as the line before (the list refreshed at each scan) is
// counted, not printed again: the count follows before the next other line
// or at the stop.
class EventPrinter {
public:
    bool Open() {
        for (const EventName& e : kEvents) {
            CZuvoString name(u"Global\\ZUVO_CALLBACK");
            name += CZuvoString::FromInt(e.number).c_str();
            name += u"_";
            name += kClientName;
            HANDLE h = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
            if (!h) return false;
            m_handles.push_back(h);
        }
        m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!m_stop) return false;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    void Close() {
        if (m_stop) SetEvent(m_stop);
        if (m_thread.joinable()) m_thread.join();
        FlushRepeats();
        for (HANDLE h : m_handles) CloseHandle(h);
        m_handles.clear();
        if (m_stop) CloseHandle(m_stop);
        m_stop = nullptr;
    }

private:
    void Run() {
        std::vector<HANDLE> waitOn = m_handles;
        waitOn.push_back(m_stop);
        for (;;) {
            DWORD r = WaitForMultipleObjects(static_cast<DWORD>(waitOn.size()), waitOn.data(), FALSE, INFINITE);
            if (r >= WAIT_OBJECT_0 + m_handles.size()) return;
            const EventName& e = kEvents[r - WAIT_OBJECT_0];
            const std::string text = Describe(e.number);
            if (text == m_last) {
                ++m_repeats;
                continue;
            }
            FlushRepeats();
            PrintTimed(text);
            m_last = text;
        }
    }

    void FlushRepeats() {
        if (m_repeats > 0) PrintTimed("(" + m_last + ": " + std::to_string(m_repeats) + " more time(s))");
        m_repeats = 0;
    }

    std::string m_last;
    unsigned m_repeats = 0;

    std::vector<HANDLE> m_handles;
    HANDLE m_stop = nullptr;
    std::thread m_thread;
};

bool ParseSeconds(const std::string& text, long& out) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return out <= 86400;
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-engine");
    zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(argc, argv, {"--seconds"});
    if (args.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    long seconds = -1;
    if (args.error.empty() && !args.operands.empty()) args.error = "unexpected operand '" + args.operands[0] + "'";
    for (const auto& [name, value] : args.options)
        if (args.error.empty() && !ParseSeconds(value, seconds))
            args.error = "--seconds needs a whole number from 0 to 86400, not '" + value + "'";
    if (!args.error.empty()) {
        std::fprintf(stderr, "zuvo-engine: %s\n", args.error.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }

    // A root this user may not read, or an empty machine, gives an engine
    // with nothing to drive: say so instead of running on it.
    if (!zuvo::tools::RootReadable("zuvo-engine")) return 1;
    if (const auto machine = zuvo::sim::Snapshot(); !machine || machine->adapters.empty()) {
        std::fprintf(stderr,
                     "zuvo-engine: the machine of %s has no adapter: load a scenario first, for example\n"
                     "  zuvo-machine load tools/zuvo-engine/demo-scenario.json\n",
                     zuvo::machine::RootPath().c_str());
        return 1;
    }
    // The engine's single-instance lock, the one Warden holds: a second
    // engine (or Warden) would drive the same adapter.
    std::string holder;
    const int instance = zuvo::services::HoldProgramInstance("Warden Running", "zuvo-engine", holder);
    if (instance < 0) {
        std::fprintf(stderr, "zuvo-engine: %s\n",
                     holder.empty() ? "the machine root's services folder cannot be made or used"
                                    : ("an engine already runs on this machine root: " + holder +
                                       " (stop it first, for Warden 'zuvo-sc stop Warden')")
                                          .c_str());
        return 1;
    }

    // The stop signals are taken here only, by the main thread's wait; every
    // thread started from now on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CLogger::GetInstance().Config(false);
    CSendHit::GetInstance().SetActive(true);
    ECinitStatus status = NEngineExports::LoadCore();
    const unsigned low = status & 0xFFFF;
    PrintTimed("engine started: " + std::to_string(low) +
               (low == ECINIT_DRIVER_NOT_CONFIGURED ? " (the Wi-Fi driver could not be configured)" : ""));
    if (low != ECINIT_OK && low != ECINIT_DRIVER_NOT_CONFIGURED) return 1;
    // "Startup Mode" 1: the engine starts in idle mode, before its first scan.
    if (static_cast<DWORD>(CMachineProperty(u"Startup Mode", NRegEntries::APP_PROP_PATH)) == 1) {
        CDatabaseManager::GetInstance().SetIdleMode();
        PrintTimed("startup mode: idle");
    }
    CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);

    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::ExtInterface));
    auto* channel = dynamic_cast<IExtInterface*>(made.get());
    EventPrinter printer;
    if (!channel || !channel->RegisterExtInterface(CZuvoString(kClientName), false, true) || !printer.Open())
        std::fprintf(stderr, "zuvo-engine: the client events cannot be watched; running without them\n");

    int signal = 0;
    if (seconds < 0) {
        sigwait(&stopSignals, &signal);
    } else {
        timespec limit{static_cast<time_t>(seconds), 0};
        int got = sigtimedwait(&stopSignals, nullptr, &limit);
        signal = got > 0 ? got : 0;
    }
    PrintTimed(std::string("stopping") + (signal == SIGINT ? " (SIGINT)" : signal == SIGTERM ? " (SIGTERM)" : ""));

    if (channel) channel->Terminate();
    printer.Close();
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.Terminate();
    bool closed = NEngineExports::TerminateEngine();
    const unsigned left = threads.GetThreadsLeft();
    PrintTimed(std::string("engine stopped: driver ") + (closed ? "closed" : "not closed") + ", " +
               std::to_string(left) + " registered thread(s) left running");
    return left == 0 ? 0 : 1;
}
