#include "CCapLogic.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "CAcnrInf.h"
#include "CAppNetProf.h"
#include "CCapConReq.h"
#include "CCapConRes.h"
#include "CCapConfMsgNotifReq.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapImgIE.h"
#include "CCapMan.h"
#include "CCapRegUsrReq.h"
#include "CCapRegUsrRes.h"
#include "CCapRetrConfReq.h"
#include "CCapServerRes.h"
#include "CCapSetUsrProfReq.h"
#include "CCapUpdateReq.h"
#include "CCapUpdateRes.h"
#include "CCapUserMessageReq.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataLocationResIE.h"
#include "CCapUsersDataRes.h"
#include "CClassFactory.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CSysEventsMan.h"
#include "ConductorTrace.h"
#include "IZuvoTimer.h"
#include "NCommonSharedExports.h"
#include "NConductorGlobals.h"
#include "NFileOpers.h"
#include "platform/Format.h"
#include "platform/Text.h"

using InstantMessaging::MsgInfo_t;
using NStatusDefs::ECStatus;

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_CAP_LOGIC;

enum ECapLogicTrace : unsigned {
    MSG_ASYNC_ERROR = 1,      // "%u|%d|" type, status
    MSG_GUEST_MISMATCH = 2,   // "%d|%d|" response guest, profile guest
    MSG_CONNECT_FAILED = 3,   // connect response reports failure
    MSG_CONNECTED = 4,        // "%u|" user id
    MSG_USERS_LIST_BAD = 5,   // "%u|" element length
    MSG_NOTE_INCOMPLETE = 6,  // "%u|%d|%d|" index, sender present, picture present
    MSG_NO_SYS_EVENTS = 7,    // no system-events manager installed
    MSG_REG_RESULT = 8,       // "%d|%d|" success, exists
    MSG_TIMER = 9,            // "%u|" id
    MSG_WRONG_CLASS = 10,     // "%u|" type whose response is not of its class
    MSG_CLEARED = 11,         // "%u|" pending messages cleared by a first message of no kind
};

// The users list of an update reply, read through its bounds: the count
// and the ids must lie inside the element.
struct SUsersList {
    std::vector<unsigned> ids;
    uint16_t maxDistance = 0;
};

unsigned ReadLe(const unsigned char* p, unsigned bytes) {
    unsigned v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<unsigned>(p[i]) << (8 * i);
    return v;
}

bool ReadUsersList(const CCapUpdateRes* response, SUsersList& out) {
    const auto* element = static_cast<const unsigned char*>(response->GetIEPointer(NCap::IE_USERS_LIST));
    if (!element) return false;
    const unsigned length = ReadLe(element + 2, 2);
    const unsigned head = NCap::IE_HEADER_SIZE + NCap::USERS_LIST_IDS;
    if (length < head) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_USERS_LIST_BAD, "%u|", length);
        return false;
    }
    const unsigned count = ReadLe(element + NCap::IE_HEADER_SIZE + NCap::USERS_LIST_COUNT, 2);
    if (count > (length - head) / 4) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_USERS_LIST_BAD, "%u|", length);
        return false;
    }
    out.maxDistance = static_cast<uint16_t>(ReadLe(element + NCap::IE_HEADER_SIZE + NCap::USERS_LIST_MAX_DISTANCE, 2));
    out.ids.resize(count);
    for (unsigned i = 0; i < count; ++i) out.ids[i] = ReadLe(element + head + 4 * i, 4);
    return true;
}

CZuvoString StorePicture(unsigned userId, const CCapImgIE* picture) {
    if (!picture) return CZuvoString();
    // StorePic only reads the bytes.
    return NCommonSharedExports::StorePic(userId, false, const_cast<unsigned char*>(picture->GetPicture()),
                                          picture->GetPictureLength());
}

void FreeChatRecord(MsgInfo_t* msg) {
    if (!msg) return;
    delete[] msg->text;
    delete msg;
}

}  // namespace

CCapLogic& CCapLogic::GetInstance() {
    static CCapLogic instance;
    return instance;
}

