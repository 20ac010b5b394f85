// The proxy's rules against the live service: which failures bind again and
// repeat (and so lose the sessions of the old connection) and which are
// final, and how the service's start polls the service manager.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CZuvoEngParser.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"

namespace serviceproxy_retry_test {

namespace cs = clientapi_scenario;
namespace ze = zuvo::zuvoeng;

ze::CIntKey KeyValue(const std::string& key) {
    ze::CIntKey value;
    value.SetIntKey(key);
    return value;
}

std::string OpenSession(ze::CZuvoEngInt& proxy) {
    ze::CIntKey in;
    in.SetIntKey("sdk-retry-client");
    in.SetIsInternal(false);
    ze::CIntKey opened;
    return proxy.Init(in, &opened) ? opened.GetIntKey() : "";
}

// Whether the engine still knows the session.
bool Knows(ze::CZuvoEngInt& proxy, const std::string& key) {
    ze::CZuvoVersion version;
    return proxy.GetZuvoVersion(KeyValue(key), &version);
}

bool SetStartType(DWORD startType) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_CHANGE_CONFIG);
    const bool changed = service && ChangeServiceConfigW(service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return changed;
}

// Warden's program as its entry names it; "" when it cannot be read.
std::u16string BinaryPath() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return {};
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_QUERY_CONFIG);
    std::u16string path;
    DWORD needed = 0;
    if (service) QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<unsigned char> buf(needed ? needed : 1);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data());
    if (service && QueryServiceConfigW(service, config, needed, &needed) && config->lpBinaryPathName)
        path = config->lpBinaryPathName;
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return path;
}

bool SetBinaryPath(const char16_t* path) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_CHANGE_CONFIG);
    const bool changed = service &&
                         ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, path,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return changed;
}

ZUVO_CHILD_ROLE(clientapi_start_polls) {
    using Counts = cs::ServiceCallCounts;
    // A disabled service is asked to start once a poll until the polls are
    // used up.
    CLIENTAPI_CHECK(SetStartType(SERVICE_DISABLED), 10);
    Counts::Install();
    CLIENTAPI_CHECK(!ze::CZuvoEngInt::StartZuvoEngService(3000), 11);
    CLIENTAPI_CHECK(Counts::starts == 3 && Counts::queries == 4, 12);
    CLIENTAPI_CHECK(SetStartType(SERVICE_DEMAND_START), 13);
    // A service that stops again as soon as it is started is started once,
    // and the wait ends instead of starting it again poll after poll.
    const std::u16string program = BinaryPath();
    CLIENTAPI_CHECK(!program.empty() && SetBinaryPath(u"/bin/false"), 20);
    Counts::Install();
    CLIENTAPI_CHECK(!ze::CZuvoEngInt::StartZuvoEngService(10000), 21);
    CLIENTAPI_CHECK(Counts::starts == 1, 22);
    CLIENTAPI_CHECK(SetBinaryPath(program.c_str()), 23);
    Counts::Remove();
    CLIENTAPI_CHECK(ze::CZuvoEngInt::StartZuvoEngService(120000), 14);
    CLIENTAPI_CHECK(cs::WardenState() == SERVICE_RUNNING, 15);

    // Running: one query, no start. Under one second: no query at all.
    Counts::Install();
    CLIENTAPI_CHECK(ze::CZuvoEngInt::StartZuvoEngService(5000), 16);
    CLIENTAPI_CHECK(Counts::queries == 1 && Counts::starts == 0, 17);
    Counts::Install();
    CLIENTAPI_CHECK(!ze::CZuvoEngInt::StartZuvoEngService(999), 18);
    CLIENTAPI_CHECK(Counts::queries == 0 && Counts::starts == 0, 19);
    Counts::Remove();
    return 0;
}

ZUVO_CHILD_ROLE(clientapi_retry_rule) {
    ze::CZuvoEngInt& proxy = ze::CZuvoEngInt::GetInstance();
    struct Case {
        const char* what;
        std::function<bool(const std::string& key)> call;  // must answer false
        bool sessionKept;                                  // no rebind: the session of this connection lives on
    };
    const std::vector<Case> cases = {
        {"an engine refusal of an unknown key",
         [&](const std::string&) {
             ze::CZuvoStatus status;
             const bool answered = proxy.GetZuvoStatus(KeyValue("{no-such-session}"), &status);
             // The refusal's answer is decoded: the engine's error code.
             return answered || status.GetErrorCode() != ze::ERROR_CODE_KEY_NOT_VALID;
         },
         true},
        {"an engine refusal of an internal operation",
         [&](const std::string& key) {
             ze::CLoginState state;
             return proxy.IntGetLoginState(KeyValue(key), &state);
         },
         true},
        {"an input the service cannot decode",
         [&](const std::string&) {
             CComVariant in;
             CComVariant out;
             return proxy.CallFunction(ze::CZuvoEngInt::ENGINE_OP_GetZuvoStatus, in, &out);
         },
         true},
        {"an operation number above 66",
         [&](const std::string& key) {
             CComVariant in;
             CComVariant out;
             if (!ze::CZuvoEngParser::IntKeyToVariant(KeyValue(key), &in)) return true;
             return proxy.CallFunction(67, in, &out);
         },
         false},
        {"a negative operation number",
         [&](const std::string& key) {
             CComVariant in;
             CComVariant out;
             if (!ze::CZuvoEngParser::IntKeyToVariant(KeyValue(key), &in)) return true;
             return proxy.CallFunction(-1, in, &out);
         },
         false},
    };
    int code = 20;
    for (const Case& c : cases) {
        const std::string key = OpenSession(proxy);
        if (key.empty() || !Knows(proxy, key)) {
            std::fprintf(stderr, "%s: no session\n", c.what);
            return code;
        }
        if (c.call(key)) {
            std::fprintf(stderr, "%s: answered true\n", c.what);
            return code + 1;
        }
        // A rebind makes a new connection, and sessions end with theirs.
        if (Knows(proxy, key) != c.sessionKept) {
            std::fprintf(stderr, "%s: the session %s\n", c.what, c.sessionKept ? "was lost" : "survived");
            return code + 2;
        }
        code += 3;
    }
    // After Terminate nothing binds again.
    proxy.Terminate();
    CLIENTAPI_CHECK(OpenSession(proxy).empty(), 90);
    CLIENTAPI_CHECK(ze::CZuvoEngInt::NeedToTerminate, 91);
    return 0;
}

TEST(ServiceProxyRules, StartPollsOnceASecondAndQueriesARunningServiceOnce) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin(false)) return;
    EXPECT_EQ(cs::RunClient("clientapi_start_polls"), 0);
    EXPECT_TRUE(cs::StopWarden());
}

TEST(ServiceProxyRules, OnlyTransportFailuresBindAgainAndRepeat) {
    cs::WardenTest test(std::nullopt);
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("clientapi_retry_rule"), 0);
    EXPECT_TRUE(cs::StopWarden());
}

}  // namespace serviceproxy_retry_test
