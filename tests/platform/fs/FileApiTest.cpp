/*
 * Runs the Windows-style file calls on real files and checks the outcome from the host's side.
 * Tests lay out folders with std::filesystem under the machine root, where /c stands for drive C:,
 * then name the same files by Windows paths and read the disk back with plain streams.
 * GetLastError is read straight after the call it belongs to, since a later call may change it.
 * Two tests hand work to a child process, one to hold a file from outside and one to live under a
 * file size limit; the child reports by its exit code, and the first pair also signals through
 * marker files.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace {

namespace fsys = std::filesystem;

class FileApi : public zuvo::test::MachineRootTest {
protected:
    // Uses EXPECT, not ASSERT, because a fatal check can only return from a void function. After a
    // failed mapping the caller gets whatever ToHostPath left in the string, and the test goes on
    // as failed.
    std::string Host(const char16_t* path) {
        std::string host;
        EXPECT_TRUE(zuvo::fs::ToHostPath(path, host));
        return host;
    }
    // Reads through a plain stream instead of CreateFileW, so it shows the bytes on disk even
    // while a handle holds the file with share mode 0. A file that cannot be opened reads as an
    // empty string, the same as an empty file.
    static std::string Slurp(const std::string& host) {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The caller closes the handle. Tests that need other attributes, such as the encrypted one,
    // call CreateFileW themselves.
    HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

TEST_F(FileApi, WindowsPathsMapIntoTheMachineRoot) {
    const std::string root = m_root.Path();
    // A drive letter becomes a lower-case folder under the root, Z: is the host's own tree, and a
    // path without a drive is taken as a host path with its slashes turned. Dots are resolved on
    // the way: in ProgramData\.\x\..\Zuvo the single dot drops out and x is cancelled by the two
    // dots, leaving ProgramData/Zuvo.
    struct Case {
        const char16_t* path;
        std::string host;
    } cases[] = {
        {u"C:\\ProgramData\\Zuvo\\a.ini", root + "/c/ProgramData/Zuvo/a.ini"},
        {u"c:/ProgramData/Zuvo/a.ini", root + "/c/ProgramData/Zuvo/a.ini"},
        {u"C:\\ProgramData\\.\\x\\..\\Zuvo", root + "/c/ProgramData/Zuvo"},
        {u"C:\\..\\..\\etc\\passwd", root + "/c/etc/passwd"},  // never above the drive
        {u"D:\\data", root + "/d/data"},
        {u"Z:\\usr\\bin", "/usr/bin"},
        {u"/usr/bin", "/usr/bin"},
        {u"\\usr\\bin", "/usr/bin"},
        {u"rel\\name", "rel/name"},
    };
    for (const auto& c : cases) EXPECT_EQ(Host(c.path), c.host) << zuvo::text::ToUtf8(c.path);
    std::string host;
    EXPECT_FALSE(zuvo::fs::ToHostPath(u"", host));
    EXPECT_FALSE(zuvo::fs::ToHostPath(nullptr, host));
    // The way back depends on the place: a path under the root gets its drive letter again, one
    // outside it gets Z:.
    EXPECT_EQ(zuvo::fs::ToWindowsPath(root + "/c/ProgramData"), u"C:\\ProgramData");
    EXPECT_EQ(zuvo::fs::ToWindowsPath("/usr/bin"), u"Z:\\usr\\bin");
}

TEST(FilePaths, AFileAddressKeepsEveryCharacterOfThePathInThePath) {
    struct Case {
        std::string host;
        const char16_t* url;
    } cases[] = {
        {"/opt/zuvo/Help/a-b_c.~.html", u"file:///opt/zuvo/Help/a-b_c.~.html"},
        // A fragment, a query and an escape would each change what is opened.
        {"/tmp/my programs #1?/100%/x.html", u"file:///tmp/my%20programs%20%231%3F/100%25/x.html"},
        {"/tmp/caf\xC3\xA9;a=b&c/x.html", u"file:///tmp/caf%C3%A9%3Ba%3Db%26c/x.html"},
        {"relative/x.html", u""},
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(zuvo::fs::ToFileUrl(c.host), c.url) << c.host;
}

TEST_F(FileApi, ExistingNamesAreFoundWithoutRegardToCase) {
    fsys::create_directories(m_root.Path() + "/c/Data/Sub");
    std::ofstream(m_root.Path() + "/c/Data/Sub/Zuvo.ini") << "x";
    // The answer carries the spelling found on disk, not the one asked for, in the folders as well
    // as in the file name.
    EXPECT_EQ(Host(u"C:\\DATA\\sub\\zuvo.INI"), m_root.Path() + "/c/Data/Sub/Zuvo.ini");
    // A missing last component keeps its spelling under the found folder.
    EXPECT_EQ(Host(u"C:\\data\\SUB\\New.txt"), m_root.Path() + "/c/Data/Sub/New.txt");
}

TEST_F(FileApi, KnownFoldersLieOnDriveCAndExist) {
    WCHAR path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\ProgramData");
    EXPECT_TRUE(fsys::is_directory(m_root.Path() + "/c/ProgramData"));
    // The create flag travels in the same argument as the folder number, so it has to be split off
    // before the folder is looked up.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), u"C:\\Program Files");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
    // rfind with position 0 can only match at the start, so this is a prefix test; the rest
    // depends on the user who runs it.
    EXPECT_EQ(std::u16string(path).rfind(u"C:\\Users\\", 0), 0u);
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7777, nullptr, 0, path), E_INVALIDARG);
}

TEST_F(FileApi, ReadWriteSeekAndSize) {
    fsys::create_directories(m_root.Path() + "/c/t");
    HANDLE h = Open(u"C:\\t\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    char buf[16] = {};
    // Sixteen bytes are asked for but only six lie between offset 4 and the end; a short read is a
    // success, and n tells the length.
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456789");
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));  // the end reads 0 bytes and succeeds
    EXPECT_EQ(n, 0u);
    // The pointer stands at 10 after the reads, so going back 20 would land at -10, before the
    // start of the file.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    // The file is cut at the current pointer, so the seek to 3 just above decides that "012" is
    // what remains.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    CloseHandle(h);
    EXPECT_EQ(Slurp(m_root.Path() + "/c/t/f.bin"), "012");

    // Opening only for reading refuses writes.
    h = Open(u"C:\\t\\f.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);

    // CREATE_NEW fails on an existing file whatever access is asked for.
    EXPECT_EQ(Open(u"C:\\t\\f.bin", GENERIC_READ, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Open(u"C:\\t\\none.bin", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder has its own error code, apart from a missing file in an existing folder
    // just above.
    EXPECT_EQ(Open(u"C:\\nowhere\\none.bin", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The folder exists, so the refusal is a matter of access and not of a missing name.
    EXPECT_EQ(Open(u"C:\\t", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileApi, ShareModesAreHonouredBetweenHandles) {
    fsys::create_directories(m_root.Path() + "/c/t");
    std::ofstream(m_root.Path() + "/c/t/s.bin") << "data";
    const char16_t* path = u"C:\\t\\s.bin";
    // Two handles live together only if the share mode of each admits the access of the other. In
    // the fourth row the writer would let a reader in, but the reader shares only reading and so
    // rejects the writer already there; adding FILE_SHARE_WRITE to the reader, as in the fifth,
    // lets it open. The last row asks for no access to the data, so even an exclusive holder does
    // not stop it.
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},  // exclusive holder
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},  // writing not shared
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ,
         false},  // refuses the writer
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ, 0, 0, 0, true},  // attributes only
    };
    for (const auto& c : cases) {
        HANDLE first = Open(path, c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(path, c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
            << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
        // The error is read before the first handle is closed, as that call might change it.
        if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        else EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // Closed within the round, or this handle would still decide whether the next row's first
        // one opens.
        CloseHandle(first);
    }
    // Without delete sharing the file can be neither deleted nor moved; after closing it can.
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(DeleteFileW(path));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Moving takes the old name away, so it needs delete sharing just as deleting does.
    EXPECT_FALSE(MoveFileW(path, u"C:\\t\\moved.bin"));
    CloseHandle(h);
    EXPECT_TRUE(MoveFileW(path, u"C:\\t\\moved.bin"));
    EXPECT_TRUE(DeleteFileW(u"C:\\t\\moved.bin"));
}

// Takes three arguments: the Windows path to hold, the host file to create once it is held, and
// the host file whose appearance ends the hold. Exit code 2 means the file could not be opened.
ZUVO_CHILD_ROLE(hold_exclusively) {
    HANDLE h = CreateFileW(zuvo::text::FromUtf8(args.at(0)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 2;
    // Written only after the handle is open, so a parent that sees this marker knows the file is
    // already held.
    std::ofstream(args.at(1)) << "held";
    // Holds the file until the parent says so (or a minute passes).
    for (int i = 0; i < 6000 && access(args.at(2).c_str(), F_OK) != 0; ++i) usleep(10000);
    CloseHandle(h);
    return 0;
}

TEST_F(FileApi, AnExclusiveHandleInAnotherProcessKeepsOthersOut) {
    fsys::create_directories(m_root.Path() + "/c/t");
    std::ofstream(m_root.Path() + "/c/t/x.bin") << "data";
    std::string held = m_root.Path() + "/held", release = m_root.Path() + "/release";
    zuvo::test::ChildProcess child("hold_exclusively", {"C:\\t\\x.bin", held, release});
    // Waits at most 1000 times 10 ms, about ten seconds, so a child that never gets the file fails
    // the test instead of hanging it.
    for (int i = 0; i < 1000 && access(held.c_str(), F_OK) != 0; ++i) usleep(10000);
    ASSERT_EQ(access(held.c_str(), F_OK), 0);
    // This side shares both reading and writing, and the child holds the file with share mode 0,
    // so it is the child's handle that causes the refusal.
    EXPECT_EQ(Open(u"C:\\t\\x.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    std::ofstream(release) << "go";
    // The child closes its handle before it exits with 0, so once this wait is over the file can
    // be opened again.
    EXPECT_EQ(child.Wait(), 0);
    HANDLE h = Open(u"C:\\t\\x.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(FileApi, ARewriteReplacesTheFileOnlyWhenClosed) {
    fsys::create_directories(m_root.Path() + "/c/t");
    const std::string host = m_root.Path() + "/c/t/r.bin";
    std::ofstream(host) << "old content";
    HANDLE h = Open(u"C:\\t\\r.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The open succeeded; with CREATE_ALWAYS this code only tells that a file of that name was
    // there before.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);  // emptied, as far as the handle sees
    DWORD n;
    // The three bytes stay out of the named file until the handle is closed, which is why the next
    // check still finds the old content.
    WriteFile(h, "new", 3, &n, nullptr);
    EXPECT_EQ(Slurp(host), "old content");  // no reader sees a half file
    // The rewrite holds the file as the handle's share mode says.
    EXPECT_EQ(Open(u"C:\\t\\r.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(Slurp(host), "new");
    // The temporary file is gone and never listed.
    int entries = 0;
    // Adds one for each regular file, so a leftover temporary file would make the count 2.
    for (auto& e : fsys::directory_iterator(m_root.Path() + "/c/t")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

// Rewrites every kind of file of the product while the process may write no
// more than 100 bytes to a file, as a full disk would stop it; SIGXFSZ is
// ignored so that the writes fail instead of ending the process. Returns the
// number of the first rewrite that did not report its failure.
ZUVO_CHILD_ROLE(rewrite_under_size_limit) {
    signal(SIGXFSZ, SIG_IGN);
    // The soft and the hard limit are both 100 bytes. The limit holds for the whole process, so it
    // is set here and the parent can still write its own files.
    struct rlimit limit {
        100, 100
    };
    // Exit codes from 100 up mean that the setup or an open failed, and codes 1 to 5 name the
    // rewrite that wrongly claimed success.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    const std::string big(5000, 'n');
    HANDLE h = CreateFileW(u"C:\\full\\handle.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return 101;
    DWORD n = 0;
    // The system may take the first 100 of the 5000 bytes, so a partly done write must count as a
    // failure too.
    bool wrote = WriteFile(h, big.data(), static_cast<DWORD>(big.size()), &n, nullptr);
    // Closing is the moment a rewrite would take the old file's place; after a failed write it
    // must not, which the parent checks by reading the file.
    CloseHandle(h);
    if (wrote) return 1;
    h = CreateFileW(u"C:\\full\\truncated.bin", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE) return 102;
    bool parts = true;
    // Here no single piece is over the limit, only their sum: the first 100 bytes fit exactly, the
    // second piece has no room left, and the loop stops there. All 50 pieces succeeding would mean
    // that the failure was lost.
    for (int i = 0; i < 50 && parts; ++i) parts = WriteFile(h, big.data(), 100, &n, nullptr);
    CloseHandle(h);
    if (parts) return 2;
    std::string host;
    zuvo::fs::ToHostPath(u"C:\\full\\replaced.bin", host);
    if (zuvo::fs::ReplaceFileContent(host, big)) return 3;
    // The source was written by the parent with 5000 bytes, so it can be read in full but not
    // copied in full.
    if (CopyFileW(u"C:\\full\\source.bin", u"C:\\full\\copied.bin", FALSE)) return 4;
    // The new value alone has 3000 characters, far over the limit, while the old ini file is small
    // enough to be read normally.
    if (WritePrivateProfileStringW(u"Section", u"Key", std::u16string(3000, u'v').c_str(), u"C:\\full\\ini.ini"))
        return 5;
    return 0;
}

TEST_F(FileApi, ARewriteThatCannotWriteEverythingReportsItAndKeepsTheOldFile) {
    const std::string folder = m_root.Path() + "/c/full";
    fsys::create_directories(folder);
    // One target for each rewrite in the child, all with the same small ini text, which doubles as
    // a valid file for the private profile call.
    const char* names[] = {"handle.bin", "truncated.bin", "replaced.bin", "copied.bin", "ini.ini"};
    for (const char* name : names) std::ofstream(folder + "/" + name) << "[Section]\nKey=old\n";
    std::ofstream(folder + "/source.bin") << std::string(5000, 's');

    zuvo::test::ChildProcess child("rewrite_under_size_limit");
    // Exit code 0 covers only the reporting of the five failures; that the old contents survived
    // is checked separately below.
    EXPECT_EQ(child.Wait(), 0);
    for (const char* name : names) EXPECT_EQ(Slurp(folder + "/" + name), "[Section]\nKey=old\n") << name;
    // No temporary file is left behind.
    std::vector<std::string> left;
    for (auto& e : fsys::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"copied.bin", "handle.bin", "ini.ini", "replaced.bin", "source.bin",
                                              "truncated.bin"}));
}

TEST_F(FileApi, MoveFileExReplacesInOneStepUnlessTheTargetIsHeld) {
    fsys::create_directories(m_root.Path() + "/c/m");
    const std::string target = m_root.Path() + "/c/m/t.bin";
    std::ofstream(target) << "old";
    std::ofstream(m_root.Path() + "/c/m/new.bin") << "new";
    // Without the flag an existing target stays.
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\new.bin", u"C:\\m\\t.bin", 0));
    // The refused move leaves both files in place, and the replacing move below relies on that.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // A reader that lets others delete keeps its content while the target is replaced.
    HANDLE reader = Open(u"C:\\m\\t.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The open reader does not stop the replacement because it shares deletion; compare the holder
    // further down, which shares only reading.
    ASSERT_TRUE(MoveFileExW(u"C:\\m\\new.bin", u"C:\\m\\t.bin", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(Slurp(target), "new");
    EXPECT_FALSE(fsys::exists(m_root.Path() + "/c/m/new.bin"));
    char buf[8] = {};
    DWORD n = 0;
    // The name now leads to the new file, but this handle still belongs to the one it opened and
    // reads its three old bytes.
    ReadFile(reader, buf, sizeof buf, &n, nullptr);
    EXPECT_EQ(std::string(buf, n), "old");
    CloseHandle(reader);

    // A handle that refuses deletion, a read-only target and a folder are not replaced.
    std::ofstream(m_root.Path() + "/c/m/next.bin") << "next";
    HANDLE holder = Open(u"C:\\m\\t.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\next.bin", u"C:\\m\\t.bin", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Closed first, so that the next refusal can only come from the read-only attribute and not
    // from sharing.
    CloseHandle(holder);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\m\\t.bin", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\next.bin", u"C:\\m\\t.bin", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\next.bin", u"C:\\m", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Checked after the refused moves, to show that none of them touched the target.
    EXPECT_EQ(Slurp(target), "new");
    // Even with the replace flag, a missing source is reported as a missing file.
    EXPECT_FALSE(MoveFileExW(u"C:\\m\\none.bin", u"C:\\m\\x.bin", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileApi, TheEncryptedAttributeKeepsANewFileToItsOwner) {
    fsys::create_directories(m_root.Path() + "/c/s");
    std::ofstream(m_root.Path() + "/c/s/open.txt") << "was readable by all";
    // Set outright, because the mode of a newly created file depends on the umask of whoever runs
    // the tests.
    fsys::permissions(m_root.Path() + "/c/s/open.txt", fsys::perms(0644));
    struct Case {
        const char16_t* path;
        DWORD disposition;
    } cases[] = {
        {u"C:\\s\\new.txt", CREATE_NEW},
        {u"C:\\s\\always.txt", CREATE_ALWAYS},
        {u"C:\\s\\open.txt", CREATE_ALWAYS},  // a rewrite narrows an existing file too
    };
    for (const auto& c : cases) {
        // Calls CreateFileW directly, since Open passes the normal attribute.
        HANDLE h = CreateFileW(c.path, GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_ENCRYPTED, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n;
        WriteFile(h, "secret", 6, &n, nullptr);
        CloseHandle(h);
        struct stat st;
        // The mode is read after the close, since a rewrite puts its new file in place only then.
        ASSERT_EQ(stat(Host(c.path).c_str(), &st), 0);
        // The mask drops the file type bits of st_mode; 0600 leaves reading and writing to the
        // owner and nothing to group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << zuvo::text::ToUtf8(c.path);
    }
}

TEST_F(FileApi, AttributesDeleteCopyAndFolders) {
    EXPECT_TRUE(CreateDirectoryW(u"C:\\a", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"C:\\a", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last component is ever created, so the missing C:\b makes this fail instead of
    // being made on the way.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\b\\c", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(u"C:\\a"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"C:\\a\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    std::ofstream(m_root.Path() + "/c/a/f.txt") << "12345";
    // The normal attribute is the answer when there is nothing else to report; once read-only is
    // set below, it stands alone without it.
    EXPECT_EQ(GetFileAttributesW(u"C:\\a\\f.txt"), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\a\\f.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\a\\f.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileW(u"C:\\a\\f.txt"));  // read-only files are not deleted
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileW(u"C:\\a\\none", u"C:\\a\\g.txt", FALSE));
    ASSERT_TRUE(CopyFileW(u"C:\\a\\f.txt", u"C:\\a\\g.txt", FALSE));
    // TRUE as the last argument forbids overwriting, and g.txt exists from the copy just before.
    EXPECT_FALSE(CopyFileW(u"C:\\a\\f.txt", u"C:\\a\\g.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Takes the read-only mark off again, without which the delete below would be refused like the
    // one above.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\a\\f.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"C:\\a\\f.txt"));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\a\\g.txt", GetFileExInfoStandard, &data));
    // The five bytes written to f.txt at the start, now seen through the copy, as the original is
    // already deleted.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    // The target names the existing folder itself; the file is not moved into it.
    EXPECT_FALSE(MoveFileW(u"C:\\a\\g.txt", u"C:\\a"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(FileApi, FindFirstFileMatchesPatterns) {
    fsys::create_directories(m_root.Path() + "/c/f/sub");
    for (const char* name : {"a.exe", "B.EXE", "c.txt", "noext"}) std::ofstream(m_root.Path() + "/c/f/" + name) << "x";
    // Returns the names in the order the search gives them, or an empty list if the search cannot
    // start. The caller cannot tell the reason from the list, so the failing patterns are tested
    // separately at the end.
    auto list = [](const char16_t* pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(pattern, &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        // FindFirstFileW has already filled in the first match, so it is stored before the next
        // one is asked for; a plain while loop would lose it.
        do names.push_back(zuvo::text::ToUtf8(data.cFileName));
        while (FindNextFileW(h, &data));
        // FindNextFileW returns false at the end and on a real failure alike, and only the error
        // code tells the two apart.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        FindClose(h);
        return names;
    };
    using V = std::vector<std::string>;
    // The order ignores case as well: by character codes B.EXE would come before a.exe.
    EXPECT_EQ(list(u"C:\\f\\*.exe"), (V{"a.exe", "B.EXE"}));
    EXPECT_EQ(list(u"C:\\f\\?.TXT"), (V{"c.txt"}));
    EXPECT_EQ(list(u"C:\\f\\*"), (V{".", "..", "a.exe", "B.EXE", "c.txt", "noext", "sub"}));
    // The pattern *.* also takes names without a dot, such as noext and sub.
    EXPECT_EQ(list(u"C:\\f\\*.*"), list(u"C:\\f\\*"));
    EXPECT_EQ(list(u"C:\\f\\noext.*"), (V{"noext"}));
    EXPECT_EQ(list(u"C:\\f\\NOEXT"), (V{"noext"}));
    WIN32_FIND_DATAW data;
    // A pattern without a match reports a missing file, a missing folder a missing path.
    EXPECT_EQ(FindFirstFileW(u"C:\\f\\*.dll", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"C:\\nofolder\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileApi, TheModuleFileNameIsTheProgramsOwn) {
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 3u);
    std::u16string p(path, n);
    // The test program lies outside the machine root, so its path is given on Z:, the host's tree.
    EXPECT_EQ(p.rfind(u"Z:\\", 0), 0u);
    // Ties the test to the name of its program; renaming the test binary means changing this text.
    EXPECT_NE(p.find(u"platform_fs_tests"), std::u16string::npos);
    WCHAR small[5];
    // A result equal to the buffer size marks a cut name: five units hold four characters and the
    // terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), p.substr(0, 4));
}

TEST(Shell, OnlyPlainWebAddressesAreOpened) {
    // To be opened, an address needs http or https in any letter case, right at the start, and a
    // host after it. Quotes and line breaks are refused wherever they stand, and so is a leading
    // dash, which a program could take for an option.
    struct Case {
        const char16_t* url;
        bool openable;
    } cases[] = {
        {u"http://example.test/a?b=c", true},
        {u"HTTPS://example.test/", true},
        {u"http://", false},
        {u"ftp://example.test/", false},
        {u"file:///etc/passwd", false},
        {u"http://x.test/\"; rm -rf /", false},
        {u"http://x.test/'a'", false},
        {u"http://x.test/\r\nX", false},
        {u"-http://x.test/", false},
        {u"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(zuvo::fs::IsOpenableUrl(c.url), c.openable) << zuvo::text::ToUtf8(c.url);
}

TEST_F(FileApi, TheOpenerGetsTheAddressAsOneArgument) {
    // A stand-in opener program; nothing is started by these calls.
    std::string opener = m_root.Path() + "/opener";
    std::ofstream(opener) << "";
    // Gives the empty file its execute bits, so that it can pass for a program.
    chmod(opener.c_str(), 0755);
    setenv("ZUVO_URL_OPENER", opener.c_str(), 1);
    WCHAR program[MAX_PATH];
    fsys::create_directories(m_root.Path() + "/c/t");
    std::ofstream(m_root.Path() + "/c/t/p.html") << "";
    // By the Windows convention a result above 32 means success, and smaller values are error
    // codes.
    EXPECT_GT(reinterpret_cast<intptr_t>(FindExecutableW(u"C:\\t\\p.html", nullptr, program)), 32);
    EXPECT_EQ(zuvo::fs::ToWindowsPath(opener), std::u16string(program));
    // Refused before anything starts: no address, or not a plain web address.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"", program, u"\"file:///etc\"", u"", SW_SHOW)),
              SE_ERR_ACCESSDENIED);
    // Opening a local page directly is refused although the file exists and an opener is set.
    EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", u"C:\\t\\p.html", nullptr, nullptr, SW_SHOW)),
              SE_ERR_ACCESSDENIED);
    // The variable belongs to the whole process and would otherwise reach the tests that run after
    // this one.
    unsetenv("ZUVO_URL_OPENER");
}

}  // namespace

namespace {

TEST_F(FileApi, DriveKindsFollowTheMachineRoot) {
    // The root has C: (the fixture makes it) and, made here, D:; Z: is the host's tree.
    std::error_code ec;
    // With an error code passed in, a failure is returned instead of thrown, and the assertion
    // below stops the test.
    fsys::create_directories(m_root.Path() + "/d", ec);
    ASSERT_FALSE(ec);
    // Only a bare drive, with or without a slash and in either case, has a kind. C:\Windows exists
    // but is no root, and E: has no folder under the machine root, so both answer that there is no
    // root. Z: counts as remote because it leads out of the machine root.
    struct Case {
        const char16_t* root;
        UINT kind;
    } cases[] = {
        {u"C:", DRIVE_FIXED},
        {u"C:\\", DRIVE_FIXED},
        {u"c:/", DRIVE_FIXED},
        {u"D:\\", DRIVE_FIXED},
        {u"E:\\", DRIVE_NO_ROOT_DIR},
        {u"Z:\\", DRIVE_REMOTE},
        {u"z:", DRIVE_REMOTE},
        {u"C:\\Windows", DRIVE_NO_ROOT_DIR},
        {u"\\\\server\\share", DRIVE_NO_ROOT_DIR},
        {u"1:\\", DRIVE_NO_ROOT_DIR},
        {u"", DRIVE_NO_ROOT_DIR},
        {nullptr, DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) {
        // The last row's null pointer is kept away from the text conversion and given a name for
        // the trace instead.
        SCOPED_TRACE(c.root ? zuvo::text::ToUtf8(c.root) : "(null)");
        EXPECT_EQ(GetDriveTypeW(c.root), c.kind);
    }
}

}  // namespace
