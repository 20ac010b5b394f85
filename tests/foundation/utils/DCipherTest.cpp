#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DCipher.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"

namespace {

const int kCipherChunk = DCipher::DEFAULT_CHUNK_SIZE;
const char kCipherPhrase[] = "MuLiRaFeTo";

std::vector<uint8_t> CipherPattern(size_t n, uint32_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

std::vector<int> CipherTag(int first = 0) {
    std::vector<int> t(DCipher::TAG_LENGTH);
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) t[i] = (first + i * 3) % 10;
    return t;
}

// The stored size the format gives a plain length: every full chunk as it
// is, the short last chunk rounded up to the next whole block.
size_t CipherStoredSize(size_t length) {
    size_t rest = length % kCipherChunk;
    return DCipher::HEADER_SIZE + length / kCipherChunk * kCipherChunk + (rest ? (rest / 16 + 1) * 16 : 0);
}

TEST(DCipher, RoundTripsEverySizeAroundTheBlocksAndTheChunk) {
    std::vector<size_t> sizes{0, 1, 15, 16, 17, 66561, 70000, 200000, 2 * 66560, 2 * 66560 - 16};
    for (size_t n = 66543; n <= 66560; ++n) sizes.push_back(n);
    auto tag = CipherTag();
    for (size_t n : sizes) {
        auto plain = CipherPattern(n, static_cast<uint32_t>(n));
        DCipher cipher;
        std::vector<uint8_t> sealed, back;
        ASSERT_EQ(cipher.EncryptBuffer(plain.data(), n, kCipherPhrase, tag.data(), sealed), DCipher::CIPHER_OK) << n;
        EXPECT_EQ(sealed.size(), CipherStoredSize(n)) << n;
        for (int i = 0; i < DCipher::TAG_LENGTH; ++i) EXPECT_EQ(sealed[i], tag[i]);
        EXPECT_EQ(std::vector<uint8_t>(sealed.begin() + 21, sealed.begin() + 25), (std::vector<uint8_t>{2, 8, 6, 5}));
        ASSERT_EQ(cipher.DecryptBuffer(sealed.data(), sealed.size(), kCipherPhrase, tag.data(), back),
                  DCipher::CIPHER_OK)
            << n;
        EXPECT_EQ(back, plain) << n;
    }
}

TEST(DCipher, HeaderPadDigitsFollowThePlainLength) {
    struct Case {
        size_t length;
        int tens, units;
        size_t stored;
    } cases[] = {
        {0, 1, 6, 25},
        {16, 1, 6, 25 + 32},
        {17, 1, 5, 25 + 32},
        {66560, 1, 6, 25 + 66560},
        {70000, 1, 6, 25 + 66560 + 3456},
        // A padded last chunk that fills a whole chunk says so with 16 more.
        {66544, 3, 2, 25 + 66560},
        {66559, 1, 7, 25 + 66560},
    };
    auto tag = CipherTag(4);
    for (const auto& c : cases) {
        auto plain = CipherPattern(c.length);
        std::vector<uint8_t> sealed;
        ASSERT_EQ(DCipher().EncryptBuffer(plain.data(), c.length, kCipherPhrase, tag.data(), sealed), 0);
        EXPECT_EQ(sealed.size(), c.stored) << c.length;
        EXPECT_EQ(sealed[19], c.tens) << c.length;
        EXPECT_EQ(sealed[20], c.units) << c.length;
    }
}

TEST(DCipher, AFullChunkEndingInPaddingBytesIsNotMistakenForPadding) {
    // The plain content itself ends like a padding block: it must come back whole.
    for (size_t n : {size_t{66560}, size_t{66544}}) {
        std::vector<uint8_t> plain(n, 0x10);
        std::vector<uint8_t> sealed, back;
        auto tag = CipherTag();
        ASSERT_EQ(DCipher().EncryptBuffer(plain.data(), n, kCipherPhrase, tag.data(), sealed), 0);
        ASSERT_EQ(DCipher().DecryptBuffer(sealed.data(), sealed.size(), kCipherPhrase, tag.data(), back), 0);
        EXPECT_EQ(back.size(), n);
    }
}

TEST(DCipher, ChunksAreAes256CbcFromAZeroIvUnderTheDerivedKey) {
    // Check the stored chunks with the host's own tool: each chunk on its own,
    // with the key the derivation gives (its text form is the key).
    zuvo::test::MachineRoot root;
    auto plain = CipherPattern(70000, 9);
    auto tag = CipherTag();
    DCipher cipher;
    std::vector<uint8_t> sealed;
    ASSERT_EQ(cipher.EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag.data(), sealed), 0);
    std::string key = cipher.CalcMD5FromString(kCipherPhrase);
    ASSERT_EQ(key.size(), 32u);
    std::string hexKey;
    for (unsigned char c : key) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hexKey += two;
    }
    struct Piece {
        size_t offset, length;
        bool padded;
    } pieces[] = {{25, 66560, false}, {25 + 66560, 3456, true}};
    std::vector<uint8_t> joined;
    for (const auto& p : pieces) {
        std::string in = root.Path() + "/chunk", out = root.Path() + "/plain";
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(sealed.data() + p.offset), p.length);
        std::vector<std::string> args{
            "openssl", "enc", "-d", "-aes-256-cbc", "-K", hexKey, "-iv", std::string(32, '0'), "-in", in, "-out", out};
        if (!p.padded) args.push_back("-nopad");
        auto result = zuvo::test::RunProgram(args);
        ASSERT_EQ(result.exitCode, 0) << "openssl enc is needed for this test";
        std::ifstream f(out, std::ios::binary);
        joined.insert(joined.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(joined, plain);
}

