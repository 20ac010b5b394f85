#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DCipher.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"

namespace {

// The tool is built into the same folder as this test binary.
std::string Tool() { return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zuvo-cipher").string(); }

std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class ZuvoCipherTool : public zuvo::test::MachineRootTest {
protected:
    std::string File(const char* name) { return m_root.Path() + "/" + name; }
};

TEST_F(ZuvoCipherTool, EncryptsSoThatTheLibraryReadsItAndDecryptsBack) {
    std::string plainText = "[WiFiProviders]\nCount=1\nProvider0=Example\n";
    std::ofstream(File("list.ini"), std::ios::binary) << plainText;
    ASSERT_EQ(zuvo::test::RunProgram({Tool(), "encrypt", File("list.ini"), File("list.inf")}).exitCode, 0);

    auto sealed = Read(File("list.inf"));
    DCipher cipher;
    const char* signature = cipher.GetSignature(sealed.data(), sealed.size());
    ASSERT_TRUE(signature);
    int tag[DCipher::TAG_LENGTH];
    for (int i = 0; i < DCipher::TAG_LENGTH; ++i) tag[i] = signature[i] - '0';
    std::vector<uint8_t> plain;
    ASSERT_EQ(cipher.DecryptBuffer(sealed.data(), sealed.size(), "MuLiRaFeTo", tag, plain), 0);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), plainText);

    ASSERT_EQ(
        zuvo::test::RunProgram({Tool(), "decrypt", "--phrase", "common", File("list.inf"), File("back.ini")}).exitCode,
        0);
    auto back = Read(File("back.ini"));
    EXPECT_EQ(std::string(back.begin(), back.end()), plainText);
    struct stat st {};
    ASSERT_EQ(stat(File("back.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ZuvoCipherTool, RefusesBadInputAndKeepsTheExistingOutput) {
    std::ofstream(File("plain.txt")) << "Not encrypted at all";
    std::ofstream(File("out.txt")) << "previous";
    EXPECT_NE(zuvo::test::RunProgram({Tool(), "decrypt", File("plain.txt"), File("out.txt")}).exitCode, 0);
    EXPECT_NE(
        zuvo::test::RunProgram({Tool(), "encrypt", "--phrase", "nope", File("plain.txt"), File("out.txt")}).exitCode,
        0);
    EXPECT_NE(zuvo::test::RunProgram({Tool(), "encrypt", File("missing"), File("out.txt")}).exitCode, 0);
    EXPECT_NE(zuvo::test::RunProgram({Tool(), "encrypt", File("plain.txt")}).exitCode, 0);
    auto kept = Read(File("out.txt"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
    // Nothing temporary is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(m_root.Path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

}  // namespace
