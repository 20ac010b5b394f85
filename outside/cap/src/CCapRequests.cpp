// The ten community requests: their elements (CapFormat.h) and trace fields.
#include <cstdio>
#include <string>

#include "CCapConReq.h"
#include "CCapConfMsgNotifReq.h"
#include "CCapGetAPOwnerDataReq.h"
#include "CCapPendingMsgsIE.h"
#include "CCapRegUsrReq.h"
#include "CCapRetrConfReq.h"
#include "CCapSetUsrProfReq.h"
#include "CCapUpdateReq.h"
#include "CCapUsersDataLocationReq.h"
#include "CCapUsersDataReq.h"
#include "CCapWriter.h"
#include "CUserPrefs.h"

namespace {

// The count byte and one element of this payload.
constexpr unsigned OneElement(unsigned payload) { return 1 + NCap::IE_HEADER_SIZE + payload; }

unsigned Clamp(unsigned count, unsigned max) { return count < max ? count : max; }

std::string Narrow(const CZuvoString& text, unsigned max) { return NCapText::Narrow(text.c_str(), max); }

// What traces show in place of a password: the same whatever the password.
constexpr const char* PASSWORD_MASK = "********";

}  // namespace

// --- connect ---

CCapConReq::CCapConReq(UINT clientId, UINT userId, UINT sessionId)
    : CCapReq(NCap::CAP_TYPE_CONNECT, NCap::CAP_HDR_CONNECT, true),
      m_clientId(clientId),
      m_userId(userId),
      m_sessionId(sessionId) {}

CCapConReq::~CCapConReq() = default;

unsigned CCapConReq::BodyLength() const { return OneElement(NCap::CONNECT_SIZE); }

void CCapConReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_CONNECT, NCap::CONNECT_SIZE);
    out.U32(m_clientId);
    out.U32(m_userId);
    out.U32(m_sessionId);
}

void CCapConReq::TraceFields(char* out, unsigned size) const {
    std::snprintf(out, size, "%u|%u|%u|", m_clientId, m_userId, m_sessionId);
}

// --- update ---

CCapUpdateReq::CCapUpdateReq() : CCapReq(NCap::CAP_TYPE_UPDATE, NCap::CAP_HDR_UPDATE, true) {}

CCapUpdateReq::~CCapUpdateReq() = default;

unsigned CCapUpdateReq::BodyLength() const { return 1; }

void CCapUpdateReq::WriteBody(CCapWriter& out) const { out.U8(0); }

// --- register user ---

CCapRegUsrReq::CCapRegUsrReq(const WCHAR* userName, const WCHAR* nickName, const WCHAR* password, const WCHAR* text,
                             BYTE code, EPrivLevel seenBy, EPrivLevel showFriendsTo)
    : CCapReq(NCap::CAP_TYPE_REG_USER, NCap::CAP_HDR_REG_USER, false),
      m_userName(NCapText::Narrow(userName, NCap::USER_NAME_MAX)),
      m_nickName(NCapText::Narrow(nickName, NCap::NICK_NAME_SIZE)),
      m_password{},
      m_passwordLength(0),
      m_text(NCapText::Narrow(text, NCap::TEXT_MAX)),
      m_code(code),
      m_seenBy(seenBy),
      m_showFriendsTo(showFriendsTo) {
    // Straight into the request's own field: no temporary holds the password.
    for (; password && *password && m_passwordLength < NCap::PASSWORD_MAX; ++password)
        m_password[m_passwordLength++] = *password <= 0xFF ? static_cast<char>(*password) : '?';
}

CCapRegUsrReq::~CCapRegUsrReq() { NCapText::Wipe(m_password, sizeof m_password); }

unsigned CCapRegUsrReq::BodyLength() const {
    return 1 + 5 * NCap::IE_HEADER_SIZE + static_cast<unsigned>(m_userName.size() + m_nickName.size() + m_text.size()) +
           m_passwordLength + NCap::REG_OPTIONS_SIZE;
}

void CCapRegUsrReq::WriteBody(CCapWriter& out) const {
    out.U8(5);
    out.Head(NCap::IE_USER_NAME, static_cast<unsigned>(m_userName.size()));
    out.Bytes(m_userName.data(), static_cast<unsigned>(m_userName.size()));
    out.Head(NCap::IE_NICK_NAME, static_cast<unsigned>(m_nickName.size()));
    out.Bytes(m_nickName.data(), static_cast<unsigned>(m_nickName.size()));
    out.Head(NCap::IE_PASSWORD, m_passwordLength);
    out.Bytes(m_password, m_passwordLength);
    out.Head(NCap::IE_REG_TEXT, static_cast<unsigned>(m_text.size()));
    out.Bytes(m_text.data(), static_cast<unsigned>(m_text.size()));
    out.Head(NCap::IE_REG_OPTIONS, NCap::REG_OPTIONS_SIZE);
    out.U8(m_code);
    out.U8(m_seenBy);
    out.U8(m_showFriendsTo);
}

