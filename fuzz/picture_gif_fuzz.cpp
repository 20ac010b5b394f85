// GIF pictures come from files and resource bundles beside the programs: the
// picture control's reader walks their blocks and cuts out every frame, with
// every length checked against the data's size before it is read.
#include <cstddef>
#include <cstdint>

#include "CGifParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGifParser parser;
    if (!parser.Open(data, size)) return 0;
    uint32_t background = 0;
    parser.GetBackgroundColor(&background);
    bool more = false;
    const int count = parser.CountGraphicBlocks(&more);
    size_t sum = 0;
    GifFrameBlock frame;
    for (int i = 0; i < count && parser.GetNextGraphicBlock(&frame); ++i) {
        // A cut-out frame is itself a GIF the reader must take.
        CGifParser inner;
        if (inner.Open(frame.gif.data(), frame.gif.size())) sum += static_cast<size_t>(inner.CountGraphicBlocks());
        sum += frame.gif.size();
    }
    return static_cast<int>(sum & 0);
}
