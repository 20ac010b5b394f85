// The desktop application's community logic, one per process: it connects
// the logged-in user to the community server, polls it for updates,
// registers new users, sends the user's community preferences and user
// messages (kept pending in NConductorGlobals::TxMessagesMan until the
// server acknowledged them), and turns every community result into a call
// of the main window's ICapEventsHandler.
//
// Threads: everything runs on the main window's thread (the window passes
// WM_USER+11 to HandleCapASyncMsg and WM_USER+15 to HandleImAsyncMsg),
// except OnTimerExpired, which runs on the timer thread and only sends
// requests (the community manager's queue is locked).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "CCapSocket.h"
#include "CKeysRetriever.h"
#include "CUserPrefs.h"
#include "CZuvoString.h"
#include "CapFormat.h"
#include "ConductorApi.h"
#include "IIM_Controller.h"
#include "ITimerCallback.h"
#include "platform/WinTypes.h"

class CCapConRes;
class CCapGetAPOwnerDataRes;
class CCapRegUsrRes;
class CCapServerRes;
class CCapUpdateRes;
class IZuvoTimer;

// What the main window is told, always on its own thread. Responses are
// valid only during the call (the logic frees them afterwards); a chat
// record passes to the handler, which frees its text array and the record.
class CONDUCTOR_API ICapEventsHandler {
public:
    virtual void OnSetUserProfileFailed() = 0;
    virtual void OnSetUserProfileDone() = 0;
    virtual void OnCapInfoNotice() = 0;
    virtual void OnRegUserFailed() = 0;
    virtual void OnUserMessageArrived(const WCHAR* senderName, UINT senderId, const WCHAR* picturePath,
                                      EMessageItemType type, const WCHAR* text) = 0;
    virtual void OnSysEventsArrived(bool eventsAdded, bool loginTwice) = 0;
    virtual void OnCapConnected(const CCapConRes* response, const WCHAR* picturePath) = 0;
    virtual void OnApOwnerDataArrived(const CCapGetAPOwnerDataRes* response) = 0;
    virtual void OnUsersLocationArrived(const WCHAR* picturePath) = 0;
    virtual void OnCapUpdate(const CCapUpdateRes* response) = 0;
    virtual void OnRegUserResult(const CCapRegUsrRes* response, const WCHAR* userName, const WCHAR* password) = 0;
    virtual void OnImMessageArrived(InstantMessaging::MsgInfo_t* msg) = 0;
    virtual void OnImMessageError(InstantMessaging::MsgInfo_t* msg) = 0;
    // The community server was not reached, or refused the session, for the
    // last connect on its way: the community is not connected and the
    // connect is tried again in CONNECT_RETRY_MS (each later failure is told
    // again). Nothing by default.
    virtual void OnCapConnectFailed() {}

protected:
    ~ICapEventsHandler() = default;
};

class CONDUCTOR_API CCapLogic : public ITimerCallback {
public:
    // Timer ids (one-shot; arming an id again replaces it).
    static constexpr DWORD KEYS_RESCUE_TIMER_ID = CKeysRetriever::KEYS_RESCUE_TIMER_ID;  // 1
    static constexpr DWORD CONNECT_TIMER_ID = 2;
    static constexpr DWORD UPDATE_TIMER_ID = 5;
    static constexpr DWORD CONNECT_RETRY_MS = 2000;
    // The update poll after a users-of-spots reply; otherwise the network
    // profile's update frequency.
    static constexpr DWORD SPOTS_UPDATE_MS = 10000;
    // The registration code of the requests this client sends.
    static constexpr BYTE REG_CODE = 9;

    static CCapLogic& GetInstance();
    // Once: disarms the timers and releases the timer manager; later calls
    // do nothing, and no timer fires after it.
    void Terminate();
    void SetEventsHandler(ICapEventsHandler* handler) { m_handler = handler; }

    // Opens the community session of the engine's login; the first call
    // also reads the pending user messages.
    void SendCAPConnect();
    void SendCAPUpdate();
    // Remembers the request (see GetLastUserReg*), leaves the chat server
    // forgetting its Jabber name and asks for the account.
    void SendRegUserReq(const WCHAR* userName, const WCHAR* nickName, const WCHAR* password, EPrivLevel seenBy,
                        EPrivLevel showFriendsTo);
    // Adds the message to the pending ones (saved at once) and sends the
    // first pending one unless one is in flight.
    void SendUserMessage(UINT toUserId, EMessageItemType type, const WCHAR* text);
    // Sends the first pending message when none is in flight; a first
    // message of no kind (0) clears the pending messages and their file.
    void CheckTxMessagesMan();
    // Sends the given preferences as the user's profile, or the current
    // profile with its password when prefs is null; share false shares 0 %.
    void SendUsrPrefToSrv(bool share, CUserPrefs* prefs);
    // False for the guest; otherwise sends the temporary preferences.
    bool ApplyPrefChanges(bool share);
    void LoadTempUserPrefs();
    CUserPrefs& GetTempUserPrefs() { return m_tempPrefs; }
    bool IsGuestUser() const;
    // A profile change is on its way during a login.
    bool UsrPrefsLocked() const;