CCapLogic::CCapLogic() {
    m_timer = dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer));
    m_keys.SetTimer(m_timer, this);
    m_keys.SetThreadEntry(&CCapLogic::RetrieveKeysThread, this);
}

CCapLogic::~CCapLogic() { Terminate(); }

void CCapLogic::Terminate() {
    if (m_terminated.exchange(true)) return;
    // A running key download ends first (its thread waited for), then it
    // no longer uses the timer manager released below.
    m_keys.Terminate();
    m_keys.SetTimer(nullptr, nullptr);
    {
        // No timer callback runs past this point, and none starts.
        std::lock_guard<std::mutex> hold(m_timerGuard);
        if (m_timer) {
            m_timer->Kill(CONNECT_TIMER_ID);
            m_timer->Kill(UPDATE_TIMER_ID);
        }
        delete m_timer;
        m_timer = nullptr;
    }
    m_regPassword.Empty();
}

// --- Timers --------------------------------------------------------------------

void CCapLogic::ArmTimer(DWORD id, DWORD delayMs) {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    if (m_terminated || !m_timer) return;
    m_timer->Set(id, delayMs, this);
}

void CCapLogic::ArmUpdateTimer(DWORD delayMs) {
    m_updateForGuest = IsGuestUser();
    ArmTimer(UPDATE_TIMER_ID, delayMs);
}

void CCapLogic::KillTimer(DWORD id) {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    if (m_timer) m_timer->Kill(id);
}

void CCapLogic::OnTimerExpired(DWORD timerId) {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    if (m_terminated) return;
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_TIMER, "%u|", static_cast<unsigned>(timerId));
    switch (timerId) {
    case KEYS_RESCUE_TIMER_ID: HandleKeysRetrieveRescueTimer(); break;
    case CONNECT_TIMER_ID: SendConnectRequest(); break;
    case UPDATE_TIMER_ID:
        if (!m_updateForGuest) SendCAPUpdate();
        break;
    default: break;
    }
}

// --- Key tables ----------------------------------------------------------------

void CCapLogic::HandleKeysUpdate(const CCapUpdateRes* response) { m_keys.HandleKeysUpdate(response); }

void CCapLogic::HandleKeysRetrieve(eKeySharingTableType type) { m_keys.HandleKeysRetrieve(type); }

void CCapLogic::RetrieveKeysThread(void* self) { static_cast<CCapLogic*>(self)->m_keys.RunRetrieve(); }

void CCapLogic::OnKeysRetrieveComplete(bool complete, unsigned count, const unsigned char* entries, UINT64 stamp) {
    m_keys.OnKeysRetrieveComplete(complete, count, entries, stamp);
}

void CCapLogic::HandleKeysRetrieveRescueTimer() { m_keys.HandleKeysRetrieveRescueTimer(); }

// --- Requests ------------------------------------------------------------------

void CCapLogic::SendConnectRequest() {
    const CConductorDatabase& model = CConductorDatabase::GetInstance();
    ++m_connectsWaiting;
    CCapMan::GetInstance().SendCapMsg(
        new CCapConReq(model.GetClientId(), CUserPrefs::GetInstance().GetUserID(), model.GetSessionId()), false);
}

void CCapLogic::SendCAPConnect() {
    if (!m_pendingLoaded) {
        m_pendingLoaded = true;
        NConductorGlobals::TxMessagesMan.Load();
    }
    SendConnectRequest();
}

void CCapLogic::SendCAPUpdate() { CCapMan::GetInstance().SendCapMsg(new CCapUpdateReq(), false); }

void CCapLogic::SetLastUsrInfo(const WCHAR* userName, const WCHAR* password, const WCHAR* nickName, EPrivLevel seenBy,
                               EPrivLevel showFriendsTo) {
    m_regUserName = userName ? userName : u"";
    m_regPassword = password ? password : u"";
    m_regNickName = nickName ? nickName : u"";
    m_regSeenBy = seenBy;
    m_regShowFriendsTo = showFriendsTo;
}

