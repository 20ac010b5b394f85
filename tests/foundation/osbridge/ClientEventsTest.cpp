#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>

#include <memory>
#include <set>
#include <string>

#include "CClassFactory.h"
#include "CEventsHandler.h"
#include "CExtInterface.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/Messages.h"
#include "platform/Sync.h"

namespace {

const std::set<int> kOrdinaryEvents = {1, 2, 3, 4, 5, 7, 9};
const std::set<int> kInternalEvents = {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 15, 16, 18, 20, 21, 22};

std::u16string EventName(int number, const std::u16string& client) {
    std::string n = std::to_string(number);
    return u"Global\\ZUVO_CALLBACK" + std::u16string(n.begin(), n.end()) + u"_" + client;
}

// Which of the numbers 0..30 name an event of the client that exists now.
std::set<int> ExistingEvents(const std::u16string& client) {
    std::set<int> found;
    for (int n = 0; n <= 30; ++n) {
        if (HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, EventName(n, client).c_str())) {
            found.insert(n);
            CloseHandle(h);
        }
    }
    return found;
}

// The events of the client that are set, taking their signals.
std::set<int> SetEvents(const std::u16string& client) {
    std::set<int> set;
    for (int n = 0; n <= 30; ++n) {
        if (HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, EventName(n, client).c_str())) {
            if (WaitForSingleObject(h, 0) == WAIT_OBJECT_0) set.insert(n);
            CloseHandle(h);
        }
    }
    return set;
}

std::unique_ptr<IExtInterface> MakeChannel() {
    return std::unique_ptr<IExtInterface>(
        dynamic_cast<IExtInterface*>(CClassFactory::GetInterface(EInterfaceType::ExtInterface)));
}

class ExtInterfaceTest : public zuvo::test::MachineRootTest {};

TEST_F(ExtInterfaceTest, ClientsGetTheEventsOfTheirKind) {
    auto channel = MakeChannel();
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->RegisterExtInterface(u"Plain", true, false));
    ASSERT_TRUE(channel->RegisterExtInterface(u"Inner", false, true));
    EXPECT_EQ(ExistingEvents(u"Plain"), kOrdinaryEvents);
    EXPECT_EQ(ExistingEvents(u"Inner"), kInternalEvents);

    // Kind -> the events it sets for an ordinary and an internal client.
    struct Case {
        int kind;
        std::set<int> plain;
        std::set<int> inner;
    } cases[] = {
        {0, {1}, {1}},  {1, {2}, {2}},  {2, {3}, {3}},  {3, {5}, {5}},  {4, {7}, {7}},  {5, {9}, {9}},  {6, {}, {10}},
        {7, {}, {11}},  {8, {}, {12}},  {9, {}, {13}},  {10, {4}, {4}}, {11, {}, {15}}, {12, {}, {16}}, {13, {}, {18}},
        {14, {}, {20}}, {15, {}, {21}}, {16, {}, {22}}, {17, {}, {}},   {-1, {}, {}},   {1000, {}, {}},
    };
    // Another channel object reaches the same registrations.
    auto other = MakeChannel();
    for (const auto& c : cases) {
        other->SetEvent(static_cast<EXT_INTERFACE_EVENT>(c.kind));
        EXPECT_EQ(SetEvents(u"Plain"), c.plain) << "kind " << c.kind;
        EXPECT_EQ(SetEvents(u"Inner"), c.inner) << "kind " << c.kind;
    }
    EXPECT_TRUE(channel->UnRegisterExtInterface(u"Plain"));
    EXPECT_TRUE(channel->UnRegisterExtInterface(u"Inner"));
    EXPECT_TRUE(ExistingEvents(u"Plain").empty());
    EXPECT_FALSE(channel->UnRegisterExtInterface(u"Plain"));
    EXPECT_FALSE(channel->UnRegisterExtInterface(u"Unknown"));
}

TEST_F(ExtInterfaceTest, RegisteringAgainReplacesTheEvents) {
    auto channel = MakeChannel();
    ASSERT_TRUE(channel->RegisterExtInterface(u"Twice", false, true));
    channel->SetEvent(EXT_EVENT_STATUS_CHANGED);
    // Registered again as an ordinary client: the first events were closed,
    // so the new ones start clear, and the internal ones are gone.
    ASSERT_TRUE(channel->RegisterExtInterface(u"Twice", false, false));
    EXPECT_EQ(ExistingEvents(u"Twice"), kOrdinaryEvents);
    EXPECT_TRUE(SetEvents(u"Twice").empty());
    EXPECT_TRUE(channel->UnRegisterExtInterface(u"Twice"));
    EXPECT_FALSE(channel->UnRegisterExtInterface(u"Twice"));
}

