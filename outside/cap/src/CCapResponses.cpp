// The ten community replies: their element rules (CapFormat.h), their own
// checks and indexes, and their accessors.
#include <iterator>

#include "CAcnrInf.h"
#include "CAppNetProf.h"
#include "CCapConRes.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapImgIE.h"
#include "CCapPendingMsgsIE.h"
#include "CCapReader.h"
#include "CCapRegUsrRes.h"
#include "CCapResultRes.h"
#include "CCapUpdateRes.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataLocationResIE.h"
#include "CCapUsersDataRes.h"
#include "CUserPrefs.h"
#include "platform/Text.h"

namespace {

using SRule = CCapServerRes::SElementRule;
constexpr uint8_t REQ = CCapServerRes::RULE_REQUIRED;
constexpr uint8_t REP = CCapServerRes::RULE_REPEATED;
constexpr uint16_t ANY = NCap::IE_MAX_PAYLOAD;

// A flag byte is 0 or 1.
bool IsFlag(uint8_t v) { return v <= 1; }

const CCapImgIE* Picture(const unsigned char* payload) {
    return payload ? reinterpret_cast<const CCapImgIE*>(payload - NCap::IE_HEADER_SIZE) : nullptr;
}

bool PictureFits(const unsigned char* payload, unsigned length) {
    return CCapReader(payload, length).U16(NCap::PICTURE_LENGTH) <= length - NCap::PICTURE_BYTES;
}

constexpr SRule RESULT_RULES[] = {{NCap::IE_RESULT, 1, 1, 0, REQ}};

constexpr SRule REG_RULES[] = {{NCap::IE_REG_RESULT, 2, 2, 0, REQ}};

constexpr SRule CONNECT_RULES[] = {
    {NCap::IE_CONNECT_RESULT, 2, 2, 0, REQ},
    {NCap::IE_PROFILE, NCap::PROFILE_SIZE, NCap::PROFILE_SIZE, 0, 0},
    {NCap::IE_NET_PROFILE, NCap::NET_PROFILE_SIZE, NCap::NET_PROFILE_SIZE, 0, 0},
    {NCap::IE_ACNR, NCap::ACNR_SIZE, NCap::ACNR_SIZE, 0, 0},
    {NCap::IE_LARGE_PICTURE, NCap::PICTURE_MIN, ANY, 0, 0},
};

constexpr SRule UPDATE_RULES[] = {
    {NCap::IE_USERS_LIST, NCap::USERS_LIST_IDS, ANY, 0, REQ},
    {NCap::IE_KEY_STAMPS, NCap::KEY_STAMPS_SIZE, NCap::KEY_STAMPS_SIZE, 0, REQ},
    {NCap::IE_PENDING_MSGS, 0, ANY, 4, 0},
    {NCap::IE_SPOTS_AVAILABLE, 0, ANY, 8, 0},
    {NCap::IE_ACCESS_REQUEST, NCap::ACCESS_REQUEST_MIN, NCap::ACCESS_REQUEST_MIN + NCap::TEXT_MAX, 0, REP},
    {NCap::IE_ACCESS_ANSWER, NCap::ACCESS_ANSWER_SIZE, NCap::ACCESS_ANSWER_SIZE, 0, REP},
    {NCap::IE_NOTES, 0, ANY, 0, 0},
    {NCap::IE_LOGIN_TWICE, 0, 0, 0, 0},
    {NCap::IE_MESSAGE_NOTE, NCap::MESSAGE_NOTE_SIZE, NCap::MESSAGE_NOTE_SIZE, 0, REP},
    {NCap::IE_USER_LOCATION, NCap::LOCATION_SIZE_BYTES, NCap::LOCATION_SIZE_BYTES, 0, REP},
    {NCap::IE_LARGE_PICTURE, NCap::PICTURE_MIN, ANY, 0, REP},
};

constexpr SRule USER_INFO_RULES[] = {
    {NCap::IE_USER_INFO, NCap::USER_INFO_SIZE, NCap::USER_INFO_SIZE, 0, REP},
    {NCap::IE_ICON_PICTURE, NCap::PICTURE_MIN, ANY, 0, REP},
    {NCap::IE_LARGE_PICTURE, NCap::PICTURE_MIN, ANY, 0, REP},
};

constexpr SRule LOCATION_RULES[] = {
    {NCap::IE_USER_LOCATION, NCap::LOCATION_SIZE_BYTES, NCap::LOCATION_SIZE_BYTES, 0, REP},
    {NCap::IE_ICON_PICTURE, NCap::PICTURE_MIN, ANY, 0, REP},
    {NCap::IE_LARGE_PICTURE, NCap::PICTURE_MIN, ANY, 0, REP},
};

void DecodeUserInfo(const unsigned char* payload, unsigned length, CApUserInfo& out) {
    const CCapReader in(payload, length);
    out.m_userId = in.U32(NCap::USER_INFO_USER);
    in.Text(NCap::USER_INFO_NICK, NCap::NICK_NAME_SIZE, out.m_nickName);
    out.m_profileCode = in.U8(NCap::USER_INFO_PROFILE_CODE);
    in.Text(NCap::USER_INFO_TAG_LINE, NCap::TAG_LINE_SIZE, out.m_tagLine);
    out.m_profileValue = in.U8(NCap::USER_INFO_PROFILE_VALUE);
    out.m_apId = in.U64(NCap::USER_INFO_AP);
}

}  // namespace

