// The premium account's balance for the connection-status panel: a thread,
// "GetPremiumAccountBalance", fetches it from the default provider's balance
// page every 120 seconds (on the process's time scale) and whenever the
// panel wakes it, and calls the change callback when the text changes.
//
// The balance link carries the provider's password, so it is fetched only
// over https (certificate and host checked), with the user name and the
// password percent-encoded, and the address is never traced. The fetch runs
// inside the thread's wait limits whose cancel is the poller's stop event:
// Stop ends a running fetch at once instead of killing the thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class CGUIToCore;
class CString;
class ILock;
class IWiFiProvider;

class CPremiumBalancePoller {
public:
    using ChangeCallback = void (*)();

    // How long a round waits before the next, in product milliseconds.
    static constexpr DWORD ROUND_MS = 120000;
    // The connect, send and receive time-outs of the fetch.
    static constexpr DWORD FETCH_TIMEOUT_MS = 8000;
    // The whole request's bound: a server that drips its page ends there.
    static constexpr DWORD REQUEST_MS = 24000;
    // The most a balance page may be; a longer one is no page.
    static constexpr size_t MAX_PAGE_BYTES = 64 * 1024;
    // How long Stop waits for the thread.
    static constexpr DWORD STOP_WAIT_MS = 3000;

    // The process's poller, reading through the process's command queue and
    // provider lists; made and started on first use.
    static CPremiumBalancePoller& GetInstance();
    // Stops the process's poller when one was made (makes none).
    static void StopInstance();

    // A poller of its own (tests): the credentials through `core`, the
    // provider's data from `providers` under the name `defaultProvider`,
    // the whole request bounded by `requestMs`. Started at once.
    CPremiumBalancePoller(CGUIToCore& core, IWiFiProvider& providers, std::u16string defaultProvider,
                          DWORD requestMs = REQUEST_MS);
    // Stops the poller; its objects stay alive when its thread would not end.
    ~CPremiumBalancePoller();
    CPremiumBalancePoller(const CPremiumBalancePoller&) = delete;
    CPremiumBalancePoller& operator=(const CPremiumBalancePoller&) = delete;

    // Starts the next round now (after a running fetch). Nothing after Stop.
    void Wake();
    // Copies the balance text; true when it is not empty.
    bool GetBalanceText(CString& out);
    // The callback runs on the poller's thread and should only post a message.
    void SetChangeCallback(ChangeCallback callback);
    // Ends the thread (a running fetch is cancelled), once; later calls
    // return at once. The text stays as it was.
    void Stop();

    // Whether the thread has ended, and how many rounds it has finished (tests).
    bool HasThreadEnded() const;
    unsigned RoundsDone() const;

private:
    struct SShared;
    static DWORD ThreadMain(LPVOID shared);

    SShared* m_shared = nullptr;  // left alive when the thread would not end
    bool m_stopped = false;
};
