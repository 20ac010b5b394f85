// The registration form's checks.
#pragma once

#include "ConductorApi.h"
#include "platform/WinTypes.h"

enum ERegErrors {
    REG_ERR_NONE = 0,               // the data is valid
    REG_ERR_EMPTY_FIELD = 1,        // a field is empty
    REG_ERR_PASSWORD_LENGTH = 2,    // the password is not 6 to 12 characters long
    REG_ERR_INVALID_EMAIL = 3,      // the e-mail address is invalid
    REG_ERR_PASSWORD_MISMATCH = 4,  // the password and its confirmation differ
};

namespace NUserReg {

// The first failing check decides, in the order of the values above: empty
// fields, the address, the password's length, the confirmation (an exact
// comparison). A null text counts as empty.
CONDUCTOR_API ERegErrors VerifyRegInfo(const WCHAR* nickName, const WCHAR* email, const WCHAR* password,
                                       const WCHAR* confirmation);
// The login form: the address and the password only.
CONDUCTOR_API ERegErrors VerifyRegInfo(const WCHAR* email, const WCHAR* password);

}  // namespace NUserReg
