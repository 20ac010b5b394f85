// GIF pictures come from files and resource bundles beside the programs: the
// picture control loads them (its block reader walks the blocks and cuts out
// every frame, which the picture loader then decodes), with every length
// checked against the data's size before it is read. The control is compiled
// as the installer's copy compiles it (on a plain static, without traces).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CGifParser.h"
#include "CPictureEx.h"
#include "platform/Clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader alone, and every frame it cuts out read again.
    CGifParser parser;
    if (parser.Open(data, size)) {
        uint32_t background = 0;
        parser.GetBackgroundColor(&background);
        const int count = parser.CountGraphicBlocks();
        GifFrameBlock frame;
        for (int i = 0; i < count && parser.GetNextGraphicBlock(&frame); ++i) {
            CGifParser inner;
            if (inner.Open(frame.gif.data(), frame.gif.size()) && inner.CountGraphicBlocks() != 1) __builtin_trap();
        }
    }
    // The control, from a block of exactly the data's size.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return 0;
    if (size) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    {
        CPictureEx picture;
        if (picture.Load(block, static_cast<DWORD>(size))) {
            const SIZE shown = picture.GetSize();
            if (shown.cx <= 0 || shown.cy <= 0 || picture.GetFrameCount() > CGifParser::kMaxFrames) __builtin_trap();
            // A static picture is drawn at once; an animation is not played here.
            if (!picture.IsAnimatedGIF()) picture.Draw();
        }
    }
    GlobalFree(block);
    return 0;
}
