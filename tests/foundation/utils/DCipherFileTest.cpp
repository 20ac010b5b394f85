// The file cipher on files: in-place encryption, decryption into an
// owner-only plain file, the header checks and the digests of files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DCipher.h"
#include "MachineRootFixture.h"

namespace {

namespace fsys = std::filesystem;

const char kPhrase[] = "MuLiRaFeTo";
constexpr size_t kChunk = DCipher::DEFAULT_CHUNK_SIZE;

std::vector<uint8_t> FilePattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

std::vector<int> Tag(int first) {
    std::vector<int> t(DCipher::TAG_LENGTH);
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) t[i] = (first + i * 7) % 10;
    return t;
}

size_t StoredSize(size_t length) {
    size_t rest = length % kChunk;
    return DCipher::HEADER_SIZE + length / kChunk * kChunk + (rest ? (rest / 16 + 1) * 16 : 0);
}

std::vector<uint8_t> SlurpFile(const std::string& host) {
    std::ifstream f(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void Put(const std::string& host, const std::vector<uint8_t>& data) {
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

unsigned FileModeOf(const std::string& host) {
    struct stat st {};
    return stat(host.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Files in C:\c (the host folder <root>/c/c).
class CipherFiles : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { fsys::create_directories(Host("")); }
    std::string Host(const std::string& name) const { return m_root.Path() + "/c/c/" + name; }
    static std::u16string Win(const std::string& name) { return u"C:\\c\\" + std::u16string(name.begin(), name.end()); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fsys::directory_iterator(Host(""))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CipherFiles, EncryptsInPlaceAndDecryptsEverySizeAroundTheBlocksAndTheChunk) {
    std::vector<size_t> sizes{0, 1, 15, 16, 17, 66561, 70000, 200000};
    for (size_t n = 66543; n <= 66560; ++n) sizes.push_back(n);
    auto tag = Tag(3);
    for (size_t n : sizes) {
        auto plain = FilePattern(n, static_cast<uint32_t>(n));
        Put(Host("f.inf"), plain);
        DCipher cipher;
        ASSERT_EQ(cipher.EncryptFile(Win("f.inf").c_str(), kPhrase, tag.data()), DCipher::CIPHER_OK) << n;
        auto sealed = SlurpFile(Host("f.inf"));
        EXPECT_EQ(sealed.size(), StoredSize(n)) << n;
        ASSERT_EQ(cipher.DecryptFile(Win("f.inf").c_str(), Win("f.inf.enc").c_str(), kPhrase, tag.data()),
                  DCipher::CIPHER_OK)
            << n;
        EXPECT_EQ(SlurpFile(Host("f.inf.enc")), plain) << n;
        EXPECT_EQ(FileModeOf(Host("f.inf.enc")), 0600u) << n;
        // Nothing else is left beside them.
        EXPECT_EQ(Names(), (std::vector<std::string>{"f.inf", "f.inf.enc"})) << n;
        fsys::remove(Host("f.inf.enc"));
    }
}

TEST_F(CipherFiles, FileAndBufferFormsAreTheSame) {
    auto plain = FilePattern(70000, 5);
    auto tag = Tag(1);
    Put(Host("a.inf"), plain);
    DCipher cipher;
    ASSERT_EQ(cipher.EncryptFile(Win("a.inf").c_str(), kPhrase, tag.data()), 0);
    std::vector<uint8_t> sealed;
    ASSERT_EQ(cipher.EncryptBuffer(plain.data(), plain.size(), kPhrase, tag.data(), sealed), 0);
    EXPECT_EQ(SlurpFile(Host("a.inf")), sealed);
}

TEST_F(CipherFiles, ResultCodesOfTheFileOperations) {
    auto tag = Tag(2), other = Tag(6);
    auto plain = FilePattern(1000, 8);
    Put(Host("sealed.inf"), plain);
    DCipher cipher;
    ASSERT_EQ(cipher.EncryptFile(Win("sealed.inf").c_str(), kPhrase, tag.data()), 0);
    const auto sealed = SlurpFile(Host("sealed.inf"));
    Put(Host("plain.txt"), std::vector<uint8_t>{'[', 'S', ']', '\n', 'k', '=', 'v', '\n'});

    // Encrypting what is already encrypted (under any tag) changes nothing.
    EXPECT_EQ(cipher.EncryptFile(Win("sealed.inf").c_str(), kPhrase, tag.data()), DCipher::CIPHER_ALREADY_ENCRYPTED);
    EXPECT_EQ(cipher.EncryptFile(Win("sealed.inf").c_str(), kPhrase, other.data()), DCipher::CIPHER_ALREADY_ENCRYPTED);
    EXPECT_EQ(SlurpFile(Host("sealed.inf")), sealed);
    EXPECT_EQ(cipher.EncryptFile(Win("missing.inf").c_str(), kPhrase, tag.data()), DCipher::CIPHER_NO_SOURCE);

    struct Case {
        const char* source;
        const int* tag;
        int result;
    } cases[] = {
        {"plain.txt", tag.data(), DCipher::CIPHER_NOT_ENCRYPTED},
        {"missing.inf", tag.data(), DCipher::CIPHER_NOT_ENCRYPTED},  // no header at all
        {"sealed.inf", other.data(), DCipher::CIPHER_TAG_MISMATCH},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cipher.DecryptFile(Win(c.source).c_str(), Win("out").c_str(), kPhrase, c.tag), c.result) << c.source;
        EXPECT_FALSE(fsys::exists(Host("out"))) << c.source;
    }

    // A stale plain copy readable by all is replaced by an owner-only one.
    Put(Host("out"), {'o', 'l', 'd'});
    fsys::permissions(Host("out"), fsys::perms(0644));
    ASSERT_EQ(cipher.DecryptFile(Win("sealed.inf").c_str(), Win("out").c_str(), kPhrase, tag.data()), 0);
    EXPECT_EQ(SlurpFile(Host("out")), plain);
    EXPECT_EQ(FileModeOf(Host("out")), 0600u);
}

TEST_F(CipherFiles, ADamagedFileLeavesNoPartOfThePlainContent) {
    auto tag = Tag(4);
    Put(Host("d.inf"), FilePattern(200000, 2));
    DCipher cipher;
    ASSERT_EQ(cipher.EncryptFile(Win("d.inf").c_str(), kPhrase, tag.data()), 0);
    fsys::resize_file(Host("d.inf"), StoredSize(200000) - 7);  // cut inside the last block
    EXPECT_EQ(cipher.DecryptFile(Win("d.inf").c_str(), Win("d.inf.enc").c_str(), kPhrase, tag.data()),
              DCipher::CIPHER_ENGINE_FAILED);
    EXPECT_FALSE(fsys::exists(Host("d.inf.enc")));
}

// Encrypts a file while the process may write no more than a given number
// of bytes to any file, so that the encrypted copy cannot be completed.
ZUVO_CHILD_ROLE(encrypt_with_file_size_limit) {
    signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead
    struct rlimit limit {
        std::stoul(args.at(1)), std::stoul(args.at(1))
    };
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    auto tag = Tag(0);
    std::u16string path(args.at(0).begin(), args.at(0).end());
    return DCipher().EncryptFile(path.c_str(), kPhrase, tag.data());
}

TEST_F(CipherFiles, AnEncryptionThatCannotCompleteLeavesThePlainFileAsItWas) {
    auto plain = FilePattern(200000, 11);
    Put(Host("big.inf"), plain);
    zuvo::test::ChildProcess child("encrypt_with_file_size_limit", {"C:\\c\\big.inf", "100000"});
    EXPECT_EQ(child.Wait(), DCipher::CIPHER_NO_DESTINATION);
    EXPECT_EQ(SlurpFile(Host("big.inf")), plain);
    EXPECT_EQ(Names(), std::vector<std::string>{"big.inf"});
}

TEST_F(CipherFiles, SignatureOfAFile) {
    auto tag = Tag(9);
    Put(Host("s.inf"), FilePattern(10, 1));
    DCipher cipher;
    ASSERT_EQ(cipher.EncryptFile(Win("s.inf").c_str(), kPhrase, tag.data()), 0);
    std::string expected;
    for (int d : tag) expected += static_cast<char>('0' + d);
    ASSERT_NE(cipher.GetSignature(Win("s.inf").c_str()), nullptr);
    EXPECT_EQ(cipher.GetSignature(Win("s.inf").c_str()), expected);

    Put(Host("short"), std::vector<uint8_t>(18, 1));
    Put(Host("letter"), {'P', 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (const char* name : {"short", "letter", "missing"})
        EXPECT_EQ(cipher.GetSignature(Win(name).c_str()), nullptr) << name;
}

TEST_F(CipherFiles, DigestOfAFileIsTheVariantInUpperCaseOverEveryByte) {
    DCipher cipher;
    // Beyond the read buffer of 1,000,000 bytes, and empty.
    for (size_t n : {size_t{0}, size_t{2500001}}) {
        auto data = FilePattern(n, 17);
        Put(Host("m.bin"), data);
        std::string expected = cipher.CalcMD5FromBuffer(data.data(), static_cast<unsigned>(data.size()));
        for (auto& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(cipher.CalcMD5FromFile(Win("m.bin").c_str()), expected) << n;
    }
    EXPECT_STREQ(cipher.CalcMD5FromFile(Win("missing").c_str()), "");
    // A copy has a buffer of its own.
    DCipher copy(cipher);
    EXPECT_STREQ(copy.CalcMD5FromFile(Win("m.bin").c_str()), cipher.CalcMD5FromFile(Win("m.bin").c_str()));
}

}  // namespace
