// zuvo-warden-call: a small client of the engine's service, as client
// programs reach it.
//
//   zuvo-warden-call version        the engine's version ("3.9.3.0 3930")
//   zuvo-warden-call status         the engine's status, one field a line
//   zuvo-warden-call list           the access points the engine sees
//   zuvo-warden-call connect SSID   joins SSID with the key read from the
//                                   first line of standard input (or of
//                                   --key-file FILE); waits for the outcome
//   zuvo-warden-call disconnect     leaves the current network, or stops
//                                   the engine's attempts to join one
//
// version and status go through the typed interface; list, connect and
// disconnect through the public SDK, as a client program would. The service
// (or a plain local server) of the machine root named by ZUVO_ROOT answers;
// when it is registered and stopped the call starts it, says so, and waits
// until the engine inside answers. Exit codes: 0 done, 2 bad usage, 3 the
// call failed (told in words), 4 connect: the engine could not join.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CZuvoEngParser.h"
#include "PartnerApi.h"
#include "ToolArgs.h"
#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/MachineRoot.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

namespace ze = zuvo::zuvoeng;
using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: zuvo-warden-call version | status | list | disconnect\n"
    "       zuvo-warden-call connect [--key-file FILE] [--seconds N] [--] SSID\n"
    "Calls the engine's service of the machine root named by ZUVO_ROOT.\n"
    "  version      the engine's version\n"
    "  status       the engine's status, one \"field value\" line each\n"
    "  list         the access points the engine sees: SSID, BSSID, security, kind\n"
    "  connect SSID joins the network; its key is the first line of standard input\n"
    "               (empty for an open network), or of FILE with --key-file; it is\n"
    "               never taken from the command line. Waits up to N seconds\n"
    "               (default 90) for the engine to join or give up.\n"
    "  disconnect   leaves the network the engine is joined to, or stops its\n"
    "               attempts to join one\n"
    "When the service is registered and stopped, the call starts it and says so.\n"
    "Exit codes: 0 done, 2 bad usage, 3 the call failed, 4 connect: the engine could not join.\n";

constexpr const char* kTool = "zuvo-warden-call";
// How long a service just started may take before its engine answers: the
// engine loads its knowledge base and drivers after the service reports
// running, and refuses sessions until then.
constexpr auto kEngineReadyWait = std::chrono::seconds(60);
// How long an engine the call started may take for its first scan.
constexpr auto kFirstScanWait = std::chrono::seconds(30);

int Failed(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", kTool, what.c_str());
    return 3;
}

// An HRESULT of reaching or calling the service, in words.
std::string Explain(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    std::string words;
    if (hr == REGDB_E_CLASSNOTREG)
        words = "the engine's service is not registered on this machine root (register it with 'warden -Service')";
    else if (hr == E_ACCESSDENIED)
        words =
            "access denied (only root and the machine root's owner may start the service; members of its "
            "group may call it once it runs)";
    else if (hr == CO_E_SERVER_EXEC_FAILURE)
        words = "the engine's service did not start in time (see 'zuvo-sc query Warden' and the machine's event log)";
    else if (hr == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE))
        words = "the engine's service went away during the call";
    else if (hr == RPC_E_DISCONNECTED) words = "the connection to the engine's service broke";
    else if (hr == zuvo::warden::kOperationRefused) words = "the engine refused the call";
    else if (hr == zuvo::warden::kValueNotCoded) words = "the request or its answer could not be encoded";
    else words = "the call failed";
    return words + " (" + code + ")";
}

// The state of the service "Warden": 0 when it is not registered or cannot
// be queried.
DWORD WardenState() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return 0;
    DWORD state = 0;
    if (SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status{};
        if (QueryServiceStatus(service, &status)) state = status.dwCurrentState;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
}

bool KeyRequest(const std::string& key, CComVariant& request) {
    ze::CIntKey in;
    in.SetIntKey(key);
    return ze::CZuvoEngParser::IntKeyToVariant(in, &request);
}