TEST(DCipher, SamePlainAndPhraseGiveTheSameContentUnderAnyTag) {
    auto plain = CipherPattern(1000);
    std::vector<uint8_t> a, b, c;
    auto tag1 = CipherTag(1), tag2 = CipherTag(2);
    DCipher().EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag1.data(), a);
    DCipher().EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag2.data(), b);
    DCipher().EncryptBuffer(plain.data(), plain.size(), "BlUeFoXrIvEr", tag1.data(), c);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::equal(a.begin() + 19, a.end(), b.begin() + 19));
    EXPECT_FALSE(std::equal(a.begin() + 25, a.end(), c.begin() + 25));
}

TEST(DCipher, WrongTagAndPlainContentAreRefused) {
    auto plain = CipherPattern(500);
    auto tag = CipherTag(), other = CipherTag(5);
    std::vector<uint8_t> sealed, back{1, 2, 3};
    DCipher cipher;
    ASSERT_EQ(cipher.EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag.data(), sealed), 0);
    EXPECT_EQ(cipher.DecryptBuffer(sealed.data(), sealed.size(), kCipherPhrase, other.data(), back),
              DCipher::CIPHER_TAG_MISMATCH);
    EXPECT_TRUE(back.empty());

    std::string text = "[Section]\nKey=Value\n";
    EXPECT_EQ(cipher.DecryptBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kCipherPhrase,
                                   tag.data(), back),
              DCipher::CIPHER_NOT_ENCRYPTED);
    // Too short to hold a header.
    EXPECT_EQ(cipher.DecryptBuffer(sealed.data(), 24, kCipherPhrase, tag.data(), back), DCipher::CIPHER_NOT_ENCRYPTED);
    // A header alone with a letter in it.
    std::vector<uint8_t> lettered(sealed.begin(), sealed.begin() + 25);
    lettered[3] = 'k';
    EXPECT_EQ(cipher.DecryptBuffer(lettered.data(), lettered.size(), kCipherPhrase, tag.data(), back),
              DCipher::CIPHER_NOT_ENCRYPTED);
}

TEST(DCipher, DamagedContentGivesAnErrorAndNothingElse) {
    auto plain = CipherPattern(100);
    auto tag = CipherTag();
    std::vector<uint8_t> sealed, back;
    DCipher cipher;
    ASSERT_EQ(cipher.EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag.data(), sealed), 0);
    // Cut inside a block.
    EXPECT_EQ(cipher.DecryptBuffer(sealed.data(), sealed.size() - 5, kCipherPhrase, tag.data(), back),
              DCipher::CIPHER_ENGINE_FAILED);
    EXPECT_TRUE(back.empty());
    // A pad count that no writer gives.
    auto bad = sealed;
    bad[19] = 0;
    bad[20] = 0;
    EXPECT_EQ(cipher.DecryptBuffer(bad.data(), bad.size(), kCipherPhrase, tag.data(), back),
              DCipher::CIPHER_ENGINE_FAILED);
    bad[19] = 9;
    bad[20] = 9;
    EXPECT_EQ(cipher.DecryptBuffer(bad.data(), bad.size(), kCipherPhrase, tag.data(), back),
              DCipher::CIPHER_ENGINE_FAILED);
}

