// The GIF reader of the picture control: it walks the blocks of GIF data and
// cuts each graphic block out as a standalone GIF of one image, which the
// picture loader then decodes. Every read is checked against the data's size
// first, so damaged or hostile data fails the step it is in instead of being
// read past its end. It uses no window or drawing call, so that a control
// built on a plain static (the installer's own copy) can compile it as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GuiApi.h"

enum GIFBlockTypes {
    BLOCK_UNKNOWN = 0,
    BLOCK_APPEXT = 1,
    BLOCK_COMMEXT = 2,
    BLOCK_CONTROLEXT = 3,
    BLOCK_PLAINTEXT = 4,
    BLOCK_IMAGE = 5,
    BLOCK_TRAILER = 6
};

// One graphic block cut out as a GIF of its own, with what the animation
// needs to place and time it.
struct GifFrameBlock {
    std::vector<uint8_t> gif;  // header, screen descriptor, global table, blocks, trailer
    uint32_t delay = 0;        // hundredths of a second; kNoDelay without a control extension
    uint32_t disposal = 0;     // 0 to 7
    int width = 0;             // the image descriptor's size and offset (0 for plain text)
    int height = 0;
    int x = 0;
    int y = 0;
};

class GUI_API CGifParser {
public:
    static constexpr uint32_t kNoDelay = 0xFFFFFFFFu;
    // A logical screen the off-screen bitmap can hold. The fuzzing tree's
    // is smaller (512 by 512), as its picture decoder's limit is: the bitmap
    // is made and filled when the picture loads, so an input stating a
    // screen of millions of pixels is all page faults and fills.
    static constexpr int kMaxSide = 32767;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    static constexpr int64_t kMaxPixels = int64_t{1} << 18;
#else
    static constexpr int64_t kMaxPixels = 16'000'000;
#endif
    // Frames beyond this many are dropped. Each frame is decoded on a canvas
    // of the whole screen, so the fuzzing tree keeps fewer.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    static constexpr int kMaxFrames = 64;
#else
    static constexpr int kMaxFrames = 1024;
#endif
    // Header and logical screen descriptor.
    static constexpr size_t kHeaderSize = 13;

    // True when the data starts with the signature "GIF" (whatever its version).
    static bool HasSignature(const uint8_t* data, size_t size);

    // Reads the header, the logical screen descriptor and the global colour
    // table; false when any of them runs past the data or the screen is larger
    // than the limits. The data must outlive the parser's use.
    bool Open(const uint8_t* data, size_t size);
    void Close();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetGlobalTableSize() const { return m_tableSize; }
    // The global table's entry at the background index as 0x00BBGGRR; false
    // when there is no table or the index lies outside it.
    bool GetBackgroundColor(uint32_t* color) const;

    // Counts the graphic blocks from the first one until one cannot be skipped,
    // at most kMaxFrames; *more is set when further blocks were left uncounted.
    int CountGraphicBlocks(bool* more = nullptr);

    void ResetDataPointer();
    GIFBlockTypes GetNextBlock() const;
    // The length of the block at the offset; 0 or less when it cannot be read.
    int GetNextBlockLen() const;
    // The length of the data sub-blocks from offset through the terminator;
    // 0 when the chain runs past the data.
    int GetSubBlocksLen(size_t offset) const;
    bool SkipNextBlock();
    bool SkipNextGraphicBlock();
    // Cuts the next graphic block out; false when there is none that can be read.
    bool GetNextGraphicBlock(GifFrameBlock* frame);

    size_t GetDataOffset() const { return m_offset; }

private:
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    int ColorTableSize(uint8_t packed) const { return (packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0; }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_offset = 0;
    int m_width = 0;
    int m_height = 0;
    int m_tableSize = 0;
};
