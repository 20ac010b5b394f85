// What the engine core's scenarios share: their machines, sessions opened
// through the engine core, the machine's control tool and the named events
// of a session.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZuvoEngInt.h"
#include "CallbackEventName.h"
#include "NCommonExports.h"
#include "RunProgram.h"
#include "platform/MachineModel.h"
#include "EngineMachines.h"
#include "platform/Sync.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace service_scenario {

namespace ze = zuvo::zuvoeng;

// One Wi-Fi adapter and an open network with the internet behind it, and
// only a wired adapter: the engine tests' own machines.
inline constexpr const char* kOneOpenNetwork = zuvo::test::machines::kOneWifiAdapter;
inline constexpr const char* kNoWifiAdapter = zuvo::test::machines::kNoWifiAdapter;

inline constexpr const char* kWifiGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

// A stored profile of the Wi-Fi adapter for the network `name`, with the
// profile's <security> element given whole.
inline std::string StoredProfile(const std::string& name, const std::string& security) {
    return R"({"iface": ")" + std::string(kWifiGuid) + R"(", "name": ")" + name +
           R"(", "xml": "<WLANProfile xmlns=\"urn:zuvo:platform:wlan:profile:v1\"><name>)" + name +
           R"(</name><SSIDConfig><SSID><name>)" + name +
           R"(</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual</connectionMode><autoSwitch>false</autoSwitch><MSM>)" +
           security + R"(</MSM></WLANProfile>"})";
}

inline ze::CZuvoEngInt& Core() { return ze::CZuvoEngInt::GetInstance(); }

inline ze::CIntKey Key(const std::string& key) {
    ze::CIntKey value;
    value.SetIntKey(key);
    return value;
}

// A new session's key; empty (with a test failure) when Init refused.
inline std::string OpenSession(const std::string& clientKey, bool internal) {
    ze::CIntKey in;
    in.SetIntKey(clientKey);
    in.SetIsInternal(internal);
    ze::CIntKey out;
    EXPECT_TRUE(Core().Init(in, &out)) << clientKey;
    EXPECT_EQ(out.GetErrorCode(), ze::ERROR_CODE_NONE);
    return out.GetIntKey();
}

// The product's own programs' session, internal.
inline std::string OpenInternalSession() { return OpenSession(NCommonExports::BUILT_IN_CLIENT_KEY, true); }

inline bool Register(const std::string& key) {
    ze::CErrorCode out;
    return Core().RegisterCallbacks(Key(key), &out);
}

// Runs the machine's control tool; whether it succeeded.
inline bool Machine(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(ZUVO_BIN_DIR) + "/zuvo-machine"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int exitCode = zuvo::test::RunProgram(argv).exitCode;
    EXPECT_EQ(exitCode, 0) << args.at(0);
    return exitCode == 0;
}

// The BSSID of the access point the Wi-Fi adapter is joined to, as the
// machine knows it ("" when none).
inline std::string JoinedBssid() {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& a : model->adapters)
        if (a.kind == "wifi" && a.state == 3) return zuvo::sim::MacText(a.bssid);
    return "";
}

// The name of a session's event number n, as client programs open it.
inline std::u16string EventName(int number, const std::string& sessionKey) {
    return zuvo::test::CallbackEventName(number, sessionKey);
}

// Whether the session's event n exists (someone holds it).
inline bool EventExists(int number, const std::string& sessionKey) {
    HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, EventName(number, sessionKey).c_str());
    if (!h) return false;
    CloseHandle(h);
    return true;
}

// The event numbers of every session, and those of internal sessions only.
inline const std::vector<int>& PublicEventNumbers() {
    static const std::vector<int> numbers{1, 2, 3, 4, 5, 7, 9};
    return numbers;
}
inline const std::vector<int>& InternalEventNumbers() {
    static const std::vector<int> numbers{10, 11, 12, 13, 15, 16, 18, 20, 21, 22};
    return numbers;
}

// How many of the session's events exist.
inline size_t EventsThatExist(const std::string& sessionKey) {
    size_t n = 0;
    for (int number : PublicEventNumbers()) n += EventExists(number, sessionKey) ? 1 : 0;
    for (int number : InternalEventNumbers()) n += EventExists(number, sessionKey) ? 1 : 0;
    return n;
}

// One operation's answer.
struct SOutcome {
    const char* name;
    ze::EOperationAccess access;
    bool result;
    bool codePresent;
    ze::EERROR_CODE code;
};

// Calls every operation of the table but Init and DeInit with the key and a
// fresh output (or none), for those of the given access or all (access
// null). Only for answers that do nothing: refused keys, a stopped engine.
inline std::vector<SOutcome> CallEvery(const std::string& key, bool withOutput, const ze::EOperationAccess* only) {
    std::vector<SOutcome> outcomes;
#define SERVICE_SCENARIO_CALL(id, Name, In, Out, Access)                                                               \
    if (std::string(#Name) != "Init" && std::string(#Name) != "DeInit" &&                                              \
        (!only || *only == ze::EOperationAccess::Access)) {                                                            \
        ze::C##In in;                                                                                                  \
        in.SetIntKey(key);                                                                                             \
        ze::C##Out out;                                                                                                \
        const bool result = Core().Name(in, withOutput ? &out : nullptr);                                              \
        outcomes.push_back({#Name, ze::EOperationAccess::Access, result, out.IsExistErrorCode(), out.GetErrorCode()}); \
    }
    ZUVO_ENG_OPERATIONS(SERVICE_SCENARIO_CALL)
#undef SERVICE_SCENARIO_CALL
    return outcomes;
}

}  // namespace service_scenario
