// The logon task for the script: one autostart entry that runs the
// installed ZuvoStartup from the folder the wizard recorded.
#include "HelperLoader.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/TaskScheduler.h"

namespace zuvo::test {
namespace {

class LogonTaskExports : public HelperLibraryTest {
protected:
    static void SetDestFolder(const std::u16string& folder) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"DestFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
    }
    static std::vector<std::string> Entries() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(zuvo::shell::TaskScheduler::Folder(), ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    static std::string Entry() {
        std::ifstream in(zuvo::shell::TaskScheduler::Folder() + "/ZuvoStartup.desktop");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(LogonTaskExports, AddTwiceLeavesOneEntryForTheInstalledProgramAndRemoveDeletesIt) {
    SetDestFolder(u"C:\\Program Files\\Zuvo\\");
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/ZuvoStartup") << "#!/bin/true\n";
    std::filesystem::permissions(folder + "/ZuvoStartup", std::filesystem::perms::owner_all);

    CallVoid("AddStartupTask");
    CallVoid("AddStartupTask");
    EXPECT_EQ(Entries(), std::vector<std::string>{"ZuvoStartup.desktop"});
    EXPECT_NE(Entry().find("\nExec=env \"ZUVO_ROOT=" + m_root.Path() + "\" \"" + folder + "/ZuvoStartup\"\n"),
              std::string::npos)
        << Entry();
    EXPECT_NE(Entry().find("\nPath=" + folder + "\n"), std::string::npos) << Entry();

    CallVoid("RemoveStartupTask");
    EXPECT_TRUE(Entries().empty());
    CallVoid("RemoveStartupTask");
    EXPECT_TRUE(Entries().empty());
}

// Without the recorded folder there is nothing to run: no entry, and an
// earlier one is gone too.
TEST_F(LogonTaskExports, WithoutTheRecordedFolderNoEntryIsLeft) {
    CallVoid("AddStartupTask");
    EXPECT_TRUE(Entries().empty());
    SetDestFolder(u"C:\\Program Files\\Zuvo");
    CallVoid("AddStartupTask");
    EXPECT_EQ(Entries().size(), 1u);
    SetDestFolder(u"");
    CallVoid("AddStartupTask");
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace zuvo::test
