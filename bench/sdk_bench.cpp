// Speed goals of the public SDK against Warden running as a service (run
// interleaved: --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true;
// medians, wall and CPU both reported):
// - ZuvoGetStatus through the SDK (BM_SdkGetStatus: the session check, the
//   request's field matrix, the call to Warden, the engine's answer decoded
//   and converted) takes at most 1.2 times one call to an echo object of
//   another process that takes and gives VARIANTs of the same sizes
//   (BM_Baseline_EchoCallSameSizes);
// - a connection-mode change from the signal of the session's named event
//   (what the engine's client-event channel does) to the client's callback,
//   which the SDK calls after querying the mode once
//   (BM_ModeChangeToCallback), takes at most 1.3 times a named event waking
//   a thread of ours that makes one echo call for the mode and decodes the
//   answer as the SDK does (BM_Baseline_NamedEventWakeAndEcho).
// The benchmark runs in a machine root of its own without a Wi-Fi adapter,
// every outside host pointed at a port of loopback where nothing listens;
// the echo object is this program again, activated as a local server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CallbackEventName.h"
#include "CPartnerApiSingleton.h"
#include "CZuvoEngParser.h"
#include "PartnerApi.h"
#include "platform/AtlBase.h"
#include "platform/Dispatch.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "zuvoeng/ZuvoEngValues.h"
#include "support/DispatchObject.h"
#include "support/FullStatus.h"
#include "support/LocalServerClass.h"
#include "support/OutsideHosts.h"
#include "support/RunAndWait.h"
#include "WardenServiceState.h"

namespace {

namespace ze = zuvo::zuvoeng;

constexpr const char* kServerFlag = "--zuvo-bench-sdk-echo";
// {5C0E9A41-2B7D-4E18-9F36-A1D4C8E2B705}
constexpr CLSID kEchoClsid = {0x5C0E9A41, 0x2B7D, 0x4E18, {0x9F, 0x36, 0xA1, 0xD4, 0xC8, 0xE2, 0xB7, 0x05}};

// The engine's answer to GetZuvoStatus as the echo gives it: every field present.
bool StatusAnswer(VARIANT* out) { return ze::CZuvoEngParser::ZuvoStatusToVariant(zuvo::bench::FullStatus(), out); }

constexpr DISPID kEchoStatus = 1;
constexpr DISPID kEchoMode = 2;  // the connection mode, as the engine answers it

class EchoObject final : public zuvo::bench::DispatchObject {
public:
    EchoObject() {
        StatusAnswer(&m_answer);
        ze::CConnectionMode mode;
        mode.SetConnectionMode(static_cast<ze::ECONNECTION_MODE>(1));
        ze::CZuvoEngParser::ConnectionModeToVariant(mode, &m_mode);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        return VariantCopy(result, id == kEchoMode ? &m_mode : &m_answer);
    }

private:
    ~EchoObject() override = default;
    CComVariant m_answer;
    CComVariant m_mode;
};

// The echo class until the machine root is removed.
int RunEchoServer() { return zuvo::bench::ServeClassWhileRootExists<EchoObject>(kEchoClsid); }

// ---- the client ----

IDispatch* g_echo = nullptr;
CComVariant g_echoRequest;  // an IntKey matrix with the session's key: the size GetZuvoStatus sends

// Callbacks seen, for the waits of the benchmarks.
std::atomic<unsigned> g_modeCallbacks{0};
std::atomic<unsigned> g_echoWakes{0};

void OnMode(eZuvoConnectionMode) {
    g_modeCallbacks.fetch_add(1, std::memory_order_release);
    g_modeCallbacks.notify_all();
}

bool EchoCall() {
    DISPPARAMS params{&g_echoRequest, nullptr, 1, 0};
    CComVariant out;
    return SUCCEEDED(
        g_echo->Invoke(kEchoStatus, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr, nullptr));
}

// The baseline's side of a mode change: the mode asked for and decoded, as
// the SDK decodes the engine's answer before its callback.
std::atomic<int> g_echoedMode{0};
bool ModeEchoCall() {
    DISPPARAMS params{&g_echoRequest, nullptr, 1, 0};
    CComVariant out;
    ze::CConnectionMode mode;
    if (FAILED(g_echo->Invoke(kEchoMode, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr,
                              nullptr)) ||
        !ze::CZuvoEngParser::ConnectionModeFromVariant(out, &mode))
        return false;
    g_echoedMode.store(static_cast<int>(mode.GetConnectionMode()), std::memory_order_relaxed);
    return true;
}

void BM_SdkGetStatus(benchmark::State& state) {
    for (auto _ : state) {
        ZuvoStatus status{};
        if (!ZuvoGetStatus(&status)) {
            state.SkipWithError("ZuvoGetStatus failed");
            break;
        }
        benchmark::DoNotOptimize(status);
    }
}

void BM_Baseline_EchoCallSameSizes(benchmark::State& state) {
    for (auto _ : state) {
        if (!EchoCall()) {
            state.SkipWithError("echo call failed");
            break;
        }
    }
}

HANDLE g_modeEvent = nullptr;
HANDLE g_wakeEvent = nullptr;

void BM_ModeChangeToCallback(benchmark::State& state) {
    for (auto _ : state) {
        const unsigned before = g_modeCallbacks.load(std::memory_order_acquire);
        SetEvent(g_modeEvent);
        g_modeCallbacks.wait(before, std::memory_order_acquire);
    }
}

void BM_Baseline_NamedEventWakeAndEcho(benchmark::State& state) {
    for (auto _ : state) {
        const unsigned before = g_echoWakes.load(std::memory_order_acquire);
        SetEvent(g_wakeEvent);
        g_echoWakes.wait(before, std::memory_order_acquire);
    }
}

BENCHMARK(BM_SdkGetStatus)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_EchoCallSameSizes)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ModeChangeToCallback)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_NamedEventWakeAndEcho)->MeasureProcessCPUTime()->UseRealTime();

