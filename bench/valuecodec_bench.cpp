// The technician-window report with its six lists full, through the field
// matrix and the VARIANT wire form (encode, wire encode, wire decode,
// decode), against the wire encoding and decoding of the same VARIANT tree
// alone. Goal: at most twice the baseline.
//
//   bench_valuecodec --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CZuvoEngParser.h"
#include "platform/VariantCodec.h"
#include "zuvoeng/CTechWinReport.h"

namespace {

using namespace zuvo::zuvoeng;

// Items per list: about what a technician window gathers in a busy minute.
constexpr int kItems = 100;
constexpr int kPartitions = 20;

std::string Text(const char* what, int i) { return std::string(what) + " " + std::to_string(i) + " of the report"; }

CTechWinReport FullReport() {
    std::vector<CTechWinHTTPReport> http;
    std::vector<CTechWinDriverReport> driver;
    std::vector<CTechWinProtocolReport> protocol;
    std::vector<CTechWinServerReport> server;
    std::vector<CTechWinDownloadReport> download;
    std::vector<CTechWinApReport> aps;
    for (int i = 0; i < kItems; ++i) {
        http.emplace_back(Text("GET http://example.test/page", i), "12:00:00.123");
        driver.emplace_back("12:00:00.123", i, i + 1, Text("ssid", i), Text("details", i), 3, i * 7);
        protocol.emplace_back("12:00:00.123", i, 1024, 2048, 0, Text("cookie", i), 2, 123456 + i);
        server.emplace_back("12:00:00.123", i, 1);
        download.emplace_back("12:00:00.123", Text("partition download", i));
        aps.emplace_back(Text("ssid", i), "0011aabbcc" + std::to_string(10 + i % 90), 0, i, i, 0, i, i, 2, 5, i, i == 0,
                         "ACCESSIBLE", -60.5 - i, 100000 + i, "WPA2", i % 255, true, 32.1, 34.8, 1, 2, 3);
    }
    std::vector<CPartitionInfo> partitions;
    for (int i = 0; i < kPartitions; ++i) partitions.emplace_back(i, 1700000000000ull + i, 4096 * i, ERROR_CODE_NONE);
    CTechWinGeneralReport general("gatekeeper.example.test", "server.example.test", 3, 0, 1, 5000, partitions, 77,
                                  partitions, partitions);
    return CTechWinReport(http, driver, protocol, server, download, aps, general, ERROR_CODE_NONE);
}

void BM_ReportThroughMatrixAndWire(benchmark::State& state) {
    const CTechWinReport report = FullReport();
    for (auto _ : state) {
        VARIANT matrix;
        VariantInit(&matrix);
        if (!CZuvoEngParser::TechWinReportToVariant(report, &matrix)) state.SkipWithError("encode");
        std::vector<uint8_t> bytes;
        zuvo::com::EncodeVariant(matrix, bytes);
        VariantClear(&matrix);
        VARIANT received;
        VariantInit(&received);
        zuvo::com::DecodeVariant(bytes.data(), bytes.size(), &received);
        CTechWinReport decoded;
        if (!CZuvoEngParser::TechWinReportFromVariant(received, &decoded)) state.SkipWithError("decode");
        VariantClear(&received);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ReportThroughMatrixAndWire)->Unit(benchmark::kMicrosecond);

// Baseline: the same VARIANT tree, wire-encoded and decoded only.
void BM_WireFormOfTheSameTreeAlone(benchmark::State& state) {
    VARIANT matrix;
    VariantInit(&matrix);
    CZuvoEngParser::TechWinReportToVariant(FullReport(), &matrix);
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        zuvo::com::EncodeVariant(matrix, bytes);
        VARIANT received;
        VariantInit(&received);
        zuvo::com::DecodeVariant(bytes.data(), bytes.size(), &received);
        benchmark::DoNotOptimize(received);
        VariantClear(&received);
    }
    VariantClear(&matrix);
}
BENCHMARK(BM_WireFormOfTheSameTreeAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