void CCapLogic::SendRegUserReq(const WCHAR* userName, const WCHAR* nickName, const WCHAR* password, EPrivLevel seenBy,
                               EPrivLevel showFriendsTo) {
    SetLastUsrInfo(userName, password, nickName, seenBy, showFriendsTo);
    CCapMan& man = CCapMan::GetInstance();
    man.LogoutFromImServer(true);
    man.SendCapMsg(new CCapRegUsrReq(userName, nickName, password, u"", REG_CODE, seenBy, showFriendsTo), false);
}

void CCapLogic::SendUserMessage(UINT toUserId, EMessageItemType type, const WCHAR* text) {
    NConductorGlobals::TxMessagesMan.Add(
        new CCapUserMessageReq(CUserPrefs::GetInstance().GetUserID(), toUserId, type, text));
    CheckTxMessagesMan();
}

void CCapLogic::CheckTxMessagesMan() {
    CMessageQueue& pending = NConductorGlobals::TxMessagesMan;
    const CCapUserMessageReq* first = pending.GetFirst();
    if (!first || pending.IsSending()) return;
    if (first->GetItemType() == eMsgItemNone) {
        // Not a message: nothing after it can go out in its order.
        CAP_TRACE(LOG_LEVEL_WARNING, MSG_CLEARED, "%u|", static_cast<unsigned>(pending.GetCount()));
        pending.Clear();
        return;
    }
    pending.SetSending(true);
    CCapMan::GetInstance().SendCapMsg(new CCapUserMessageReq(*first), false);
}

void CCapLogic::SendUsrPrefToSrv(bool share, CUserPrefs* prefs) {
    m_prefChangePending = true;
    auto* request = new CCapSetUsrProfReq();
    if (prefs) {
        request->LoadUsrPrefs(*prefs);
    } else {
        const CZuvoString password = CUserPrefs::GetInstance().GetPassword();
        request->LoadUsrPrefs(password.c_str());
    }
    if (!share) request->SetSharePercentage(0);
    CCapMan::GetInstance().SendCapMsg(request, false);
}

bool CCapLogic::ApplyPrefChanges(bool share) {
    if (IsGuestUser()) return false;
    SendUsrPrefToSrv(share, &m_tempPrefs);
    return true;
}

void CCapLogic::LoadTempUserPrefs() {
    const CZuvoString name = CUserPrefs::GetInstance().GetUserNameW();
    m_tempPrefs.Load(name.c_str(), true);
}

bool CCapLogic::IsGuestUser() const { return CUserPrefs::GetInstance().IsGuest(); }

bool CCapLogic::UsrPrefsLocked() const {
    return CConductorDatabase::GetInstance().IsLoggingIn() && m_prefChangePending;
}

// --- Results -------------------------------------------------------------------

void CCapLogic::HandleImAsyncMsg(WPARAM status, MsgInfo_t* msg) {
    if (!msg) return;
    if (!m_handler) {
        FreeChatRecord(msg);
        return;
    }
    if (status == 0) m_handler->OnImMessageArrived(msg);
    else m_handler->OnImMessageError(msg);
}

