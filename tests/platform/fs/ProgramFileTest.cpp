// A verified download made a program the product's group may start: only a
// regular file of root or the machine root's owner, never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MachineRootFixture.h"
#include "platform/ProgramStart.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace program_file_test {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

class ProgramFile : public zuvo::test::MachineRootTest {};

TEST_F(ProgramFile, OnlyARegularFileOfRootOrTheRootsOwnerBecomesAProgram) {
    const std::string folder = m_root.Path() + "/update";
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/ZuvoSetup.exe";
    std::ofstream(file) << "installer";
    ::chmod(file.c_str(), 0640);
    const std::string link = folder + "/Linked.exe";
    std::filesystem::create_symlink(file, link);
    const std::string foreign = folder + "/Foreign.exe";
    std::ofstream(foreign) << "someone else's";
    ::chmod(foreign.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }

    struct {
        const char* what;
        std::string path;
        bool made;
        DWORD error;
    } const cases[] = {
        {"a link to the file", link, false, ERROR_ACCESS_DENIED},
        {"a folder", folder, false, ERROR_ACCESS_DENIED},
        {"a missing file", folder + "/Missing.exe", false, ERROR_FILE_NOT_FOUND},
        {"the file", file, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned before = ModeOf(file);
        SetLastError(0);
        EXPECT_EQ(zuvo::fs::MakeProgramFile(zuvo::text::FromUtf8(c.path).c_str()), c.made);
        if (!c.made) {
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(ModeOf(file), before) << "the file behind stays as it was";
        }
    }
    EXPECT_EQ(ModeOf(file), 0750u);
    if (!root) GTEST_SKIP() << "only root can give a file to another user";
    SetLastError(0);
    EXPECT_FALSE(zuvo::fs::MakeProgramFile(zuvo::text::FromUtf8(foreign).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ModeOf(foreign), 0640u);
}

}  // namespace program_file_test