// --- result-only replies ---

CCapResultRes::CCapResultRes() : CCapServerRes(RESULT_RULES, std::size(RESULT_RULES), 1) {}
CCapResultRes::~CCapResultRes() = default;

bool CCapResultRes::Index() {
    unsigned length = 0;
    const unsigned char* result = Payload(NCap::IE_RESULT, &length);
    if (result[0] != 0) {
        TraceRefused(VERIFY_CONTENTS, NCap::IE_RESULT);
        return false;
    }
    return true;
}

void CCapResultRes::ClearIndex() {}

CCapSetUsrProfRes::CCapSetUsrProfRes() = default;
CCapSetUsrProfRes::~CCapSetUsrProfRes() = default;
CCapUserMessageRes::CCapUserMessageRes() = default;
CCapUserMessageRes::~CCapUserMessageRes() = default;
CCapRetrConfRes::CCapRetrConfRes() = default;
CCapRetrConfRes::~CCapRetrConfRes() = default;
CCapConfMsgNotifRes::CCapConfMsgNotifRes() = default;
CCapConfMsgNotifRes::~CCapConfMsgNotifRes() = default;

// --- register user ---

CCapRegUsrRes::CCapRegUsrRes() : CCapServerRes(REG_RULES, std::size(REG_RULES), 1) {}
CCapRegUsrRes::~CCapRegUsrRes() = default;

bool CCapRegUsrRes::Index() {
    unsigned length = 0;
    const unsigned char* result = Payload(NCap::IE_REG_RESULT, &length);
    if (!IsFlag(result[0]) || !IsFlag(result[1])) {
        TraceRefused(VERIFY_CONTENTS, NCap::IE_REG_RESULT);
        return false;
    }
    m_success = result[0] == 1;
    m_exists = result[1] == 1;
    return true;
}

void CCapRegUsrRes::ClearIndex() { m_success = m_exists = false; }

bool CCapRegUsrRes::IsSuccess() const { return IsVerified() && m_success; }
bool CCapRegUsrRes::IsUsrAlreadyExist() const { return IsVerified() && m_exists; }

// --- connect ---

CCapConRes::CCapConRes() : CCapServerRes(CONNECT_RULES, std::size(CONNECT_RULES), 1) {}
CCapConRes::~CCapConRes() = default;

bool CCapConRes::Index() {
    unsigned length = 0;
    const unsigned char* result = Payload(NCap::IE_CONNECT_RESULT, &length);
    if (!IsFlag(result[0]) || !IsFlag(result[1])) {
        TraceRefused(VERIFY_CONTENTS, NCap::IE_CONNECT_RESULT);
        return false;
    }
    m_failed = result[0] == 1;
    m_guest = result[1] == 1;
    m_profile = Payload(NCap::IE_PROFILE, nullptr);
    m_netProfile = Payload(NCap::IE_NET_PROFILE, nullptr);
    m_acnr = Payload(NCap::IE_ACNR, nullptr);
    // An open session comes with what the client stores of it.
    if (!m_failed && (!m_profile || !m_netProfile)) {
        TraceRefused(VERIFY_MISSING, m_profile ? NCap::IE_NET_PROFILE : NCap::IE_PROFILE);
        return false;
    }
    const unsigned char* picture = Payload(NCap::IE_LARGE_PICTURE, &length);
    if (picture && !PictureFits(picture, length)) {
        TraceRefused(VERIFY_CONTENTS, NCap::IE_LARGE_PICTURE);
        return false;
    }
    m_picture = Picture(picture);
    return true;
}

