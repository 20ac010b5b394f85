// The picture control's GIF reader: the blocks of a valid GIF, each frame cut
// out as a GIF of its own, and damaged data that must fail (or give the frames
// that could be read) without a byte read past its end. Every input lives in
// a buffer of exactly its size, so that the address checks see any overrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CGifParser.h"

namespace {

using Bytes = std::vector<uint8_t>;

// GIF stores 16-bit numbers low byte first: 60000 (0xEA60) goes out as 60 EA. Bits above the
// sixteenth are dropped.
void PutWord(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// One frame as the builder writes it: place and size go into the image descriptor, delay and
// disposal into the control extension before it, if there is one.
struct GifFrameSpec {
    unsigned x, y, w, h;
    int delay;  // negative: no graphic control extension
    unsigned disposal;
};

// A GIF whose image data is a fixed sub-block chain: the reader never decodes it.
class GifBuilder {
public:
    // Writes the 13 bytes of signature and screen descriptor, then 6 bytes of colour table if
    // asked for, so the first block starts at offset 19 or 13. The background index is not checked
    // against the table, which lets a test set a wrong one.
    GifBuilder(unsigned width, unsigned height, bool table = true, unsigned bgIndex = 1) {
        bytes_ = {'G', 'I', 'F', '8', '9', 'a'};
        PutWord(bytes_, width);
        PutWord(bytes_, height);
        // The top bit announces a global table and the low three bits give its size as 2 to the
        // power n + 1. Zero there means 2 entries of 3 bytes.
        bytes_.push_back(table ? 0x80 : 0x00);  // two entries
        bytes_.push_back(static_cast<uint8_t>(bgIndex));
        bytes_.push_back(0);
        if (table) bytes_.insert(bytes_.end(), {0x00, 0x00, 0x00, 0x10, 0x20, 0x30});
    }
    // Writes the text as one sub-block, whose length must fit a byte, so it may have 1 to 255
    // characters. The zero after it ends the chain; 16 characters make a block of 2 + 1 + 16 + 1 =
    // 20 bytes.
    GifBuilder& Comment(const std::string& text) {
        bytes_.insert(bytes_.end(), {0x21, 0xFE, static_cast<uint8_t>(text.size())});
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return *this;
    }
    // The looping extension: 14 bytes up to the end of the name, then a 3-byte sub-block with its
    // length and the closing zero, 19 in all.
    GifBuilder& Application() {
        bytes_.insert(bytes_.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
        bytes_.insert(bytes_.end(), {3, 1, 0, 0, 0});
        return *this;
    }
    GifBuilder& Frame(const GifFrameSpec& f) {
        if (f.delay >= 0) {
            // Disposal sits in bits 2 to 4 of the flags, hence the shift: 2 is written as 0x08.
            bytes_.insert(bytes_.end(), {0x21, 0xF9, 0x04, static_cast<uint8_t>(f.disposal << 2)});
            PutWord(bytes_, static_cast<unsigned>(f.delay));
            // The transparent colour index, unused as its flag is not set, and the terminator;
            // they bring the extension to 8 bytes.
            bytes_.insert(bytes_.end(), {0x00, 0x00});
        }
        bytes_.push_back(0x2C);
        PutWord(bytes_, f.x);
        PutWord(bytes_, f.y);
        PutWord(bytes_, f.w);
        PutWord(bytes_, f.h);
        // No local colour table, so the frame depends on the global one, and a cut-out frame needs
        // that table copied along.
        bytes_.push_back(0);
        // Code size, a sub-block of two bytes with its length, and the closing zero. With the 10
        // bytes of the descriptor an image block is 15 long.
        bytes_.insert(bytes_.end(), {0x02, 0x02, 0x44, 0x01, 0x00});
        return *this;
    }
    // Adds bytes just as given, for blocks that are broken on purpose.
    GifBuilder& Raw(const Bytes& raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return *this;
    }
    // Ends the GIF and returns a copy. The trailer stays in the builder too, so this has to be the
    // last call on it.
    Bytes Trailer() {
        bytes_.push_back(0x3B);
        return bytes_;
    }
    // The bytes so far without a trailer, for data that breaks off or is damaged further by hand.
    Bytes Open() const { return bytes_; }

private:
    Bytes bytes_;
};

// The sound GIF that several tests share, 131 bytes long. Its frames differ in place, size and
// timing, and the third has no control extension; the lengths and offsets expected below follow
// from these blocks.
Bytes ThreeFrames() {
    return GifBuilder(8, 6)
        .Application()
        .Comment("made by the test")
        .Frame({0, 0, 8, 6, 3, 1})
        .Frame({2, 1, 4, 3, 50, 2})
        .Comment("between")
        .Frame({5, 4, 3, 2, -1, 0})
        .Trailer();
}

// What a cut-out frame holds: the source's header and table, the frame's
// blocks and a trailer.
void ExpectStandalone(const Bytes& source, size_t tableSize, const GifFrameBlock& frame) {
    // Has to be an ASSERT: the comparison after it reads 13 + tableSize bytes of the frame. It
    // leaves just this helper, and the calling test goes on.
    ASSERT_GE(frame.gif.size(), 13 + tableSize + 1);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + static_cast<long>(13 + tableSize), frame.gif.begin()));
    EXPECT_EQ(0x3B, frame.gif.back());
    CGifParser inner;
    // Opens the cut-out with a second reader, which must accept it alone and find exactly one
    // frame.
    ASSERT_TRUE(inner.Open(frame.gif.data(), frame.gif.size()));
    EXPECT_EQ(1, inner.CountGraphicBlocks());
}

TEST(GifParser, ValidGifGivesEveryFrameAsAGifOfItsOwn) {
    const Bytes data = ThreeFrames();
    CGifParser parser;
    ASSERT_TRUE(parser.Open(data.data(), data.size()));
    EXPECT_EQ(8, parser.GetWidth());
    EXPECT_EQ(6, parser.GetHeight());
    EXPECT_EQ(6, parser.GetGlobalTableSize());
    uint32_t background = 0;
    ASSERT_TRUE(parser.GetBackgroundColor(&background));
    // Entry 1 of the table is 10 20 30, and red goes into the lowest byte: 0x10 + 0x20 * 0x100 +
    // 0x30 * 0x10000 = 0x302010.
    EXPECT_EQ(0x302010u, background);
    bool more = true;
    EXPECT_EQ(3, parser.CountGraphicBlocks(&more));
    EXPECT_FALSE(more);
    // Counting must leave the reader at the first block, 13 + 6 = 19. Otherwise the loop below
    // would start at the end of the data.
    EXPECT_EQ(19u, parser.GetDataOffset());

    const struct {
        uint32_t delay, disposal;
        int x, y, w, h;
    } expected[] = {{3, 1, 0, 0, 8, 6}, {50, 2, 2, 1, 4, 3}, {CGifParser::kNoDelay, 0, 5, 4, 3, 2}};
    for (const auto& e : expected) {
        GifFrameBlock frame;
        ASSERT_TRUE(parser.GetNextGraphicBlock(&frame));
        EXPECT_EQ(e.delay, frame.delay);
        EXPECT_EQ(e.disposal, frame.disposal);
        EXPECT_EQ(e.x, frame.x);
        EXPECT_EQ(e.y, frame.y);
        EXPECT_EQ(e.w, frame.width);
        EXPECT_EQ(e.h, frame.height);
        ExpectStandalone(data, 6, frame);
    }
    // A fourth request fails and leaves the reader standing on the trailer, past the last frame.
    GifFrameBlock none;
    EXPECT_FALSE(parser.GetNextGraphicBlock(&none));
    EXPECT_EQ(BLOCK_TRAILER, parser.GetNextBlock());
}

TEST(GifParser, BlockTypesAndLengthsFollowTheData) {
    const Bytes data = ThreeFrames();
    CGifParser parser;
    ASSERT_TRUE(parser.Open(data.data(), data.size()));
    // A length counts the whole block from its introducer to its last zero. A control extension is
    // therefore a block of its own here, whereas GetNextGraphicBlock hands it out together with
    // its image.
    const struct {
        GIFBlockTypes type;
        int length;
    } walk[] = {{BLOCK_APPEXT, 19},  {BLOCK_COMMEXT, 20},   {BLOCK_CONTROLEXT, 8},
                {BLOCK_IMAGE, 15},   {BLOCK_CONTROLEXT, 8}, {BLOCK_IMAGE, 15},
                {BLOCK_COMMEXT, 11}, {BLOCK_IMAGE, 15},     {BLOCK_TRAILER, 1}};
    for (const auto& step : walk) {
        EXPECT_EQ(step.type, parser.GetNextBlock());
        EXPECT_EQ(step.length, parser.GetNextBlockLen());
        ASSERT_TRUE(parser.SkipNextBlock());
    }
    // The nine lengths add up to 112, which with the 19 bytes before the first block makes the
    // full 131.
    EXPECT_EQ(data.size(), parser.GetDataOffset());
    // At the end of the data there is no block to read.
    EXPECT_EQ(BLOCK_UNKNOWN, parser.GetNextBlock());
    EXPECT_FALSE(parser.SkipNextBlock());
    // Goes back to the first block, not to the signature, so the walk can start over without
    // another Open.
    parser.ResetDataPointer();
    EXPECT_EQ(BLOCK_APPEXT, parser.GetNextBlock());
}

TEST(GifParser, TruncatedAtEveryOffsetNeverReadsPastTheEnd) {
    const Bytes whole = ThreeFrames();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A vector of its own for each length, so that a read beyond the cut leaves the allocation
        // and not merely the part. At cut 0 it is empty and its data pointer may be null.
        const Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
        CGifParser parser;
        if (!parser.Open(part.data(), part.size())) {
            // Open may refuse only while the 13 bytes of header or the 6 of the table are
            // incomplete. From 19 on it must succeed, even with no block behind.
            EXPECT_LT(cut, 19u);
            continue;
        }
        const int count = parser.CountGraphicBlocks();
        EXPECT_LE(count, 3);
        int cutOut = 0;
        GifFrameBlock frame;
        while (parser.GetNextGraphicBlock(&frame)) {
            // Each frame that is given out must be complete, wherever the data was cut; a frame
            // cut in half may not appear.
            ExpectStandalone(part, 6, frame);
            ++cutOut;
        }
        // Counting and cutting out must agree on which frames are readable.
        EXPECT_EQ(count, cutOut);
    }
}

