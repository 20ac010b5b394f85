// Client sessions of the engine core on a running engine: opening, the
// session check for each caller, the named events of a registration, and
// closing, alone and by caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CClientSessions.h"
#include "ChildProcess.h"
#include "EngineScenario.h"
#include "NucleusEngine.h"
#include "ServiceScenario.h"
#include "TraceWatch.h"
#include "ZuvoEngUtils.h"
#include "platform/Registry.h"

namespace client_sessions_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;
using zuvo::test::TraceKey;

// A second process opens a session's events by their "Global\" names:
// args are the session key, then the event numbers; the exit code is 0 when
// every one opened, else the first number that did not.
ZUVO_CHILD_ROLE(svc_open_session_events) {
    for (size_t i = 1; i < args.size(); ++i) {
        const int number = std::stoi(args[i]);
        HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, sc::EventName(number, args[0]).c_str());
        if (!h) return number;
        CloseHandle(h);
    }
    return 0;
}

int OpenInAnotherProcess(const std::string& key, const std::vector<int>& numbers) {
    std::vector<std::string> args{key};
    for (int n : numbers) args.push_back(std::to_string(n));
    zuvo::test::ChildProcess child("svc_open_session_events", args);
    return child.Wait();
}

bool HitsValueAbsent() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
    DWORD type = 0, data = 0, size = sizeof data;
    const LONG rc = RegQueryValueExW(key, u"Send Track Hits Eng", nullptr, &type, reinterpret_cast<BYTE*>(&data),
                                     &size);
    RegCloseKey(key);
    return rc != ERROR_SUCCESS;
}

