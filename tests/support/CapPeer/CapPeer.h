// The community's application server for the tests: a loopback HTTP server
// on a thread of the test process, bound to 127.0.0.3 at a free port, that
// answers the Hessian 1.0 call "sendClientRequest" at
// "/remoting/HessianService". It reads the call strictly (the method name
// and exactly one binary argument), checks every fixed field of the 42-byte
// header and reads the request body with readers of its own written from
// the community format's table; a request that breaks a rule is answered
// with a Hessian fault ("ProtocolException") whose message names the field
// or element. Good requests are answered from the script: users, spots,
// owners, pictures, notifications, key stamps, connect and registration
// results. Notifications stay in the script until a confirmation (8015 for
// the pending notifications, 8020 for user messages) names them.
//
// A connection whose first byte is 28 is the key exchange instead: the
// 50-byte request of one key table (its fixed fields checked as the HTTP
// side checks the header; a request that breaks a rule is recorded with the
// field and the connection closed unanswered), answered from the table's
// scripted reply in one of the forms of SCapPeerKeysReply.
//
// Controls (C++ calls, or, from a child process of the test or another
// program, a POST of one text line to "/control" on the same port): the
// next n replies spoiled in one way (EFault), held replies released, the ids
// the header must carry. The program zuvo-cap-peer runs one on its own
// (CapPeerMain.cpp).
// Every request received is kept in order, decoded field by field.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zuvo::test {

// A user the server knows.
struct SCapPeerUser {
    uint32_t id = 0;
    std::string nick;
    std::string tagLine;
    uint8_t profileCode = 0;
    uint8_t profileValue = 18;
    double latitude = 0;
    double longitude = 0;
    uint32_t extra1 = 0;
    uint32_t extra2 = 0;
    int32_t relation = 0;
    int32_t presence = 1;
    int32_t located = 1;
    std::string ssid;
    std::string icon;      // picture bytes; empty: none
    std::string large;     // picture bytes; empty: none
    uint64_t ownedAp = 0;  // the access point (CNR id) the user owns; 0: none
};

struct SCapPeerMessage {
    uint32_t msgId = 0;
    uint8_t type = 1;
    std::string text;
    uint32_t sender = 0;  // a user of the script; its location and large picture go with the message
};

struct SCapPeerAccessRequest {
    uint32_t user = 0;
    std::string nick;
    std::string text;
};

struct SCapPeerAccessAnswer {
    uint32_t user = 0;
    std::string nick;
    bool granted = false;
};

struct SCapPeerScript {
    // Connect (8022).
    bool connectFailed = false;
    bool guest = false;
    std::string nick = "Nick";
    std::string tagLine;
    std::string location;
    uint8_t gender = 0;
    uint8_t age = 0;
    uint8_t seenBy = 1;
    uint8_t showFriendsTo = 1;
    uint8_t autoMap = 0;
    uint8_t creditAutoMap = 0;
    int16_t transRetries = 2;
    int16_t transTimeout = 7000;
    uint32_t updateFreq = 60;
    uint64_t acnrId = 0;
    std::string acnrText;
    std::string picture;  // the user's large picture; empty: none
    // Update (8018).
    std::vector<uint32_t> nearby;
    uint16_t maxDistance = 1000;
    uint64_t privateKeysStamp = 0;
    uint64_t publicKeysStamp = 0;
    std::vector<uint64_t> spots;
    std::vector<SCapPeerAccessRequest> accessRequests;
    std::vector<SCapPeerAccessAnswer> accessAnswers;
    std::vector<uint8_t> notes;
    bool loginTwice = false;
    std::vector<SCapPeerMessage> messages;
    // Register user (8021).
    bool regSuccess = true;
    bool regExists = false;
    // The result of set user profile, user message and the confirmations
    // (0 accepted).
    uint8_t result = 0;
    // Users of spots (8006), owners (8007) and users with location (8025)
    // come from here; an id the server does not know is left out.
    std::vector<SCapPeerUser> users;
};

// A key of a table's download: 1 adds or replaces, any other value deletes.
struct SCapPeerKeyEntry {
    uint32_t id = 0;
    std::string key;  // up to 64 bytes, padded with zero bytes
    uint8_t operation = 1;
};

// How the key exchange answers a table's request.
struct SCapPeerKeysReply {
    enum class EForm {
        Complete,          // header, stamp and count, then the whole block; then closed
        CutShort,          // the block ends 10 bytes before its announced length; closed
        ZeroLength,        // the header announces a block of 0 bytes
        CountBeyondBlock,  // the count is one more than the block holds
        Mark,              // the header's mark is 27
        Session,           // another session id
        Type,              // the other table's type
        Oversize,          // the header announces one byte beyond the largest block
        Silent,            // nothing, until Release or the peer's stop; then closed
        Drip,              // the complete reply, one byte a second
    };
    EForm form = EForm::Complete;
    uint64_t stamp = 0;
    std::vector<SCapPeerKeyEntry> entries;
};

// One key request received.
struct SCapPeerKeyRequest {
    uint32_t clientId = 0;
    uint32_t userId = 0;
    uint32_t sessionId = 0;
    uint16_t tableType = 0;
    uint64_t stamp = 0;
    std::string fault;  // the field that broke a rule; empty for a good request
};

