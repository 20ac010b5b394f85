// Sounds through the sink seam: what the worker hands the device, how a
// new sound or a null name stops the one playing, and WAV files refused.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/Paths.h"
#include "platform/ui/Sound.h"

namespace {

// Records what it is given. While held, Write blocks (as a device that is
// busy playing) until released or interrupted.
class GatedSinkSoundTest : public zuvo::ui::SoundSink {
public:
    bool Open(const zuvo::ui::WaveFormat& format) override {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_device) return false;
        m_interrupted = false;
        m_sounds.push_back({format, {}, false, false});
        return true;
    }
    bool Write(const uint8_t* bytes, size_t size) override {
        std::unique_lock<std::mutex> g(m_lock);
        ++m_writes;
        m_changed.notify_all();
        m_changed.wait(g, [&] { return !m_held || m_interrupted; });
        if (m_interrupted) return false;
        m_sounds.back().samples.insert(m_sounds.back().samples.end(), bytes, bytes + size);
        return true;
    }
    void Interrupt() override {
        std::lock_guard<std::mutex> g(m_lock);
        m_interrupted = true;
        m_changed.notify_all();
    }
    void Close(bool completed) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_sounds.back().closed = true;
        m_sounds.back().completed = completed;
        m_changed.notify_all();
    }

    void Hold(bool held) {
        std::lock_guard<std::mutex> g(m_lock);
        m_held = held;
        m_changed.notify_all();
    }
    void SetDevice(bool present) {
        std::lock_guard<std::mutex> g(m_lock);
        m_device = present;
    }
    // Waits (without a time limit of its own: the test's limit applies)
    // until `n` writes were begun.
    void WaitWrites(int n) {
        std::unique_lock<std::mutex> g(m_lock);
        m_changed.wait(g, [&] { return m_writes >= n; });
    }
    void WaitClosed(size_t index) {
        std::unique_lock<std::mutex> g(m_lock);
        m_changed.wait(g, [&] { return m_sounds.size() > index && m_sounds[index].closed; });
    }
    struct Sound {
        zuvo::ui::WaveFormat format;
        std::vector<uint8_t> samples;
        bool closed;
        bool completed;
    };
    std::vector<Sound> Sounds() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_sounds;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_interrupted = false;
    bool m_device = true;
    int m_writes = 0;
    std::vector<Sound> m_sounds;
};

void Put16SoundTest(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32SoundTest(std::string& s, uint32_t v) {
    Put16SoundTest(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16SoundTest(s, static_cast<uint16_t>(v >> 16));
}

// A RIFF/WAVE file: the format chunk's fields as given, then `frames`
// frames of a counting pattern.
std::string WaveSoundTest(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    std::string data;
    for (uint32_t i = 0; i < frames * align; ++i) data.push_back(static_cast<char>(i * 7));
    std::string s = "RIFF";
    Put32SoundTest(s, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    s += "WAVEfmt ";
    Put32SoundTest(s, 16);
    Put16SoundTest(s, tag);
    Put16SoundTest(s, channels);
    Put32SoundTest(s, rate);
    Put32SoundTest(s, rate * align);
    Put16SoundTest(s, align);
    Put16SoundTest(s, bits);
    s += "data";
    Put32SoundTest(s, static_cast<uint32_t>(data.size()));
    return s + data;
}

class Sound : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        sink = std::make_shared<GatedSinkSoundTest>();
        zuvo::ui::SetSoundSink(sink);
    }
    void TearDown() override {
        sink->Hold(false);
        zuvo::ui::SetSoundSink(nullptr);
    }
    // Writes the file in the data folder; returns its Windows path.
    std::u16string Write(const std::u16string& name, const std::string& bytes) {
        std::u16string win = u"C:\\ProgramData\\" + name;
        std::string host;
        EXPECT_TRUE(zuvo::fs::ToHostPath(win.c_str(), host));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
        return win;
    }
    std::shared_ptr<GatedSinkSoundTest> sink;
};

TEST_F(Sound, AsynchronousPlayReturnsAtOnce) {
    // One second of 16-bit stereo at 44.1 kHz.
    const std::string file = WaveSoundTest(1, 2, 44100, 16, 44100);
    const std::u16string path = Write(u"228.WAV", file);
    sink->Hold(true);
    // The device takes nothing until released: the call must not wait for it.
    ASSERT_TRUE(sndPlaySoundW(path.c_str(), SND_ASYNC | SND_FILENAME));
    sink->WaitWrites(1);
    EXPECT_FALSE(sink->Sounds().at(0).closed);
    sink->Hold(false);
    sink->WaitClosed(0);
    auto sounds = sink->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].completed);
    EXPECT_EQ(sounds[0].format.channels, 2u);
    EXPECT_EQ(sounds[0].format.samplesPerSec, 44100u);
    EXPECT_EQ(sounds[0].format.bitsPerSample, 16u);
    ASSERT_EQ(sounds[0].samples.size(), 44100u * 4);
    EXPECT_EQ(0, std::memcmp(sounds[0].samples.data(), file.data() + 44, sounds[0].samples.size()));
}

