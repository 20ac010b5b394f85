#include "platform/ui/Sound.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Paths.h"
#include "platform/WinError.h"

namespace {

using zuvo::ui::SoundSink;
using zuvo::ui::WaveFormat;
using zuvo::ui::WaveSound;

// ALSA prints its complaints (no card, no configuration) on stderr; the
// failed call says enough.
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA's default device, in blocking writes of at most a twentieth of a
// second, so an interrupt takes effect within one of them.
class AlsaSink : public SoundSink {
public:
    bool Open(const WaveFormat& format) override {
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(SilentAlsa); });
        m_interrupted = false;
        // Opened without waiting for a device another program holds.
        if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            m_pcm = nullptr;
            return false;
        }
        const unsigned kLatencyUs = 200000;
        if (snd_pcm_nonblock(m_pcm, 0) < 0 ||
            snd_pcm_set_params(m_pcm, format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                               SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.samplesPerSec, 1,
                               kLatencyUs) < 0) {
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
            return false;
        }
        m_frameBytes = format.BlockAlign();
        m_chunkFrames = std::max(1u, format.samplesPerSec / 20);
        return true;
    }
    bool Write(const uint8_t* bytes, size_t size) override {
        size_t frames = size / m_frameBytes;
        while (frames > 0) {
            if (m_interrupted || !m_pcm) return false;
            const snd_pcm_uframes_t n = std::min<size_t>(frames, m_chunkFrames);
            snd_pcm_sframes_t done = snd_pcm_writei(m_pcm, bytes, n);
            if (done < 0) done = snd_pcm_recover(m_pcm, static_cast<int>(done), 1);
            if (done < 0) return false;
            bytes += static_cast<size_t>(done) * m_frameBytes;
            frames -= static_cast<size_t>(done);
        }
        return true;
    }
    void Interrupt() override { m_interrupted = true; }
    void Close(bool completed) override {
        if (!m_pcm) return;
        if (completed) snd_pcm_drain(m_pcm);
        else snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

private:
    snd_pcm_t* m_pcm = nullptr;
    std::atomic<bool> m_interrupted{false};
    unsigned m_frameBytes = 1;
    unsigned m_chunkFrames = 1;
};

struct Job {
    std::shared_ptr<SoundSink> sink;
    WaveSound sound;
};

// One worker plays one sound at a time; the slot holds it from the moment it
// is handed over until the sink is closed.
struct Player {
    std::mutex lock;
    std::condition_variable changed;
    std::shared_ptr<SoundSink> sink = std::make_shared<AlsaSink>();
    std::shared_ptr<Job> job;
    bool stop = false;
    bool workerStarted = false;
    unsigned finished = 0;  // sounds ended so far
};

Player& P() {
    static Player* player = new Player;  // the worker may outlive static destructors
    return *player;
}

void Work() {
    Player& p = P();
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> g(p.lock);
            p.changed.wait(g, [&] { return p.job != nullptr; });
            job = p.job;
        }
        // A twentieth of a second at a time, so a stop is seen between writes
        // even by a sink that does not block.
        const WaveFormat& f = job->sound.format;
        const size_t chunk = std::max<size_t>(1, f.samplesPerSec / 20) * f.BlockAlign();
        const std::vector<uint8_t>& s = job->sound.samples;
        bool completed = true;
        for (size_t at = 0; at < s.size(); at += chunk) {
            {
                std::lock_guard<std::mutex> g(p.lock);
                if (p.stop) {
                    completed = false;
                    break;
                }
            }
            if (!job->sink->Write(s.data() + at, std::min(chunk, s.size() - at))) {
                completed = false;
                break;
            }
        }
        job->sink->Close(completed);
        {
            std::lock_guard<std::mutex> g(p.lock);
            p.job.reset();
            p.stop = false;
            ++p.finished;
        }
        p.changed.notify_all();
    }
}

// Ends the sound playing (if any) and waits until its sink is closed.
void StopPlaying(std::unique_lock<std::mutex>& g) {
    Player& p = P();
    if (!p.job) return;
    p.stop = true;
    p.job->sink->Interrupt();
    p.changed.notify_all();
    p.changed.wait(g, [&] { return !p.job; });
}

bool ReadFileBytes(LPCWSTR name, std::vector<uint8_t>& bytes) {
    std::string host;
    if (!zuvo::fs::ToHostPath(name, host)) return false;
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A sound file is read whole; anything larger than a sound is refused.
    const off_t kLimit = 64 * 1024 * 1024;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLimit;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return ok;
}

BOOL Play(LPCWSTR name, bool async, bool noStop) {
    Player& p = P();
    if (!name) {
        std::unique_lock<std::mutex> g(p.lock);
        StopPlaying(g);
        return TRUE;
    }
    std::vector<uint8_t> bytes;
    auto job = std::make_shared<Job>();
    if (!ReadFileBytes(name, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!zuvo::ui::ParseWave(bytes.data(), bytes.size(), job->sound)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::unique_lock<std::mutex> g(p.lock);
    if (noStop && p.job) return FALSE;
    StopPlaying(g);
    job->sink = p.sink;
    if (!job->sink->Open(job->sound.format)) return FALSE;  // no device: nothing is played
    p.job = job;
    const unsigned mine = p.finished + 1;
    if (!p.workerStarted) {
        std::thread(Work).detach();
        p.workerStarted = true;
    }
    p.changed.notify_all();
    if (!async) p.changed.wait(g, [&] { return p.finished >= mine; });
    return TRUE;
}

}  // namespace

BOOL sndPlaySoundW(LPCWSTR name, UINT flags) { return Play(name, (flags & SND_ASYNC) != 0, (flags & SND_NOSTOP) != 0); }

BOOL PlaySoundW(LPCWSTR name, HMODULE, DWORD flags) {
    if (name && (flags & (SND_MEMORY | SND_ALIAS | SND_RESOURCE)) != 0) return FALSE;
    return Play(name, (flags & SND_ASYNC) != 0, (flags & SND_NOSTOP) != 0);
}

namespace zuvo::ui {

void SetSoundSink(std::shared_ptr<SoundSink> sink) {
    Player& p = P();
    std::unique_lock<std::mutex> g(p.lock);
    StopPlaying(g);
    p.sink = sink ? std::move(sink) : std::make_shared<AlsaSink>();
}

}  // namespace zuvo::ui
