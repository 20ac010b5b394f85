// Speed goals of the web client and the VARIANT tree encoding:
// - a GET of a 1 MiB body through SendHTTPReq from a fast loopback server in
//   this process (BM_SendHTTPReqGet1MiB) takes at most 1.2 times libcurl
//   itself doing the same GET the fastest way it can
//   (BM_LibcurlGet1MiBLargeBuffer: a new easy handle per request with a
//   512 KiB receive buffer, the body written into one new buffer of the
//   body's size, as SendHTTPReq hands one out). BM_LibcurlGet1MiB, libcurl
//   with its default 16 KiB receive buffer, is shown beside them. Run them
//   interleaved:
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//   Heap: each side allocates the caller's 1 MiB body buffer per request
//   (and libcurl its receive buffer); glibc hands such blocks out with mmap,
//   so every request faults in fresh pages on both sides alike. The rows
//   give wall time (UseRealTime) and CPU time; compare both: the server
//   thread's work is in neither side's CPU time.
// - encode + decode of a field matrix of 100 rows x 2 columns (field number,
//   string) through the binary form that out-of-process calls carry (goal:
//   over 50,000 per second).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "CZuvoHTTP.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"
#include "platform/VariantCodec.h"
#include "support/FastServer.h"

namespace {

constexpr size_t kBodyBytes = 1u << 20;

FastServer& Server() {
    static FastServer server(kBodyBytes);
    return server;
}

void BM_SendHTTPReqGet1MiB(benchmark::State& state) {
    auto& server = Server();
    CZuvoHTTP http;
    for (auto _ : state) {
        BYTE* body = nullptr;
        DWORD length = 0;
        EZuvoHTTPReturnCode r = http.SendHTTPReq(nullptr, eHTTPReqBody, u"127.0.0.1", u"/bytes", nullptr, server.Port(),
                                                 nullptr, nullptr, 10000, nullptr, &body, &length, false);
        if (r != eHTTPSuccess || length != kBodyBytes + 1) state.SkipWithError("GET failed");
        delete[] body;
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}
BENCHMARK(BM_SendHTTPReqGet1MiB)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The body of one baseline GET: one buffer of the announced length.
struct CurlBody {
    char* data = nullptr;
    size_t size = 0;
    size_t used = 0;
};

size_t CurlWrite(char* data, size_t size, size_t n, void* user) {
    auto* body = static_cast<CurlBody*>(user);
    size_t bytes = size * n;
    if (body->used + bytes > body->size) return 0;
    std::memcpy(body->data + body->used, data, bytes);
    body->used += bytes;
    return bytes;
}

// One libcurl GET per iteration, with the given receive buffer (0: libcurl's
// default).
void LibcurlGet1MiB(benchmark::State& state, long receiveBuffer) {
    std::string url = "http://127.0.0.1:" + std::to_string(Server().Port()) + "/bytes";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        CURL* e = curl_easy_init();
        if (receiveBuffer) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, receiveBuffer);
        // The caller's buffer of the result, as SendHTTPReq hands one out.
        CurlBody body;
        body.size = kBodyBytes + 1;
        body.data = new char[body.size];
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, CurlWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        CURLcode rc = curl_easy_perform(e);
        if (rc != CURLE_OK || body.used != kBodyBytes) state.SkipWithError("libcurl GET failed");
        curl_easy_cleanup(e);
        delete[] body.data;
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
}

void BM_LibcurlGet1MiBLargeBuffer(benchmark::State& state) { LibcurlGet1MiB(state, 512 * 1024); }
BENCHMARK(BM_LibcurlGet1MiBLargeBuffer)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LibcurlGet1MiB(benchmark::State& state) { LibcurlGet1MiB(state, 0); }
BENCHMARK(BM_LibcurlGet1MiB)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A field matrix as the engine interface carries it: row i holds (VT_I4 i,
// VT_BSTR value).
VARIANT Matrix(LONG rows) {
    SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(rows), 0}, {2, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, b);
    for (LONG i = 0; i < rows; ++i) {
        VARIANT number, text;
        VariantInit(&number);
        VariantInit(&text);
        number.vt = VT_I4;
        number.lVal = i;
        std::u16string s = u"field value " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u" 00:11:22:33";
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        LONG at0[2] = {i, 0}, at1[2] = {i, 1};
        SafeArrayPutElement(psa, at0, &number);
        SafeArrayPutElement(psa, at1, &text);
        VariantClear(&text);
    }
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = psa;
    return v;
}

void BM_VariantMatrixEncodeDecode(benchmark::State& state) {
    VARIANT matrix = Matrix(100);
    std::vector<uint8_t> bytes;
    bytes.reserve(8192);
    for (auto _ : state) {
        bytes.clear();
        zuvo::com::EncodeVariant(matrix, bytes);
        VARIANT back;
        VariantInit(&back);
        if (FAILED(zuvo::com::DecodeVariant(bytes.data(), bytes.size(), &back))) state.SkipWithError("decode failed");
        VariantClear(&back);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    VariantClear(&matrix);
}
BENCHMARK(BM_VariantMatrixEncodeDecode);

}  // namespace

ZUVO_BENCH_MAIN();
