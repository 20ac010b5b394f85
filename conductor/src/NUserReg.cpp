#include "NUserReg.h"

#include <string_view>

#include "NConductorGlobals.h"

namespace {

std::u16string_view Text(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

bool PasswordLengthFits(std::u16string_view password) { return password.size() >= 6 && password.size() <= 12; }

}  // namespace

ERegErrors NUserReg::VerifyRegInfo(const WCHAR* nickName, const WCHAR* email, const WCHAR* password,
                                   const WCHAR* confirmation) {
    if (Text(nickName).empty() || Text(email).empty() || Text(password).empty() || Text(confirmation).empty())
        return REG_ERR_EMPTY_FIELD;
    if (!NConductorGlobals::IsValidEmailAddress(email)) return REG_ERR_INVALID_EMAIL;
    if (!PasswordLengthFits(Text(password))) return REG_ERR_PASSWORD_LENGTH;
    if (Text(password) != Text(confirmation)) return REG_ERR_PASSWORD_MISMATCH;
    return REG_ERR_NONE;
}

ERegErrors NUserReg::VerifyRegInfo(const WCHAR* email, const WCHAR* password) {
    if (Text(email).empty() || Text(password).empty()) return REG_ERR_EMPTY_FIELD;
    if (!NConductorGlobals::IsValidEmailAddress(email)) return REG_ERR_INVALID_EMAIL;
    if (!PasswordLengthFits(Text(password))) return REG_ERR_PASSWORD_LENGTH;
    return REG_ERR_NONE;
}