// Opens a public session of the tool's own. A service that has just
// started refuses sessions until its engine runs ("not initialised"): the
// request is repeated until the engine answers or the wait is over.
HRESULT OpenSession(IZuvoEng* engine, std::string& sessionKey, std::string& why) {
    ze::CIntKey in;
    in.SetIntKey(kTool);
    in.SetIsInternal(false);
    CComVariant request;
    if (!ze::CZuvoEngParser::IntKeyToVariant(in, &request)) {
        why = "the session request could not be encoded";
        return E_FAIL;
    }
    const auto deadline = Clock::now() + kEngineReadyWait;
    for (;;) {
        CComVariant opened;
        const HRESULT hr = engine->Init(request, &opened);
        ze::CIntKey session;
        const bool decoded = ze::CZuvoEngParser::IntKeyFromVariant(opened, &session);
        if (hr == S_OK && decoded) {
            sessionKey = session.GetIntKey();
            return S_OK;
        }
        // A refusal without an answer, or with "not initialised", is the
        // engine still starting; any other refusal is final.
        const bool starting = hr == zuvo::warden::kOperationRefused &&
                              (!decoded || session.GetErrorCode() == ze::ERROR_CODE_NOT_INIT ||
                               !session.IsExistErrorCode());
        if (!starting || Clock::now() >= deadline) {
            why = starting ? "the engine inside the service did not start within 60 seconds (see the service's trace "
                             "log and 'zuvo-sc query Warden')"
                           : "the engine refused to open a session: " + Explain(hr);
            return hr == S_OK ? E_FAIL : hr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// The value's fields as "name value" lines, from its own text form
// ("m_name=[value]" for each field present). A field whose text form is
// masked is printed from `unmasked` when it has it.
void PrintFields(const std::string& text, const std::vector<std::pair<std::string, std::string>>& unmasked) {
    for (size_t at = text.find("m_"); at != std::string::npos; at = text.find("m_", at)) {
        const size_t equals = text.find("=[", at);
        const size_t close = equals == std::string::npos ? std::string::npos : text.find(']', equals);
        if (close == std::string::npos) break;
        const std::string name = text.substr(at + 2, equals - at - 2);
        std::string value = text.substr(equals + 2, close - equals - 2);
        for (const auto& [field, plain] : unmasked)
            if (field == name) value = plain;
        std::printf("%s %s\n", name.c_str(), value.c_str());
        at = close;
    }
}

int TypedCall(IZuvoEng* engine, const std::string& verb, const std::string& key) {
    CComVariant request, reply;
    if (!KeyRequest(key, request)) return Failed("the request could not be encoded");
    if (verb == "version") {
        if (HRESULT hr = engine->GetZuvoVersion(request, &reply); hr != S_OK)
            return Failed("asking the engine's version: " + Explain(hr));
        ze::CZuvoVersion version;
        if (!ze::CZuvoEngParser::ZuvoVersionFromVariant(reply, &version))
            return Failed("the engine's version could not be read");
        std::printf("%s %d\n", version.GetVersionStr().c_str(), static_cast<int>(version.GetVersion()));
        return 0;
    }
    if (HRESULT hr = engine->GetZuvoStatus(request, &reply); hr != S_OK)
        return Failed("asking the engine's status: " + Explain(hr));
    ze::CZuvoStatus status;
    if (!ze::CZuvoEngParser::ZuvoStatusFromVariant(reply, &status))
        return Failed("the engine's status could not be read");
    // The DHCP flag's text form is masked in traces; it is no secret here.
    std::vector<std::pair<std::string, std::string>> unmasked;
    if (status.IsExistDhcpServiceStarted())
        unmasked.emplace_back("dhcp_service_started", status.GetDhcpServiceStarted() ? "1" : "0");
    PrintFields(zuvo::text::ToUtf8(status.ToString().c_str()), unmasked);
    return 0;
}

// ---- The public SDK's verbs ----

struct Outcome {
    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    bool failed = false;
    bool disconnected = false;
    bool listed = false;
    // The engine's connection states of the network a connect asked for,
    // as its state-change snapshots named them since the request (the
    // highest stage reached, 0 when none was seen), and whether one of them
    // said that the attempt failed.
    std::string asked;
    int furthest = 0;
    bool askedFailed = false;
};
Outcome g_outcome;

void OnConnected() {
    std::lock_guard<std::mutex> hold(g_outcome.lock);
    g_outcome.connected = true;
    g_outcome.changed.notify_all();
}
void OnConnectionFailed(eZuvoConnectionStatus) {
    std::lock_guard<std::mutex> hold(g_outcome.lock);
    g_outcome.failed = true;
    g_outcome.changed.notify_all();
}
// Each change of the engine's connection state, with the access point it
// concerns: the stages of an attempt on the asked network are kept, so
// that a failure is told with the stage it reached even when the engine has
// moved on by the time the failure is read.
void OnConnectionStatus(eZuvoConnectionStatus status, const ZuvoApInfo& ap) {
    std::lock_guard<std::mutex> hold(g_outcome.lock);
    if (g_outcome.asked.empty() || g_outcome.asked != ap.ssid) return;
    if (status == ZUVO_CONNECTION_STATUS_FAILED_TO_CONNECT) g_outcome.askedFailed = g_outcome.furthest > 0;
    else if (status >= ZUVO_CONNECTION_STATUS_ASSOCIATED && status <= ZUVO_CONNECTION_STATUS_INTERNET)
        g_outcome.furthest = std::max(g_outcome.furthest, static_cast<int>(status));
    g_outcome.changed.notify_all();
}
void OnListRefreshed() {
    std::lock_guard<std::mutex> hold(g_outcome.lock);
    g_outcome.listed = true;
    g_outcome.changed.notify_all();
}
void WaitForList(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(g_outcome.lock);
    g_outcome.changed.wait_for(hold, limit, [] { return g_outcome.listed; });
}
void OnDisconnected() {
    std::lock_guard<std::mutex> hold(g_outcome.lock);
    g_outcome.disconnected = true;
    g_outcome.changed.notify_all();
}

const char* Security(int32_t encType) {
    switch (encType) {
    case 0: return "open";
    case 1: return "secured";
    case 2: return "WEP";
    case 3: return "WPA";
    case 4: return "WPA2";
    default: return "?";
    }
}

const char* Kind(int32_t apType) {
    switch (apType) {
    case ZUVO_AP_TYPE_VERIFIED: return "verified";
    case ZUVO_AP_TYPE_REQUIRE_SIGN_IN: return "sign-in";
    default: return "-";
    }
}

std::string Bssid(const unsigned char* b) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    return text;
}

// The SSID as it prints: bytes outside printable ASCII as \xHH.
std::string Printable(const char* ssid) {
    std::string out;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(ssid); *c; ++c) {
        if (*c >= 0x20 && *c < 0x7F && *c != '\\') {
            out += static_cast<char>(*c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", *c);
            out += hex;
        }
    }
    return out;
}

int List() {
    std::vector<ZuvoApInfo> seen;
    if (!ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &seen)) return Failed("the engine did not answer with its list");
    if (seen.empty()) {
        std::puts("no access point seen");
        return 0;
    }
    ZuvoApInfo joined{};
    const bool haveJoined = ZuvoGetConnectedAp(&joined) && joined.ssid[0];
    for (const ZuvoApInfo& ap : seen) {
        const bool isJoined = haveJoined && std::memcmp(ap.bssid, joined.bssid, sizeof ap.bssid) == 0;
        // The network's key is never printed.
        std::printf("%s\t%s\t%s\t%s%s%s\n", Printable(ap.ssid).c_str(), Bssid(ap.bssid).c_str(), Security(ap.enc_type),
                    Kind(ap.ap_type), ap.is_prefered ? "\tpreferred" : "", isJoined ? "\tjoined" : "");
    }
    return 0;
}

// The key: the first line of the stream, without its line end.
bool ReadKey(FILE* in, std::string& key) {
    key.clear();
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) {
        if (key.size() > 256) return false;
        key += static_cast<char>(c);
    }
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return !std::ferror(in);
}

