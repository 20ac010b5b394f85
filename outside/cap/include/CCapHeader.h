// The 42-byte header in front of every community request and reply, as it
// travels: packed, little-endian (the host's order, checked below). A
// request's header is mark 27, the client id, the user id, eight zero bytes,
// the request's header byte, then the fixed values 2, 3, the session id and
// 5, 6, 7, the message type and the length of what follows the header.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "CapApi.h"
#include "CapFormat.h"

static_assert(std::endian::native == std::endian::little, "the header is read and written in place");

struct CAP_API CCapHeader {
    // The fixed values of a request's header.
    static constexpr uint8_t FIELD_2 = 2;
    static constexpr uint32_t FIELD_3 = 3;
    static constexpr uint8_t FIELD_5 = 5;
    static constexpr uint32_t FIELD_6 = 6;
    static constexpr uint32_t FIELD_7 = 7;

    uint8_t m_mark;
    uint32_t m_clientId;
    uint32_t m_userId;
    uint8_t m_zero[8];
    uint8_t m_headerByte;
    uint8_t m_field2;
    uint32_t m_field3;
    uint32_t m_sessionId;
    uint8_t m_field5;
    uint32_t m_field6;
    uint32_t m_field7;
    uint16_t m_msgType;
    uint32_t m_payloadLength;
} __attribute__((packed));

static_assert(sizeof(CCapHeader) == NCap::HEADER_SIZE);
static_assert(offsetof(CCapHeader, m_headerByte) == 17);
static_assert(offsetof(CCapHeader, m_sessionId) == 23);
static_assert(offsetof(CCapHeader, m_field5) == 27);
static_assert(offsetof(CCapHeader, m_msgType) == 36);
static_assert(offsetof(CCapHeader, m_payloadLength) == 38);