// `frames` is the number that can still be read; it is looked at only when `opens` is true.
struct DamagedGif {
    const char* name;
    Bytes data;
    bool opens;
    int frames;
};

// Found by googletest through the argument type, so that a failure prints the case's name instead
// of its bytes.
void PrintTo(const DamagedGif& c, std::ostream* out) { *out << c.name; }

std::vector<DamagedGif> DamagedGifCases() {
    Bytes hugeScreen = GifBuilder(65535, 65535).Frame({0, 0, 1, 1, 5, 0}).Frame({0, 0, 1, 1, 5, 0}).Trailer();
    // 8000 * 4000 is 32 million pixels. Each side alone is moderate, so it is the product that
    // must be refused.
    Bytes manyPixels = GifBuilder(8000, 4000).Frame({0, 0, 1, 1, 5, 0}).Trailer();
    Bytes tableFlagNoTable = GifBuilder(4, 4, false).Open();
    // Offset 10 holds the screen flags, after 6 bytes of signature and two words of size.
    tableFlagNoTable[10] = 0x87;  // a 768-byte table announced, none there
    Bytes subBlockPastEnd = GifBuilder(4, 4).Frame({0, 0, 4, 4, 5, 0}).Open();
    // A second image whose sub-block announces 0x40 = 64 bytes and has one. The frame before it
    // must still be given.
    subBlockPastEnd.insert(subBlockPastEnd.end(), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0x02, 0x40, 0x01});
    // The comment announces 200 bytes and has two, so skipping by the announced length would leave
    // the buffer.
    Bytes commentPastEnd = GifBuilder(4, 4).Raw({0x21, 0xFE, 200, 'a', 'b'}).Open();
    Bytes localTablePastEnd = GifBuilder(4, 4).Open();
    // The image's own flags announce a table of 256 * 3 = 768 bytes, with two bytes left in the
    // data.
    localTablePastEnd.insert(localTablePastEnd.end(), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0x87, 0x02, 0x02});
    // The extension says 4 bytes follow and there is one; the complete frame before it counts.
    Bytes controlExtAtEnd = GifBuilder(4, 4).Frame({0, 0, 4, 4, 5, 0}).Raw({0x21, 0xF9, 0x04, 0x00}).Open();
    Bytes introducerAtEnd = GifBuilder(4, 4).Frame({0, 0, 4, 4, 5, 0}).Raw({0x21}).Open();
    // 0x99 starts no known block. The reader cannot tell its length, so the sound frame after it
    // is not reached and the count is 1.
    Bytes unknownBlock = GifBuilder(4, 4).Frame({0, 0, 4, 4, 5, 0}).Raw({0x99}).Frame({0, 0, 4, 4, 5, 0}).Trailer();
    // Place and size are not checked against the screen: a 0 x 0 frame and one at 60000,60000 are
    // both given out, so whoever draws them has to cope with such values.
    Bytes zeroAndOutside = GifBuilder(4, 4).Frame({0, 0, 0, 0, 5, 0}).Frame({60000, 60000, 9, 9, 5, 2}).Trailer();
    return {
        {"signature only", {'G', 'I', 'F'}, false, 0},
        {"header without descriptor", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1}, false, 0},
        {"screen of 65535 by 65535", hugeScreen, false, 0},
        {"screen over 16 million pixels", manyPixels, false, 0},
        {"colour table flag without table", tableFlagNoTable, false, 0},
        {"no graphic block", GifBuilder(4, 4).Comment("only").Trailer(), true, 0},
        {"sub-block running past the end", subBlockPastEnd, true, 1},
        {"comment running past the end", commentPastEnd, true, 0},
        {"local table past the end", localTablePastEnd, true, 0},
        {"control extension cut short", controlExtAtEnd, true, 1},
        {"introducer as the last byte", introducerAtEnd, true, 1},
        {"unknown block ends the frames", unknownBlock, true, 1},
        {"frames of size 0 and outside the screen", zeroAndOutside, true, 2},
    };
}

