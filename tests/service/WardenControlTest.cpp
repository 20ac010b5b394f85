// Warden as the service of a machine root, driven as an operator drives it:
// started with the service tool after its "Debug" delay, its calls refused
// alike by dispatch id and by the typed proxy with each refusal in its trace
// log, the power events of the tool and of the machine reaching the engine
// core, a control it does not know logged, and a stop that ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CMachineProperty.h"
#include "CZuvoEngParser.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "HessianPeer.h"
#include "LoggerProbe.h"
#include "NRegEntries.h"
#include "RunProgram.h"
#include "ServerPeerControl.h"
#include "ServiceScenario.h"
#include "TraceLogFile.h"
#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/EventLog.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Sync.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace warden_control_test {

namespace ze = zuvo::zuvoeng;

// The engine core's traces this test reads from Warden's log: the
// refusal of a call (its operation named first), the termination event of
// the usage statistics, and the client manager's resume.
constexpr unsigned kRefusal = 805;
constexpr unsigned kTerminationFile = 342;
constexpr unsigned kTermination = 4216;
constexpr unsigned kClientManagerFile = 38;
constexpr unsigned kResume = 152;
// The client event of a list refresh (its number in the event's name).
constexpr int kRefreshListEvent = 4;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    return zuvo::test::Eventually(done, std::chrono::milliseconds(timeoutMs));
}

zuvo::test::ProgramResult Tool(const char* tool, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(ZUVO_BIN_DIR) + "/" + tool);
    return zuvo::test::RunProgram(args);
}

std::string Query() { return Tool("zuvo-sc", {"query", "Warden"}).output; }

// The records of Warden's trace log, whole ones only.
std::vector<SParsedRecord> TraceLog(const std::string& root) {
    return zuvo::test::TraceLogRecords(root + "/c/ProgramData/Zuvo/LogFiles/ClientZuvoLog.dat");
}

size_t CountTraces(const std::string& root, unsigned fileId, unsigned messageId) {
    size_t n = 0;
    for (const auto& r : TraceLog(root)) n += (fileId == 0 || r.FileId() == fileId) && r.MessageId() == messageId;
    return n;
}

// The operations the refusal traces name, in order.
std::vector<std::string> Refusals(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& r : TraceLog(root))
        if (r.MessageId() == kRefusal) names.push_back(r.payload.empty() ? std::string() : r.payload[0]);
    return names;
}

// The texts of Warden's lines in the machine's event log, in order.
std::vector<std::string> WardenEvents() {
    std::ifstream in(zuvo::eventlog::LogPath());
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const size_t source = line.find('\t');
        if (line.compare(source + 1, 7, "Warden\t") != 0) continue;
        texts.push_back(line.substr(line.rfind('\t') + 1));
    }
    return texts;
}

size_t LoginRequests(zuvo::test::ServerPeerControl& peer) {
    size_t n = 0;
    for (const std::string& name : peer.Exchanges()) n += name == "LoginReq";
    return n;
}

HRESULT ByDispid(IDispatch* d, DISPID id, const VARIANT& in, VARIANT* out) {
    VARIANT arg = in;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, out, nullptr, nullptr);
}

// Consumes a signal left on the event by earlier refreshes.
void Drain(HANDLE event) {
    while (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
    }
}