void CCapConRes::ClearIndex() {
    m_failed = true;
    m_guest = false;
    m_profile = m_netProfile = m_acnr = nullptr;
    m_picture = nullptr;
}

bool CCapConRes::IsFailed() const { return !IsVerified() || m_failed; }
bool CCapConRes::IsGuestUser() const { return IsVerified() && m_guest; }
const CCapImgIE* CCapConRes::GetCapImgIE() const { return IsVerified() ? m_picture : nullptr; }

void CCapConRes::StoreUsrPrefs() const {
    if (!IsVerified() || !m_profile) return;
    const CCapReader in(m_profile, NCap::PROFILE_SIZE);
    char nick[NCap::NICK_NAME_SIZE + 1];
    char tagLine[NCap::TAG_LINE_SIZE + 1];
    char location[NCap::LOCATION_SIZE + 1];
    in.Text(NCap::PROFILE_NICK_NAME, NCap::NICK_NAME_SIZE, nick);
    in.Text(NCap::PROFILE_TAG_LINE, NCap::TAG_LINE_SIZE, tagLine);
    in.Text(NCap::PROFILE_LOCATION, NCap::LOCATION_SIZE, location);
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    prefs.SetNickName(nick);
    prefs.SetTagLine(tagLine);
    prefs.SetLocation(zuvo::text::Widen(location).c_str());
    prefs.SetGender(in.U8(NCap::PROFILE_GENDER));
    prefs.SetAge(in.U8(NCap::PROFILE_AGE));
    CUserPrefs::SetSeenBy(in.U8(NCap::PROFILE_SEEN_BY));
    CUserPrefs::SetShowFriendsTo(in.U8(NCap::PROFILE_FRIENDS_TO));
    CUserPrefs::SetDoAutoMap(in.U8(NCap::PROFILE_AUTO_MAP));
    CUserPrefs::SetCreditAutoMap(in.U8(NCap::PROFILE_CREDIT_AUTO_MAP));
}

void CCapConRes::Write(CAcnrInf& out) const {
    out = CAcnrInf();
    if (!IsVerified() || !m_acnr) return;
    const CCapReader in(m_acnr, NCap::ACNR_SIZE);
    out.m_id = in.U64(NCap::ACNR_ID);
    unsigned char mac[NCap::MAC_SIZE];
    in.Raw(NCap::ACNR_MAC, NCap::MAC_SIZE, mac);
    out.m_mac = mac;
    unsigned char ssid[NCap::SSID_SIZE];
    in.Raw(NCap::ACNR_SSID, NCap::SSID_SIZE, ssid);
    out.m_ssid = ssid;
    out.m_number = in.U16(NCap::ACNR_NUMBER);
    out.m_byte1 = in.U8(NCap::ACNR_BYTE1);
    out.m_byte2 = in.U8(NCap::ACNR_BYTE2);
    // The record's text holds 254 bytes and its terminator.
    char text[NCap::TEXT_MAX + 1];
    in.Text(NCap::ACNR_TEXT, NCap::TEXT_MAX, text);
    text[CAcnrInf::TEXT_BYTES - 1] = 0;
    std::memcpy(out.m_text, text, CAcnrInf::TEXT_BYTES);
}

void CCapConRes::SetAppNetProf() const {
    if (!IsVerified() || !m_netProfile) return;
    const CCapReader in(m_netProfile, NCap::NET_PROFILE_SIZE);
    CAppNetProf& prof = CAppNetProf::GetInstance();
    prof.SetTransReties(static_cast<SHORT>(in.U16(NCap::NET_PROFILE_TRANS_RETRIES)));
    prof.SetTransTimeout(static_cast<SHORT>(in.U16(NCap::NET_PROFILE_TRANS_TIMEOUT)));
    prof.SetUpdThresholdCount(static_cast<SHORT>(in.U16(NCap::NET_PROFILE_UPD_THRESHOLD)));
    prof.SetUpdateFreq(in.U32(NCap::NET_PROFILE_UPDATE_FREQ));
    prof.SetSpotFreq(in.U32(NCap::NET_PROFILE_SPOT_FREQ));
    prof.SetOptimizerDataFreq(in.U32(NCap::NET_PROFILE_OPTIMIZER_FREQ));
}

