// Picture bytes come from files and resource bundles: the GIF block reader,
// the icon directory reader and the decoders behind them.
#include <cstddef>
#include <cstdint>

#include "platform/ui/Gdi.h"
#include "platform/ui/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::ui::GifFile gif;
    if (zuvo::ui::ReadGifFrames(data, size, gif)) {
        for (const auto& frame : gif.frames)
            if (frame.gif.size() > size + 800) __builtin_trap();  // a frame is cut out, never grown
    }
    if (HBITMAP bitmap = zuvo::ui::DecodePicture(data, size)) {
        BITMAP bm{};
        GetObjectW(bitmap, sizeof(bm), &bm);
        if (bm.bmWidth <= 0 || bm.bmHeight <= 0) __builtin_trap();
        DeleteObject(bitmap);
    }
    return 0;
}