// The session's key is a braced GUID text.
bool LooksLikeSessionKey(const std::string& key) {
    if (key.size() != 38 || key.front() != '{' || key.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const char c = key[i];
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

TEST(ClientSessions, OpenCheckRegisterAndCloseOnARunningEngine) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    ze::CZuvoEngInt& core = sc::Core();

    // Without "Send Track Hits Eng" the start sends no hit and leaves it absent.
    EXPECT_TRUE(HitsValueAbsent());

    // Two sessions of one client key: two keys, both valid, counted.
    const std::string first = sc::OpenSession("sdk-client", false);
    const std::string second = sc::OpenSession("sdk-client", false);
    EXPECT_TRUE(LooksLikeSessionKey(first)) << first;
    EXPECT_NE(first, second);
    ze::CGeneralInfo info;
    ASSERT_TRUE(core.GetGeneralInfo(sc::Key(second), &info));
    EXPECT_EQ(info.GetNumOfClients(), 2);
    // The trace names the client key and a tag of the session key, never the key.
    const TraceKey opened{0, 219, 807, std::vector<std::string>{"sdk-client", ze::CClientSessions::KeyTag(first)}};
    EXPECT_TRUE(engine.Traces().Seen(opened));
    for (const auto& record : engine.Traces().Records())
        for (const auto& field : record.payload) EXPECT_EQ(field.find(first), std::string::npos);
    // An empty client key opens one too.
    const std::string anonymous = sc::OpenSession("", false);
    EXPECT_TRUE(LooksLikeSessionKey(anonymous));

    // Registration: the public events, which another process opens by their
    // "Global\" names; twice is one registration.
    ASSERT_TRUE(sc::Register(first));
    ASSERT_TRUE(sc::Register(first));
    EXPECT_EQ(sc::EventsThatExist(first), 7u);
    EXPECT_EQ(OpenInAnotherProcess(first, sc::PublicEventNumbers()), 0);
    EXPECT_EQ(OpenInAnotherProcess(first, {10}), 10);
    ze::CErrorCode unregistered;
    EXPECT_TRUE(core.UnRegisterCallbacks(sc::Key(first), &unregistered));
    EXPECT_EQ(sc::EventsThatExist(first), 0u);
    EXPECT_FALSE(core.UnRegisterCallbacks(sc::Key(first), &unregistered));
    EXPECT_EQ(unregistered.GetErrorCode(), ze::ERROR_CODE_NONE);

    // The product's internal session has all 17, and passes the check of
    // every internal operation (what each then answers is its own test's).
    const std::string internal = sc::OpenInternalSession();
    ASSERT_TRUE(sc::Register(internal));
    EXPECT_EQ(sc::EventsThatExist(internal), 17u);
    std::vector<int> all = sc::PublicEventNumbers();
    all.insert(all.end(), sc::InternalEventNumbers().begin(), sc::InternalEventNumbers().end());
    EXPECT_EQ(OpenInAnotherProcess(internal, all), 0);
    const ze::EOperationAccess internalOnly = ze::EOperationAccess::Internal;
    size_t internalOps = 0;
    for (const sc::SOutcome& o : sc::CallEvery(internal, true, &internalOnly)) {
        ++internalOps;
        // Empty preferences pass the session's check and are then refused
        // for their absent (0) time-outs.
        const bool preferences = std::string(o.name) == "IntSetPreferences";
        EXPECT_EQ(o.code, preferences ? ze::ERROR_CODE_INVALID_INPUT : ze::ERROR_CODE_NONE) << o.name;
    }
    EXPECT_EQ(internalOps, 39u);
    // A public session gets the key refusal from each of them.
    for (const sc::SOutcome& o : sc::CallEvery(second, true, &internalOnly)) {
        EXPECT_FALSE(o.result) << o.name;
        EXPECT_EQ(o.code, ze::ERROR_CODE_KEY_NOT_VALID) << o.name;
    }
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 220, 805, std::vector<std::string>{"IntKeepAlive"}}));

    // An internal session only with the product's key.
    {
        ze::CIntKey in;
        in.SetIntKey("sdk-client");
        in.SetIsInternal(true);
        ze::CIntKey out;
        EXPECT_FALSE(core.Init(in, &out));
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
        EXPECT_FALSE(out.IsExistIntKey());
        EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 219, 806, std::vector<std::string>{"sdk-client"}}));
    }

    // Refused keys, every operation: unknown, empty; a null output.
    for (const std::string& bad : {std::string("{00000000-0000-0000-0000-000000000000}"), std::string()}) {
        for (const sc::SOutcome& o : sc::CallEvery(bad, true, nullptr)) {
            EXPECT_FALSE(o.result) << o.name;
            EXPECT_EQ(o.code, ze::ERROR_CODE_KEY_NOT_VALID) << o.name;
        }
    }
    for (const sc::SOutcome& o : sc::CallEvery(second, false, nullptr)) EXPECT_FALSE(o.result) << o.name;
    {
        ze::CIntKey in;
        EXPECT_FALSE(core.Init(in, nullptr));
        EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 219, 805, std::vector<std::string>{"Init"}}));
    }

    // A key is its caller's: under another caller it is unknown, and that
    // caller's DeInit leaves it alone.
    std::string owned;
    {
        ze::CClientSessions::CallerScope caller(7);
        owned = sc::OpenSession("sdk-client", false);
        ASSERT_TRUE(sc::Register(owned));
    }
    {
        ze::CClientSessions::CallerScope caller(8);
        ze::CErrorCode out;
        EXPECT_FALSE(core.KeepAlive(sc::Key(owned), &out));
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
        EXPECT_FALSE(core.UnRegisterCallbacks(sc::Key(owned), &out));
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
        EXPECT_TRUE(core.DeInit(sc::Key(owned), &out));
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_NONE);
    }
    // In-process calls (no caller named) are not its caller either.
    {
        ze::CErrorCode out;
        EXPECT_FALSE(core.KeepAlive(sc::Key(owned), &out));
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
    }
    {
        ze::CClientSessions::CallerScope caller(7);
        ze::CErrorCode out;
        EXPECT_TRUE(core.KeepAlive(sc::Key(owned), &out));
        EXPECT_EQ(sc::EventsThatExist(owned), 7u);
    }

    // A caller that went away: its sessions and events go, the others' stay.
    std::string otherOwned;
    {
        ze::CClientSessions::CallerScope caller(7);
        sc::OpenSession("sdk-client", false);
    }
    {
        ze::CClientSessions::CallerScope caller(9);
        otherOwned = sc::OpenSession("sdk-client", false);
        ASSERT_TRUE(sc::Register(otherOwned));
    }
    ASSERT_TRUE(core.GetGeneralInfo(sc::Key(second), &info));
    const int before = info.GetNumOfClients();
    EXPECT_EQ(ze::CClientSessions::GetInstance().CloseSessionsOf(7), 2u);
    ASSERT_TRUE(core.GetGeneralInfo(sc::Key(second), &info));
    EXPECT_EQ(info.GetNumOfClients(), before - 2);
    EXPECT_EQ(sc::EventsThatExist(owned), 0u);
    EXPECT_EQ(sc::EventsThatExist(otherOwned), 7u);
    {
        ze::CClientSessions::CallerScope caller(9);
        ze::CErrorCode out;
        EXPECT_TRUE(core.KeepAlive(sc::Key(otherOwned), &out));
    }
    {
        ze::CClientSessions::CallerScope caller(7);
        ze::CErrorCode out;
        EXPECT_FALSE(core.KeepAlive(sc::Key(owned), &out));
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
    }

    // Sessions per caller and per user are bounded: an Init past either is
    // refused as a request the engine does not take, and closed sessions
    // make room again; calls inside the process have no bound.
    {
        const auto init = [&](uint64_t caller, ze::EERROR_CODE& code) {
            ze::CClientSessions::CallerScope scope(caller, 4242);
            ze::CIntKey in, out;
            in.SetIntKey("many");
            const bool opened = core.Init(in, &out);
            code = out.GetErrorCode();
            return opened;
        };
        ze::EERROR_CODE code = ze::ERROR_CODE_NONE;
        for (size_t i = 0; i < ze::CClientSessions::kMaxSessionsPerConnection; ++i) ASSERT_TRUE(init(100, code)) << i;
        EXPECT_FALSE(init(100, code));
        EXPECT_EQ(code, ze::ERROR_CODE_INVALID_INPUT);
        const uint64_t connections = ze::CClientSessions::kMaxSessionsPerUser /
                                     ze::CClientSessions::kMaxSessionsPerConnection;
        for (uint64_t c = 101; c < 100 + connections; ++c)
            for (size_t i = 0; i < ze::CClientSessions::kMaxSessionsPerConnection; ++i) ASSERT_TRUE(init(c, code)) << c;
        EXPECT_FALSE(init(100 + connections, code));
        EXPECT_EQ(code, ze::ERROR_CODE_INVALID_INPUT);
        EXPECT_FALSE(sc::OpenSession("in-process", false).empty());
        EXPECT_EQ(ze::CClientSessions::GetInstance().CloseSessionsOf(100),
                  ze::CClientSessions::kMaxSessionsPerConnection);
        EXPECT_TRUE(init(100 + connections, code));
        for (uint64_t c = 100; c <= 100 + connections; ++c) ze::CClientSessions::GetInstance().CloseSessionsOf(c);
    }

    // DeInit of a registered session takes its events; of an unknown key
    // (twice) it answers true.
    ASSERT_TRUE(sc::Register(first));
    EXPECT_EQ(sc::EventsThatExist(first), 7u);
    for (int i = 0; i < 3; ++i) {
        ze::CErrorCode out;
        EXPECT_TRUE(core.DeInit(sc::Key(first), &out)) << i;
        EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_NONE) << i;
    }
    EXPECT_EQ(sc::EventsThatExist(first), 0u);
    ze::CErrorCode gone;
    EXPECT_FALSE(core.KeepAlive(sc::Key(first), &gone));
    EXPECT_EQ(gone.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
    const std::string tag = ze::CClientSessions::KeyTag(first);
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 219, 808, std::vector<std::string>{tag, tag}}));

    EXPECT_FALSE(scenario.WaitForWebRequest("sid=510", 0));
    EXPECT_TRUE(engine.Stop());
}

