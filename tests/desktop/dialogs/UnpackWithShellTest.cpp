// Unpacking through the shell's folder objects: a normal archive copied
// whole, and the desktop's own bound beside one of the platform's refusals
// (the platform's refusal table and fuzz target are its own tests').
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MachineRootFixture.h"
#include "UnpackWithShell.h"
#include "ZipBuilder.h"
#include "platform/Paths.h"
#include "platform/ZipUnpack.h"

namespace unpack_test {

namespace fs = std::filesystem;

// Gives a test an empty target folder beside the archive under the test's own root. The blank in
// the folder's name makes sure that such paths work too.
class UnpackWithShellTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        m_target = fs::path(m_root.Path()) / "target folder";
        fs::create_directories(m_target);
    }
    // The file name is the same for each call, so a new archive replaces the last one. Binary mode
    // keeps the bytes as built.
    std::string Write(const std::string& bytes) {
        const std::string path = m_root.Path() + "/package.zip";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    bool Unpack(const std::string& archive) {
        // The function takes Windows paths, so both are converted. The temporaries live until the
        // call has returned, which keeps the pointers valid.
        return UnpackWithShell(zuvo::fs::ToWindowsPath(archive).c_str(),
                               zuvo::fs::ToWindowsPath(m_target.string()).c_str());
    }
    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool TargetEmpty() const { return fs::is_empty(m_target); }

    fs::path m_target;
};

TEST_F(UnpackWithShellTest, EveryItemOfTheArchiveIsCopiedWhole) {
    // More than 64 KiB, so a copy that stopped after one block of that size would be noticed.
    const std::string jar(70000, 'j');
    // "chrome/" is a folder entry, while "defaults/prefs/" has none and must be created from the
    // file's path.
    ASSERT_TRUE(Unpack(Write(zuvo::test::BuildZip(
        {{"chrome/", ""}, {"chrome/Zuvo.jar", jar}, {"install.rdf", "<rdf/>"}, {"defaults/prefs/z.js", "p", false}}))));
    EXPECT_EQ(ReadAll(m_target / "chrome" / "Zuvo.jar"), jar);
    EXPECT_EQ(ReadAll(m_target / "install.rdf"), "<rdf/>");
    EXPECT_EQ(ReadAll(m_target / "defaults" / "prefs" / "z.js"), "p");
}

// The first case has sizes of 200 and 100 MiB, 300 together: the platform accepts them, so the
// refusal must be the desktop's own. The final call has a good archive and fails for its missing
// folder alone.
TEST_F(UnpackWithShellTest, TheDesktopsBoundAndThePlatformsRefusalsCopyNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        bool platformAccepts;  // the platform's own directory check, at its limits
    } cases[] = {
        {"entries summing past 256 MiB",
         zuvo::test::BuildZip({{"a.bin", "a", true, 200u << 20}, {"b.bin", "b", true, 100u << 20}}), true},
        {"a name with ..", zuvo::test::BuildZip({{"ok.txt", "x"}, {"../escaped.txt", "x"}}), false},
        {"no archive at all", "just text", false},
    };
    for (const Case& c : cases) {
        const std::string path = Write(c.bytes);
        zuvo::shell::UnpackResult why = zuvo::shell::UnpackResult::Ok;
        EXPECT_EQ(zuvo::shell::ZipArchive::FromFile(path, zuvo::shell::ZipLimits{}, why) != nullptr, c.platformAccepts)
            << c.what;
        EXPECT_FALSE(Unpack(path)) << c.what;
        // In the second case "ok.txt" comes before the bad name, so an empty folder shows that
        // nothing of a refused archive stays behind.
        EXPECT_TRUE(TargetEmpty()) << c.what;
        // The parent of the target is where "../escaped.txt" would land.
        EXPECT_FALSE(fs::exists(m_target.parent_path() / "escaped.txt")) << c.what;
    }
    // A missing target folder.
    EXPECT_FALSE(UnpackWithShell(zuvo::fs::ToWindowsPath(Write(zuvo::test::BuildZip({{"a", "b"}}))).c_str(),
                                 zuvo::fs::ToWindowsPath(m_root.Path() + "/nowhere").c_str()));
}

}  // namespace unpack_test
