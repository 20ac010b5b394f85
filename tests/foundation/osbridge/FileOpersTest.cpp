#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CConfFile.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "NPlatformGlobals.h"
#include "ScopedEnv.h"
#include "platform/Text.h"

namespace {

namespace fsys = std::filesystem;

class FileOpers : public zuvo::test::MachineRootTest {
protected:
    // The host path is built by hand so that a test can look for the folder without calling
    // GetInstallPath, which creates it.
    std::string DataFolder() { return m_root.Path() + "/c/ProgramData/Zuvo"; }
};

TEST_F(FileOpers, TheDataFolderIsMadeOnFirstUse) {
    // This has to run before any call that asks for the install path, or the later is_directory
    // check would not show which call made the folder.
    EXPECT_FALSE(fsys::exists(DataFolder()));
    EXPECT_EQ(std::u16string(NFileOpers::GetInstallPath()), u"C:\\ProgramData\\Zuvo");
    EXPECT_TRUE(fsys::is_directory(DataFolder()));
    EXPECT_EQ(std::u16string(NPlatformGlobals::INST_PATH), u"C:\\ProgramData\\Zuvo");
    EXPECT_EQ(std::u16string(NFileOpers::GetFullPath(u"APCache.inf")), u"C:\\ProgramData\\Zuvo\\APCache.inf");
    EXPECT_EQ(std::u16string(NPlatformGlobals::APP_NAME), u"Zuvo");
}

TEST_F(FileOpers, TheExecutableFolderIsTheProgramsOwn) {
    std::u16string folder = NFileOpers::GetInstallExecutablePath();
    std::u16string app = NPlatformGlobals::APP_PATH;
    ASSERT_FALSE(folder.empty());
    // One character more than the folder is compared, so the separator must match too. A sibling
    // folder whose name merely begins the same way would fail.
    EXPECT_EQ(app.substr(0, folder.size() + 1), folder + u"\\");
    EXPECT_NE(app.find(u"foundation_osbridge_tests"), std::u16string::npos);
    EXPECT_EQ(std::u16string(NFileOpers::GetFullExecutablePath(u"x.txt")), folder + u"\\x.txt");
}

TEST_F(FileOpers, PathsJoin) {
    // The ".." removes b and the "." drops out, which leaves C:\a\c\d.txt. In the next check an
    // absolute second path replaces the first altogether.
    EXPECT_EQ(std::u16string(NFileOpers::CombinePath(u"C:\\a\\b", u"..\\c\\.\\d.txt")), u"C:\\a\\c\\d.txt");
    EXPECT_EQ(std::u16string(NFileOpers::CombinePath(u"C:\\a", u"C:\\x")), u"C:\\x");
    WCHAR path[MAX_PATH] = u"C:\\a";
    NFileOpers::AddPath(path, u"b");
    // A piece that already begins with a backslash does not get a second one.
    NFileOpers::AddPath(path, u"\\c");
    EXPECT_EQ(std::u16string(path), u"C:\\a\\b\\c");
    NFileOpers::AddBackslash(path);
    // The repeated call changes nothing, because the path already ends in a backslash.
    NFileOpers::AddBackslash(path);
    EXPECT_EQ(std::u16string(path), u"C:\\a\\b\\c\\");
    NFileOpers::AddPath(path, std::u16string(300, u'x').c_str());  // does not fit: unchanged
    EXPECT_EQ(std::u16string(path), u"C:\\a\\b\\c\\");
}

TEST_F(FileOpers, ListsMatchesAndDeletes) {
    fsys::create_directories(m_root.Path() + "/c/d/sub");
    for (const char* n : {"a.exe", "b.exe", "c.txt"}) std::ofstream(m_root.Path() + "/c/d/" + n) << "x";
    // The folder holds four entries, but the subfolder sub is not counted.
    EXPECT_EQ(NFileOpers::GetFolderFilesNum(u"C:\\d"), 3);
    {
        // Both lists end with this block, so a name still held by both would be deleted twice at
        // the closing brace.
        NFileOpers::SFileNameList list;
        ASSERT_TRUE(NFileOpers::GetFolderFiles(u"C:\\d", &list));
        ASSERT_EQ(list.count, 3);
        // A set is used so that the check does not depend on the order in which the folder is
        // listed.
        std::set<std::u16string> names;
        for (int i = 0; i < list.count; ++i) names.insert(list.names[i]);
        EXPECT_EQ(names, (std::set<std::u16string>{u"a.exe", u"b.exe", u"c.txt"}));
        NFileOpers::SFileNameList taken;
        taken = list;  // the names change hands; each is deleted once
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(taken.count, 3);
    }
    NFileOpers::SFileNameList empty;
    // An empty folder gives false, so a false result does not by itself mean that the folder could
    // not be read.
    EXPECT_FALSE(NFileOpers::GetFolderFiles(u"C:\\d\\sub", &empty));
    EXPECT_EQ(empty.count, 0);
    EXPECT_FALSE(NFileOpers::GetFolderFiles(u"C:\\d", nullptr));

    WCHAR* name = nullptr;
    // The name comes back without its folder, in an array that the caller frees with delete[].
    ASSERT_TRUE(NFileOpers::FileExistsByMatch(u"C:\\d\\*.txt", &name));
    EXPECT_EQ(std::u16string(name), u"c.txt");
    delete[] name;
    EXPECT_FALSE(NFileOpers::FileExistsByMatch(u"C:\\d\\*.dll", &name));
    EXPECT_FALSE(NFileOpers::FileExistsByMatch(u"C:\\d\\*.txt", nullptr));

    EXPECT_TRUE(NFileOpers::DeleteFilesByMatch(u"C:\\d", u"*.exe"));
    EXPECT_EQ(NFileOpers::GetFolderFilesNum(u"C:\\d"), 1);
    // Both .exe files are gone by now, and a call that finds nothing to delete returns false.
    EXPECT_FALSE(NFileOpers::DeleteFilesByMatch(u"C:\\d\\", u"*.exe"));
    EXPECT_TRUE(fsys::is_directory(m_root.Path() + "/c/d/sub"));
}

TEST_F(FileOpers, EraseRenameCopyAndFolders) {
    fsys::create_directories(m_root.Path() + "/c/e");
    std::ofstream(m_root.Path() + "/c/e/ro.txt") << "read only";
    chmod((m_root.Path() + "/c/e/ro.txt").c_str(), 0444);
    // A missing file counts as erased, so callers need not check for it first.
    EXPECT_TRUE(NFileOpers::EraseFile(u"C:\\e\\missing"));
    EXPECT_TRUE(NFileOpers::EraseFile(u"C:\\e\\ro.txt"));
    EXPECT_FALSE(NFileOpers::FileExists(u"C:\\e\\ro.txt"));

    std::ofstream(m_root.Path() + "/c/e/a.txt") << "A";
    std::ofstream(m_root.Path() + "/c/e/b.txt") << "B";
    EXPECT_FALSE(NFileOpers::RenameFile(u"C:\\e\\none", u"C:\\e\\x"));
    // RenameFile does not replace an existing target, whereas CloneFile on the next line does.
    EXPECT_FALSE(NFileOpers::RenameFile(u"C:\\e\\a.txt", u"C:\\e\\b.txt"));
    EXPECT_TRUE(NFileOpers::CloneFile(u"C:\\e\\a.txt", u"C:\\e\\b.txt"));
    EXPECT_TRUE(NFileOpers::CopyFileAndDelete(u"C:\\e\\a.txt", u"C:\\e\\c.txt"));
    EXPECT_FALSE(NFileOpers::FileExists(u"C:\\e\\a.txt"));
    BYTE* data = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(NFileOpers::GetFileData(u"C:\\e\\b.txt", &data, &length));
    // Reading "A" from b.txt proves that the clone overwrote its former "B". The text is built
    // with the returned length, so no terminator is assumed, and the caller frees the data with
    // delete[].
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "A");
    delete[] data;
    EXPECT_TRUE(NFileOpers::GetFileSize(u"C:\\e\\c.txt", &length));
    EXPECT_EQ(length, 1u);
    EXPECT_FALSE(NFileOpers::GetFileSize(u"C:\\e\\none", &length));

