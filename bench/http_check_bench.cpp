// Speed goal of one verification check: a check thread's GET of the home
// site with its raw headers and body, through a web client of its own, and
// the judgement of the answer (BM_CheckGetAndJudge) takes at most 1.5 times
// libcurl itself fetching the same URL the fastest way it can and searching
// the body for the same text (BM_Baseline_LibcurlGetAndSearch: a new easy
// handle per request, as each check makes its web client anew, the headers
// and the body collected into buffers, then memmem). Both fetch from one
// fast server in this process, a page of 4 KiB; the text searched for is not
// in it, so both sides read the whole body. The rows give wall time
// (UseRealTime) and the process's CPU time; the server thread's work is in
// both alike. Run them interleaved:
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <string.h>

#include <memory>
#include <string>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CClassFactory.h"
#include "CHttpHandler.h"
#include "CVerifiedSite.h"
#include "IZuvoHTTP.h"
#include "LoopbackListener.h"

namespace {

constexpr size_t kPageBytes = 4096;
constexpr char kPhrase[] = "Zuvo test page.";
constexpr DWORD kTimeoutMs = 10000;

// One machine root and one server for the whole run.
struct SCheckBenchWorld {
    BenchFolder root;
    FastServer server{kPageBytes};
};

SCheckBenchWorld& World() {
    static SCheckBenchWorld world;
    return world;
}

void BM_CheckGetAndJudge(benchmark::State& state) {
    const uint16_t port = World().server.Port();
    const CVerifiedSiteByBody site(u"Home", u"127.0.0.1", u"/test.html", u"Zuvo test page.");
    for (auto _ : state) {
        std::unique_ptr<IZuvoHTTP> http(
            dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient)));
        WCHAR* headers = nullptr;
        BYTE* body = nullptr;
        DWORD length = 0;
        const EZuvoHTTPReturnCode rc = http->SendHTTPReq(nullptr, eHTTPReqRawHeaders | eHTTPReqBody, u"127.0.0.1",
                                                         u"/test.html", nullptr, port, nullptr, nullptr, kTimeoutMs,
                                                         &headers, &body, &length, true);
        const CHttpHandler::SJudgement j = CHttpHandler::Judge(site, rc, headers, body, length);
        if (rc != eHTTPSuccess || length != kPageBytes + 1 || j.result != CHttpHandler::CHECK_CAPTIVE)
            state.SkipWithError("check failed");
        benchmark::DoNotOptimize(j.result);
        delete[] headers;
        delete[] body;
    }
}
BENCHMARK(BM_CheckGetAndJudge)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

struct SCurlBuffer {
    std::string data;
};

size_t Collect(char* data, size_t size, size_t n, void* user) {
    static_cast<SCurlBuffer*>(user)->data.append(data, size * n);
    return size * n;
}

void BM_Baseline_LibcurlGetAndSearch(benchmark::State& state) {
    const std::string url = "http://127.0.0.1:" + std::to_string(World().server.Port()) + "/test.html";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        CURL* e = curl_easy_init();
        SCurlBuffer headers, body;
        body.data.reserve(kPageBytes);
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, Collect);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &headers);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(kTimeoutMs));
        const CURLcode rc = curl_easy_perform(e);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        const bool found = memmem(body.data.data(), body.data.size(), kPhrase, sizeof kPhrase - 1) != nullptr;
        if (rc != CURLE_OK || status != 200 || body.data.size() != kPageBytes || found)
            state.SkipWithError("libcurl GET failed");
        benchmark::DoNotOptimize(found);
        curl_easy_cleanup(e);
    }
}
BENCHMARK(BM_Baseline_LibcurlGetAndSearch)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