bool WaitForWardenStopped(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const DWORD state = zuvo::test::WardenState();
        if (state == SERVICE_STOPPED || state == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits for Warden to stop after the last session; told to stop when it
// does not by itself.
bool StopWarden() {
    if (WaitForWardenStopped(20)) return true;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, u"Warden", SERVICE_STOP) : nullptr;
    SERVICE_STATUS status{};
    if (service) ControlService(service, SERVICE_CONTROL_STOP, &status);
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return WaitForWardenStopped(60);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kServerFlag) == 0) return RunEchoServer();
    BenchFolder root;
    zuvo::bench::PointOutsideHostsAtNothing();
    const std::string self = zuvo::bench::SelfPath();
    const std::string folder = self.substr(0, self.rfind('/'));
    if (self.empty() || !zuvo::bench::RegisterLocalServer(kEchoClsid, self, kServerFlag)) return 2;
    if (zuvo::bench::RunAndWait({folder + "/warden", "-Service"}) != 0) {
        std::fprintf(stderr, "Warden cannot be registered as a service\n");
        return 2;
    }
    ZuvoSetConnectionModeChangedCallback(&OnMode);
    if (!ZuvoInit("bench-client")) {
        std::fprintf(stderr, "ZuvoInit failed\n");
        return 3;
    }
    const std::string key = CPartnerApiSingleton::GetInstance().SessionKey();
    g_modeEvent = CreateEventW(nullptr, FALSE, FALSE, zuvo::test::CallbackEventName(9, key).c_str());

    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(CoCreateInstance(kEchoClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&g_echo))))
        return 4;
    ze::CIntKey request;
    request.SetIntKey(key);
    if (!ze::CZuvoEngParser::IntKeyToVariant(request, &g_echoRequest)) return 4;
    // The baseline's waiting thread: woken by a named event, one echo call.
    g_wakeEvent = CreateEventW(nullptr, FALSE, FALSE, u"Global\\zuvo-bench-sdk-wake");
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread waiter([stop] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const HANDLE handles[2] = {g_wakeEvent, stop};
        while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
            ModeEchoCall();
            g_echoWakes.fetch_add(1, std::memory_order_release);
            g_echoWakes.notify_all();
        }
    });

    benchmark::Initialize(&argc, argv);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();

    SetEvent(stop);
    waiter.join();
    g_echo->Release();
    CloseHandle(g_modeEvent);
    CloseHandle(g_wakeEvent);
    CloseHandle(stop);
    ZuvoTerminate();  // the last session: Warden stops
    // Warden stopped before the root goes (its last status write must not
    // find a half-removed root); the echo process ends once the root is gone.
    if (!StopWarden()) std::fprintf(stderr, "Warden did not stop; its root is removed all the same\n");
    return measured ? 0 : 1;
}
