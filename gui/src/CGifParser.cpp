// The GIF reader of the picture control (see CGifParser.h). Lengths come from
// the data itself, so every one of them is checked against the data's size
// before a byte behind it is read.
#include "CGifParser.h"

#include <climits>
#include <cstring>
#include <utility>

namespace {

uint16_t ReadWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IsRendering(GIFBlockTypes type) { return type == BLOCK_IMAGE || type == BLOCK_PLAINTEXT; }

bool EndsWalk(GIFBlockTypes type) { return type == BLOCK_UNKNOWN || type == BLOCK_TRAILER; }

}  // namespace

bool CGifParser::HasSignature(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 3 && std::memcmp(data, "GIF", 3) == 0;
}

bool CGifParser::Open(const uint8_t* data, size_t size) {
    Close();
    if (!HasSignature(data, size) || size < kHeaderSize) return false;
    const int width = ReadWord(data + 6);
    const int height = ReadWord(data + 8);
    if (width > kMaxSide || height > kMaxSide || int64_t{width} * height > kMaxPixels) return false;
    const int tableSize = ColorTableSize(data[10]);
    if (static_cast<size_t>(tableSize) > size - kHeaderSize) return false;
    m_data = data;
    m_size = size;
    m_width = width;
    m_height = height;
    m_tableSize = tableSize;
    ResetDataPointer();
    return true;
}

void CGifParser::Close() {
    m_data = nullptr;
    m_size = 0;
    m_offset = 0;
    m_width = 0;
    m_height = 0;
    m_tableSize = 0;
}

bool CGifParser::GetBackgroundColor(uint32_t* color) const {
    if (m_data == nullptr || m_tableSize == 0) return false;
    // The index may name an entry past a small table.
    const size_t entry = kHeaderSize + size_t{m_data[11]} * 3;
    if (entry + 3 > kHeaderSize + static_cast<size_t>(m_tableSize)) return false;
    *color = uint32_t{m_data[entry]} | (uint32_t{m_data[entry + 1]} << 8) | (uint32_t{m_data[entry + 2]} << 16);
    return true;
}

int CGifParser::CountGraphicBlocks(bool* more) {
    ResetDataPointer();
    int count = 0;
    while (count < kMaxFrames && SkipNextGraphicBlock()) ++count;
    const bool left = count == kMaxFrames && SkipNextGraphicBlock();
    if (more != nullptr) *more = left;
    ResetDataPointer();
    return count;
}

void CGifParser::ResetDataPointer() { m_offset = kHeaderSize + static_cast<size_t>(m_tableSize); }

GIFBlockTypes CGifParser::GetNextBlock() const {
    if (m_data == nullptr || !Has(m_offset, 1)) return BLOCK_UNKNOWN;
    switch (m_data[m_offset]) {
    case 0x2C: return BLOCK_IMAGE;
    case 0x3B: return BLOCK_TRAILER;
    case 0x21:
        if (!Has(m_offset, 2)) return BLOCK_UNKNOWN;
        switch (m_data[m_offset + 1]) {
        case 0x01: return BLOCK_PLAINTEXT;
        case 0xF9: return BLOCK_CONTROLEXT;
        case 0xFE: return BLOCK_COMMEXT;
        case 0xFF: return BLOCK_APPEXT;
        default: return BLOCK_UNKNOWN;
        }
    default: return BLOCK_UNKNOWN;
    }
}

int CGifParser::GetSubBlocksLen(size_t offset) const {
    if (m_data == nullptr) return 0;
    size_t at = offset;
    for (;;) {
        if (!Has(at, 1)) return 0;
        const size_t blockSize = m_data[at];
        // The terminator and each sub-block's own bytes must lie inside the data.
        if (!Has(at, blockSize + 1)) return 0;
        at += blockSize + 1;
        if (blockSize == 0) break;
        if (at - offset > INT_MAX / 2) return 0;
    }
    return static_cast<int>(at - offset);
}

int CGifParser::GetNextBlockLen() const {
    const auto withSubBlocks = [this](size_t head) {
        const int sub = GetSubBlocksLen(m_offset + head);
        return sub <= 0 ? 0 : static_cast<int>(head) + sub;
    };
    switch (GetNextBlock()) {
    case BLOCK_APPEXT: return withSubBlocks(14);
    case BLOCK_COMMEXT: return withSubBlocks(2);
    case BLOCK_CONTROLEXT: return 8;
    case BLOCK_PLAINTEXT: return withSubBlocks(15);
    case BLOCK_IMAGE: {
        if (!Has(m_offset, 10)) return 0;
        return withSubBlocks(11 + static_cast<size_t>(ColorTableSize(m_data[m_offset + 9])));
    }
    case BLOCK_TRAILER: return 1;
    case BLOCK_UNKNOWN:
    default: return -1;
    }
}

bool CGifParser::SkipNextBlock() {
    if (m_data == nullptr) return false;
    const int length = GetNextBlockLen();
    if (length <= 0 || !Has(m_offset, static_cast<size_t>(length))) return false;
    m_offset += static_cast<size_t>(length);
    return true;
}

bool CGifParser::SkipNextGraphicBlock() {
    if (m_data == nullptr) return false;
    GIFBlockTypes type = GetNextBlock();
    while (type != BLOCK_CONTROLEXT && !IsRendering(type)) {
        if (EndsWalk(type) || !SkipNextBlock()) return false;
        type = GetNextBlock();
    }
    if (type == BLOCK_CONTROLEXT) {
        if (!SkipNextBlock()) return false;
        type = GetNextBlock();
        while (!IsRendering(type)) {
            if (EndsWalk(type) || !SkipNextBlock()) return false;
            type = GetNextBlock();
        }
    }
    return SkipNextBlock();
}

bool CGifParser::GetNextGraphicBlock(GifFrameBlock* frame) {
    if (m_data == nullptr || frame == nullptr) return false;
    GIFBlockTypes type = GetNextBlock();
    while (type != BLOCK_CONTROLEXT && !IsRendering(type)) {
        if (EndsWalk(type) || !SkipNextBlock()) return false;
        type = GetNextBlock();
    }
    const size_t start = m_offset;
    uint32_t delay = kNoDelay;
    uint32_t disposal = 0;
    if (type == BLOCK_CONTROLEXT) {
        if (!Has(m_offset, 8)) return false;
        delay = ReadWord(m_data + m_offset + 4);
        disposal = (m_data[m_offset + 3] >> 2) & 7u;
        if (!SkipNextBlock()) return false;
        type = GetNextBlock();
        while (!IsRendering(type)) {
            if (EndsWalk(type) || !SkipNextBlock()) return false;
            type = GetNextBlock();
        }
    }
    const size_t rendering = m_offset;
    if (!SkipNextBlock()) return false;
    GifFrameBlock out;
    out.delay = delay;
    out.disposal = disposal;
    if (type == BLOCK_IMAGE) {
        // The skip above proved the whole descriptor lies inside the data.
        out.x = ReadWord(m_data + rendering + 1);
        out.y = ReadWord(m_data + rendering + 3);
        out.width = ReadWord(m_data + rendering + 5);
        out.height = ReadWord(m_data + rendering + 7);
    }
    const size_t head = kHeaderSize + static_cast<size_t>(m_tableSize);
    const size_t blocks = m_offset - start;
    out.gif.reserve(head + blocks + 1);
    out.gif.assign(m_data, m_data + head);
    out.gif.insert(out.gif.end(), m_data + start, m_data + m_offset);
    out.gif.push_back(0x3B);
    *frame = std::move(out);
    return true;
}
