// Speed goals of the web client and the VARIANT tree encoding:
// - a GET of a 1 MiB body from the loopback fixture through SendHTTPReq,
//   against the curl program fetching the same URL in the same run (goal:
//   within 1.2x of curl);
// - encode + decode of a field matrix of 100 rows x 2 columns (field number,
//   string) through the binary form that out-of-process calls carry (goal:
//   over 50,000 per second).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "CZuvoHTTP.h"
#include "HttpFixture.h"
#include "platform/Bstr.h"
#include "platform/SafeArray.h"
#include "platform/VariantCodec.h"

extern char** environ;

namespace {

constexpr const char* kBodyPath = "/bytes/1048576";

zuvo::test::HttpFixture& Server() {
    static zuvo::test::HttpFixture server;
    return server;
}

void BM_SendHTTPReqGet1MiB(benchmark::State& state) {
    auto& server = Server();
    CZuvoHTTP http;
    std::u16string host = server.WideHost();
    std::u16string path(kBodyPath, kBodyPath + std::char_traits<char>::length(kBodyPath));
    for (auto _ : state) {
        BYTE* body = nullptr;
        DWORD length = 0;
        EZuvoHTTPReturnCode r = http.SendHTTPReq(nullptr, eHTTPReqBody, host.c_str(), path.c_str(), nullptr,
                                                 server.Port(), nullptr, nullptr, 10000, nullptr, &body, &length, false);
        if (r != eHTTPSuccess || length != (1u << 20) + 1) state.SkipWithError("GET failed");
        delete[] body;
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_SendHTTPReqGet1MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CurlProgramGet1MiB(benchmark::State& state) {
    std::string url = Server().Url(kBodyPath);
    std::vector<std::string> args{"curl", "-s", "-f", "-o", "/dev/null", url};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_CurlProgramGet1MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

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
