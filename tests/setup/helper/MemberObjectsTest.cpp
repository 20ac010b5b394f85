// Named objects a member of the product's group made under the names of the
// desktop's programs reach neither the root's owner nor root: those names
// are their session's own. The close goes on without waiting.
#include <sys/stat.h>

#include "ChildProcess.h"
#include "HelperLoader.h"
#include "SecondUsersFixture.h"
#include "SetupChildren.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace zuvo::test {
namespace {

class MemberObjects : public SecondUsersOf<HelperLibraryTest> {};

TEST_F(MemberObjects, AMembersMutexesOfTheDesktopsNamesNeitherReachTheCloseNorKeepItWaiting) {
    const auto log = MakeWizardLog();
    // A folder both users write: the member's signals.
    const auto signals = std::filesystem::path(m_root.Path()) / "signals";
    std::filesystem::create_directories(signals);
    ASSERT_EQ(chmod(signals.c_str(), 0777), 0);
    const auto ready = signals / "ready";
    const auto release = signals / "release";
    ChildProcess member("setup_member_mutexes", {s_primary, ready.string(), release.string()});
    ASSERT_TRUE(PollUntil([&] { return FileExists(ready) || member.HasExited(); }));
    ASSERT_TRUE(FileExists(ready)) << "the member's process ended with " << member.Wait();

    CallInt("CloseZuvoGracefully");
    EXPECT_EQ(CallInt("CloseZuvoBrutally"), 1);
    std::ofstream(release).flush();
    EXPECT_EQ(member.Wait(), 0);
    EXPECT_FALSE(HasLine(log, "The mutex [Zuvo Running] was refused with error code [5]"));
    EXPECT_FALSE(HasLine(log, "Zuvo.exe is running"));
    EXPECT_EQ(LogLines(log).back(), "Checking if Zuvo tray manager is running");
}

}  // namespace
}  // namespace zuvo::test

// As the member `args[0]`: holds both named mutexes of the desktop's
// programs under the machine's names, makes args[1] and lets go once args[2]
// exists.
ZUVO_CHILD_ROLE(setup_member_mutexes) {
    if (args.size() < 3 || !zuvo::test::BecomeUser(args[0])) return 2;
    HANDLE running = CreateMutexW(nullptr, TRUE, u"Global\\Zuvo Running");
    HANDLE tray = CreateMutexW(nullptr, TRUE, u"Global\\ZuvoSysTrayManMutex");
    if (!running || !tray) return 3;
    std::ofstream(args[1]) << "ready\n";
    if (!zuvo::test::PollUntil([&] { return zuvo::test::FileExists(args[2]); }, std::chrono::minutes(1))) return 4;
    CloseHandle(tray);
    CloseHandle(running);
    return 0;
}