// The stage an attempt reached, by the engine's connection state of the
// network (1 associating, 2 obtaining an address, 3 joined), as the reason
// it failed.
const char* FailureText(int furthest) {
    switch (furthest) {
    case ZUVO_CONNECTION_STATUS_IP: return "associated, but no address was leased";
    case ZUVO_CONNECTION_STATUS_INTERNET: return "an address was leased, but the internet was not reached";
    default: return "no association (wrong key, or the network is out of range)";
    }
}

// The engine's attempt on `ssid` as it stands: its connection state, when
// the access point it is connecting to is of that network.
bool AttemptOn(const std::string& ssid, eZuvoConnectionStatus& status) {
    ZuvoApInfo roam{};
    return ZuvoGetRoamAp(&roam) && ssid == roam.ssid && ZuvoGetConnectionStatus(&status);
}

int Connect(const std::string& ssid, const std::string& key, int seconds) {
    ZuvoApInfo ap{};
    if (!ZuvoGetApBySSID(ssid.c_str(), &ap))
        return Failed("the engine sees no network named \"" + Printable(ssid.c_str()) +
                      "\" ('zuvo-warden-call list' shows what it sees)");
    ZuvoApInfo joined{};
    if (ZuvoGetConnectedAp(&joined) && std::memcmp(joined.bssid, ap.bssid, sizeof ap.bssid) == 0) {
        std::printf("already joined %s %s\n", Printable(ssid.c_str()).c_str(), Bssid(ap.bssid).c_str());
        return 0;
    }
    // An earlier attempt on this network (one still running, which this
    // request stops, or one that failed) may still be told after the
    // request: its outcome is not this request's. When there is one, only
    // a failure after this request's own attempt was seen under way counts.
    eZuvoConnectionStatus before = ZUVO_CONNECTION_STATUS_IDLE;
    const bool earlier = AttemptOn(ssid, before) && before != ZUVO_CONNECTION_STATUS_IDLE &&
                         before != ZUVO_CONNECTION_STATUS_CONNECTED;
    {
        std::lock_guard<std::mutex> hold(g_outcome.lock);
        g_outcome.asked = ssid;
        g_outcome.furthest = 0;
        g_outcome.askedFailed = false;
        g_outcome.connected = g_outcome.failed = false;
    }
    if (!ZuvoConnectBySSID(ssid.c_str(), key.c_str())) return Failed("the engine refused to connect");
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Joined: the engine names the asked network as the one it is on.
        ZuvoApInfo now{};
        if (ZuvoGetConnectedAp(&now) && ssid == now.ssid) {
            std::printf("joined %s %s\n", Printable(ssid.c_str()).c_str(), Bssid(now.bssid).c_str());
            return 0;
        }
        int furthest;
        bool failed;
        {
            std::unique_lock<std::mutex> hold(g_outcome.lock);
            // The callbacks wake the wait; the engine is also read again
            // now and then, as a change told between two reads merges
            // into one callback.
            g_outcome.changed.wait_for(hold, std::chrono::milliseconds(250),
                                       [] { return g_outcome.connected || g_outcome.failed || g_outcome.askedFailed; });
            g_outcome.connected = g_outcome.failed = false;
            furthest = g_outcome.furthest;
            failed = g_outcome.askedFailed;
        }
        eZuvoConnectionStatus status = ZUVO_CONNECTION_STATUS_IDLE;
        if (!failed && AttemptOn(ssid, status) && status == ZUVO_CONNECTION_STATUS_FAILED_TO_CONNECT)
            failed = furthest > 0 || !earlier;
        if (failed) {
            std::fprintf(stderr, "%s: could not join \"%s\": %s\n", kTool, Printable(ssid.c_str()).c_str(),
                         FailureText(furthest));
            return 4;
        }
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "%s: no outcome within %d seconds (the engine may still be joining)\n", kTool,
                         seconds);
            return 3;
        }
    }
}

