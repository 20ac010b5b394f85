// The chat controller's public face: the factory exports, the controller
// and its configuration, the owner it reports to, and the records they
// exchange. One controller runs one XMPP session at a time, on a thread of
// its own; the owner's operations are called on that thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ChatLinkApi.h"
#include "platform/WinTypes.h"

namespace InstantMessaging {

// The controller's state (32 bits). The adapter itself produces 0, 1, 2, 6
// and 7; the others are the owner's own words for its copy.
enum eSystemIMSatus : int32_t {
    eIMStatusLoggedIn = 0,          // the XMPP session is open
    eIMStatusLoggedOut = 1,         // logged out (also: the stream closed)
    eIMStatusLoginInProgress = 2,   // the connection is being opened
    eIMStatusLoggingOut = 3,        // not produced by the adapter
    eIMStatusLoggingIn = 4,         // not produced by the adapter
    eIMStatusReconnecting = 5,      // not produced by the adapter
    eIMStatusConnectionClosed = 6,  // closed by the network or the server
    eIMStatusUnknown = 7,
};

// The result of SendMessage; the adapter answers 0 or 2.
enum eSendMessageStatus : int32_t {
    eSendMessageSent = 0,         // handed to the session
    eSendMessageFailed = 1,       // not produced by the adapter
    eSendMessageNotLoggedIn = 2,  // not logged in: nothing was sent
};

// A contact's presence as the owner interface declares it; the adapter
// never reports one.
enum eUserIMSatus : int32_t {
    eUserIMStatusOffline = 0,
    eUserIMStatusOnline = 1,
    eUserIMStatusAway = 2,
    eUserIMStatusBusy = 3,
};

// One chat message.
struct MsgInfo_t {
    WCHAR* text = nullptr;   // NUL-terminated; see the owner's operations for who owns it
    int64_t ownerValue = 0;  // carried for the owner; never read or written by the adapter
    std::string from;        // Jabber id of the sender
    std::string to;          // Jabber id of the receiver
};

// The login record: node@domain[/resource] and the account's password.
struct LoginInfo_t {
    std::string jid;
    std::string password;
};

class IIMControllerConfiguration {
public:
    // Host name of the XMPP server to connect to; default "UNDEFINED".
    virtual void SetServerHost(const std::string& host) = 0;
    // TCP port; default 5222.
    virtual void SetServerPort(int port) = 0;
    // The XMPP resource of this client; default "UNDEFINED".
    virtual void SetResource(const std::string& resource) = 0;

protected:
    ~IIMControllerConfiguration() = default;
};

// Implemented by the owner; every operation is called on the session thread.
class IIMControllerOwner {
public:
    // A chat message arrived (text and from filled). The text was allocated
    // with array new and belongs to the owner from this call on.
    virtual void MessageArrived(const MsgInfo_t& message) = 0;
    // The controller state changed to the given value.
    virtual void SetIMSystemSatus(const eSystemIMSatus& state) = 0;
    // A contact's presence changed; never called by the adapter.
    virtual void UserIMStatusChanged(const eUserIMSatus& status) = 0;
    // A message came back as an error: the Jabber id it was sent to, the
    // error text "Service unavailable" and its body (array new, the owner's
    // from this call on).
    virtual void MessageError(const std::string& jid, const std::string& error, WCHAR* body) = 0;

protected:
    ~IIMControllerOwner() = default;
};

class IIM_Controller {
public:
    virtual ~IIM_Controller() = default;
    virtual void InitIMSubsystem() = 0;
    virtual void ReservedA(void* unused) = 0;
    // Owned by the controller.
    virtual IIMControllerConfiguration* GetConfiguration() = 0;
    // Stores the owner (not owned).
    virtual void SetOwner(IIMControllerOwner* owner) = 0;
    // 2 started, 3 refused (allowed in states 1 and 6 only).
    virtual int Login(const LoginInfo_t& login) = 0;
    // 2 started, 3 refused (allowed in states 0 and 6 only).
    virtual int Logout() = 0;
    // Always 0; blocks the Jabber id's messages to this account when a
    // session is open.
    virtual int BlockUser(const std::string& jid) = 0;
    // The controller's state, read without a lock.
    virtual const std::atomic<eSystemIMSatus>* GetState() = 0;
    virtual int ReservedB() = 0;
    virtual int ReservedC(void* unused) = 0;
    // eSendMessageStatus: 0 handed to the session, 2 not logged in.
    virtual int SendMessage(MsgInfo_t* message) = 0;
};

}  // namespace InstantMessaging

extern "C" {
// Makes a controller owned by the caller (null in *out when none could be
// made); always 0.
CHATLINK_API int IM_CreateInstance(InstantMessaging::IIM_Controller** out);
// Destroys *controller when there is one and clears the pointer; always 0.
CHATLINK_API int IM_ReleaseInstance(InstantMessaging::IIM_Controller** controller);
// 0x00010001.
CHATLINK_API int IM_GetDllVersion();
}
