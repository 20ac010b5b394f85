// The second party of the chat adapter's tests: a small libstrophe client
// of the tests' own on a thread of its own, logged in to the test's prosody
// over TLS (trusting the test CA), announcing itself available. It records
// every stanza it receives and sends what a test asks for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::test {

struct PartyStanza {
    std::string name;  // "message", "presence", "iq"
    std::string type;
    std::string from;
    std::string id;
    std::string body;  // the message's body text, UTF-8
    std::string xml;   // the whole stanza
};

class ChatParty {
public:
    // Connects at once; Open() tells whether the session opened.
    ChatParty(uint16_t port, const std::string& caFile, const std::string& jid, const std::string& password,
              bool announcePresence = true);
    ~ChatParty();
    ChatParty(const ChatParty&) = delete;
    ChatParty& operator=(const ChatParty&) = delete;

    // Waits until the session is open and, for a party that announces its
    // presence, the server has taken it (its own presence came back); false
    // when it closed or the time passed.
    bool WaitOpen(std::chrono::milliseconds limit = std::chrono::seconds(30));
    const std::string& Jid() const { return m_jid; }

    // Sends a stanza given as XML text.
    void SendXml(const std::string& xml);
    // Sends a message; an empty type leaves the attribute out, a null body the child.
    void SendMessage(const std::string& to, const std::string& type, const char* body);

    // Waits for a received stanza that the predicate accepts (looking at the
    // ones received before too, from the index `start` on); copies it out.
    bool WaitFor(const std::function<bool(const PartyStanza&)>& accept, PartyStanza* out = nullptr,
                 std::chrono::milliseconds limit = std::chrono::seconds(30), size_t start = 0);
    std::vector<PartyStanza> Received() const;
    // The number of stanzas received so far (a mark for WaitFor's callers).
    size_t ReceivedCount() const;

private:
    struct Impl;
    Impl* m_impl;
    std::string m_jid;
};

// Escapes text for XML character data and attribute values.
std::string XmlEscape(const std::string& text);

}  // namespace zuvo::test
