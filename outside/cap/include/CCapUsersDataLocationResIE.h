// A user-location element as it lies in a reply (a user near the user, or
// the sender of a user message): element id and length, the user id at
// offset 4, the nick name from offset 8, then the fields of CapFormat.h.
// The nick name and the tag line fill their fields without a terminator
// when they are that long: read them with the getters.
#pragma once

#include <cstdint>
#include <string>

#include "CApUsersDataLocationInfo.h"
#include "CapApi.h"
#include "CapFormat.h"

struct CAP_API CCapUsersDataLocationResIE {
    uint16_t m_id;
    uint16_t m_length;
    uint32_t m_userId;
    char m_nickName[NCap::NICK_NAME_SIZE];
    uint8_t m_profileCode;
    char m_tagLine[NCap::TAG_LINE_SIZE];
    uint8_t m_profileValue;
    double m_latitude;
    double m_longitude;
    uint32_t m_extra1;
    uint32_t m_extra2;
    int32_t m_relation;
    int32_t m_presence;
    int32_t m_location;
    uint8_t m_ssid[NCap::SSID_SIZE];

    uint32_t GetCNUID() const { return m_userId; }
    // Up to the first zero byte or the field's end.
    std::string GetNickName() const;
    std::string GetTagLine() const;
    // The record form, texts terminated.
    void GetInfo(CApUsersDataLocationInfo& out) const;
} __attribute__((packed));
static_assert(sizeof(CCapUsersDataLocationResIE) == NCap::IE_HEADER_SIZE + NCap::LOCATION_SIZE_BYTES);