TEST(WardenControls, AServiceStartsAfterItsDelayAndHearsItsControlsAndThePowerEvents) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(service_scenario::kOneOpenNetwork);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;
    const char* rootText = std::getenv("ZUVO_ROOT");
    ASSERT_NE(rootText, nullptr);
    const std::string root = rootText;

    // The engine joins the open network of its own accord and logs in to
    // the peer; the service waits 40 product seconds (2 s at the test's
    // scale) before it runs.
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const DWORD delay = 40;
    ASSERT_EQ(RegSetValueExW(key, u"Debug", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&delay), sizeof delay),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The trace log is read whole: it must not be rotated under the test
    // (the peer's connect reply sets its size).
    zuvo::test::ServerPeerControl control;
    control.ConnectValue("logFileSize", std::to_string(64 << 20));
    ASSERT_EQ(Tool("warden", {"-Service"}).exitCode, 0);
    EXPECT_NE(Query().find("DESCRIPTION\tZuvo Engine Service\n"), std::string::npos) << Query();

    {
        SCOPED_TRACE("START_PENDING through the delay, then RUNNING");
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_EQ(Tool("zuvo-sc", {"start", "Warden"}).exitCode, 0);
        const std::string pending = Query();
        // A machine too busy to query within the delay may see it run
        // already, but never before the delay could have passed.
        const auto waited = std::chrono::steady_clock::now() - asked;
        EXPECT_TRUE(pending.find("STATE\t2 START_PENDING") != std::string::npos || waited >= std::chrono::seconds(2))
            << pending;
        EXPECT_TRUE(WaitUntil([] { return Query().find("STATE\t4 RUNNING") != std::string::npos; })) << Query();
        EXPECT_NE(Query().find("CONTROLS\t0x45\n"), std::string::npos) << Query();
    }

    // The small client of the typed interface, as the demo shows it.
    const auto call = Tool("zuvo-warden-call", {"version"});
    EXPECT_EQ(call.exitCode, 0);
    EXPECT_EQ(call.output, "3.9.3.0 3930\n");

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    zuvo::warden::RegisterZuvoEngProxy();
    CComPtr<IZuvoEng> engine;
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng, reinterpret_cast<void**>(&engine)),
        S_OK);
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(engine.QueryInterface(IID_IDispatch, &dispatch), S_OK);

    {
        SCOPED_TRACE("a key nobody opened: refused alike both ways, each refusal traced by Warden");
        const std::string unknown = "{00000000-0000-0000-0000-000000000000}";
        std::vector<std::string> expected;
        const std::vector<std::string> before = Refusals(root);
#define WARDEN_CONTROL_ROW(id, Name, In, Out, Access)                                                          \
    if (std::string(#Name) != "Init" && std::string(#Name) != "DeInit") {                                      \
        ze::C##In in;                                                                                          \
        in.SetIntKey(unknown);                                                                                 \
        CComVariant request;                                                                                   \
        ASSERT_TRUE(ze::CZuvoEngParser::In##ToVariant(in, &request)) << #Name;                                 \
        HRESULT results[2];                                                                                    \
        ze::EERROR_CODE codes[2];                                                                              \
        for (int way = 0; way < 2; ++way) {                                                                    \
            CComVariant reply;                                                                                 \
            results[way] = way == 0 ? ByDispid(dispatch, id, request, &reply) : engine->Name(request, &reply); \
            ze::C##Out out;                                                                                    \
            EXPECT_TRUE(ze::CZuvoEngParser::Out##FromVariant(reply, &out)) << #Name;                           \
            codes[way] = out.IsExistErrorCode() ? out.GetErrorCode() : ze::ERROR_CODE_NONE;                    \
        }                                                                                                      \
        EXPECT_EQ(results[0], zuvo::warden::kOperationRefused) << #Name;                                       \
        EXPECT_EQ(results[1], results[0]) << #Name;                                                            \
        EXPECT_EQ(codes[0], ze::ERROR_CODE_KEY_NOT_VALID) << #Name;                                            \
        EXPECT_EQ(codes[1], codes[0]) << #Name;                                                                \
        expected.insert(expected.end(), 2, #Name);                                                             \
    }
        ZUVO_ENG_OPERATIONS(WARDEN_CONTROL_ROW)
#undef WARDEN_CONTROL_ROW
        std::vector<std::string> seen;
        EXPECT_TRUE(WaitUntil([&] {
            seen = Refusals(root);
            seen.erase(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(before.size()));
            return seen.size() >= expected.size();
        }));
        EXPECT_EQ(seen, expected);
    }

    // A client with its callbacks registered.
    std::string session;
    ze::CIntKey initIn;
    initIn.SetIntKey("sdk-client");
    initIn.SetIsInternal(false);
    CComVariant initRequest;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyToVariant(initIn, &initRequest));
    CComVariant opened;
    ASSERT_EQ(engine->Init(initRequest, &opened), S_OK);
    ze::CIntKey openedKey;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyFromVariant(opened, &openedKey));
    session = openedKey.GetIntKey();
    CComVariant keyRequest, registered;
    ASSERT_TRUE(ze::CZuvoEngParser::IntKeyToVariant(service_scenario::Key(session), &keyRequest));
    ASSERT_EQ(engine->RegisterCallbacks(keyRequest, &registered), S_OK);
    HANDLE refresh = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE,
                                service_scenario::EventName(kRefreshListEvent, session).c_str());
    ASSERT_NE(refresh, nullptr);

    // The first login reached the peer before a resume asks for another.
    ASSERT_TRUE(WaitUntil([&] { return LoginRequests(control) >= 1; })) << "no first login at the peer";

    // The power events, by the service tool and by the machine: a suspend
    // records a termination event; a resume refreshes the clients' lists
    // and starts a new server login.
    struct PowerCase {
        const char* tool;
        std::vector<std::string> suspend, resume;
    } powerCases[] = {
        {"zuvo-sc", {"power", "Warden", "suspend"}, {"power", "Warden", "resume"}},
        {"zuvo-machine", {"suspend"}, {"resume"}},
    };
    for (const auto& c : powerCases) {
        SCOPED_TRACE(c.tool);
        const size_t terminations = CountTraces(root, kTerminationFile, kTermination);
        ASSERT_EQ(Tool(c.tool, c.suspend).exitCode, 0);
        EXPECT_TRUE(WaitUntil([&] { return CountTraces(root, kTerminationFile, kTermination) == terminations + 1; }));
        const size_t resumes = CountTraces(root, kClientManagerFile, kResume);
        const size_t logins = LoginRequests(control);
        Drain(refresh);
        ASSERT_EQ(Tool(c.tool, c.resume).exitCode, 0);
        EXPECT_TRUE(WaitUntil([&] { return CountTraces(root, kClientManagerFile, kResume) == resumes + 1; }));
        EXPECT_EQ(WaitForSingleObject(refresh, 60000), WAIT_OBJECT_0);
        EXPECT_TRUE(WaitUntil([&] { return LoginRequests(control) > logins; }));
        EXPECT_NE(Query().find("STATE\t4 RUNNING"), std::string::npos);
    }
    CloseHandle(refresh);

    {
        SCOPED_TRACE("a control Warden does not know is logged and answered");
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_ALL_ACCESS);
        ASSERT_NE(service, nullptr);
        SERVICE_STATUS status{};
        EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_PARAMCHANGE, &status)) << GetLastError();
        EXPECT_TRUE(ControlService(service, SERVICE_CONTROL_INTERROGATE, &status)) << GetLastError();
        EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
    }

    engine.Release();
    dispatch.Release();
    // The stop's termination event reaches the usage statistics, which the
    // engine's stop writes (its last traces may be dropped with the logger).
    const std::string statistics = root + "/c/ProgramData/Zuvo/Statistics.inf";
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = read(statistics);
    ASSERT_EQ(Tool("zuvo-sc", {"stop", "Warden"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([] { return Query().find("STATE\t1 STOPPED") != std::string::npos; })) << Query();
    EXPECT_NE(Query().find("PID\t0\n"), std::string::npos) << Query();
    EXPECT_NE(read(statistics), before);
    // The interrogation is not logged; the unknown control is, once.
    EXPECT_EQ(WardenEvents(), (std::vector<std::string>{"Service started", "Bad service request", "Service stopped"}));
}

}  // namespace warden_control_test