TEST_F(ExtInterfaceTest, InternalClientConnectedFollowsRegistrations) {
    auto channel = MakeChannel();
    EXPECT_FALSE(channel->IsInternalClientConnected());
    channel->RegisterExtInterface(u"Ordinary", false, false);
    EXPECT_FALSE(channel->IsInternalClientConnected());
    channel->RegisterExtInterface(u"Internal", false, true);
    EXPECT_TRUE(channel->IsInternalClientConnected());
    channel->UnRegisterExtInterface(u"Internal");
    EXPECT_FALSE(channel->IsInternalClientConnected());
    channel->UnRegisterExtInterface(u"Ordinary");
}

TEST_F(ExtInterfaceTest, AClientWhoseEventsCannotBeMadeIsRefused) {
    auto channel = MakeChannel();
    // A name too long for any event: the first event already fails.
    std::u16string huge(400, u'k');
    EXPECT_FALSE(channel->RegisterExtInterface(huge.c_str(), false, true));
    EXPECT_FALSE(channel->IsInternalClientConnected());
    channel->SetEvent(EXT_EVENT_PREMIUM_NOTIFICATION);  // nothing to set, nothing breaks
    EXPECT_FALSE(channel->UnRegisterExtInterface(huge.c_str()));
}

// The descriptors this process has open.
int DescriptorsOpenNow() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count - 1;  // the listing's own
}

// With the process's descriptors nearly spent, an internal client (17
// events) cannot have all its events: it is refused, and the events made
// before the limit was reached are closed again. Once descriptors are free,
// the same client registers whole.
ZUVO_CHILD_ROLE(register_with_few_descriptors) {
    auto channel = MakeChannel();
    // The channel's own first use, before the count.
    if (!channel->RegisterExtInterface(u"Warm", false, false) || !channel->UnRegisterExtInterface(u"Warm")) return 2;
    const int before = DescriptorsOpenNow();
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
    rlimit few = limit;
    few.rlim_cur = static_cast<rlim_t>(before + 6);
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 4;
    const bool registered = channel->RegisterExtInterface(u"Starved", false, true);
    const int after = DescriptorsOpenNow();
    const bool connected = channel->IsInternalClientConnected();
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 5;
    if (registered) return 6;
    if (after != before) return 7;
    if (connected) return 8;
    if (!ExistingEvents(u"Starved").empty()) return 9;
    if (!channel->RegisterExtInterface(u"Starved", false, true)) return 10;
    if (ExistingEvents(u"Starved") != kInternalEvents) return 11;
    return channel->UnRegisterExtInterface(u"Starved") ? 0 : 12;
}

TEST_F(ExtInterfaceTest, AClientRegisteredWhileDescriptorsAreSpentIsRefusedAndLeavesNothingOpen) {
    zuvo::test::ChildProcess child("register_with_few_descriptors");
    EXPECT_EQ(child.Wait(), 0);
}

// Terminate runs once per process, so it is tried in a process of its own.
ZUVO_CHILD_ROLE(terminate_channel) {
    auto channel = MakeChannel();
    channel->RegisterExtInterface(u"Early", false, true);
    channel->Terminate();
    if (channel->IsInternalClientConnected()) return 2;
    if (!ExistingEvents(u"Early").empty()) return 3;
    if (channel->UnRegisterExtInterface(u"Early")) return 4;
    // Registration still works afterwards, and a second Terminate does nothing.
    if (!channel->RegisterExtInterface(u"Late", false, false)) return 5;
    channel->Terminate();
    channel->SetEvent(EXT_EVENT_STATUS_CHANGED);
    if (SetEvents(u"Late") != std::set<int>{1}) return 6;
    return channel->UnRegisterExtInterface(u"Late") ? 0 : 7;
}

TEST_F(ExtInterfaceTest, TerminateDropsEveryClientOnce) {
    zuvo::test::ChildProcess child("terminate_channel");
    EXPECT_EQ(child.Wait(), 0);
}

LRESULT Capture(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST(EventsHandler, PostsTheMessageObjectToTheWindow) {
    std::unique_ptr<IEventsHandler> handler(
        dynamic_cast<IEventsHandler*>(CClassFactory::GetInterface(EInterfaceType::EventsHandler)));
    ASSERT_TRUE(handler);
    int payload = 7;
    EXPECT_FALSE(handler->HandleEngineASyncEvent(&payload));  // no window yet: the caller keeps it
    EXPECT_FALSE(handler->SetHandle(nullptr));
    HWND window = zuvo::msg::CreateWindowHandle(Capture);
    EXPECT_TRUE(handler->SetHandle(window));
    EXPECT_TRUE(handler->HandleEngineASyncEvent(&payload));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 1034u);
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&payload));
    EXPECT_EQ(msg.lParam, 0);
    // A failed post is reported, so the caller keeps (and frees) the object.
    zuvo::msg::DestroyWindowHandle(window);
    EXPECT_FALSE(handler->HandleEngineASyncEvent(&payload));
}

}  // namespace