int Disconnect(int seconds) {
    ZuvoApInfo joined{};
    if (!ZuvoGetConnectedAp(&joined) || !joined.ssid[0]) {
        // Not joined, but perhaps joining: an attempt under way, or one
        // that failed and that the engine repeats (it does so in manual
        // mode until told otherwise). Disconnecting stops it.
        ZuvoApInfo roam{};
        eZuvoConnectionStatus status = ZUVO_CONNECTION_STATUS_IDLE;
        eZuvoConnectionMode mode = ZUVO_CONNECTION_MODE_DISCONNECTED;
        const bool joining = ZuvoGetRoamAp(&roam) && roam.ssid[0] && ZuvoGetConnectionStatus(&status) &&
                             (status == ZUVO_CONNECTION_STATUS_ASSOCIATED || status == ZUVO_CONNECTION_STATUS_IP ||
                              status == ZUVO_CONNECTION_STATUS_FAILED_TO_CONNECT) &&
                             ZuvoGetConnectionMode(&mode) && mode != ZUVO_CONNECTION_MODE_DISCONNECTED;
        if (!joining) {
            std::puts("not joined to any network");
            return 0;
        }
        if (!ZuvoDisconnect()) return Failed("the engine refused to disconnect");
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (!ZuvoGetConnectionMode(&mode) || mode != ZUVO_CONNECTION_MODE_DISCONNECTED) {
            if (Clock::now() >= deadline) {
                std::fprintf(stderr, "%s: the engine did not stop joining within %d seconds\n", kTool, seconds);
                return 3;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::printf("stopped joining %s\n", Printable(roam.ssid).c_str());
        return 0;
    }
    if (!ZuvoDisconnect()) return Failed("the engine refused to disconnect");
    // A disconnection the user asked for changes the engine's mode; the
    // "disconnected" callback is for a network that was lost. Either way the
    // engine then names no joined network.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        ZuvoApInfo now{};
        if (!ZuvoGetConnectedAp(&now) || !now.ssid[0]) break;
        if (Clock::now() >= deadline) {
            std::fprintf(stderr, "%s: not disconnected within %d seconds\n", kTool, seconds);
            return 3;
        }
        std::unique_lock<std::mutex> hold(g_outcome.lock);
        g_outcome.changed.wait_for(hold, std::chrono::milliseconds(200), [] { return g_outcome.disconnected; });
    }
    std::printf("left %s\n", Printable(joined.ssid).c_str());
    return 0;
}

struct Request {
    std::string verb;
    std::string ssid;
    std::string keyFile;
    int seconds = 90;
};

// The arguments, or a usage error's text.
std::string ParseRequest(int argc, char** argv, Request& request) {
    const zuvo::tools::ToolArgs args = zuvo::tools::ParseToolArgs(argc, argv, {"--key-file", "--seconds"});
    if (!args.error.empty()) return args.error;
    if (args.operands.empty()) return "no call given";
    request.verb = args.operands[0];
    const bool connect = request.verb == "connect";
    if (request.verb != "version" && request.verb != "status" && request.verb != "list" && !connect &&
        request.verb != "disconnect")
        return "unknown call '" + request.verb + "'";
    if (connect && args.operands.size() != 2) return "connect takes one SSID";
    if (!connect && args.operands.size() != 1) return request.verb + " takes no operand";
    if (connect) request.ssid = args.operands[1];
    if (request.ssid.size() > 32) return "an SSID has at most 32 bytes";
    for (const auto& [name, value] : args.options) {
        if (!connect && request.verb != "disconnect") return name + " is for connect and disconnect only";
        if (name == "--key-file") {
            if (!connect) return "--key-file is for connect only";
            request.keyFile = value;
        } else {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < 1 || n > 3600) return "--seconds must be a whole number from 1 to 3600";
            request.seconds = static_cast<int>(n);
        }
    }
    return {};
}

