#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DCipher.h"
#include "MachineRootFixture.h"
#include "ToolRun.h"
#include "platform/Text.h"

namespace {

using zuvo::test::RunTool;
using zuvo::test::ToolResult;

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class ZuvoCipherToolInput : public zuvo::test::MachineRootTest {
protected:
    std::string File(const char* name) { return m_root.Path() + "/" + name; }
    static ToolResult Cipher(const std::vector<std::string>& args) { return RunTool(ZUVO_CIPHER_PROGRAM, args); }
};

// Encrypting twice would bury the content under two layers; the tool refuses
// as the library's in-place encryption does, with the same code.
TEST_F(ZuvoCipherToolInput, AnEncryptedInputIsRefusedWithTheCiphersCode) {
    std::ofstream(File("plain.ini"), std::ios::binary) << "[Section]\nKey=Value\n";
    ASSERT_EQ(Cipher({"encrypt", File("plain.ini"), File("once.inf")}).exitCode, 0);
    std::ofstream(File("twice.inf"), std::ios::binary) << "previous";

    ToolResult again = Cipher({"encrypt", File("once.inf"), File("twice.inf")});
    EXPECT_EQ(again.exitCode, DCipher::CIPHER_ALREADY_ENCRYPTED);
    EXPECT_NE(again.err.find("already encrypted"), std::string::npos) << again.err;
    EXPECT_EQ(Read(File("twice.inf")), "previous");

    DCipher cipher;
    int tag[DCipher::TAG_LENGTH] = {};
    DCipher::NewTag(tag);
    EXPECT_EQ(cipher.EncryptFile(zuvo::text::FromUtf8(File("once.inf")).c_str(), "MuLiRaFeTo", tag),
              DCipher::CIPHER_ALREADY_ENCRYPTED);
}

struct BadInput {
    const char* label;
    const char* input;    // under the root; made by the test as the label says
    std::string message;  // what the error must say
};

TEST_F(ZuvoCipherToolInput, AnInputThatCannotBeReadIsNamedWithTheRealReason) {
    std::filesystem::create_directory(File("folder"));
    const BadInput cases[] = {
        {"a folder", "folder", "is a folder, not a file"},
        {"a missing file", "missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* verb : {"encrypt", "decrypt"}) {
            ToolResult r = Cipher({verb, File(c.input), File("out")});
            EXPECT_EQ(r.exitCode, 3);
            EXPECT_NE(r.err.find("cannot read " + File(c.input) + ": " + c.message), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(File("out")));
        }
    }
}

}  // namespace