    EXPECT_TRUE(NFileOpers::CreateFolder(u"C:\\e\\f"));
    // A folder that already exists counts as success. Just one level is made, though: C:\e\g is
    // missing, so C:\e\g\h fails below.
    EXPECT_TRUE(NFileOpers::CreateFolder(u"C:\\e\\f"));
    EXPECT_FALSE(NFileOpers::CreateFolder(u"C:\\e\\g\\h"));
}

TEST_F(FileOpers, TheDateStampHasFixedWidthFields) {
    fsys::create_directories(m_root.Path() + "/c/s");
    // Gives the file a chosen time and returns its stamp. The write has to come before utimensat,
    // since writing sets the modification time to now.
    auto stamp = [&](time_t when) {
        std::string host = m_root.Path() + "/c/s/f";
        std::ofstream(host) << "x";
        // The first entry is the access time and the second the modification time.
        struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, host.c_str(), times, 0);
        WCHAR buf[257];
        EXPECT_TRUE(NFileOpers::GetFileDate(u"C:\\s\\f", buf));
        return std::u16string(buf);
    };
    // The fields are day, month, four-digit year, hour, minute and second, padded with zeros: 05
    // 03 2010 14 07 09.
    EXPECT_EQ(stamp(1267798029), u"05032010140709");  // 5 March 2010 14:07:09 UTC
    // 1 November and 11 January (same time) no longer give one stamp.
    EXPECT_NE(stamp(1288569600), stamp(1294704000));
    WCHAR buf[257];
    EXPECT_FALSE(NFileOpers::GetFileDate(u"C:\\s\\none", buf));
}

