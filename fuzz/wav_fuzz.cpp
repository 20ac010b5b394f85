// Sound files come from the skin bundle and the data folder: the WAV reader
// must refuse what is not PCM it can play without reading past the bytes it
// was given, and a sound it accepts holds whole frames only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ui/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    zuvo::ui::WaveSound sound;
    if (zuvo::ui::ParseWave(bytes.data(), bytes.size(), sound)) {
        const unsigned align = sound.format.BlockAlign();
        if (align == 0 || sound.samples.empty() || sound.samples.size() % align != 0 || sound.samples.size() > size)
            std::abort();
    }
    return 0;
}
