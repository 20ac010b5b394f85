#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Rijndael.h"

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The example vectors of the AES standard's appendix C.
TEST(Rijndael, EncryptsAndDecryptsTheStandardsExampleVectors) {
    struct Case {
        Rijndael::KeyLength length;
        const char* key;
        const char* cipher;
    } cases[] = {
        {Rijndael::Key16Bytes, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {Rijndael::Key24Bytes, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {Rijndael::Key32Bytes, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    auto plain = Hex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        auto key = Hex(c.key);
        uint8_t out[16], back[16];
        Rijndael enc, dec;
        ASSERT_EQ(enc.init(Rijndael::ECB, Rijndael::Encrypt, key.data(), c.length), 0);
        EXPECT_EQ(enc.blockEncrypt(plain.data(), 128, out), 128);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Hex(c.cipher)) << c.key;
        // With a zero IV, one CBC block is the ECB block.
        ASSERT_EQ(enc.init(Rijndael::CBC, Rijndael::Encrypt, key.data(), c.length, nullptr), 0);
        EXPECT_EQ(enc.blockEncrypt(plain.data(), 128, out), 128);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 16), Hex(c.cipher));
        ASSERT_EQ(dec.init(Rijndael::ECB, Rijndael::Decrypt, key.data(), c.length), 0);
        EXPECT_EQ(dec.blockDecrypt(out, 128, back), 128);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 16), plain);
    }
}

TEST(Rijndael, EveryCbcCallChainsFromTheInitialisationVector) {
    std::vector<uint8_t> key(32, 7), iv(16, 3), plain(64, 0x5a), a(64), b(64);
    Rijndael enc;
    ASSERT_EQ(enc.init(Rijndael::CBC, Rijndael::Encrypt, key.data(), Rijndael::Key32Bytes, iv.data()), 0);
    EXPECT_EQ(enc.blockEncrypt(plain.data(), 64 * 8, a.data()), 64 * 8);
    EXPECT_EQ(enc.blockEncrypt(plain.data(), 64 * 8, b.data()), 64 * 8);
    EXPECT_EQ(a, b);
    // Chained: equal plain blocks give different cipher blocks.
    EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 16), std::vector<uint8_t>(a.begin() + 16, a.begin() + 32));
    // Partial blocks are not processed.
    EXPECT_EQ(enc.blockEncrypt(plain.data(), 20 * 8, b.data()), 16 * 8);
}

TEST(Rijndael, PaddedRoundTripsAtEveryLengthAroundABlock) {
    std::vector<uint8_t> key(32, 0x11);
    for (Rijndael::Mode mode : {Rijndael::ECB, Rijndael::CBC}) {
        Rijndael enc, dec;
        ASSERT_EQ(enc.init(mode, Rijndael::Encrypt, key.data(), Rijndael::Key32Bytes), 0);
        ASSERT_EQ(dec.init(mode, Rijndael::Decrypt, key.data(), Rijndael::Key32Bytes), 0);
        for (int n = 1; n <= 48; ++n) {
            std::vector<uint8_t> plain(n), sealed(n + 16), back(n + 16);
            for (int i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 37 + n);
            int sealedLength = enc.padEncrypt(plain.data(), n, sealed.data());
            EXPECT_EQ(sealedLength, (n / 16 + 1) * 16) << n;
            ASSERT_EQ(dec.padDecrypt(sealed.data(), sealedLength, back.data()), n) << n;
            EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + n), plain);
        }
    }
}

TEST(Rijndael, DamagedPaddingIsReported) {
    std::vector<uint8_t> key(16, 1), plain(10, 9), sealed(16), out(16);
    Rijndael enc, dec;
    enc.init(Rijndael::CBC, Rijndael::Encrypt, key.data(), Rijndael::Key16Bytes);
    dec.init(Rijndael::CBC, Rijndael::Decrypt, key.data(), Rijndael::Key16Bytes);
    // A whole block of plain text that does not end in valid padding.
    std::vector<uint8_t> block(16, 0);
    ASSERT_EQ(enc.blockEncrypt(block.data(), 128, sealed.data()), 128);
    EXPECT_EQ(dec.padDecrypt(sealed.data(), 16, out.data()), Rijndael::RIJNDAEL_CORRUPTED_DATA);
    EXPECT_EQ(dec.padDecrypt(sealed.data(), 15, out.data()), Rijndael::RIJNDAEL_CORRUPTED_DATA);
}

TEST(Rijndael, OneBitFeedbackRoundTripsWholeBlocks) {
    std::vector<uint8_t> key(24, 0x42), iv(16, 0x24), plain(32), sealed(32), back(32);
    for (int i = 0; i < 32; ++i) plain[i] = static_cast<uint8_t>(i);
    Rijndael enc, dec;
    ASSERT_EQ(enc.init(Rijndael::CFB1, Rijndael::Encrypt, key.data(), Rijndael::Key24Bytes, iv.data()), 0);
    ASSERT_EQ(dec.init(Rijndael::CFB1, Rijndael::Decrypt, key.data(), Rijndael::Key24Bytes, iv.data()), 0);
    EXPECT_EQ(enc.blockEncrypt(plain.data(), 256, sealed.data()), 256);
    EXPECT_NE(sealed, plain);
    EXPECT_EQ(dec.blockDecrypt(sealed.data(), 256, back.data()), 256);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(enc.padEncrypt(plain.data(), 10, sealed.data()), Rijndael::RIJNDAEL_UNSUPPORTED_MODE);
}

TEST(Rijndael, MisuseGivesNegativeResults) {
    std::vector<uint8_t> key(32, 0), data(32), out(48);
    Rijndael r;
    EXPECT_EQ(r.blockEncrypt(data.data(), 128, out.data()), Rijndael::RIJNDAEL_NOT_INITIALIZED);
    EXPECT_EQ(r.padDecrypt(data.data(), 16, out.data()), Rijndael::RIJNDAEL_NOT_INITIALIZED);
    EXPECT_EQ(r.init(static_cast<Rijndael::Mode>(7), Rijndael::Encrypt, key.data(), Rijndael::Key32Bytes),
              Rijndael::RIJNDAEL_UNSUPPORTED_MODE);
    EXPECT_EQ(r.init(Rijndael::CBC, static_cast<Rijndael::Direction>(5), key.data(), Rijndael::Key32Bytes),
              Rijndael::RIJNDAEL_UNSUPPORTED_DIRECTION);
    EXPECT_EQ(r.init(Rijndael::CBC, Rijndael::Encrypt, key.data(), static_cast<Rijndael::KeyLength>(20)),
              Rijndael::RIJNDAEL_UNSUPPORTED_KEY_LENGTH);
    EXPECT_EQ(r.init(Rijndael::CBC, Rijndael::Encrypt, nullptr, Rijndael::Key32Bytes), Rijndael::RIJNDAEL_BAD_KEY);
    ASSERT_EQ(r.init(Rijndael::CBC, Rijndael::Encrypt, key.data(), Rijndael::Key32Bytes), 0);
    EXPECT_EQ(r.blockDecrypt(data.data(), 128, out.data()), Rijndael::RIJNDAEL_BAD_DIRECTION);
    EXPECT_EQ(r.padDecrypt(data.data(), 16, out.data()), Rijndael::RIJNDAEL_BAD_DIRECTION);
}

}  // namespace