TEST_F(FileOpers, RunLinkRefusesWhatIsNotAWebAddress) {
    // Nothing may start: the opener is a program that does not exist.
    setenv("ZUVO_URL_OPENER", (m_root.Path() + "/no-opener").c_str(), 1);
    NFileOpers::RunLink(u"");
    NFileOpers::RunLink(nullptr);
    NFileOpers::RunLink(u"file:///etc/passwd");
    // Refused before any browser is looked up.
    EXPECT_FALSE(fsys::exists(DataFolder() + "/TestBrowser.html"));
    // An accepted address leaves TestBrowser.html behind even though the opener cannot start. This
    // shows that the file's absence above really meant a refusal.
    NFileOpers::RunLink(u"http://www.example/");
    EXPECT_TRUE(fsys::exists(DataFolder() + "/TestBrowser.html"));
    // The environment belongs to the whole process, so a value left here would reach later tests.
    unsetenv("ZUVO_URL_OPENER");
}

// RunLink's file form: files beside the test program, an opener that
// appends each argument it is given to a log.
class RunLinkFiles : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        // RunLink accepts files from the program's own folder, so the cases must lie beside the
        // running executable and not under m_root.
        std::string self = fsys::read_symlink("/proc/self/exe").string();
        m_bin = self.substr(0, self.rfind('/'));
        // The process id keeps runs that use the same program folder at the same time from sharing
        // files.
        const std::string tag = std::to_string(::getpid());
        m_cases = m_bin + "/RunLinkCases-" + tag;
        m_outside = m_bin + "/../RunLinkOutside-" + tag + ".html";
        // A directory with a file-like name, so that its kind and not its ending is what gets it
        // refused.
        fsys::create_directories(m_cases + "/folder.html");
        std::ofstream(m_cases + "/inside.html") << "inside";
        std::ofstream(m_cases + "/sentinel.html") << "last";
        std::ofstream(m_outside) << "outside";
        std::ofstream(m_root.Path() + "/elsewhere.html") << "elsewhere";
        fsys::create_directories(m_root.Path() + "/away");
        std::ofstream(m_root.Path() + "/away/page.html") << "away";
        // Both links sit inside the allowed folder but lead out of it. Comparing path prefixes
        // alone would accept them; the link has to be resolved first.
        fsys::create_symlink(m_root.Path() + "/elsewhere.html", m_cases + "/link.html");
        fsys::create_directory_symlink(m_root.Path() + "/away", m_cases + "/linked");
        m_log = m_root.Path() + "/opened.log";
        const std::string script = m_root.Path() + "/opener.sh";
        // Each run appends one line holding its first argument, so the number of lines is the
        // number of openings.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_log << "'\n";
        ::chmod(script.c_str(), 0755);
        m_opener = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", script);
    }
    void TearDown() override {
        // With an error_code these calls report failure without throwing, so a failed first
        // removal does not skip the second.
        std::error_code ignored;
        fsys::remove_all(m_cases, ignored);
        fsys::remove(m_outside, ignored);
    }
    // Windows form of a host path of the program's folder.
    static std::u16string Win(const std::string& host) { return u"Z:" + zuvo::text::FromUtf8(host); }
    // While the log does not exist yet the list is empty, so this can be polled before the opener
    // has run.
    std::vector<std::string> Opened() {
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string m_bin, m_cases, m_outside, m_log;
    std::unique_ptr<zuvo::test::ScopedEnv> m_opener;
};

