// The elements that replies decode into values of their own.
#include "CCapAccessConfIE.h"
#include "CCapReader.h"
#include "CCapReqAccsNotifIE.h"
#include "CCapUserMessageNotificationIE.h"
#include "CCapUsersDataLocationResIE.h"

CCapUserMessageNotificationIE::CCapUserMessageNotificationIE() = default;

CCapUserMessageNotificationIE::CCapUserMessageNotificationIE(const unsigned char* payload, unsigned length) {
    const CCapReader in(payload, length);
    m_msgId = in.U32(NCap::MESSAGE_NOTE_ID);
    m_type = in.U8(NCap::MESSAGE_NOTE_TYPE);
    in.Text(NCap::MESSAGE_NOTE_TEXT, NCap::TEXT_MAX, m_text);
}

CCapReqAccsNotifIE::CCapReqAccsNotifIE() = default;

CCapReqAccsNotifIE::CCapReqAccsNotifIE(const unsigned char* payload, unsigned length) {
    const CCapReader in(payload, length);
    m_userId = in.U32(NCap::ACCESS_REQUEST_USER);
    in.Text(NCap::ACCESS_REQUEST_NICK, NCap::NICK_NAME_SIZE, m_nickName);
    in.Text(NCap::ACCESS_REQUEST_TEXT, NCap::TEXT_MAX, m_text);
}

CCapAccessConfIE::CCapAccessConfIE() = default;

CCapAccessConfIE::CCapAccessConfIE(const unsigned char* payload, unsigned length) {
    const CCapReader in(payload, length);
    m_userId = in.U32(NCap::ACCESS_ANSWER_USER);
    in.Text(NCap::ACCESS_ANSWER_NICK, NCap::NICK_NAME_SIZE, m_nickName);
    m_granted = in.U8(NCap::ACCESS_ANSWER_GRANTED) == 1;
}

namespace {
std::string FieldText(const char* field, unsigned size) {
    const void* zero = std::memchr(field, 0, size);
    return std::string(field, zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size);
}
}  // namespace

std::string CCapUsersDataLocationResIE::GetNickName() const { return FieldText(m_nickName, sizeof m_nickName); }

std::string CCapUsersDataLocationResIE::GetTagLine() const { return FieldText(m_tagLine, sizeof m_tagLine); }

void CCapUsersDataLocationResIE::GetInfo(CApUsersDataLocationInfo& out) const {
    const CCapReader in(reinterpret_cast<const unsigned char*>(this) + NCap::IE_HEADER_SIZE, NCap::LOCATION_SIZE_BYTES);
    out.m_userId = in.U32(NCap::LOCATION_USER);
    in.Text(NCap::LOCATION_NICK, NCap::NICK_NAME_SIZE, out.m_nickName);
    out.m_profileCode = in.U8(NCap::LOCATION_PROFILE_CODE);
    in.Text(NCap::LOCATION_TAG_LINE, NCap::TAG_LINE_SIZE, out.m_tagLine);
    out.m_profileValue = in.U8(NCap::LOCATION_PROFILE_VALUE);
    out.m_latitude = in.F64(NCap::LOCATION_LATITUDE);
    out.m_longitude = in.F64(NCap::LOCATION_LONGITUDE);
    out.m_extra1 = in.U32(NCap::LOCATION_EXTRA1);
    out.m_extra2 = in.U32(NCap::LOCATION_EXTRA2);
    out.m_relation = static_cast<INT>(in.U32(NCap::LOCATION_RELATION));
    out.m_presence = static_cast<INT>(in.U32(NCap::LOCATION_PRESENCE));
    out.m_location = static_cast<INT>(in.U32(NCap::LOCATION_LOCATED));
    in.Raw(NCap::LOCATION_SSID, NCap::SSID_SIZE, out.m_ssid);
}
