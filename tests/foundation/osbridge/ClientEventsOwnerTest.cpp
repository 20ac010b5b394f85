// The client-event channel of a process of root makes a client's events for
// that client's user: an event the client made first is used, one another
// member made first under the client's name is refused and nothing is
// registered, so no member carries its own signals to another's client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "CClassFactory.h"
#include "ChildProcess.h"
#include "IExtInterface.h"
#include "MachineRootFixture.h"
#include "SecondUsersFixture.h"
#include "platform/Sync.h"
#include "platform/WinError.h"

namespace {

// As user args[0]: makes the event args[1] first (as a client program makes
// its events before it registers), writes the file args[2], waits until
// args[3] exists and exits 0 when the event was set meanwhile, 1 when not.
ZUVO_CHILD_ROLE(ext_owner_member_makes_event) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::u16string name(args.at(1).begin(), args.at(1).end());
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (!h) return 101;
    std::ofstream(args.at(2)) << "made";
    for (int i = 0; i < 12000 && access(args.at(3).c_str(), F_OK) != 0; ++i) usleep(10000);
    const bool set = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return set ? 0 : 1;
}

bool OwnerEventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class ExtInterfaceOwners : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(ExtInterfaceOwners, AClientsOwnEventIsUsedAndOneAnotherMemberMadeFirstFailsTheRegistration) {
    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    std::unique_ptr<IExtInterface> channel(
        dynamic_cast<IExtInterface*>(CClassFactory::GetInterface(EInterfaceType::ExtInterface)));
    ASSERT_TRUE(channel);
    const uint32_t client = zuvo::test::UidOf(s_primary);

    struct Case {
        const char* what;
        std::string maker;     // who makes the client's first event first
        const char16_t* name;  // the client's registration name
        bool registers;
        int makerSeesTheSignal;  // the maker's exit code
    };
    const Case cases[] = {
        {"the client's own event", s_primary, u"OwnClient", true, 0},
        {"another member's event", s_supplementary, u"SquattedClient", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = signs + "/made-" + c.maker, done = signs + "/done-" + c.maker;
        const std::u16string client16(c.name);
        const std::string eventName = "Global\\ZUVO_CALLBACK1_" + std::string(client16.begin(), client16.end());
        zuvo::test::ChildProcess maker("ext_owner_member_makes_event", {c.maker, eventName, made, done});
        ASSERT_TRUE(OwnerEventually([&] { return access(made.c_str(), F_OK) == 0; }));

        testing::internal::CaptureStderr();
        EXPECT_EQ(channel->RegisterExtInterfaceFor(c.name, false, false, client), c.registers);
        const DWORD error = GetLastError();
        // A refused name is named on standard error, with its maker.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("refusing the named object") != std::string::npos, !c.registers) << said;
        // The caller learns which event failed and why, to report it.
        const std::u16string refused(channel->RefusedEventName().c_str());
        EXPECT_EQ(refused, c.registers ? std::u16string() : std::u16string(eventName.begin(), eventName.end()));
        if (!c.registers) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        channel->SetEvent(EXT_EVENT_STATUS_CHANGED);
        std::ofstream(done) << "done";
        EXPECT_EQ(maker.Wait(), c.makerSeesTheSignal);
        // Registered exactly when it said so.
        EXPECT_EQ(channel->UnRegisterExtInterface(c.name), c.registers);
    }
}

}  // namespace