void CCapLogic::HandleCapASyncMsg(ECStatus status, LPARAM data) {
    if (status != NStatusDefs::CAP_STATUS_OK) {
        HandleCapASyncMsgError(status, static_cast<unsigned>(data));
        return;
    }
    CCapServerRes* response = reinterpret_cast<CCapServerRes*>(data);
    if (!response) return;
    response->Trace("CCapLogic::HandleCapASyncMsg");
    const unsigned type = response->GetMsgType();
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    // Each type comes in its own class; another is traced and dropped.
    bool rightClass = true;
    switch (type) {
    case NCap::CAP_TYPE_USERS_DATA:
        if (const auto* users = dynamic_cast<const CCapUsersDataRes*>(response)) {
            CSpotsMan::GetInstance().UsersInfoArrived(users);
            if (model.IsCAPConnected()) ArmUpdateTimer(SPOTS_UPDATE_MS);
        } else {
            rightClass = false;
        }
        break;
    case NCap::CAP_TYPE_AP_OWNER_DATA:
        if (const auto* owners = dynamic_cast<const CCapGetAPOwnerDataRes*>(response)) {
            if (m_handler) m_handler->OnApOwnerDataArrived(owners);
        } else {
            rightClass = false;
        }
        break;
    case NCap::CAP_TYPE_USER_MESSAGE: {
        CMessageQueue& pending = NConductorGlobals::TxMessagesMan;
        pending.RemoveFirst();
        pending.SetSending(false);
        KillTimer(UPDATE_TIMER_ID);
        CUsersMan::GetInstance().ZeroLastUpdateTime();
        SendCAPUpdate();
        CheckTxMessagesMan();
        break;
    }
    case NCap::CAP_TYPE_UPDATE:
        if (const auto* update = dynamic_cast<const CCapUpdateRes*>(response)) HandleCapUpdate(update);
        else rightClass = false;
        break;
    case NCap::CAP_TYPE_REG_USER:
        if (const auto* reg = dynamic_cast<const CCapRegUsrRes*>(response)) HandleCapRegUser(reg);
        else rightClass = false;
        break;
    case NCap::CAP_TYPE_CONNECT:
        if (const auto* connect = dynamic_cast<const CCapConRes*>(response)) {
            HandleCapConnect(connect);
            CUsersMan::GetInstance().ZeroLastUpdateTime();
        } else {
            rightClass = false;
        }
        break;
    case NCap::CAP_TYPE_SET_USER_PROFILE: {
        m_tempPrefs.Save(nullptr);
        const CZuvoString name = m_tempPrefs.GetUserNameW();
        CUserPrefs::GetInstance().Load(name.c_str(), true);
        if (m_handler) m_handler->OnSetUserProfileDone();
        m_prefChangePending = false;
        break;
    }
    case NCap::CAP_TYPE_USERS_DATA_LOCATION: HandleUsersLocation(response); break;
    default: break;
    }
    if (!rightClass) CAP_TRACE(LOG_LEVEL_ERROR, MSG_WRONG_CLASS, "%u|", type);
    delete response;
}

void CCapLogic::HandleUsersLocation(const CCapServerRes* response) {
    const auto* users = dynamic_cast<const CCapUsersDataLocationRes*>(response);
    if (!users) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_WRONG_CLASS, "%u|", response->GetMsgType());
        return;
    }
    CUsersMan::GetInstance().UsersInfoArrived(users);
    if (m_handler) m_handler->OnUsersLocationArrived(OwnLargePicturePath().c_str());
    if (CConductorDatabase::GetInstance().IsCAPConnected()) {
        CheckTxMessagesMan();
        ArmUpdateTimer(CAppNetProf::GetInstance().GetUpdateFreq() * 1000);
    }
}

const CZuvoString& CCapLogic::OwnLargePicturePath() {
    // "<own folder>\Pics\<id>_Large.gif", named (and its folder made) once
    // for a machine root and a user: a test or a second login may change
    // either.
    const char* root = std::getenv("ZUVO_ROOT");
    const UINT user = CUserPrefs::GetInstance().GetUserID();
    if (m_largePicKnown && user == m_largePicUser && m_largePicRoot == (root ? root : "")) return m_largePicPath;
    CZuvoString path(NFileOpers::GetUserFullPath(u"Pics"));
    if (!path.IsEmpty()) {
        NFileOpers::CreateFolder(path);
        path += u"\\";
        WCHAR number[16];
        ZuvoFormatW(number, 16, u"%lu_", static_cast<unsigned long>(user));
        path += number;
        path += u"Large.gif";
        // A refused folder is looked at again next time.
        m_largePicKnown = true;
        m_largePicUser = user;
        m_largePicRoot = root ? root : "";
    }
    m_largePicPath = path;
    return m_largePicPath;
}

void CCapLogic::HandleCapASyncMsgError(ECStatus status, unsigned type) {
    CAP_TRACE(LOG_LEVEL_WARNING, MSG_ASYNC_ERROR, "%u|%d|", type, static_cast<int>(status));
    switch (type) {
    case NCap::CAP_TYPE_USERS_DATA:
    case NCap::CAP_TYPE_UPDATE:
    case NCap::CAP_TYPE_USERS_DATA_LOCATION:
        // Polling goes on after a failed poll.
        if (CConductorDatabase::GetInstance().IsCAPConnected())
            ArmUpdateTimer(CAppNetProf::GetInstance().GetUpdateFreq() * 1000);
        break;
    case NCap::CAP_TYPE_USER_MESSAGE:
        // The message stays pending and goes out with the next check.
        NConductorGlobals::TxMessagesMan.SetSending(false);
        break;
    case NCap::CAP_TYPE_REG_USER: HandleUsrReqFail(); break;
    case NCap::CAP_TYPE_CONNECT: ConnectFailed(); break;
    case NCap::CAP_TYPE_SET_USER_PROFILE:
        m_prefChangePending = false;
        if (m_handler) m_handler->OnSetUserProfileFailed();
        break;
    default: break;
    }
}

