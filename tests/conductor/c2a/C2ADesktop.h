// The desktop's process of the desktop-logic scenarios, without its main
// window: a window of the test whose procedure hands the C2A notifications
// to CC2AMsgLogic and the community's results to CCapLogic as the main
// window does, and both SDKs and Conductor started and ended in the
// desktop's orders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"
#include "IEventsHandler.h"
#include "TestWindow.h"

namespace zuvo::test {

// The WPA2 network of the scenarios' machine, and its key.
inline constexpr unsigned char kC2ANetwork[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
inline constexpr const char* kC2ANetworkKey = "locked-key-1";
// The window message that carries a C2A notification.
inline constexpr UINT kC2AMessage = IEventsHandler::kEngineEventMessage;

// The types of the C2A notifications among the messages from the `from`-th
// C2A notification on (usable in TestWindow::WaitFor's conditions, which
// run under the window's lock).
std::vector<int> C2ATypes(const std::vector<TestWindow::Posted>& posted, size_t from = 0);
bool HasType(const std::vector<int>& types, int type);

class C2ADesktop {
public:
    // The note recorded with a C2A notification; it begins with the type,
    // which Types reads back. `dispatch` hands the message to CC2AMsgLogic,
    // which deletes it: a describer calls it once and reads the message
    // only before.
    using Describer = std::function<std::string(CC2AMsg* message, const std::function<void()>& dispatch)>;
    // Without a describer the note is the type.
    explicit C2ADesktop(Describer describe = {});
    C2ADesktop(const C2ADesktop&) = delete;
    C2ADesktop& operator=(const C2ADesktop&) = delete;

    TestWindow& Window() { return m_window; }
    const TestWindow& Window() const { return m_window; }

    // The start before the window exists: both SDKs' sessions, then
    // CC2AMsgManager::Init. False when a session could not be opened.
    static bool Open();
    // The main dialog's initialisation: the window bound to the community
    // and to the relay, the slots set. Unlike the desktop's, this window's
    // thread dispatches at once, so the slots are set before the relay binds
    // and posts its first login result. The slots must stay until Exit.
    bool Bind(IC2AMsgLogicHandler& slots);
    // The desktop's exit order; whether no thread of Conductor is left. The
    // slots are unset after it.
    static bool Exit();

    // Whether the engine knows the network: a connection by BSSID is
    // refused until one of its scans has found it.
    static bool EngineKnowsNetwork();

    // The types of the C2A notifications from the `from`-th on.
    std::vector<int> Types(size_t from = 0) const;
    // How many C2A notifications the window has had.
    size_t C2ACount() const { return m_window.Messages(kC2AMessage).size(); }

private:
    TestWindow m_window;
};

}  // namespace zuvo::test
