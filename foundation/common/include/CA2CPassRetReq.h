// The e-mail address of a password-retrieval request.
#pragma once

#include "CommonApi.h"
#include "platform/WinTypes.h"

class COMMON_API CA2CPassRetReq {
public:
    // A text too long for the field leaves it empty.
    explicit CA2CPassRetReq(const WCHAR* email);
    CA2CPassRetReq();
    CA2CPassRetReq(const CA2CPassRetReq& other);
    CA2CPassRetReq& operator=(const CA2CPassRetReq& other);

    static constexpr unsigned EMAIL_SIZE = 64;
    char m_email[EMAIL_SIZE];
};
static_assert(sizeof(CA2CPassRetReq) == 64);
