// Speed goal of the partition download: one download of 8 MiB, streamed
// through the web client into its file in the Download folder exactly as the
// "Partition Download Thread" does it (BM_PartitionDownload8MiB), takes at
// most 1.2 times libcurl itself writing the same URL to a file the fastest
// way it can (BM_Baseline_LibcurlToFile8MiB: a new easy handle per request,
// as each download makes its web client anew, a 512 KiB receive buffer, each
// piece written to the file with write(2)). Both fetch from one fast server
// in this process. The rows give wall time (UseRealTime) and the process's
// CPU time; the server thread's work is in both alike. Run them interleaved:
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// Our file is written as every file of the product is: into a temporary
// file of its folder, renamed over the target when closed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CClassFactory.h"
#include "CPartitionsManager.h"
#include "IZuvoHTTP.h"
#include "LoopbackListener.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

namespace {

constexpr size_t kBodyBytes = 8u << 20;

// One machine root and one server for the whole run.
struct SBenchWorld {
    BenchFolder root;
    FastServer server{kBodyBytes};
};

SBenchWorld& World() {
    static SBenchWorld world;
    return world;
}

off_t HostSize(const WCHAR* path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

// Reaches the download step of the partition manager.
class CPartitionsManagerProbe {
public:
    static EZuvoHTTPReturnCode Download(const CZuvoString& host, const CZuvoString& path, WORD port,
                                        const CZuvoString& local) {
        CPartitionsManager& manager = CPartitionsManager::GetInstance();
        IZuvoHTTP* http = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
        bool opened = false;
        EZuvoHTTPReturnCode result = manager.FetchToFile(http, host, path, port, local, opened, nullptr, 0);
        delete http;
        return result;
    }
};

namespace {

void BM_PartitionDownload8MiB(benchmark::State& state) {
    SBenchWorld& world = World();
    CPartitionsManager::GetInstance();  // makes the Download folder
    const CZuvoString local = NFileOpers::GetFullPath(u"Download\\V_bench.bin");
    for (auto _ : state) {
        EZuvoHTTPReturnCode r = CPartitionsManagerProbe::Download(u"127.0.0.1", u"/V_bench.bin", world.server.Port(),
                                                                  local);
        if (r != eHTTPSuccess) state.SkipWithError("download failed");
    }
    if (HostSize(local.c_str()) != static_cast<off_t>(kBodyBytes)) state.SkipWithError("the file is not whole");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBodyBytes));
}
BENCHMARK(BM_PartitionDownload8MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

size_t WriteToFd(char* data, size_t size, size_t n, void* user) {
    const int fd = *static_cast<int*>(user);
    size_t bytes = size * n;
    for (size_t done = 0; done < bytes;) {
        ssize_t w = ::write(fd, data + done, bytes - done);
        if (w <= 0) return 0;
        done += static_cast<size_t>(w);
    }
    return bytes;
}

void BM_Baseline_LibcurlToFile8MiB(benchmark::State& state) {
    SBenchWorld& world = World();
    const std::string url = "http://127.0.0.1:" + std::to_string(world.server.Port()) + "/V_bench.bin";
    const std::string file = (world.root.path() / "curl-V_bench.bin").string();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 512L * 1024);
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteToFd);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &fd);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        CURLcode rc = curl_easy_perform(e);
        curl_easy_cleanup(e);
        ::close(fd);
        if (rc != CURLE_OK) state.SkipWithError("libcurl GET failed");
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(kBodyBytes))
        state.SkipWithError("the file is not whole");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBodyBytes));
}
BENCHMARK(BM_Baseline_LibcurlToFile8MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    World();
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
