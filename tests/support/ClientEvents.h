// A client of the engine's client-event channel in the engine's process:
// registers under a name (as a public or an internal client), opens the
// named events the channel made for it and records, in order, the event
// numbers it sees. Waits with a deadline, or checks at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinTypes.h"

class IExtInterface;

namespace zuvo::test {

class ClientEvents {
public:
    // Who registers the client with the channel: the client itself (and
    // unregisters it at the end), or the engine side already did (a session
    // the engine core registered: the client only opens its events).
    enum class Registration { Own, EngineSide };

    ClientEvents(const std::string& name, bool internal, Registration registration = Registration::Own);
    // Stops watching and unregisters.
    ~ClientEvents();
    ClientEvents(const ClientEvents&) = delete;
    ClientEvents& operator=(const ClientEvents&) = delete;

    // Whether registration made every event of the client.
    bool Registered() const { return m_registered; }
    // Waits until the event (its number in the event's name) has been seen
    // at least `times` times, or the deadline.
    bool WaitFor(int eventNumber, size_t times = 1, int timeoutMs = 20000);
    size_t Count(int eventNumber) const;
    // Every event seen, in order.
    std::vector<int> Seen() const;
    // Called on the watching thread the moment each event is taken (before
    // it is recorded), as a client program woken by it would run.
    void OnEvent(std::function<void(int eventNumber)> callback);

    // The event numbers a public client has, and those only internal clients have.
    static const std::vector<int>& PublicEvents();
    static const std::vector<int>& InternalEvents();

private:
    void Watch();

    std::string m_name;
    IExtInterface* m_channel = nullptr;
    bool m_registered = false;
    std::vector<int> m_numbers;
    std::vector<HANDLE> m_handles;  // per number, then the stop event last
    HANDLE m_stop = nullptr;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> m_seen;
    std::function<void(int)> m_onEvent;
    std::thread m_watcher;
};

}  // namespace zuvo::test
