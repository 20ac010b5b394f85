// Speed goals of COM calls across processes:
// - one call with 64 bytes in (a 32-character string) and 4 KiB out (a
//   2,048-character string) through CoCreateInstance's proxy to an object of
//   another process (BM_ComCall), against a round trip of the very same
//   encoded request and reply frames over a plain blocking Unix socket to
//   the same process (BM_Baseline_SocketRoundTrip): goal at most 2x;
// - the same with 8 client threads, each with its own object, against 8
//   threads on 8 plain sockets (BM_ComCall8Threads against
//   BM_Baseline_SocketRoundTrip8Threads): goal at most 2x per call.
// Real and CPU time are both reported. Run the pairs interleaved, and read
// the medians:
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// The benchmark runs in a machine root of its own; its server is this
// program again, activated as the class's local server.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "platform/AtlBase.h"
#include "platform/Bstr.h"
#include "platform/ComWire.h"
#include "platform/Dispatch.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "support/DispatchObject.h"
#include "support/LocalServerClass.h"

namespace {

constexpr const char* kServerFlag = "--zuvo-bench-com-server";
constexpr int kThreads = 8;
constexpr UINT kInChars = 32;     // 64 bytes
constexpr UINT kOutChars = 2048;  // 4 KiB
// {0B7C5E2A-94D1-4C3F-8A6B-2E1D9F0C4B71}
constexpr CLSID kBenchClsid = {0x0B7C5E2A, 0x94D1, 0x4C3F, {0x8A, 0x6B, 0x2E, 0x1D, 0x9F, 0x0C, 0x4B, 0x71}};

VARIANT Text(UINT chars, char16_t c) {
    std::u16string s(chars, c);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), chars);
    return v;
}

// The request and reply frames of one call, as the proxy and the server
// write them.
std::vector<uint8_t> RequestBytes() {
    CComVariant in;
    VARIANT t = Text(kInChars, u'i');
    in.Attach(&t);
    std::vector<uint8_t> f;
    zuvo::com::wire::AppendFrame(f, zuvo::com::wire::Kind::Call, 1, 1, 1, &in);
    return f;
}
std::vector<uint8_t> ReplyBytes() {
    CComVariant out;
    VARIANT t = Text(kOutChars, u'o');
    out.Attach(&t);
    std::vector<uint8_t> f;
    zuvo::com::wire::AppendFrame(f, zuvo::com::wire::Kind::Reply, 1, 1, S_OK, &out);
    return f;
}

bool WriteFull(int fd, const uint8_t* p, size_t n) {
    while (n) {
        ssize_t r = write(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// One length-prefixed frame, read with as few calls as the socket allows
// (what arrived of it at once, then the rest). buf ends up holding exactly
// the frame.
bool ReadFrame(int fd, std::vector<uint8_t>& buf) {
    buf.resize(64 * 1024);
    size_t have = 0, need = 4;
    while (have < need) {
        ssize_t r = read(fd, buf.data() + have, buf.size() - have);
        if (r <= 0) return false;
        have += static_cast<size_t>(r);
        if (need == 4 && have >= 4) {
            need = 4 +
                   (static_cast<uint32_t>(buf[0]) | buf[1] << 8 | buf[2] << 16 | static_cast<uint32_t>(buf[3]) << 24);
            if (need > buf.size()) buf.resize(need);
        }
    }
    buf.resize(need);
    return true;
}

// ---- the server process ----

class BenchObject final : public zuvo::bench::DispatchObject {
public:
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        *result = Text(kOutChars, u'o');
        return S_OK;
    }
};

std::string PlainSocketPath() { return std::string(std::getenv("ZUVO_ROOT")) + "/plain.sock"; }

// The class, and beside it the plain socket that answers each request frame
// with the reply frame's bytes; until the machine root is removed.
int RunServer() {
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = PlainSocketPath();
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 16) != 0) return 2;
    std::thread([listener] {
        const std::vector<uint8_t> reply = ReplyBytes();
        for (;;) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::thread([fd, &reply] {
                std::vector<uint8_t> buf;
                while (ReadFrame(fd, buf) && WriteFull(fd, reply.data(), reply.size())) {
                }
                close(fd);
            }).detach();
        }
    }).detach();
    return zuvo::bench::ServeClassWhileRootExists<BenchObject>(kBenchClsid);
}

// ---- the client ----

IDispatch* g_objects[kThreads];
int g_plain[kThreads];

void ComCall(benchmark::State& state, IDispatch* d) {
    CComVariant in;
    VARIANT t = Text(kInChars, u'i');
    in.Attach(&t);
    for (auto _ : state) {
        DISPPARAMS params{&in, nullptr, 1, 0};
        CComVariant out;
        HRESULT hr = d->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr, nullptr);
        if (FAILED(hr) || SysStringLen(out.bstrVal) != kOutChars) {
            state.SkipWithError("call failed");
            break;
        }
    }
}

void SocketRoundTrip(benchmark::State& state, int fd) {
    const std::vector<uint8_t> request = RequestBytes();
    const size_t replySize = ReplyBytes().size();
    std::vector<uint8_t> buf;
    for (auto _ : state) {
        if (!WriteFull(fd, request.data(), request.size()) || !ReadFrame(fd, buf) || buf.size() != replySize) {
            state.SkipWithError("round trip failed");
            break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
}

void BM_ComCall(benchmark::State& state) { ComCall(state, g_objects[0]); }
void BM_Baseline_SocketRoundTrip(benchmark::State& state) { SocketRoundTrip(state, g_plain[0]); }
void BM_ComCall8Threads(benchmark::State& state) { ComCall(state, g_objects[state.thread_index()]); }
void BM_Baseline_SocketRoundTrip8Threads(benchmark::State& state) {
    SocketRoundTrip(state, g_plain[state.thread_index()]);
}

BENCHMARK(BM_ComCall)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_SocketRoundTrip)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ComCall8Threads)->Threads(kThreads)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_SocketRoundTrip8Threads)->Threads(kThreads)->MeasureProcessCPUTime()->UseRealTime();

int ConnectPlain() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = PlainSocketPath();
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? fd : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kServerFlag) == 0) return RunServer();
    BenchFolder root;
    // The class is this program, activated as a local server.
    const std::string self = zuvo::bench::SelfPath();
    if (self.empty() || !zuvo::bench::RegisterLocalServer(kBenchClsid, self, kServerFlag)) return 2;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int i = 0; i < kThreads; ++i) {
        if (FAILED(CoCreateInstance(kBenchClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                    reinterpret_cast<void**>(&g_objects[i]))))
            return 3;
        if ((g_plain[i] = ConnectPlain()) < 0) return 4;
    }

    benchmark::Initialize(&argc, argv);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();

    for (int i = 0; i < kThreads; ++i) {
        g_objects[i]->Release();
        close(g_plain[i]);
    }
    return measured ? 0 : 1;
}
