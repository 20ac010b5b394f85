// The records of the host's protocol: fields round-trip, frames are cut out
// of any split of the byte stream, and frames over the limit or records whose
// fields do not fill them are refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/web/WebHostProtocol.h"

namespace zuvo::test {

namespace {

using namespace zuvo::webhost;

TEST(WebBrowserProtocol, RecordsRoundTripThroughAnySplitOfTheStream) {
    std::string stream = RecordWriter(static_cast<uint8_t>(Command::Navigate))
                             .Text("http://a.test/\xC3\xA9")
                             .Number(14)
                             .Text("cnc: 1\r\n")
                             .Frame();
    stream += RecordWriter(static_cast<uint8_t>(Command::Stop)).Frame();
    for (size_t chunk : {size_t(1), size_t(3), size_t(7), stream.size()}) {
        FrameSplitter splitter;
        std::vector<std::string> payloads;
        for (size_t i = 0; i < stream.size(); i += chunk) {
            splitter.Feed(stream.data() + i, std::min(chunk, stream.size() - i));
            while (auto p = splitter.Next()) payloads.push_back(*p);
        }
        ASSERT_EQ(payloads.size(), 2u);
        RecordReader r(payloads[0]);
        EXPECT_EQ(r.Type(), static_cast<uint8_t>(Command::Navigate));
        EXPECT_EQ(r.Text(), "http://a.test/\xC3\xA9");
        EXPECT_EQ(r.Number(), 14u);
        EXPECT_EQ(r.Text(), "cnc: 1\r\n");
        EXPECT_TRUE(r.Done());
        RecordReader stop(payloads[1]);
        EXPECT_EQ(stop.Type(), static_cast<uint8_t>(Command::Stop));
        EXPECT_TRUE(stop.Done());
    }
}

TEST(WebBrowserProtocol, RefusesShortAndOverlongRecordsAndSkipsOversizedFrames) {
    // A text whose length runs past the payload; a number cut short; bytes left over.
    std::string cut = RecordWriter(1).Text("abcdef").Frame().substr(4);
    cut.resize(cut.size() - 2);
    RecordReader a(cut);
    a.Text();
    EXPECT_FALSE(a.Done());
    const std::string shortNumber("\x01\x02\x00", 3);
    RecordReader b(shortNumber);
    b.Number();
    EXPECT_FALSE(b.Done());
    const std::string leftOver = RecordWriter(1).Number(1).Number(2).Frame().substr(4);
    RecordReader c(leftOver);
    c.Number();
    EXPECT_FALSE(c.Done());
    RecordReader empty("");
    EXPECT_FALSE(empty.Done());

    FrameSplitter splitter;
    std::string big = RecordWriter(5).Text(std::string(kMaxFrame, 'x')).Frame();
    std::string after = RecordWriter(6).Number(9).Frame();
    splitter.Feed(big.data(), big.size() / 2);
    EXPECT_FALSE(splitter.Next());
    splitter.Feed(big.data() + big.size() / 2, big.size() - big.size() / 2);
    splitter.Feed(after.data(), after.size());
    auto next = splitter.Next();
    ASSERT_TRUE(next);
    RecordReader r(*next);
    EXPECT_EQ(r.Type(), 6u);
    EXPECT_EQ(r.Number(), 9u);
    EXPECT_TRUE(r.Done());
    EXPECT_EQ(splitter.oversized, 1u);
}

}  // namespace

}  // namespace zuvo::test
