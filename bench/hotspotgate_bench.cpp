// Classification of an open network and of a WISPr portal by the captive-
// portal client, against libcurl making the same requests to the same
// loopback gateway in the same run (goal: at most 1.5 times the baseline).
// The baseline keeps one easy handle across requests but opens a new
// connection for each: on this gateway a kept connection is far slower (the
// server's separate header and body writes meet delayed acknowledgements),
// so a fresh connection is the fastest libcurl can do here. Run with repetitions and
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "CHotspotGateClient.h"
#include "CPortalDumpCollector.h"
#include "HotspotGatewayFixture.h"

namespace {

using zuvo::test::GatewayScenario;
using zuvo::test::HotspotGatewayFixture;

// One machine root for the whole run, removed at exit.
struct BenchRoot {
    std::string path;
    BenchRoot() {
        char pattern[] = "/tmp/zuvo-hotspot-bench-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        setenv("ZUVO_ROOT", path.c_str(), 1);
    }
    ~BenchRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

// One gateway per page kind; the last one started decides where the test
// page host points, so each benchmark re-points it before it runs.
HotspotGatewayFixture& Gateway(const std::string& page) {
    static std::map<std::string, std::unique_ptr<HotspotGatewayFixture>> gateways;
    Root();
    auto& g = gateways[page];
    if (!g) g = std::make_unique<HotspotGatewayFixture>(GatewayScenario{.page = page});
    setenv("ZUVO_HOST_SITE", g->HttpUrl("").substr(7).c_str(), 1);
    return *g;
}

const char* Page(int64_t i) { return i == 0 ? "open" : "wispr200"; }

void BM_Classify(benchmark::State& state) {
    Gateway(Page(state.range(0)));
    for (auto _ : state) {
        CHotspotGateClient client;
        SCaptiveInfo info = client.GetCaptiveInfo("00:11:22:33:44:55", "Bench");
        benchmark::DoNotOptimize(info);
    }
}

size_t Keep(char*, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(size * count, ' ');
    return size * count;
}

void BM_CurlBaseline(benchmark::State& state) {
    HotspotGatewayFixture& gw = Gateway(Page(state.range(0)));
    std::string url = gw.HttpUrl("/test.html");
    CURL* curl = curl_easy_init();
    std::string headers, body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Keep);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    for (auto _ : state) {
        headers.clear();
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(body);
    }
    curl_easy_cleanup(curl);
}

BENCHMARK(BM_Classify)->Arg(0)->Arg(1)->ArgName("wispr")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurlBaseline)->Arg(0)->Arg(1)->ArgName("wispr")->Unit(benchmark::kMicrosecond);

}  // namespace