TEST_F(Sound, NewSoundOrNullNameStopsTheOnePlaying) {
    const std::u16string first = Write(u"first.wav", WaveSoundTest(1, 1, 8000, 8, 8000));
    const std::u16string second = Write(u"second.wav", WaveSoundTest(1, 1, 22050, 16, 2205));
    sink->Hold(true);
    ASSERT_TRUE(PlaySoundW(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    sink->WaitWrites(1);
    // The second stops the first before it starts.
    ASSERT_TRUE(PlaySoundW(second.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    auto sounds = sink->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].closed);
    EXPECT_FALSE(sounds[0].completed);
    EXPECT_TRUE(sounds[0].samples.empty());
    // SND_NOSTOP leaves a sound playing alone.
    sink->WaitWrites(2);
    EXPECT_FALSE(PlaySoundW(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_NOSTOP));
    // A null name stops it.
    ASSERT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    sounds = sink->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[1].closed);
    EXPECT_FALSE(sounds[1].completed);
    // A synchronous sound returns when it has been played.
    sink->Hold(false);
    ASSERT_TRUE(sndPlaySoundW(second.c_str(), SND_SYNC));
    sounds = sink->Sounds();
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_TRUE(sounds[2].completed);
    EXPECT_EQ(sounds[2].samples.size(), 2205u * 2);
}

TEST_F(Sound, BadWavesAndNoDeviceGiveFalse) {
    const std::string good = WaveSoundTest(1, 1, 8000, 8, 100);
    std::string truncated = good.substr(0, good.size() - 10);
    std::string dataPastEnd = good;
    dataPastEnd[40] = '\xFF';  // the data chunk claims more than the file holds
    dataPastEnd[4] = '\xFF';
    dataPastEnd[5] = '\xFF';
    struct {
        const char16_t* name;
        std::string bytes;
    } const cases[] = {
        {u"adpcm.wav", WaveSoundTest(2, 1, 8000, 4, 100)},
        {u"three.wav", WaveSoundTest(1, 3, 8000, 16, 100)},
        {u"bits24.wav", WaveSoundTest(1, 2, 8000, 24, 100)},
        {u"rate0.wav", WaveSoundTest(1, 1, 0, 8, 100)},
        {u"rate9m.wav", WaveSoundTest(1, 1, 9000000, 8, 100)},
        {u"truncated.wav", truncated},
        {u"datapastend.wav", dataPastEnd},
        {u"empty.wav", ""},
        {u"text.wav", "not a sound at all"},
    };
    for (const auto& c : cases) {
        const std::u16string path = Write(c.name, c.bytes);
        EXPECT_FALSE(sndPlaySoundW(path.c_str(), SND_ASYNC | SND_FILENAME)) << std::string(c.bytes.size(), '.');
    }
    EXPECT_FALSE(sndPlaySoundW(u"C:\\ProgramData\\missing.wav", SND_ASYNC));
    EXPECT_TRUE(sink->Sounds().empty()) << "nothing reached the device";

    // Without a device the call fails and the process goes on.
    sink->SetDevice(false);
    const std::u16string path = Write(u"good.wav", good);
    EXPECT_FALSE(sndPlaySoundW(path.c_str(), SND_ASYNC | SND_FILENAME));
    sink->SetDevice(true);
    EXPECT_TRUE(sndPlaySoundW(path.c_str(), SND_SYNC | SND_FILENAME));
    EXPECT_EQ(sink->Sounds().size(), 1u);
}

}  // namespace