TEST_F(RunLinkFiles, OnlyARegularFileInsideTheProgramsFolderIsOpened) {
    struct SCase {
        std::u16string path;
        const char* why;
    };
    const std::u16string cases = Win(m_cases);
    const SCase refused[] = {
        {Win(m_outside), "outside the folder"},
        {cases + u"\\..\\..\\" + zuvo::text::FromUtf8(fsys::path(m_outside).filename().string()), "outside through .."},
        {u"C:\\elsewhere.html", "in the machine root"},
        {cases + u"\\link.html", "a link to a file outside"},
        {cases + u"\\linked\\page.html", "inside a linked folder"},
        {cases + u"\\folder.html", "a folder"},
        {cases + u"\\missing.html", "missing"},
        {u"inside.html", "relative"},
        {u"file://" + cases + u"\\inside.html", "a file address"},
    };
    // The refused paths go first, so that a wrongly started opener has had a head start by the
    // time the two accepted files are logged.
    for (const SCase& c : refused) NFileOpers::RunLink(c.path.c_str());
    // Resolved back into the folder: opened, by its plain absolute path.
    const std::u16string roundabout = cases + u"\\.\\folder.html\\..\\inside.html";
    NFileOpers::RunLink(roundabout.c_str());
    NFileOpers::RunLink((cases + u"\\sentinel.html").c_str());
    // Waiting for at least two lines, not exactly two, lets an unexpected third reach the
    // comparison below and fail there instead of running into the timeout.
    ASSERT_TRUE(zuvo::test::Eventually([&] { return Opened().size() >= 2; }));
    std::vector<std::string> opened = Opened();
    // The openers are separate processes and may write in either order, hence the sort.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{m_cases + "/inside.html", m_cases + "/sentinel.html"}));
}

TEST_F(FileOpers, ConfFileReadsAndWritesInTheDataFolder) {
    CConfFile conf;
    WCHAR buf[257];
    EXPECT_EQ(conf.Read(u"s", u"k", buf, u"d"), -1);
    // Without a file name even the numeric read gives -1, not the default 3 that was passed in.
    EXPECT_EQ(conf.Read(u"s", u"k", 3), -1);
    EXPECT_FALSE(conf.Write(u"s", u"k", u"v"));
    conf.SetConfFileName(u"Zuvo.ini");
    EXPECT_TRUE(conf.Write(u"Debug", u"Count", u"12"));
    EXPECT_TRUE(conf.Write(u"Debug", u"Long", std::u16string(300, u'L').c_str()));
    EXPECT_TRUE(fsys::exists(DataFolder() + "/Zuvo.ini"));
    // Section and key are matched without regard to case.
    EXPECT_EQ(conf.Read(u"debug", u"COUNT", 3), 12);
    EXPECT_EQ(conf.Read(u"debug", u"missing", 3), 3);
    // Of the 300 stored characters 255 are returned, and the result is the number copied, without
    // the terminator.
    EXPECT_EQ(conf.Read(u"Debug", u"Long", buf, u""), 255);
    EXPECT_EQ(std::u16string(buf), std::u16string(255, u'L'));
    // A default is copied and counted like a stored value: "fallback" has 8 characters.
    EXPECT_EQ(conf.Read(u"Nope", u"x", buf, u"fallback"), 8);
}

TEST_F(FileOpers, ConfFileWithAFullPathUsesThatFile) {
    fsys::create_directories(m_root.Path() + "/c/logs");
    CConfFile conf;
    conf.SetConfFileName(u"C:\\logs\\run.ini");
    EXPECT_TRUE(conf.Write(u"Test", u"0", u"line"));
    EXPECT_TRUE(fsys::exists(m_root.Path() + "/c/logs/run.ini"));
    // Joining the full path to the data folder would have left an entry named "C:" there.
    EXPECT_FALSE(fsys::exists(DataFolder() + "/C:"));
}

}  // namespace
