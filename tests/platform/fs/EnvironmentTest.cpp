// The environment as a Windows program reads it: the machine's folders for
// the calling user, the process's own variables, and expansion.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "platform/Environment.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

// Looks up the account of the real user id, so the expected paths follow whoever runs the tests.
// An id without a passwd entry gives "user". The name is returned as a std::string copy because
// getpwuid hands out storage that a later call may overwrite.
std::string CurrentUserName() {
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "user";
}

class EnvironmentTest : public zuvo::test::MachineRootTest {};

TEST_F(EnvironmentTest, MachineFolderVariablesAnswerTheRootsFoldersAndOthersComeFromTheProcess) {
    const std::string profile = "C:\\Users\\" + CurrentUserName();
    // The host's own HOME or TEMP never leak into the machine's answers.
    zuvo::test::ScopedEnv hostTemp("TEMP", "/tmp");
    zuvo::test::ScopedEnv own("ZUVO_ENV_TEST_VALUE", "from the process");
    // The length checks below compare UTF-16 units with the UTF-8 bytes of value, which agree as
    // long as the value, user name included, is ASCII.
    struct Case {
        const char16_t* name;
        std::string value;
    } cases[] = {
        {u"USERPROFILE", profile},
        {u"userprofile", profile},
        {u"ALLUSERSPROFILE", "C:\\ProgramData"},
        {u"PUBLIC", "C:\\Users\\Public"},
        {u"APPDATA", profile + "\\AppData\\Roaming"},
        {u"LOCALAPPDATA", profile + "\\AppData\\Local"},
        {u"TEMP", profile + "\\AppData\\Local\\Temp"},
        {u"TMP", profile + "\\AppData\\Local\\Temp"},
        {u"SystemDrive", "C:"},
        {u"SystemRoot", "C:\\Windows"},
        {u"windir", "C:\\Windows"},
        {u"ProgramFiles", "C:\\Program Files"},
        {u"ZUVO_ENV_TEST_VALUE", "from the process"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuvo::text::ToUtf8(c.name));
        WCHAR buffer[MAX_PATH] = {};
        // A call that fits returns the length without the terminator: 10 for "C:\Windows".
        const DWORD n = GetEnvironmentVariableW(c.name, buffer, MAX_PATH);
        EXPECT_EQ(n, c.value.size());
        EXPECT_EQ(zuvo::text::ToUtf8(buffer), c.value);
        // Too small a buffer: the size needed, terminator included, and nothing cut.
        WCHAR small[2] = {u'x', 0};
        // Two units are too few even for the shortest value: "C:" needs 3 with its terminator, so
        // no row can fit by accident.
        EXPECT_EQ(GetEnvironmentVariableW(c.name, small, 2), c.value.size() + 1);
        EXPECT_EQ(small[0], u'x');
    }
    // Cleared so that an error code left by an earlier call cannot satisfy the check below.
    SetLastError(0);
    WCHAR buffer[16] = {};
    EXPECT_EQ(GetEnvironmentVariableW(u"ZUVO_ENV_TEST_MISSING", buffer, 16), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    // Windows XP has no public profile, and the host's variable does not stand in.
    {
        std::filesystem::create_directories(m_root.Path() + "/machine");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the lookup that depends on it.
        std::ofstream(m_root.Path() + "/machine/profile.ini") << "[Identity]\nMajorVersion=5\nMinorVersion=1\n";
        zuvo::test::ScopedEnv hostPublic("PUBLIC", "/srv/public");
        SetLastError(0);
        // The same name was answered with C:\Users\Public in the loop above, so an answer
        // remembered from then would fail here.
        EXPECT_EQ(GetEnvironmentVariableW(u"PUBLIC", buffer, 16), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
        // The default machine has to be back before the expansions below.
        std::filesystem::remove(m_root.Path() + "/machine/profile.ini");
    }

    // Known names are expanded, an unknown one stays as written.
    WCHAR expanded[MAX_PATH] = {};
    // The last percent sign has no partner and is kept. The result has 36 characters, so the call
    // returns 37 with the terminator.
    const DWORD needed = ExpandEnvironmentStringsW(u"%SystemRoot%\\x %NOPE_ZUVO% %windir%%", expanded, MAX_PATH);
    const std::string want = "C:\\Windows\\x %NOPE_ZUVO% C:\\Windows%";
    EXPECT_EQ(zuvo::text::ToUtf8(expanded), want);
    EXPECT_EQ(needed, want.size() + 1);
    // "C:\Windows" is 10 characters and a terminator; the full 11 is reported although the buffer
    // holds 3.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%SystemRoot%", expanded, 3), 11u);
}

TEST_F(EnvironmentTest, NewKnownFoldersAndRemovingAFolderThatIsEmptyAndNoLink) {
    WCHAR path[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(zuvo::text::ToUtf8(path), "C:\\Users\\" + CurrentUserName());
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_STARTMENU, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(zuvo::text::ToUtf8(path), "C:\\ProgramData\\Microsoft\\Windows\\Start Menu");

    // The host side of C:\rm, which the cases below name in Windows form.
    const std::string root = m_root.Path() + "/c/rm";
    std::filesystem::create_directories(root + "/full");
    std::filesystem::create_directories(root + "/empty");
    std::filesystem::create_directories(root + "/target");
    std::ofstream(root + "/full/file") << "x";
    std::filesystem::create_directory_symlink(root + "/target", root + "/link");
    // The error is compared only for rows that must fail, so the 0 of the last row is a filler.
    struct Case {
        const char16_t* path;
        bool removed;
        DWORD error;
    } cases[] = {
        {u"C:\\rm\\full", false, ERROR_DIR_NOT_EMPTY},
        {u"C:\\rm\\link", false, ERROR_DIRECTORY},
        {u"C:\\rm\\full\\file", false, ERROR_DIRECTORY},
        {u"C:\\rm\\missing", false, ERROR_FILE_NOT_FOUND},
        {u"C:\\rm\\empty", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zuvo::text::ToUtf8(c.path));
        SetLastError(0);
        EXPECT_EQ(RemoveDirectoryW(c.path) != FALSE, c.removed);
        if (!c.removed) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(root + "/empty"));
    EXPECT_TRUE(std::filesystem::exists(root + "/target"));
    // exists() follows the link, so this holds only while both the link and its target are there.
    EXPECT_TRUE(std::filesystem::exists(root + "/link"));
    EXPECT_TRUE(std::filesystem::exists(root + "/full/file"));
}

}  // namespace