// One request received, decoded field by field.
struct SCapPeerRequest {
    uint16_t type = 0;
    uint8_t headerByte = 0;
    uint32_t clientId = 0;
    uint32_t userId = 0;
    uint32_t sessionId = 0;
    // In body order: "client", "user", "session", "userName", "nick",
    // "password", "text", "code", "seenBy", "showFriendsTo", "tagLine",
    // "location", "gender", "age", "autoMap", "creditAutoMap",
    // "sharePercentage", "from", "to", "itemType", "aps" (id/bssid,...),
    // "ids", "requests" (id/flag,...), "pending", "messageIds".
    std::vector<std::pair<std::string, std::string>> fields;
    // The fault the peer answered with; empty when it answered the request.
    std::string fault;

    std::string Field(const std::string& name) const;
    // "type|field=value|...", for tables of cases.
    std::string Describe() const;
};

class CapPeer {
public:
    // How the next replies are spoiled.
    enum class EFault {
        None,
        Short,        // 41 bytes of the header only
        Mark,         // byte 0 is not 27
        Session,      // another session id
        Type,         // another request's type
        ExtraByte,    // one byte more than header and announced payload
        LyingLength,  // the payload length says one byte more than follows
        Undecodable,  // a payload that does not decode (its count has no elements)
        Fault,        // a Hessian fault
        String,       // a string instead of a binary
        HttpError,    // HTTP 500 with an error page
        Drop,         // the connection closed without an answer
        Hold,         // held until Release or the peer's stop, then answered
    };
    static constexpr const char* kAddress = "127.0.0.3";
    static constexpr const char* kPath = "/remoting/HessianService";
    static constexpr const char* kControlPath = "/control";

    CapPeer();
    ~CapPeer();
    CapPeer(const CapPeer&) = delete;
    CapPeer& operator=(const CapPeer&) = delete;

    bool Ready() const { return m_listen >= 0; }
    uint16_t Port() const { return m_port; }

    // The client, user and session ids every request's header must carry.
    void SetIds(uint32_t clientId, uint32_t userId, uint32_t sessionId);
    // The ids come from each connect request (8022) instead: its header's
    // ids are those that it and the later requests must carry (a peer whose
    // client learns its ids from a login the peer does not see, as in the
    // demo).
    void LearnIds();
    // Called with the user name of each registration answered as a success,
    // before the answer goes out: the service's login server shares the
    // community's accounts, and a test's login peer learns them here.
    void OnRegistered(std::function<void(const std::string& userName)> learn);
    void SetScript(const SCapPeerScript& script);
    SCapPeerScript Script() const;
    // The next count replies to calls are spoiled; a call the peer refuses
    // is answered with its fault (an HTTP error and a drop still apply) and
    // counts all the same.
    void Spoil(EFault fault, unsigned count);
    // Held replies go out.
    void Release();
    // Every reply from now on carries this Set-Cookie text (empty: none).
    void SetCookie(const std::string& cookie);
    // Calls held now.
    unsigned Held() const;
    bool WaitForHeld(unsigned count, int timeoutMs) const;
    std::vector<SCapPeerRequest> Requests() const;
    void ClearRequests();
    bool WaitForRequests(size_t count, int timeoutMs) const;

    // The key exchange: the reply to each table's requests (1 or 2), the
    // requests received in order, the exchanges held silent now.
    void SetKeysReply(uint16_t tableType, const SCapPeerKeysReply& reply);
    std::vector<SCapPeerKeyRequest> KeyRequests() const;
    bool WaitForKeyRequests(size_t count, int timeoutMs) const;
    bool WaitForKeysHeld(unsigned count, int timeoutMs) const;
    // The reply as the peer sends it in the complete form (for readers'
    // tests and benchmarks): header, stamp and count, block.
    static std::string KeysReplyBytes(const SCapPeerKeyRequest& request, const SCapPeerKeysReply& reply);

    // The control line's forms, for a child process: "spoil <fault> <n>"
    // (fault: none short mark session type extra length undecodable fault
    // string http drop hold), "release", "ids <client> <user> <session>",
    // "requests" (answered with one Describe() line per request), "learn"
    // (LearnIds), "guest 1|0" (whether connects are answered as the guest's:
    // the server knows the guest's session, this peer is told).
    static std::string FaultName(EFault fault);
    // Runs one control line; the text answered.
    std::string Control(const std::string& line);

private:
    void Serve();
    void Handle(int fd);
    void HandleKeys(int fd, std::string data);
    // A call read, checked and answered from the script.
    struct SAnswer {
        SCapPeerRequest request;
        std::string payload;  // the reply's body; empty after a fault
        std::string reply;    // the Hessian reply
    };
    SAnswer Answer(const std::string& call);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    uint32_t m_clientId = 0;
    uint32_t m_userId = 0;
    uint32_t m_sessionId = 0;
    bool m_learnIds = false;
    std::function<void(const std::string&)> m_onRegistered;
    SCapPeerScript m_script;
    EFault m_fault = EFault::None;
    unsigned m_faultCount = 0;
    unsigned m_held = 0;
    uint64_t m_releases = 0;
    bool m_stopping = false;
    std::vector<SCapPeerRequest> m_requests;
    std::string m_cookie;
    SCapPeerKeysReply m_keysReplies[2];
    std::vector<SCapPeerKeyRequest> m_keyRequests;
    unsigned m_keysHeld = 0;

    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
    std::vector<std::thread::id> m_finished;  // connection threads that have ended, to be joined
};

}  // namespace zuvo::test