void CCapRegUsrReq::TraceFields(char* out, unsigned size) const {
    std::snprintf(out, size, "%s|%s|%s|%s|%u|%u|%u|", NCapText::Printable(m_userName).c_str(),
                  NCapText::Printable(m_nickName).c_str(), PASSWORD_MASK, NCapText::Printable(m_text).c_str(),
                  static_cast<unsigned>(m_code), static_cast<unsigned>(m_seenBy),
                  static_cast<unsigned>(m_showFriendsTo));
}

// --- set user profile ---

CCapSetUsrProfReq::CCapSetUsrProfReq()
    : CCapReq(NCap::CAP_TYPE_SET_USER_PROFILE, NCap::CAP_HDR_SET_USER_PROFILE, true) {}

CCapSetUsrProfReq::~CCapSetUsrProfReq() { NCapText::Wipe(m_password, sizeof m_password); }

void CCapSetUsrProfReq::SetPassword(const WCHAR* password) {
    NCapText::Wipe(m_password, sizeof m_password);
    m_passwordLength = 0;
    for (; password && *password && m_passwordLength < NCap::PASSWORD_MAX; ++password)
        m_password[m_passwordLength++] = *password <= 0xFF ? static_cast<char>(*password) : '?';
}

void CCapSetUsrProfReq::LoadUsrPrefs(CUserPrefs& prefs) {
    SetPassword(prefs.GetPassword().c_str());
    m_nickName = Narrow(prefs.GetNickName(), NCap::NICK_NAME_SIZE);
    m_tagLine = Narrow(prefs.GetTagLine(), NCap::TAG_LINE_SIZE);
    m_location = Narrow(prefs.GetLocation(), NCap::LOCATION_SIZE);
    m_gender = prefs.GetGender();
    m_age = prefs.GetAge();
    m_seenBy = CUserPrefs::GetSeenBy();
    m_showFriendsTo = CUserPrefs::GetShowFriendsTo();
    m_autoMap = CUserPrefs::IsDoAutoMap() ? 1 : 0;
    m_creditAutoMap = CUserPrefs::IsCreditAutoMap() ? 1 : 0;
}

void CCapSetUsrProfReq::LoadUsrPrefs(const WCHAR* password) {
    LoadUsrPrefs(CUserPrefs::GetInstance());
    SetPassword(password);
}

void CCapSetUsrProfReq::SetSharePercentage(BYTE percentage) { m_sharePercentage = percentage; }

unsigned CCapSetUsrProfReq::BodyLength() const {
    return 1 + 2 * NCap::IE_HEADER_SIZE + m_passwordLength + NCap::PROFILE_SIZE;
}

void CCapSetUsrProfReq::WriteBody(CCapWriter& out) const {
    out.U8(2);
    out.Head(NCap::IE_PASSWORD, m_passwordLength);
    out.Bytes(m_password, m_passwordLength);
    out.Head(NCap::IE_PROFILE, NCap::PROFILE_SIZE);
    out.Field(m_nickName, NCap::NICK_NAME_SIZE);
    out.Field(m_tagLine, NCap::TAG_LINE_SIZE);
    out.Field(m_location, NCap::LOCATION_SIZE);
    out.U8(m_gender);
    out.U8(m_age);
    out.U8(m_seenBy);
    out.U8(m_showFriendsTo);
    out.U8(m_autoMap);
    out.U8(m_creditAutoMap);
    out.U8(m_sharePercentage);
}

void CCapSetUsrProfReq::TraceFields(char* out, unsigned size) const {
    std::snprintf(out, size, "%s|%s|%s|%s|%u|%u|%u|%u|%u|%u|%u|", PASSWORD_MASK,
                  NCapText::Printable(m_nickName).c_str(), NCapText::Printable(m_tagLine).c_str(),
                  NCapText::Printable(m_location).c_str(), static_cast<unsigned>(m_gender),
                  static_cast<unsigned>(m_age), static_cast<unsigned>(m_seenBy), static_cast<unsigned>(m_showFriendsTo),
                  static_cast<unsigned>(m_autoMap), static_cast<unsigned>(m_creditAutoMap),
                  static_cast<unsigned>(m_sharePercentage));
}

// --- access-point owners ---

CCapGetAPOwnerDataReq::CCapGetAPOwnerDataReq(unsigned count)
    : CCapReq(NCap::CAP_TYPE_AP_OWNER_DATA, NCap::CAP_HDR_AP_OWNER_DATA, true),
      m_items(Clamp(count, NCap::MAX_AP_REQUESTS)) {}

CCapGetAPOwnerDataReq::~CCapGetAPOwnerDataReq() = default;

void CCapGetAPOwnerDataReq::SetAPReqInfo(const CAppAPInfoUpdateItem* item, unsigned index) {
    if (item && index < m_items.size()) m_items[index] = *item;
}

unsigned CCapGetAPOwnerDataReq::BodyLength() const {
    return OneElement(static_cast<unsigned>(m_items.size()) * NCap::AP_REQUEST_SIZE);
}

void CCapGetAPOwnerDataReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_AP_REQUESTS, static_cast<unsigned>(m_items.size()) * NCap::AP_REQUEST_SIZE);
    for (const CAppAPInfoUpdateItem& item : m_items) {
        out.U64(item.m_apId);
        out.Bytes(item.m_bssid, NCap::MAC_SIZE);
    }
}

void CCapGetAPOwnerDataReq::TraceFields(char* out, unsigned size) const {
    std::snprintf(out, size, "%zu|", m_items.size());
}

// --- users of spots ---

CCapUsersDataReq::CCapUsersDataReq(unsigned count)
    : CCapReq(NCap::CAP_TYPE_USERS_DATA, NCap::CAP_HDR_USERS_DATA, true), m_ids(Clamp(count, NCap::MAX_USER_IDS)) {}

CCapUsersDataReq::~CCapUsersDataReq() = default;

void CCapUsersDataReq::SetCNUID(UINT userId, unsigned index) {
    if (index < m_ids.size()) m_ids[index] = userId;
}

unsigned CCapUsersDataReq::BodyLength() const { return OneElement(static_cast<unsigned>(m_ids.size()) * 4); }

void CCapUsersDataReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_USER_IDS, static_cast<unsigned>(m_ids.size()) * 4);
    for (UINT id : m_ids) out.U32(id);
}

void CCapUsersDataReq::TraceFields(char* out, unsigned size) const { std::snprintf(out, size, "%zu|", m_ids.size()); }

// --- users with location ---

CCapUsersDataLocationReq::CCapUsersDataLocationReq(unsigned count)
    : CCapReq(NCap::CAP_TYPE_USERS_DATA_LOCATION, NCap::CAP_HDR_USERS_DATA_LOCATION, true),
      m_slots(Clamp(count, NCap::MAX_LOCATION_REQUESTS)) {}

CCapUsersDataLocationReq::~CCapUsersDataLocationReq() = default;

void CCapUsersDataLocationReq::SetCNUID(UINT userId, BYTE flag, unsigned index) {
    if (index < m_slots.size()) m_slots[index] = SSlot{userId, flag};
}

unsigned CCapUsersDataLocationReq::BodyLength() const {
    return OneElement(static_cast<unsigned>(m_slots.size()) * NCap::LOCATION_REQUEST_SIZE);
}

void CCapUsersDataLocationReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_LOCATION_REQUESTS, static_cast<unsigned>(m_slots.size()) * NCap::LOCATION_REQUEST_SIZE);
    for (const SSlot& slot : m_slots) {
        out.U32(slot.id);
        out.U8(slot.flag);
    }
}

void CCapUsersDataLocationReq::TraceFields(char* out, unsigned size) const {
    std::snprintf(out, size, "%zu|", m_slots.size());
}

// --- confirm notifications ---

CCapRetrConfReq::CCapRetrConfReq(const CCapPendingMsgsIE* pending)
    : CCapReq(NCap::CAP_TYPE_RETR_CONF, NCap::CAP_HDR_RETR_CONF, true) {
    const unsigned n = pending ? Clamp(pending->GetNumMsgs(), NCap::MAX_USER_IDS) : 0;
    m_ids.reserve(n);
    for (unsigned i = 0; i < n; ++i) m_ids.push_back(pending->GetMsgId(i));
}

CCapRetrConfReq::~CCapRetrConfReq() = default;

unsigned CCapRetrConfReq::BodyLength() const { return OneElement(static_cast<unsigned>(m_ids.size()) * 4); }

void CCapRetrConfReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_PENDING_MSGS, static_cast<unsigned>(m_ids.size()) * 4);
    for (unsigned id : m_ids) out.U32(id);
}

void CCapRetrConfReq::TraceFields(char* out, unsigned size) const { std::snprintf(out, size, "%zu|", m_ids.size()); }

// --- confirm user messages ---

CCapConfMsgNotifReq::CCapConfMsgNotifReq(unsigned count)
    : CCapReq(NCap::CAP_TYPE_CONF_MSG_NOTIF, NCap::CAP_HDR_CONF_MSG_NOTIF, true),
      m_ids(Clamp(count, NCap::MAX_USER_IDS)) {}

CCapConfMsgNotifReq::~CCapConfMsgNotifReq() = default;

void CCapConfMsgNotifReq::SetConf(UINT messageId, unsigned index) {
    if (index < m_ids.size()) m_ids[index] = messageId;
}

unsigned CCapConfMsgNotifReq::BodyLength() const { return OneElement(static_cast<unsigned>(m_ids.size()) * 4); }

void CCapConfMsgNotifReq::WriteBody(CCapWriter& out) const {
    out.U8(1);
    out.Head(NCap::IE_MESSAGE_IDS, static_cast<unsigned>(m_ids.size()) * 4);
    for (UINT id : m_ids) out.U32(id);
}

void CCapConfMsgNotifReq::TraceFields(char* out, unsigned size) const {
    std::snprintf(out, size, "%zu|", m_ids.size());
}
