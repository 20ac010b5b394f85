#include <cstring>

#include "platform/ui/Sound.h"

namespace {

// A sound file larger than this is not one the product plays (its alert is
// a second or two); refusing it keeps a bad size from allocating much.
constexpr size_t kMaxWaveBytes = 64u * 1024 * 1024;
constexpr unsigned kMinRate = 1000;
constexpr unsigned kMaxRate = 192000;
constexpr uint16_t kFormatPcm = 1;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

namespace zuvo::ui {

bool ParseWave(const uint8_t* bytes, size_t size, WaveSound& sound) {
    if (!bytes || size < 12 || size > kMaxWaveBytes) return false;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    // The RIFF size may be less than the file (trailing bytes are ignored)
    // but never more.
    const uint64_t riffEnd = 8ull + Le32(bytes + 4);
    if (riffEnd > size) return false;
    const size_t end = static_cast<size_t>(riffEnd);
    bool haveFormat = false;
    WaveFormat format;
    size_t pos = 12;
    while (pos + 8 <= end) {
        const uint8_t* chunk = bytes + pos;
        const uint64_t length = Le32(chunk + 4);
        const size_t body = pos + 8;
        if (length > end - body) return false;  // a chunk that runs past the file
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || haveFormat) return false;
            const uint8_t* f = bytes + body;
            const uint16_t tag = Le16(f);
            const unsigned channels = Le16(f + 2);
            const uint32_t rate = Le32(f + 4);
            const uint32_t byteRate = Le32(f + 8);
            const unsigned blockAlign = Le16(f + 12);
            const unsigned bits = Le16(f + 14);
            if (tag != kFormatPcm) return false;
            if (channels != 1 && channels != 2) return false;
            if (bits != 8 && bits != 16) return false;
            if (rate < kMinRate || rate > kMaxRate) return false;
            if (blockAlign != channels * bits / 8 || byteRate != rate * blockAlign) return false;
            format.channels = channels;
            format.samplesPerSec = rate;
            format.bitsPerSample = bits;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            const size_t whole = static_cast<size_t>(length) / format.BlockAlign() * format.BlockAlign();
            if (whole == 0) return false;
            sound.format = format;
            sound.samples.assign(bytes + body, bytes + body + whole);
            return true;
        }
        pos = body + static_cast<size_t>(length) + (length & 1);  // chunks are padded to even sizes
    }
    return false;
}

}  // namespace zuvo::ui
