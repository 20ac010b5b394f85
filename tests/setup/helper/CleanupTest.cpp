// RemoveZuvoItems: the desktops' shortcuts and the Start menu's folder of
// the product, in the machine root's folders for the removing user.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "HelperLoader.h"
#include "platform/Paths.h"

namespace zuvo::test {
namespace {

namespace fsys = std::filesystem;

std::string CleanupUserName() {
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "user";
}

class RemoveItems : public HelperLibraryTest {
public:
    std::string Host(const std::string& windows) const {
        std::string host;
        EXPECT_TRUE(zuvo::fs::ToHostPath(zuvo::text::FromUtf8(windows).c_str(), host));
        return host;
    }
    void Put(const std::string& windows) const {
        const std::string host = Host(windows);
        fsys::create_directories(fsys::path(host).parent_path());
        std::ofstream(host) << "shortcut";
    }
    // Which of the item files still exist.
    std::set<std::string> Left(const std::vector<std::string>& items) const {
        std::set<std::string> left;
        for (const std::string& item : items)
            if (fsys::exists(fsys::symlink_status(Host(item)))) left.insert(item);
        return left;
    }
};

TEST_F(RemoveItems, RemovesTheShortcutsAndAStartMenuFolderOfFilesOnly) {
    const std::string user = "C:\\Users\\" + CleanupUserName() + "\\Desktop\\Zuvo.lnk";
    const std::string all = "C:\\ProgramData\\Desktop\\Zuvo.lnk";
    const std::string pub = "C:\\Users\\Public\\Desktop\\Zuvo.lnk";
    const std::string menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zuvo";
    const std::string first = menu + "\\Zuvo.lnk", second = menu + "\\Uninstall Zuvo.lnk";
    const std::string sub = menu + "\\Help\\Read me.lnk";
    const std::vector<std::string> items{user, all, pub, first, second, sub, menu};
    struct Case {
        const char* what;
        bool xp;
        std::function<void(RemoveItems&)> spoil;
        std::set<std::string> left;
        std::vector<std::string> lines;  // among the log's lines
    } cases[] = {
        {"every item",
         false,
         {},
         {},
         {"Successfully deleted the file [" + user + "]", "Successfully deleted the file [" + pub + "]",
          "Attempting to remove the folder [" + menu + "]", "Successfully removed the folder [" + menu + "]"}},
        // Windows XP names no public profile: that shortcut is skipped.
        {"XP",
         true,
         {},
         {pub},
         {"Failed to get environment variable [PUBLIC], error code [0xcb]",
          "Successfully deleted the file [" + all + "]"}},
        {"a sub-folder",
         false,
         [&](RemoveItems& t) { t.Put(sub); },
         {first, second, sub, menu},
         {"The folder [" + menu + "] contains sub-folder [Help]. Folder removal operation is aborted",
          "Failed to remove the folder [" + menu + "]"}},
        // Read-only files cannot be deleted: the folder stays with them.
        {"files that cannot be deleted",
         false,
         [&](RemoveItems& t) {
             for (const std::string& i : {first, second}) chmod(t.Host(i).c_str(), 0444);
         },
         {first, second, menu},
         {"Failed to remove the folder [" + menu + "]"}},
        // A link in the folder's place: the files of the folder it points
        // to stay.
        {"a link for the folder",
         false,
         [&](RemoveItems& t) {
             const std::string elsewhere = m_root.Path() + "/elsewhere";
             std::error_code ec;
             fsys::remove_all(elsewhere, ec);
             fsys::rename(t.Host(menu), elsewhere);
             fsys::create_directory_symlink(elsewhere, t.Host(menu));
         },
         {first, second, menu},
         {"The path [" + menu + "] is not a folder. Folder removal operation is aborted",
          "Failed to remove the folder [" + menu + "]"}},
        {"nothing there",
         false,
         [&](RemoveItems& t) {
             for (const std::string& i : {user, all, pub, first, second}) fsys::remove(t.Host(i));
             fsys::remove(t.Host(menu));
         },
         {},
         {"Failed to delete the file [" + user + "], error code [0x2]",
          "FindFirstFile() failed with error code [0x3]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto log = MakeWizardLog();
        for (const std::string& i : items) {
            std::error_code ec;
            fsys::remove_all(Host(i), ec);
        }
        for (const std::string& i : {user, all, pub, first, second}) Put(i);
        fsys::create_directories(m_root.Path() + "/machine");
        if (c.xp)
            std::ofstream(m_root.Path() + "/machine/profile.ini") << "[Identity]\nMajorVersion=5\nMinorVersion=1\n";
        else fsys::remove(m_root.Path() + "/machine/profile.ini");
        if (c.spoil) c.spoil(*this);
        CallInt("RemoveZuvoItems");
        EXPECT_EQ(Left(items), c.left);
        for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(log, line)) << line << "\n" << LogText(log);
        // A sub-folder stops the removal before anything is deleted.
        if (std::string(c.what) == "a sub-folder") {
            EXPECT_FALSE(HasLine(log, "Successfully deleted the file [" + first + "]"));
        }
        for (const std::string& i : {first, second}) chmod(Host(i).c_str(), 0644);
    }
}

}  // namespace
}  // namespace zuvo::test
