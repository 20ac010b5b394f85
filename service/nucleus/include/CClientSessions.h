// The engine client sessions of the service process: every program that
// talks to the engine opens a session with Init and names it by its session
// key in each later call. The table decides whether a key is valid and may
// call the internal operations, and registers each session's named
// notification events with the client-event channel.
//
// A session key alone does not make a caller its holder: each session
// records the caller that opened it (the host's id of the caller's
// connection; 0 for callers inside the process), and a key is honoured only
// for that caller, which the host names for each call with a CallerScope.
// Otherwise any program of the product's group, which can list the events'
// names and so read every key, could call, unregister or close another
// program's session. A session of a caller that went away is closed by the
// host with CloseSessionsOf.
//
// The host names the caller's user as well: a session's named events are
// made for that user, and an event another user made first under one of
// their names fails the registration (it would carry that user's signals).
//
// One re-entrant lock guards the table and every call into the channel, in
// that order (the channel takes its own lock inside and never calls back).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "NucleusApi.h"
#include "zuvoeng/ZuvoEngEnums.h"

class IExtInterface;

namespace zuvo::zuvoeng {

// One open session.
struct SClientSession {
    bool m_isInternal = false;     // may call the internal operations; has the internal events
    std::string m_clientKey;       // the client key it was opened with, unchanged
    std::u16string m_sessionKeyW;  // the session key, the name of its registration with the channel
    uint64_t m_owner = 0;          // the caller that opened it (0: inside the process)
    uint32_t m_user = 0;           // the caller's user, for whom its events are made
    bool m_registered = false;     // its events are made (RegisterEvents)
};

class NUCLEUS_API CClientSessions {
public:
    // Names the caller of the calls this thread makes while it lives (the
    // host's id of the caller's connection) and the caller's user (without
    // one: this process's user); scopes nest.
    class NUCLEUS_API CallerScope {
    public:
        explicit CallerScope(uint64_t owner);
        CallerScope(uint64_t owner, uint32_t user);
        ~CallerScope();
        CallerScope(const CallerScope&) = delete;
        CallerScope& operator=(const CallerScope&) = delete;

    private:
        uint64_t m_previous;
        uint32_t m_previousUser;
        bool m_previousHasUser;
    };
    // The caller this thread's calls are made for; 0 when no scope is set.
    static uint64_t CurrentCaller();
    // The caller's user; this process's user when no scope names one.
    static uint32_t CurrentUser();

    static CClientSessions& GetInstance();

    // Sessions one caller's connection, and one user, may hold at once (a
    // caller inside the process has no bound): each holds memory, and its
    // events descriptors, in the service for as long as it lives.
    static constexpr size_t kMaxSessionsPerConnection = 64;
    static constexpr size_t kMaxSessionsPerUser = 256;
    // Whether owner (of user) may open one more session.
    bool HasRoomFor(uint64_t owner = CurrentCaller(), uint32_t user = CurrentUser());
    // A new session with a fresh key (a braced GUID text of 38 characters)
    // for owner; false when no key could be made or owner has no room.
    bool OpenSession(const std::string& clientKey, bool isInternal, std::string& sessionKey,
                     uint64_t owner = CurrentCaller(), uint32_t user = CurrentUser());
    // ERROR_CODE_KEY_NOT_VALID for a key that is not open for the current
    // caller, or not internal when internalOnly is set; else ERROR_CODE_NONE.
    EERROR_CODE CheckSession(const std::string& sessionKey, bool internalOnly);
    // Unregisters and removes the current caller's session under the key;
    // whether there was one.
    bool EraseSession(const std::string& sessionKey);
    // Makes the session's events. A caller other than root and the machine
    // root's owner is refused when its user's sessions would then hold more
    // than a quarter of the descriptors this process has free to them (what
    // is free now and what that user's events already hold): whatever one
    // user registers, three quarters stay for root, the root's owner and
    // every other user.
    bool RegisterEvents(const std::string& sessionKey);
    // Descriptors a session's events hold: two an event (a presence file and a FIFO).
    static size_t EventDescriptors(bool isInternal);
    bool UnregisterEvents(const std::string& sessionKey);
    int GetSessionCount();
    // Whether the current caller's session under the key was opened with
    // the product's built-in client key.
    bool IsBuiltInClient(const std::string& sessionKey);
    // Whether the current caller may read the service's stored secrets
    // (hotspot and provider passwords, network keys): root and the machine
    // root's owner. The built-in client key is in every copy of the product,
    // so it tells the product's programs apart, not who runs them.
    static bool CallerReadsSecrets();
    // Whether the session's records carry network keys: a built-in client's
    // session of a caller that reads secrets.
    bool ReadsNetworkKeys(const std::string& sessionKey);
    // Removes every session of owner, with its events (a caller that went
    // away); how many.
    size_t CloseSessionsOf(uint64_t owner);
    // Terminates and releases the channel; later calls find no session to
    // register. Once.
    void Close();

    // What traces show of a session key, which is a bearer token: the first
    // 8 hexadecimal digits of its SHA-256.
    static std::string KeyTag(const std::string& sessionKey);

    CClientSessions(const CClientSessions&) = delete;
    CClientSessions& operator=(const CClientSessions&) = delete;

private:
    CClientSessions();
    ~CClientSessions();

    // The session under the key when the current caller may use it, else null.
    SClientSession* Find(const std::string& sessionKey);
    void Erase(std::map<std::string, SClientSession>::iterator it);

    std::recursive_mutex m_lock;
    std::map<std::string, SClientSession> m_sessions;  // by session key, byte-wise order
    bool m_isClosed = false;
    IExtInterface* m_channel = nullptr;  // may be null when the factory failed; owned
};

}  // namespace zuvo::zuvoeng
