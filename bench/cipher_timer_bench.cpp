// Speed goals of the file cipher and the one-shot timers:
// - encrypting a 10 MiB file runs at no less than 0.8 of the speed of the
//   host's `openssl enc -aes-256-cbc` on the same data in the same run
//   (counter "speed_vs_openssl", goal >= 0.8);
// - a timer fires within 2 ms of its deadline at the median
//   (counter "median_late_ms", goal < 2).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CClassFactory.h"
#include "DCipher.h"
#include "IZuvoTimer.h"
#include "RunProgram.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFileSize = 10u << 20;

// A folder of its own with the 10 MiB plain file, removed at the end.
struct Workspace {
    BenchFolder folder{BenchFolder::kPlain};
    std::filesystem::path dir = folder.path();
    std::string plain, ours, theirs;
    Workspace() {
        plain = (dir / "plain.bin").string();
        ours = (dir / "ours.inf").string();
        theirs = (dir / "theirs.bin").string();
        std::vector<char> data(kFileSize);
        std::mt19937 gen(42);
        for (auto& c : data) c = static_cast<char>(gen());
        std::ofstream(plain, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
};

// Ours: the plain file encrypted in place, as a preference file's save
// does it (read, encrypt, write a temporary file, flush, move over).
double OurSeconds(const Workspace& w) {
    std::filesystem::copy_file(w.plain, w.ours, std::filesystem::copy_options::overwrite_existing);
    std::u16string path(w.ours.begin(), w.ours.end());  // a host path stands as it is
    int tag[DCipher::TAG_LENGTH];
    DCipher::NewTag(tag);
    auto start = Clock::now();
    int result = DCipher().EncryptFile(path.c_str(), "MuLiRaFeTo", tag);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result == DCipher::CIPHER_OK ? seconds : -1;
}

// The host's tool on the same file, with a key of the same length.
double OpensslSeconds(const Workspace& w) {
    auto start = Clock::now();
    auto result = zuvo::test::RunProgram({"openssl", "enc", "-aes-256-cbc", "-K", std::string(64, 'a'), "-iv",
                                          std::string(32, '0'), "-in", w.plain, "-out", w.theirs});
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result.exitCode == 0 ? seconds : -1;
}

void BM_CipherEncrypt10MiBAgainstOpenssl(benchmark::State& state) {
    Workspace w;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double a = OurSeconds(w);
        double b = OpensslSeconds(w);
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "EncryptFile failed" : "openssl enc did not run");
            return;
        }
        ours += a;
        theirs += b;
    }
    double mib = static_cast<double>(kFileSize) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["ours_MiB_per_s"] = mib / ours;
    state.counters["openssl_MiB_per_s"] = mib / theirs;
    state.counters["speed_vs_openssl"] = theirs / ours;
    state.SetBytesProcessed(static_cast<int64_t>(kFileSize) * state.iterations());
}
BENCHMARK(BM_CipherEncrypt10MiBAgainstOpenssl)->Unit(benchmark::kMillisecond)->Iterations(10);

// Each iteration arms a timer for a short delay and measures how late its
// callback runs after the deadline.
class FireClock : public ITimerCallback {
public:
    void OnTimerExpired(DWORD) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_firedAt = Clock::now();
        m_fired = true;
        m_changed.notify_all();
    }
    Clock::time_point Wait() {
        std::unique_lock<std::mutex> g(m_lock);
        m_changed.wait(g, [&] { return m_fired; });
        m_fired = false;
        return m_firedAt;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_fired = false;
    Clock::time_point m_firedAt;
};

void BM_TimerSetToFireLateness(benchmark::State& state) {
    std::unique_ptr<IZuvoTimer> timer(dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer)));
    FireClock clock;
    const auto delay = std::chrono::milliseconds(5);
    std::vector<double> late;
    for (auto _ : state) {
        auto armedAt = Clock::now();
        timer->Set(1, static_cast<DWORD>(delay.count()), &clock);
        auto firedAt = clock.Wait();
        late.push_back(std::chrono::duration<double, std::milli>(firedAt - (armedAt + delay)).count());
    }
    std::sort(late.begin(), late.end());
    state.counters["median_late_ms"] = late[late.size() / 2];
    state.counters["p99_late_ms"] = late[late.size() * 99 / 100];
}
BENCHMARK(BM_TimerSetToFireLateness)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

ZUVO_BENCH_MAIN();