void CCapLogic::HandleUsrReqFail() {
    if (m_handler) m_handler->OnRegUserFailed();
    CConductorDatabase::GetInstance().SetIsRegSuccess(3);
}

bool CCapLogic::ValidateCapConnect(const CCapConRes* response) {
    const bool profileGuest = CUserPrefs::GetInstance().IsGuest();
    if (response->IsGuestUser() != profileGuest) {
        CAP_TRACE(LOG_LEVEL_ERROR, MSG_GUEST_MISMATCH, "%d|%d|", response->IsGuestUser() ? 1 : 0, profileGuest ? 1 : 0);
        return false;
    }
    if (response->IsFailed()) {
        CAP_TRACE(LOG_LEVEL_WARNING, MSG_CONNECT_FAILED, "%s|", "");
        return false;
    }
    return true;
}

bool CCapLogic::ConnectAnswered() {
    // Never below 0: a connect sent by no one here still ends as one.
    int waiting = m_connectsWaiting.load();
    while (waiting > 0 && !m_connectsWaiting.compare_exchange_weak(waiting, waiting - 1)) {
    }
    return waiting <= 1;
}

void CCapLogic::ConnectFailed() {
    const bool last = ConnectAnswered();
    // Whatever session an earlier connect opened (another login's), the
    // community counts as connected again only once a connect is accepted.
    CConductorDatabase::GetInstance().SetCAPConnected(false);
    ArmTimer(CONNECT_TIMER_ID, CONNECT_RETRY_MS);
    if (last && m_handler) m_handler->OnCapConnectFailed();
}

void CCapLogic::HandleCapConnect(const CCapConRes* response) {
    if (!ValidateCapConnect(response)) {
        ConnectFailed();
        return;
    }
    ConnectAnswered();
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetCAPConnected(true);
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    const bool nickWasEmpty = prefs.GetNickName().IsEmpty();
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_CONNECTED, "%u|", static_cast<unsigned>(prefs.GetUserID()));

    response->StoreUsrPrefs();
    CAcnrInf acnr;
    response->Write(acnr);
    prefs.SetACNRInfo(acnr);
    prefs.Save(nullptr);

    const CZuvoString picture = StorePicture(prefs.GetUserID(), response->GetCapImgIE());
    response->SetAppNetProf();
    m_prefChangePending = false;

    if (!model.IsLoginNewUser() && !prefs.IsGuest()) {
        if (nickWasEmpty) CCapMan::GetInstance().LoginImServer();
        SendCAPUpdate();
    }
    if (m_handler) m_handler->OnCapConnected(response, picture.c_str());
}

void CCapLogic::HandleCapUpdate(const CCapUpdateRes* response) {
    CCapMan& man = CCapMan::GetInstance();
    if (response->HasNotifs()) man.SendCapMsg(new CCapRetrConfReq(response->GetPendingMsgIE()), false);
    const unsigned messages = response->HasMessageNotifications() ? response->GetNumUserMessageNotifications() : 0;
    if (messages != 0) {
        auto* confirm = new CCapConfMsgNotifReq(messages);
        for (unsigned i = 0; i < messages; ++i) {
            const CCapUserMessageNotificationIE* note = response->GetUserMessageNotificationIE(i);
            confirm->SetConf(note ? note->GetMsgId() : 0, i);
        }
        man.SendCapMsg(confirm, false);
    }

    bool usersRequested = false;
    SUsersList users;
    if (ReadUsersList(response, users)) {
        usersRequested = CUsersMan::GetInstance().Update(users.ids.data(), static_cast<int>(users.ids.size()));
        CConductorDatabase::GetInstance().SetMaxDist(static_cast<float>(users.maxDistance));
    }

    if (m_handler) m_handler->OnCapUpdate(response);
    if (response->HasNotifs()) HandleRecNotifs(response);
    if (response->HasMessageNotifications()) HandleMessageNotifications(response);

    // The users' reply, or the second login's notice, decides what comes
    // next.
    if (usersRequested || response->HasLoginTwiceNotif()) return;
    CheckTxMessagesMan();
    ArmUpdateTimer(CAppNetProf::GetInstance().GetUpdateFreq() * 1000);
}

