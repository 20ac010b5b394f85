// The package's pre-installer window, found by its title in another process.
#include "ChildProcess.h"
#include "HelperLoader.h"
#include "SetupChildren.h"
#include "platform/Messages.h"
#include "platform/ui/Window.h"

namespace zuvo::test {
namespace {

using PreinstallerWindow = HelperLibraryTest;

TEST_F(PreinstallerWindow, HideAndFinishArePostedOnlyToAWindowThatExists) {
    EXPECT_EQ(CallInt("HidePreinstaller"), 0);
    EXPECT_EQ(CallInt("FinishPreinstaller"), 0);

    const auto ready = m_work / "ready";
    const auto record = m_work / "record";
    ChildProcess window("setup_preinstaller", {ready.string(), record.string()});
    ASSERT_TRUE(PollUntil([&] { return FileExists(ready); }));
    EXPECT_NE(CallInt("HidePreinstaller"), 0);
    EXPECT_NE(CallInt("FinishPreinstaller"), 0);
    std::string got;
    EXPECT_TRUE(PollUntil([&] {
        std::ifstream in(record);
        got.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return got.size() >= 10;
    }));
    EXPECT_EQ(got, "1027\n1028\n");
    PostMessageW(FindWindowW(nullptr, u"ZuvoPreinstaller"), WM_QUIT, 0, 0);
    EXPECT_EQ(window.Wait(), 0);
}

}  // namespace
}  // namespace zuvo::test
