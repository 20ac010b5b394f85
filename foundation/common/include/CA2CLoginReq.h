// The credentials of a login request, laid out as the engine copies them into
// the server's login packet. Holds a password: never traced or shown.
#pragma once

#include <cstdint>

#include "CommonApi.h"
#include "platform/WinTypes.h"

class COMMON_API CA2CLoginReq {
public:
    // Texts too long for their fields are cut at the field's width (never
    // left empty: a guest password longer than 13 characters would be sent
    // empty); a text with a character that has no 8-bit form leaves its
    // field empty.
    CA2CLoginReq(const WCHAR* user, const WCHAR* password, bool loginFlag);
    CA2CLoginReq();
    CA2CLoginReq(const CA2CLoginReq& other);
    CA2CLoginReq& operator=(const CA2CLoginReq& other);

    static constexpr unsigned USER_SIZE = 64;
    static constexpr unsigned PASSWORD_SIZE = 13;

    // A user name of exactly 64 bytes has no terminator in its field.
    char m_user[USER_SIZE];
    char m_password[PASSWORD_SIZE];
    // Always 0: ends a password of exactly 13 characters.
    char m_passwordEnd;
    // Both travel unchanged into the server's login packet.
    bool m_loginFlag;
    int32_t m_number;
};
static_assert(sizeof(CA2CLoginReq) == 84);
