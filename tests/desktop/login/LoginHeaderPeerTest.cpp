// The login header end to end: Warden runs as the service of the test's
// machine with the binary's Java peer as its servers; a client process of
// this binary starts both SDKs and Conductor in the desktop's order, joins
// the machine's network and puts the login header in a window of its own.
// Eleven users' log-ins through the header reach the peer and come back as
// login results of status 0, after each of which the header remembers the
// address: the ten newest stay, newest first. Its forgotten-password link
// sends a valid address to the peer's password retrieval.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "C2ADesktop.h"
#include "C2ASlotRecorder.h"
#include "CConductorDatabase.h"
#include "CLoginHeaderView.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "DialogTemplate.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "ServerPeerControl.h"
#include "SharedServerPeer.h"
#include "platform/Registry.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CDialog.h"
#include "zuvo/resources/LangIds.h"

namespace login_peer_test {

namespace cs = clientapi_scenario;
namespace hl = zuvo::ui::headless;
using zuvo::test::C2ADesktop;
using zuvo::test::Eventually;

const char* StepOfLoginHeader(int code) {
    switch (code) {
    case 0: return "every step held";
    case 10: return "the SDKs' sessions and the window's binding";
    case 20: return "the connection to the WPA2 network through the public SDK";
    case 30: return "the login header in its window";
    case 40: return "the header's log-ins: a login result of status 0 for each user";
    case 41: return "the ten newest addresses remembered, newest first";
    case 50: return "the forgotten-password link: a password retrieval result";
    case 60: return "the desktop's exit order left no thread";
    default: return "the client did not run to its end";
    }
}

// A user the peer knows: every address of its members' domain.
std::u16string Member(int n) {
    const std::string text = "member" + std::to_string(n) + "@members.example";
    return std::u16string(text.begin(), text.end());
}

// The remembered addresses, "EMail 0" on, up to the first missing.
std::vector<std::u16string> Remembered() {
    std::vector<std::u16string> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, CLoginHeaderView::LOGIN_KEY_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    for (int i = 0; i <= CLoginHeaderView::MAX_REMEMBERED; ++i) {
        const std::string name = "EMail " + std::to_string(i);
        const std::u16string wide(name.begin(), name.end());
        WCHAR value[300] = {};
        DWORD type = 0, size = sizeof(value) - sizeof(WCHAR);
        if (RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            break;
        out.push_back(value);
    }
    RegCloseKey(key);
    return out;
}

// Whether the peer has had a CCMP request of the type naming the user.
bool PeerHad(zuvo::test::ServerPeerControl& control, int type, const std::string& user) {
    for (const auto& request : control.CcmpRequests()) {
        const auto named = request.fields.find("user");
        if (request.type == type && named != request.fields.end() && named->second == user) return true;
    }
    return false;
}

ZUVO_CHILD_ROLE(desktop_login_header_peer) {
    // The community's server of this process, for the connect that follows
    // a user's login.
    zuvo::test::CapPeer capPeer;
    setenv("ZUVO_HOST_APP", ("127.0.0.3:" + std::to_string(capPeer.Port())).c_str(), 1);
    zuvo::test::C2ASlotRecorder slots;
    C2ADesktop desktop;

    CLIENTAPI_CHECK(C2ADesktop::Open(), 10);
    CLIENTAPI_CHECK(desktop.Bind(slots), 10);
    CLIENTAPI_CHECK(Eventually(C2ADesktop::EngineKnowsNetwork, std::chrono::seconds(60)), 20);
    CLIENTAPI_CHECK(ZuvoConnectByBSSID(zuvo::test::kC2ANetwork, zuvo::test::kC2ANetworkKey), 20);
    CLIENTAPI_CHECK(Eventually([] {
                        ZuvoApInfo ap{};
                        return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked";
                    }),
                    20);

    // The header in a window of this thread, its controls made at its
    // first paint; its commands go through the process's queue.
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    const std::vector<WORD> hostTemplate = zuvo::test::BuildDialogTemplate(u"Header", 262, 56, {});
    CDialog host(static_cast<UINT>(0));
    CLIENTAPI_CHECK(host.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(hostTemplate.data())), 30);
    CLoginHeaderView header;
    CRect client;
    host.GetClientRect(&client);
    CLIENTAPI_CHECK(header.Create(&host, client), 30);
    header.ShowWindow(SW_SHOW);
    header.SendMessage(WM_PAINT);
    hl::DispatchPending();

    // Eleven users log in one after the other, each once the service has
    // the last one's request (the engine keeps one login waiting: a later
    // one would take the place of a login not yet sent) and a result has
    // come; each result remembers its address, as the window's login result
    // does for the header.
    zuvo::test::ServerPeerControl control;
    for (int n = 1; n <= 11; ++n) {
        const size_t slotsFrom = slots.Count();
        header.SetFields(Member(n).c_str(), u"secret1");
        header.Login();
        const std::u16string member = Member(n);
        CLIENTAPI_CHECK(Eventually([&] { return PeerHad(control, 9, std::string(member.begin(), member.end())); },
                                   std::chrono::seconds(60)),
                        40);
        CLIENTAPI_CHECK(slots.WaitFor("OnLoginRes(0)", slotsFrom), 40);
        header.RememberEmail();
    }
    std::vector<std::u16string> newestFirst;
    for (int n = 11; n >= 2; --n) newestFirst.push_back(Member(n));
    CLIENTAPI_CHECK(Remembered() == newestFirst, 41);
    // The engine may log in on its own (as the guest) after the connection:
    // the header's login is the one whose reply brings the user's number.
    const size_t slotsFrom = slots.Count();
    header.SetFields(u"ann@example.org", u"annpass1");
    header.Login();
    CLIENTAPI_CHECK(slots.WaitFor("OnLoginRes(0)", slotsFrom), 40);
    CLIENTAPI_CHECK(Eventually([] { return CUserPrefs::GetInstance().GetUserID() == 8; }), 40);
    header.RememberEmail();
    CLIENTAPI_CHECK(Remembered().front() == u"ann@example.org" && Remembered().size() == 10, 41);

    // The forgotten password: its result comes back from the engine.
    const size_t retrievalFrom = slots.Count();
    header.SetFields(u"ann@example.org", u"");
    header.OnLinkClicked(IDC_1470);
    CLIENTAPI_CHECK(Eventually(
                        [&] {
                            const std::vector<std::string> notes = slots.Notes();
                            for (size_t i = retrievalFrom; i < notes.size(); ++i)
                                if (notes[i].rfind("OnPassRetRes(", 0) == 0) return true;
                            return false;
                        },
                        std::chrono::seconds(90)),
                    50);

    header.DestroyWindow();
    host.DestroyWindow();
    hl::DispatchPending();
    CLIENTAPI_CHECK(C2ADesktop::Exit(), 60);
    return 0;
}

TEST(LoginHeaderAtThePeer, ElevenLoginsKeepTheTenNewestAddressesAndTheForgottenPasswordReachesTheService) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(cs::kMachine);
    // Idle until the desktop has bound its window.
    scenario.StartupMode(1);
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    zuvo::test::ServerPeerControl control;
    control.Ccmp("appServer:127.0.0.3", 200);
    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess client("desktop_login_header_peer");
    const int code = client.Wait();
    SCOPED_TRACE(StepOfLoginHeader(code));
    EXPECT_EQ(code, 0);
    // The CCMP logins (9) and password retrieval (10) of the header's users.
    for (int n = 1; n <= 11; ++n) EXPECT_TRUE(PeerHad(control, 9, "member" + std::to_string(n) + "@members.example"));
    EXPECT_TRUE(PeerHad(control, 9, "ann@example.org"));
    EXPECT_TRUE(PeerHad(control, 10, "ann@example.org"));
}

}  // namespace login_peer_test