int RunSdkVerb(const Request& request, bool started) {
    std::string key;
    if (request.verb == "connect") {
        FILE* in = request.keyFile.empty() ? stdin : std::fopen(request.keyFile.c_str(), "r");
        if (!in) return Failed("cannot read the key file " + request.keyFile + ": " + std::strerror(errno));
        const bool read = ReadKey(in, key);
        if (in != stdin) std::fclose(in);
        if (!read) return Failed("the key could not be read (at most 256 characters on its first line)");
        if (key.size() > 64) return Failed("a network key has at most 64 characters");
    }
    ZuvoSetConnectedCallback(&OnConnected);
    ZuvoSetConnectionFailedCallback(&OnConnectionFailed);
    ZuvoSetConnectionStatusChangedCallback(&OnConnectionStatus);
    ZuvoSetDisconnectedCallback(&OnDisconnected);
    ZuvoSetListRefreshedCallback(&OnListRefreshed);
    if (!ZuvoInit(kTool)) return Failed("the public SDK could not open a session with the engine");
    // An engine that has just started has seen nothing yet: its first scan
    // comes first.
    if (started && request.verb != "disconnect") WaitForList(kFirstScanWait);
    int rc;
    if (request.verb == "list") rc = List();
    else if (request.verb == "connect") rc = Connect(request.ssid, key, request.seconds);
    else rc = Disconnect(request.seconds);
    ZuvoTerminate();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (std::string error = ParseRequest(argc, argv, request); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    zuvo::machine::SayWhereTheDefaultRootIsMade(kTool);
    if (HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED); hr != S_OK)
        return Failed("COM could not be initialised: " + Explain(hr));
    zuvo::warden::RegisterZuvoEngProxy();
    const DWORD before = WardenState();
    IZuvoEng* engine = nullptr;
    if (HRESULT hr = CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                                      reinterpret_cast<void**>(&engine));
        hr != S_OK) {
        CoUninitialize();
        return Failed("reaching the engine's service: " + Explain(hr));
    }
    const bool started = before == SERVICE_STOPPED && WardenState() != SERVICE_STOPPED;
    if (started)
        std::fprintf(stderr, "%s: started the service Warden (it was stopped; 'zuvo-sc stop Warden' stops it)\n",
                     kTool);
    // Every call first opens a session of its own: it also waits for an
    // engine that is still starting. The session stays open while the
    // public SDK's verbs run, so that the SDK's session is not the last one
    // when it ends: the SDK stops a service whose last session it closes,
    // and a network just joined would be left at once.
    std::string session, why;
    int rc;
    if (OpenSession(engine, session, why) != S_OK) rc = Failed(why);
    else if (request.verb == "version" || request.verb == "status") rc = TypedCall(engine, request.verb, session);
    else rc = RunSdkVerb(request, started);
    if (!session.empty()) {
        CComVariant closeRequest, closed;
        if (KeyRequest(session, closeRequest)) engine->DeInit(closeRequest, &closed);
    }
    engine->Release();
    CoUninitialize();
    return rc;
}
