// Sounds (sndPlaySoundW, PlaySoundW): RIFF/WAVE PCM files (8 or 16 bits,
// mono or stereo, any rate from 1000 to 192000 Hz) read by us and played on
// a worker thread through ALSA's default device. A new sound stops the one
// playing; a null name stops playback. A file that is not such a WAV, or no
// device, gives FALSE and nothing is played. The sink seam lets tests
// receive what would be played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Module.h"
#include "platform/WinTypes.h"

#define SND_SYNC 0x00000000u
#define SND_ASYNC 0x00000001u
#define SND_NODEFAULT 0x00000002u
#define SND_MEMORY 0x00000004u
#define SND_LOOP 0x00000008u
#define SND_NOSTOP 0x00000010u
#define SND_NOWAIT 0x00002000u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u
#define SND_RESOURCE 0x00040004u

// `name` is a file (there are no sound aliases here). SND_SYNC returns when
// the sound has ended; SND_ASYNC at once.
BOOL sndPlaySoundW(LPCWSTR name, UINT flags);
// Only SND_FILENAME sounds (and a null name) are played here.
BOOL PlaySoundW(LPCWSTR name, HMODULE module, DWORD flags);

namespace zuvo::ui {

struct WaveFormat {
    unsigned channels = 0;       // 1 or 2
    unsigned samplesPerSec = 0;  // frames per second
    unsigned bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    unsigned BlockAlign() const { return channels * bitsPerSample / 8; }
};

struct WaveSound {
    WaveFormat format;
    std::vector<uint8_t> samples;  // whole frames, interleaved
};

// Reads a RIFF/WAVE PCM file's bytes; false for anything else (another
// encoding, a chunk that runs past the end, absurd rates, channels or
// sizes). Reads nothing past `size`.
bool ParseWave(const uint8_t* bytes, size_t size, WaveSound& sound);

// Where sounds go. Calls come from the worker thread, except Open (from the
// thread that asks for the sound) and Interrupt (from any thread).
class SoundSink {
public:
    virtual ~SoundSink() = default;
    // Prepares the device for one sound; false when there is none.
    virtual bool Open(const WaveFormat& format) = 0;
    // Plays whole frames, blocking as the device takes them; false when the
    // sound must end (a device fault, or Interrupt was called).
    virtual bool Write(const uint8_t* bytes, size_t size) = 0;
    // Makes a Write in progress (or the next one) return false soon.
    virtual void Interrupt() = 0;
    // Ends the sound: drained when `completed`, dropped otherwise.
    virtual void Close(bool completed) = 0;
};

// Installs the process's sink (null: ALSA's default device again). A sound
// playing is stopped first.
void SetSoundSink(std::shared_ptr<SoundSink> sink);

}  // namespace zuvo::ui