// The check's first rules need no engine: not started comes before a
// missing output, and a missing output before the session.
TEST(ClientSessions, TheCheckRefusesAStoppedEngineBeforeAMissingOutput) {
    const ze::CErrorCode output;
    struct Case {
        bool started;
        const void* output;
        ze::EERROR_CODE expected;
    } cases[] = {
        {false, nullptr, ze::ERROR_CODE_NOT_INIT},
        {false, &output, ze::ERROR_CODE_NOT_INIT},
        {true, nullptr, ze::ERROR_CODE_INVALID_INPUT},
    };
    for (const Case& c : cases)
        for (bool internalOnly : {false, true})
            EXPECT_EQ(ze::utils::CheckInput(c.started, "any", true, c.output, internalOnly), c.expected)
                << c.started << " " << (c.output != nullptr) << " " << internalOnly;
}

// The host names each call's caller and user; a session's events are made
// for the user that opened it, and calls without a scope are the process's own.
TEST(ClientSessions, CallerScopesNameTheCallerAndItsUserAndNest) {
    using Sessions = ze::CClientSessions;
    EXPECT_EQ(Sessions::CurrentCaller(), 0u);
    EXPECT_EQ(Sessions::CurrentUser(), static_cast<uint32_t>(geteuid()));
    {
        Sessions::CallerScope outer(41, 1234);
        EXPECT_EQ(Sessions::CurrentCaller(), 41u);
        EXPECT_EQ(Sessions::CurrentUser(), 1234u);
        {
            Sessions::CallerScope inner(42);
            EXPECT_EQ(Sessions::CurrentCaller(), 42u);
            EXPECT_EQ(Sessions::CurrentUser(), static_cast<uint32_t>(geteuid()));
        }
        EXPECT_EQ(Sessions::CurrentCaller(), 41u);
        EXPECT_EQ(Sessions::CurrentUser(), 1234u);
    }
    EXPECT_EQ(Sessions::CurrentCaller(), 0u);
}

}  // namespace client_sessions_test