// --- update ---

CCapUpdateRes::CCapUpdateRes() : CCapServerRes(UPDATE_RULES, std::size(UPDATE_RULES), 1) {}
CCapUpdateRes::~CCapUpdateRes() = default;

bool CCapUpdateRes::Index() {
    // The users list is read directly by its users: its count must be the
    // number of ids it holds.
    unsigned length = 0;
    const unsigned char* users = Payload(NCap::IE_USERS_LIST, &length);
    if (NCap::USERS_LIST_IDS + 4u * CCapReader(users, length).U16(NCap::USERS_LIST_COUNT) != length) {
        TraceRefused(VERIFY_CONTENTS, NCap::IE_USERS_LIST);
        return false;
    }
    const CCapReader stamps(Payload(NCap::IE_KEY_STAMPS, nullptr), NCap::KEY_STAMPS_SIZE);
    m_privateStamp = stamps.U64(0);
    m_publicStamp = stamps.U64(8);

    const unsigned char* pending = Payload(NCap::IE_PENDING_MSGS, nullptr);
    m_pending = pending ? reinterpret_cast<const CCapPendingMsgsIE*>(pending - NCap::IE_HEADER_SIZE) : nullptr;
    m_spots = Payload(NCap::IE_SPOTS_AVAILABLE, &length);
    m_spotCount = length / 8;
    m_notes = Payload(NCap::IE_NOTES, &length);
    m_noteCount = length;
    m_loginTwice = Payload(NCap::IE_LOGIN_TWICE, nullptr) != nullptr;

    for (unsigned i = 0; i < ElementCount(); ++i) {
        uint16_t id = 0;
        const unsigned char* element = ElementAt(i, &id, &length);
        const unsigned char* payload = element + NCap::IE_HEADER_SIZE;
        switch (id) {
        case NCap::IE_MESSAGE_NOTE: m_messages.emplace_back(payload, length); break;
        case NCap::IE_USER_LOCATION:
            m_senders.push_back(reinterpret_cast<const CCapUsersDataLocationResIE*>(element));
            break;
        case NCap::IE_LARGE_PICTURE:
            if (!PictureFits(payload, length)) {
                TraceRefused(VERIFY_CONTENTS, id);
                return false;
            }
            m_pictures.push_back(reinterpret_cast<const CCapImgIE*>(element));
            break;
        case NCap::IE_ACCESS_REQUEST: m_requests.emplace_back(payload, length); break;
        case NCap::IE_ACCESS_ANSWER:
            if (!IsFlag(payload[NCap::ACCESS_ANSWER_GRANTED])) {
                TraceRefused(VERIFY_CONTENTS, id);
                return false;
            }
            m_answers.emplace_back(payload, length);
            break;
        default: break;
        }
    }
    // Notifications are confirmed through the pending-messages element:
    // without it the client could not stop the server from sending them.
    if (!m_pending && (m_spots || m_notes || m_loginTwice || !m_requests.empty() || !m_answers.empty())) {
        TraceRefused(VERIFY_MISSING, NCap::IE_PENDING_MSGS);
        return false;
    }
    return true;
}

void CCapUpdateRes::ClearIndex() {
    m_pending = nullptr;
    m_messages.clear();
    m_senders.clear();
    m_pictures.clear();
    m_requests.clear();
    m_answers.clear();
    m_spots = m_notes = nullptr;
    m_spotCount = m_noteCount = 0;
    m_loginTwice = false;
    m_privateStamp = m_publicStamp = 0;
}

