// What the chat adapter's tests share: an owner that records every call,
// and a controller set up as the community manager sets it up, pointed at
// a test server and trusting its CA.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CMachineProperty.h"
#include "IIM_Controller.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"

namespace chat_test {

using InstantMessaging::eSystemIMSatus;

struct ArrivedMessage {
    std::string from;
    std::u16string text;
};

struct BouncedMessage {
    std::string jid;
    std::string error;
    std::u16string body;
};

// Records the controller's calls; every wait has a deadline.
class RecordingOwner : public InstantMessaging::IIMControllerOwner {
public:
    void MessageArrived(const InstantMessaging::MsgInfo_t& m) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_messages.push_back({m.from, m.text ? std::u16string(m.text) : std::u16string()});
        delete[] m.text;  // the owner's from now on
        Called();
    }
    void SetIMSystemSatus(const eSystemIMSatus& s) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_states.push_back(s);
        Called();
    }
    void UserIMStatusChanged(const InstantMessaging::eUserIMSatus&) override {
        std::lock_guard<std::mutex> g(m_lock);
        ++m_userStatusCalls;
        Called();
    }
    void MessageError(const std::string& jid, const std::string& error, WCHAR* body) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_errors.push_back({jid, error, body ? std::u16string(body) : std::u16string()});
        delete[] body;
        Called();
    }

    // Waits until the states reported since `from` (an index) include
    // `state`; the index after it, or -1.
    int WaitState(eSystemIMSatus state, size_t from = 0, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> g(m_lock);
        int found = -1;
        m_changed.wait_for(g, limit, [&] {
            for (size_t i = from; i < m_states.size(); ++i)
                if (m_states[i] == state) return (found = static_cast<int>(i + 1)), true;
            return false;
        });
        return found;
    }
    template <class Condition>
    bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_changed.wait_for(g, limit, [&] { return condition(*this); });
    }

    std::vector<eSystemIMSatus> States() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_states;
    }
    // Members for WaitUntil's conditions (called under the lock).
    std::vector<eSystemIMSatus> m_states;
    std::vector<ArrivedMessage> m_messages;
    std::vector<BouncedMessage> m_errors;
    std::vector<long> m_threads;  // the thread of each call
    int m_userStatusCalls = 0;

    std::vector<ArrivedMessage> Messages() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_messages;
    }
    std::vector<BouncedMessage> Errors() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_errors;
    }
    std::vector<long> Threads() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_threads;
    }
    int UserStatusCalls() const {
        std::lock_guard<std::mutex> g(m_lock);
        return m_userStatusCalls;
    }

private:
    void Called() {
        m_threads.push_back(static_cast<long>(::syscall(SYS_gettid)));
        m_changed.notify_all();
    }
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
};

// The controller released through the export when the test ends.
struct ControllerDeleter {
    void operator()(InstantMessaging::IIM_Controller* c) const { IM_ReleaseInstance(&c); }
};
using Controller = std::unique_ptr<InstantMessaging::IIM_Controller, ControllerDeleter>;

// Trusts a CA for the chat server through the machine setting.
inline void TrustChatCa(const std::string& caFile) {
    std::u16string wide(caFile.begin(), caFile.end());
    CMachineProperty(u"Chat CA File", true, wide.c_str(), NRegEntries::APP_PROP_PATH);
}

// A controller made and set up in the owner's order: create, init, owner,
// then the configuration's host, port and resource.
inline Controller MakeController(RecordingOwner& owner, const std::string& host, int port) {
    InstantMessaging::IIM_Controller* raw = nullptr;
    IM_CreateInstance(&raw);
    Controller c(raw);
    c->InitIMSubsystem();
    c->SetOwner(&owner);
    c->GetConfiguration()->SetServerHost(host);
    c->GetConfiguration()->SetServerPort(port);
    c->GetConfiguration()->SetResource("Zuvo");
    return c;
}

inline std::string JidOf(const std::string& user) { return user + "@" + zuvo::test::ProsodyServer::kDomain; }

inline eSystemIMSatus StateOf(InstantMessaging::IIM_Controller& c) { return c.GetState()->load(); }

}  // namespace chat_test