void CCapLogic::HandleRecNotifs(const CCapUpdateRes* response) {
    CSysEventsMan* events = NConductorGlobals::SysEventsMan;
    if (!events) CAP_TRACE(LOG_LEVEL_WARNING, MSG_NO_SYS_EVENTS, "%s|", "");
    bool added = false;
    auto add = [&](CSysEvent* event) {
        if (!events) {
            delete event;
            return;
        }
        if (events->AddEvent(event)) added = true;
    };
    for (unsigned i = 0; i < response->GetNumSpotAvl(); ++i) add(new SSpotAvlInfo(response->GetSpotAvlCNRID(i)));
    for (unsigned i = 0; i < response->GetNumReqAccs(); ++i)
        if (const CCapReqAccsNotifIE* request = response->GetAccsNotifIE(i)) add(new SAccReqInfo(*request));
    for (unsigned i = 0; i < response->GetNumAccsConf(); ++i)
        if (const CCapAccessConfIE* answer = response->GetAccsConfIE(i)) add(new SAccReqResInfo(*answer));
    for (unsigned i = 0; i < response->GetNumNotes(); ++i)
        add(new SNoteArrvInfo(static_cast<uint8_t>(response->GetNoteType(i))));
    if (m_handler) m_handler->OnSysEventsArrived(added, response->HasLoginTwiceNotif());
}

void CCapLogic::HandleMessageNotifications(const CCapUpdateRes* response) {
    const unsigned count = response->GetNumUserMessageNotifications();
    for (unsigned i = 0; i < count; ++i) {
        const CCapUserMessageNotificationIE* note = response->GetUserMessageNotificationIE(i);
        const CCapUsersDataLocationResIE* sender = response->GetUsersDataLocationResIE(i);
        const CCapImgIE* picture = response->GetImgIE(i);
        if (!note || !sender || !picture) {
            // The message cannot be shown without its sender; it was
            // confirmed all the same, as the server asks.
            CAP_TRACE(LOG_LEVEL_WARNING, MSG_NOTE_INCOMPLETE, "%u|%d|%d|", i, sender ? 1 : 0, picture ? 1 : 0);
            continue;
        }
        const UINT senderId = sender->GetCNUID();
        const CZuvoString path = StorePicture(senderId, picture);
        const std::u16string name = zuvo::text::Widen(sender->GetNickName());
        const std::u16string text = zuvo::text::Widen(note->GetText());
        if (m_handler)
            m_handler->OnUserMessageArrived(name.c_str(), senderId, path.c_str(), note->GetMessageType(), text.c_str());
    }
}

void CCapLogic::HandleCapRegUser(const CCapRegUsrRes* response) {
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_REG_RESULT, "%d|%d|", response->IsSuccess() ? 1 : 0,
              response->IsUsrAlreadyExist() ? 1 : 0);
    if (response->IsSuccess() && !response->IsUsrAlreadyExist() && !m_regUserName.IsEmpty()) {
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.Load(m_regUserName.c_str(), true);
        prefs.SetUserName(m_regUserName.c_str());
        prefs.SetNickName(m_regNickName.c_str());
        prefs.SetPassword(m_regPassword.c_str());
        prefs.Save(m_regUserName.c_str());
        const CZuvoString last = CConductorDatabase::GetInstance().GetLastUserName();
        prefs.Load(last.c_str(), true);
    }
    if (m_handler) m_handler->OnRegUserResult(response, m_regUserName.c_str(), m_regPassword.c_str());
}
