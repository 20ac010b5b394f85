// A user the service does not know, end to end: Warden runs as the service
// of the test's machine with the binary's Java peer as its servers; a client
// process of this binary starts both SDKs and Conductor in the desktop's
// order on a window of its own and logs in a name the peer does not know.
// The login result (status 18) switches the profile to the guest account
// before the window's OnLoginRes(18) runs, and no community connect follows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "C2ADesktop.h"
#include "C2ASlotRecorder.h"
#include "CC2AMsg.h"
#include "CCapMan.h"
#include "CConductorDatabase.h"
#include "CGUIToCore.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "SharedServerPeer.h"
#include "TestWindow.h"

namespace c2a_unknown_user_test {

namespace cs = clientapi_scenario;
using zuvo::test::C2ADesktop;
using zuvo::test::Eventually;
using zuvo::test::kC2AMessage;

// The slots' calls; a login result notes whether the profile was the
// guest's when its slot ran.
class GuestWatchingSlots : public zuvo::test::C2ASlotRecorder {
protected:
    std::string Detail(const zuvo::test::SC2ASlotCall& call) override {
        return call.slot == zuvo::test::EC2ASlot::OnLoginRes && CUserPrefs::GetInstance().IsGuest() ? " guest" : "";
    }
};

// The scenario's steps, by the exit code of the client when one fails.
const char* StepOfUnknownUser(int code) {
    switch (code) {
    case 0: return "every step held";
    case 10: return "the SDKs' sessions and the window's binding";
    case 20: return "the connection to the WPA2 network through the public SDK";
    case 30: return "the login of the unknown user through the command queue";
    case 31: return "a login result of status 18";
    case 32: return "the profile switched to the guest account before OnLoginRes(18)";
    case 33: return "no community connect after the login result, the client not logged in";
    case 40: return "the desktop's exit order left no thread";
    default: return "the client did not run to its end";
    }
}

ZUVO_CHILD_ROLE(c2a_unknown_user_desktop) {
    // The community's server of this process: every call held, so that a
    // connect request, had one been queued, would still wait in the queue.
    zuvo::test::CapPeer capPeer;
    capPeer.Spoil(zuvo::test::CapPeer::EFault::Hold, 1000);
    setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(capPeer.Port())).c_str(), 1);
    // Made before the window, so that it outlives the window's thread.
    GuestWatchingSlots slots;
    // Each C2A notification's note: its type, its status and, for a login
    // result, whether a community request waits once it was dispatched.
    C2ADesktop desktop([](CC2AMsg* message, const std::function<void()>& dispatch) {
        const int type = message->GetMsgType();
        std::string note = std::to_string(type) + " " + std::to_string(message->GetStatus());
        // A request the engine's own earlier login queued (the peer holds
        // every call) is not this result's.
        const bool queuedBefore = type == 0 && !CCapMan::GetInstance().IsQEmpty();
        dispatch();
        if (type == 0) {
            if (queuedBefore) note += " queued before";
            else note += CCapMan::GetInstance().IsQEmpty() ? " nothing queued" : " community request queued";
            if (CConductorDatabase::GetInstance().IsClientLoggedIn()) note += " logged in";
        }
        return note;
    });
    zuvo::test::TestWindow& window = desktop.Window();

    // The desktop's start-up order.
    CLIENTAPI_CHECK(C2ADesktop::Open(), 10);
    CLIENTAPI_CHECK(desktop.Bind(slots), 10);

    // The engine connects only to a network its scans have found: its first
    // scan may still be running.
    CLIENTAPI_CHECK(Eventually(C2ADesktop::EngineKnowsNetwork, std::chrono::seconds(60)), 20);
    CLIENTAPI_CHECK(ZuvoConnectByBSSID(zuvo::test::kC2ANetwork, zuvo::test::kC2ANetworkKey), 20);
    CLIENTAPI_CHECK(Eventually([] {
                        ZuvoApInfo ap{};
                        return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked";
                    }),
                    20);

    CLIENTAPI_CHECK(CGUIToCore::GetInstance().Login(u"nobody@example.org", u"nobody-pass1"), 30);
    // No check of the profile here: the queue's worker writes the user into
    // it and the result may switch it back before a look could catch it.
    // A result of 18 itself shows the login went out as that user (the
    // guest is known to the server).
    // The note of the first login result of status 18 among the messages
    // (WaitFor hands them over under the window's lock).
    auto loginResult = [](const std::vector<zuvo::test::TestWindow::Posted>& messages) {
        for (const auto& posted : messages)
            if (posted.message == kC2AMessage && posted.note.rfind("0 18", 0) == 0) return posted.note;
        return std::string();
    };
    CLIENTAPI_CHECK(
        window.WaitFor([&](const auto& messages) { return !loginResult(messages).empty(); }, std::chrono::seconds(90)),
        31);
    const std::string result = loginResult(window.Messages());
    bool guestBeforeSlot = false;
    for (const std::string& note : slots.Notes()) guestBeforeSlot = guestBeforeSlot || note == "OnLoginRes(18) guest";
    CLIENTAPI_CHECK(guestBeforeSlot, 32);
    std::fprintf(stderr, "login result: %s\n", result.c_str());
    // The engine may have logged in on its own (as the guest) after the
    // connection, before the queued login: the client then stays logged in
    // and that login's community request may still wait; the 18 adds none.
    bool engineLoggedInBefore = false;
    for (const auto& posted : window.Messages()) {
        if (posted.message != kC2AMessage) continue;
        if (posted.note.rfind("0 18", 0) == 0) break;
        engineLoggedInBefore = engineLoggedInBefore || posted.note.rfind("0 0", 0) == 0;
    }
    CLIENTAPI_CHECK(result == "0 18 nothing queued" ||
                        (engineLoggedInBefore &&
                         (result == "0 18 nothing queued logged in" || result == "0 18 queued before logged in")),
                    33);
    // What comes later (the guest's own login and its community connect)
    // is answered.
    capPeer.Spoil(zuvo::test::CapPeer::EFault::None, 0);
    capPeer.Release();

    // The desktop's exit order.
    CLIENTAPI_CHECK(C2ADesktop::Exit(), 40);
    return 0;
}

TEST(C2AUnknownUser, ALoginResultOfAnUnknownUserSwitchesToTheGuestBeforeTheSlotAndConnectsNoCommunity) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    // Idle until the desktop has bound its window. The guest's own login,
    // which the engine makes after the refusal, comes as a later message:
    // each login result is checked on the window's thread as it is handled.
    scenario.StartupMode(1);
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess client("c2a_unknown_user_desktop");
    const int code = client.Wait();
    SCOPED_TRACE(StepOfUnknownUser(code));
    EXPECT_EQ(code, 0);
}

}  // namespace c2a_unknown_user_test
