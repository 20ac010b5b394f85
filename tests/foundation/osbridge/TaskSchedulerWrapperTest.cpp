#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "TaskSchedulerWrapper.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/TaskScheduler.h"

namespace {

class StartupTask : public zuvo::test::MachineRootTest {
protected:
    void SetDestFolder(std::u16string_view folder) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"DestFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.data()),
                                 static_cast<DWORD>((folder.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void ClearDestFolder() {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegDeleteValueW(key, u"DestFolder");
        RegCloseKey(key);
    }
    std::string Entry() {
        std::ifstream in(zuvo::shell::TaskScheduler::Folder() + "/ZuvoStartup.desktop");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    zuvo::test::ScopedEnv m_config{"XDG_CONFIG_HOME", m_root.Path() + "/xdg"};
};

TEST_F(StartupTask, CreatedTestedAndRemoved) {
    TaskSchedulerWrapper wrapper;
    EXPECT_FALSE(wrapper.IsStartupTaskExist());
    EXPECT_FALSE(wrapper.CreateStartupTask());  // no installation folder recorded
    EXPECT_FALSE(wrapper.IsStartupTaskExist());

    SetDestFolder(u"C:\\Program Files\\Zuvo");
    ASSERT_TRUE(wrapper.CreateStartupTask());
    EXPECT_TRUE(wrapper.IsStartupTaskExist());
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
    EXPECT_NE(Entry().find("Exec=env \"ZUVO_ROOT=" + m_root.Path() + "\" \"" + folder + "/ZuvoStartup.exe\"\n"),
              std::string::npos)
        << Entry();
    EXPECT_NE(Entry().find("Path=" + folder + "\n"), std::string::npos);

    // Twice leaves one task; a copy works on the same task.
    TaskSchedulerWrapper copy(wrapper);
    ASSERT_TRUE(copy.CreateStartupTask());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(zuvo::shell::TaskScheduler::Folder()),
                            std::filesystem::directory_iterator{}),
              1);

    wrapper.RemoveStartupTask();
    EXPECT_FALSE(copy.IsStartupTaskExist());
    wrapper.RemoveStartupTask();  // nothing to remove: nothing happens
}

TEST_F(StartupTask, CreateWithoutTheFolderRemovesTheEarlierTask) {
    SetDestFolder(u"C:\\Zuvo");
    TaskSchedulerWrapper wrapper;
    ASSERT_TRUE(wrapper.CreateStartupTask());
    ClearDestFolder();
    EXPECT_FALSE(wrapper.CreateStartupTask());
    EXPECT_FALSE(wrapper.IsStartupTaskExist());
}

}  // namespace