TEST(DCipher, TheKeyDoesNotDependOnTheRuntimesSharedGenerator) {
    auto plain = CipherPattern(3000);
    auto tag = CipherTag();
    std::vector<uint8_t> quiet, busy;
    DCipher().EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag.data(), quiet);
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        int t[DCipher::TAG_LENGTH];
        while (!stop) {
            std::srand(static_cast<unsigned>(std::rand()));
            DCipher::NewTag(t);
        }
    });
    for (int i = 0; i < 50; ++i) {
        std::srand(static_cast<unsigned>(i));
        DCipher().EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag.data(), busy);
        ASSERT_EQ(busy, quiet);
    }
    stop = true;
    noise.join();
}

TEST(DCipher, NewTagsAreDigitsAndVary) {
    int a[DCipher::TAG_LENGTH], b[DCipher::TAG_LENGTH];
    DCipher::NewTag(a);
    DCipher::NewTag(b);
    for (int d : a) EXPECT_TRUE(d >= 0 && d <= 9);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(DCipher, SignatureIsTheTagInDecimalOrNull) {
    auto tag = CipherTag(7);
    std::vector<uint8_t> sealed;
    DCipher cipher;
    cipher.EncryptBuffer(nullptr, 0, kCipherPhrase, tag.data(), sealed);
    std::string expected;
    for (int d : tag) expected += static_cast<char>('0' + d);
    ASSERT_NE(cipher.GetSignature(sealed.data(), sealed.size()), nullptr);
    EXPECT_EQ(cipher.GetSignature(sealed.data(), sealed.size()), expected);
    EXPECT_EQ(cipher.GetSignature(sealed.data(), 18), nullptr);
    std::string text = "Plain text of a file";
    EXPECT_EQ(cipher.GetSignature(reinterpret_cast<const uint8_t*>(text.data()), text.size()), nullptr);
}

TEST(DCipher, ChunkSizeMustMatchOnBothSides) {
    auto plain = CipherPattern(5000);
    auto tag = CipherTag();
    DCipher small;
    small.SetChunkSize(1);
    std::vector<uint8_t> sealed, back;
    ASSERT_EQ(small.EncryptBuffer(plain.data(), plain.size(), kCipherPhrase, tag.data(), sealed), 0);
    EXPECT_EQ(sealed.size(), 25u + 4 * 1024 + 912);
    ASSERT_EQ(small.DecryptBuffer(sealed.data(), sealed.size(), kCipherPhrase, tag.data(), back), 0);
    EXPECT_EQ(back, plain);
    DCipher other;
    other.DecryptBuffer(sealed.data(), sealed.size(), kCipherPhrase, tag.data(), back);
    EXPECT_NE(back, plain);
}

TEST(DCipher, KeyFormDigestIsTheOwnVariantInMixedCase) {
    DCipher cipher;
    std::string a = cipher.CalcMD5FromString("MuLiRaFeTo");
    std::string b = cipher.CalcMD5FromBuffer(reinterpret_cast<const unsigned char*>("MuLiRaFeTo"), 10);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 32u);
    bool lower = false, upper = false;
    for (char c : a) {
        lower = lower || (c >= 'a' && c <= 'f');
        upper = upper || (c >= 'A' && c <= 'F');
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(lower && upper);
    // Not the standard digest of the same bytes.
    unsigned char standard[16];
    DCipher::CalcMD5(standard, reinterpret_cast<const unsigned char*>("MuLiRaFeTo"), 10);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", standard[i]);
    EXPECT_FALSE(strcasecmp(hex, a.c_str()) == 0);
}

std::string Md5Hex(const std::string& data) {
    unsigned char d[16];
    DCipher::CalcMD5(d, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned>(data.size()));
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02x", d[i]);
    return hex;
}

TEST(DCipher, CalcMD5IsStandardMd5) {
    // The test suite of RFC 1321.
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.text), c.digest) << c.text;
}

TEST(DCipher, CalcMD5MatchesTheHostToolAroundTheBlockBoundaries) {
    zuvo::test::MachineRoot root;
    for (size_t n : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
        auto data = CipherPattern(n, 3);
        std::string path = root.Path() + "/data";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), n);
        auto result = zuvo::test::RunProgram({"openssl", "dgst", "-md5", "-r", path});
        ASSERT_EQ(result.exitCode, 0) << "openssl is needed for this test";
        EXPECT_EQ(result.output.substr(0, 32), Md5Hex(std::string(data.begin(), data.end()))) << n;
    }
}

}  // namespace