bool CCapUpdateRes::HasNotifs() const { return GetPendingMsgIE() != nullptr; }
const CCapPendingMsgsIE* CCapUpdateRes::GetPendingMsgIE() const { return IsVerified() ? m_pending : nullptr; }
bool CCapUpdateRes::HasMessageNotifications() const { return GetNumUserMessageNotifications() != 0; }
unsigned CCapUpdateRes::GetNumUserMessageNotifications() const {
    return IsVerified() ? static_cast<unsigned>(m_messages.size()) : 0;
}
const CCapUserMessageNotificationIE* CCapUpdateRes::GetUserMessageNotificationIE(unsigned i) const {
    return i < GetNumUserMessageNotifications() ? &m_messages[i] : nullptr;
}
const CCapUsersDataLocationResIE* CCapUpdateRes::GetUsersDataLocationResIE(unsigned i) const {
    return IsVerified() && i < m_senders.size() ? m_senders[i] : nullptr;
}
const CCapImgIE* CCapUpdateRes::GetImgIE(unsigned i) const {
    return IsVerified() && i < m_pictures.size() ? m_pictures[i] : nullptr;
}
unsigned CCapUpdateRes::GetNumSpotAvl() const { return IsVerified() ? m_spotCount : 0; }
UINT64 CCapUpdateRes::GetSpotAvlCNRID(unsigned i) const {
    return i < GetNumSpotAvl() ? CCapReader(m_spots, m_spotCount * 8).U64(8 * i) : 0;
}
unsigned CCapUpdateRes::GetNumReqAccs() const { return IsVerified() ? static_cast<unsigned>(m_requests.size()) : 0; }
const CCapReqAccsNotifIE* CCapUpdateRes::GetAccsNotifIE(unsigned i) const {
    return i < GetNumReqAccs() ? &m_requests[i] : nullptr;
}
unsigned CCapUpdateRes::GetNumAccsConf() const { return IsVerified() ? static_cast<unsigned>(m_answers.size()) : 0; }
const CCapAccessConfIE* CCapUpdateRes::GetAccsConfIE(unsigned i) const {
    return i < GetNumAccsConf() ? &m_answers[i] : nullptr;
}
unsigned CCapUpdateRes::GetNumNotes() const { return IsVerified() ? m_noteCount : 0; }
ENoteType CCapUpdateRes::GetNoteType(unsigned i) const {
    return i < GetNumNotes() ? static_cast<ENoteType>(m_notes[i]) : eNoteGeneral;
}
bool CCapUpdateRes::HasLoginTwiceNotif() const { return IsVerified() && m_loginTwice; }
UINT64 CCapUpdateRes::GetPrivateKeysTimeStamp() const { return IsVerified() ? m_privateStamp : 0; }
UINT64 CCapUpdateRes::GetPublicKeysTimeStamp() const { return IsVerified() ? m_publicStamp : 0; }

// --- users of spots ---

CCapUsersDataRes::CCapUsersDataRes()
    : CCapUserListRes(USER_INFO_RULES, std::size(USER_INFO_RULES), 1, NCap::IE_USER_INFO) {}
CCapUsersDataRes::~CCapUsersDataRes() = default;

void CCapUsersDataRes::Decode(const unsigned char* payload, unsigned length, CApUserInfo& out) const {
    DecodeUserInfo(payload, length, out);
}
UINT CCapUsersDataRes::GetCNUID(unsigned i) const { return EntryUserId(i); }
void CCapUsersDataRes::StorePics(CUserInfo& record, unsigned i) const { StoreEntryPics(record, i); }

// --- access-point owners ---

CCapGetAPOwnerDataRes::CCapGetAPOwnerDataRes()
    : CCapUserListRes(USER_INFO_RULES, std::size(USER_INFO_RULES), 1, NCap::IE_USER_INFO) {}
CCapGetAPOwnerDataRes::~CCapGetAPOwnerDataRes() = default;

void CCapGetAPOwnerDataRes::Decode(const unsigned char* payload, unsigned length, CApUserInfo& out) const {
    DecodeUserInfo(payload, length, out);
}
unsigned CCapGetAPOwnerDataRes::GetNumAPS() const { return GetNumUsers(); }
UINT64 CCapGetAPOwnerDataRes::GetCNRID(unsigned i) const { return GetUserInfo(i).m_apId; }
void CCapGetAPOwnerDataRes::StorePics(CUserInfo& record, unsigned i) const { StoreEntryPics(record, i); }

// --- users with location ---

CCapUsersDataLocationRes::CCapUsersDataLocationRes()
    : CCapUserListRes(LOCATION_RULES, std::size(LOCATION_RULES), 4, NCap::IE_USER_LOCATION) {}
CCapUsersDataLocationRes::~CCapUsersDataLocationRes() = default;

void CCapUsersDataLocationRes::Decode(const unsigned char* payload, unsigned, CApUsersDataLocationInfo& out) const {
    reinterpret_cast<const CCapUsersDataLocationResIE*>(payload - NCap::IE_HEADER_SIZE)->GetInfo(out);
}
UINT CCapUsersDataLocationRes::GetCNUID(unsigned i) const { return EntryUserId(i); }
void CCapUsersDataLocationRes::StorePics(CUsersDataLocationInfo& record, unsigned i) const {
    StoreEntryPics(record, i);
}