class DamagedGifs : public ::testing::TestWithParam<DamagedGif> {};

TEST_P(DamagedGifs, FailOrGiveTheFramesThatCanBeRead) {
    const DamagedGif& c = GetParam();
    CGifParser parser;
    // A wrong result from Open ends the case here, so the counts below are compared only for data
    // that opened.
    ASSERT_EQ(c.opens, parser.Open(c.data.data(), c.data.size()));
    if (!c.opens) return;
    EXPECT_EQ(c.frames, parser.CountGraphicBlocks());
    int cutOut = 0;
    GifFrameBlock frame;
    while (parser.GetNextGraphicBlock(&frame)) ++cutOut;
    EXPECT_EQ(c.frames, cutOut);
}

// DamagedGifCases runs once for the list, and each entry becomes a test of its own.
INSTANTIATE_TEST_SUITE_P(GifParser, DamagedGifs, ::testing::ValuesIn(DamagedGifCases()));

TEST(GifParser, BackgroundIndexOutsideTheTableGivesNoColour) {
    // Index 200 in a table of 2 entries would lie far behind the 6 bytes of the table.
    Bytes data = GifBuilder(4, 4, true, 200).Frame({0, 0, 4, 4, 5, 0}).Trailer();
    CGifParser parser;
    ASSERT_TRUE(parser.Open(data.data(), data.size()));
    uint32_t background = 0xABCDEF;
    EXPECT_FALSE(parser.GetBackgroundColor(&background));
    // On failure the caller's value is left as it was.
    EXPECT_EQ(0xABCDEFu, background);
    const Bytes noTable = GifBuilder(4, 4, false).Frame({0, 0, 4, 4, 5, 0}).Trailer();
    // The same reader is opened on other data, here a GIF without a global table, where no index
    // can give a colour.
    ASSERT_TRUE(parser.Open(noTable.data(), noTable.size()));
    EXPECT_FALSE(parser.GetBackgroundColor(&background));
}

TEST(GifParser, FramesBeyondTheLimitAreLeftOut) {
    GifBuilder builder(1, 1);
    // Each frame takes 8 + 15 = 23 bytes, so the data is about 115 KB, with every frame sound:
    // only the limit can stop the count.
    for (int i = 0; i < 5000; ++i) builder.Frame({0, 0, 1, 1, 1, 0});
    const Bytes data = builder.Trailer();
    CGifParser parser;
    ASSERT_TRUE(parser.Open(data.data(), data.size()));
    bool more = false;
    EXPECT_EQ(CGifParser::kMaxFrames, parser.CountGraphicBlocks(&more));
    // Tells a count that stopped at the limit from one that reached the end of the frames.
    EXPECT_TRUE(more);
    // The reader starts from the first block again after counting.
    GifFrameBlock frame;
    EXPECT_TRUE(parser.GetNextGraphicBlock(&frame));
    EXPECT_EQ(1u, frame.delay);
}

}  // namespace