    // WM_USER+11: status 0 hands over the CCapServerRes* in data (freed
    // here); another status carries the failed transaction's message type.
    void HandleCapASyncMsg(NStatusDefs::ECStatus status, LPARAM data);
    // WM_USER+15: status 0 an arrived chat message, another an error; the
    // record passes to the handler (freed here without one).
    void HandleImAsyncMsg(WPARAM status, InstantMessaging::MsgInfo_t* msg);

    CZuvoString GetLastUserRegReqUserName() const { return m_regUserName; }
    CZuvoString GetLastUserRegReqp() const { return m_regPassword; }
    CZuvoString GetLastUserRegReqNickName() const { return m_regNickName; }
    EPrivLevel GetLastUserRegReqPrivLevel() const { return m_regSeenBy; }
    EPrivLevel GetLastUserRegReqPrivLevelFriendsList() const { return m_regShowFriendsTo; }

    // The key tables' download (CKeysRetriever): the state, the start by
    // an update response's stamps (nothing calls it yet) or by table, the
    // thread, its end and the rescue of timer 1.
    EKeysRetrieveState GetCurrentKeysRetrieveState() const { return m_keys.GetCurrentKeysRetrieveState(); }
    void SetCurrentKeysRetrieveState(EKeysRetrieveState state) { m_keys.SetCurrentKeysRetrieveState(state); }
    bool IsRetrievingKeys() const { return m_keys.IsRetrieving(); }
    void HandleKeysUpdate(const CCapUpdateRes* response);
    void HandleKeysRetrieve(eKeySharingTableType type);
    static void RetrieveKeysThread(void* self);
    void OnKeysRetrieveComplete(bool complete, unsigned count, const unsigned char* entries, UINT64 stamp);
    void HandleKeysRetrieveRescueTimer();

    // ITimerCallback
    void OnTimerExpired(DWORD timerId) override;

private:
    CCapLogic();
    ~CCapLogic();
    CCapLogic(const CCapLogic&) = delete;
    CCapLogic& operator=(const CCapLogic&) = delete;

    void SetLastUsrInfo(const WCHAR* userName, const WCHAR* password, const WCHAR* nickName, EPrivLevel seenBy,
                        EPrivLevel showFriendsTo);
    void SendConnectRequest();
    // A connect's answer came (accepted or not); true when no later connect
    // is on its way, so that the answer is the current session's.
    bool ConnectAnswered();
    // The connect failed or its answer was refused: not connected, tried
    // again, and the window told when no later connect is on its way.
    void ConnectFailed();
    void HandleCapASyncMsgError(NStatusDefs::ECStatus status, unsigned type);
    void HandleCapConnect(const CCapConRes* response);
    bool ValidateCapConnect(const CCapConRes* response);
    void HandleCapUpdate(const CCapUpdateRes* response);
    void HandleRecNotifs(const CCapUpdateRes* response);
    void HandleMessageNotifications(const CCapUpdateRes* response);
    void HandleCapRegUser(const CCapRegUsrRes* response);
    void HandleUsersLocation(const CCapServerRes* response);
    void HandleUsrReqFail();
    const CZuvoString& OwnLargePicturePath();
    // Arms one of the timers; the update timer remembers whether the
    // current profile is the guest's, which its expiry (on the timer thread)
    // must not read from the profile.
    void ArmTimer(DWORD id, DWORD delayMs);
    void ArmUpdateTimer(DWORD delayMs);
    void KillTimer(DWORD id);

    CZuvoString m_regUserName;
    CZuvoString m_regPassword;
    CZuvoString m_regNickName;
    EPrivLevel m_regSeenBy = ePrivLevelEveryone;
    EPrivLevel m_regShowFriendsTo = ePrivLevelEveryone;
    CUserPrefs m_tempPrefs;
    ICapEventsHandler* m_handler = nullptr;
    bool m_prefChangePending = false;
    bool m_pendingLoaded = false;
    std::atomic<bool> m_updateForGuest{false};
    // Connects sent and not answered yet (the retry timer sends from its
    // own thread).
    std::atomic<int> m_connectsWaiting{0};
    bool m_largePicKnown = false;
    UINT m_largePicUser = 0;
    std::string m_largePicRoot;
    CZuvoString m_largePicPath;
    IZuvoTimer* m_timer = nullptr;  // under m_timerGuard
    std::atomic<bool> m_terminated{false};
    // Uses m_timer and this callback for timer 1; ended before the timer
    // manager is released.
    CKeysRetriever m_keys;
    // Timer callbacks and arming run under it, so that Terminate does not
    // release the timer manager under either.
    std::mutex m_timerGuard;
};
