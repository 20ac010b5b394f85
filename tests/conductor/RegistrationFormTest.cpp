// The registration and login forms' checks: the e-mail address form and the
// order in which the registration checks decide.
#include <gtest/gtest.h>

#include <string>

#include "NConductorGlobals.h"
#include "NUserReg.h"

namespace {

struct EmailCase {
    const char* what;
    // An owning string, because some rows are built at run time by WithUnit and not taken from a
    // literal.
    std::u16string address;
    bool valid;
};

std::u16string WithUnit(std::u16string text, size_t at, char16_t unit) {
    text[at] = unit;
    return text;
}

}  // namespace

TEST(EmailAddress, AcceptsAndRefusesByTheAddressForm) {
    // The local part is a run of words parted by dots, each either plain or quoted as a whole,
    // which is why a quote inside a word or text right after a closing quote is refused. Inside
    // quotes a space or a quote needs a backslash, while an at sign or comma does not. The domain
    // needs a dot between two non-empty parts; one more dot at its very end is accepted, though
    // two in a row are not.
    const EmailCase cases[] = {
        {"one-letter local part and domain", u"a@b.c", true},
        {"a usual address", u"ann.lee@mail.example.org", true},
        {"no dot in the domain", u"a@bc", false},
        {"empty local part", u"@b.c", false},
        {"local part ending with a dot", u"a.@b.c", false},
        {"domain starting with a dot", u"a@.b.c", false},
        {"two dots in a row in the domain", u"a@b..c", false},
        {"a space in the local part", u"a b@c.d", false},
        {"a space in the domain", u"a@b c.d", false},
        {"a space at the end", u"a@b.c ", false},
        {"a plain space inside quotes", u"\"a b\"@c.d", false},
        {"an escaped space inside quotes", u"\"a\\ b\"@c.d", true},
        {"an escaped quote inside quotes", u"\"a\\\"b\"@c.d", true},
        {"specials inside quotes", u"\"a@b,c\"@d.e", true},
        {"quoted word after a dot", u"a.\"b@c\"@d.e", true},
        {"quoted word then a dot and a word", u"\"ab\".c@d.e", true},
        {"something after the closing quote", u"\"ab\"c@d.e", false},
        {"a quote in the middle of a word", u"a\"b\"@c.d", false},
        {"an unterminated quote", u"\"abc@d.e", false},
        {"a backslash at the end inside quotes", u"\"abc\\", false},
        {"a dot at the end of the domain", u"a@b.c.", true},
        {"no at sign", u"ab.c", false},
        {"nothing after the at sign", u"a@", false},
        {"two at signs", u"a@b@c.d", false},
        {"a special character in the domain", u"a@b(c).d", false},
        {"a special character in the local part", u"a<b@c.d", false},
        {"a character above 126", u"a\u00e9@b.c", false},
        {"delete (127)", WithUnit(u"ab@c.d", 1, 127), false},
        {"a control character", WithUnit(u"ab@c.d", 1, 9), false},
        {"a control character inside quotes", WithUnit(u"\"ab\"@c.d", 2, 9), false},
        {"empty", u"", false},
    };
    for (const EmailCase& c : cases) {
        // The loop goes on after a failed EXPECT, so the trace tells which row it was.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NConductorGlobals::IsValidEmailAddress(c.address.c_str()), c.valid);
    }
    // Null stands outside the table because a std::u16string cannot be built from a null pointer.
    EXPECT_FALSE(NConductorGlobals::IsValidEmailAddress(nullptr));
}

namespace {

struct RegCase {
    const char* what;
    // Plain pointers, unlike in EmailCase, so that a row can pass null for a field.
    const char16_t* nick;
    const char16_t* email;
    const char16_t* password;
    const char16_t* confirmation;
    // Both overloads run on the same row. The shorter one gets neither nick name nor confirmation,
    // so a null nick name is REG_ERR_EMPTY_FIELD here and REG_ERR_NONE there.
    ERegErrors fourTexts;  // VerifyRegInfo(nick, email, password, confirmation)
    ERegErrors twoTexts;   // VerifyRegInfo(email, password)
};

}  // namespace

TEST(RegistrationForm, TheFirstFailingCheckDecides) {
    // Rows with two faults pin the order: empty fields, then the address, then the password
    // length, then the confirmation. For example abcde against xyz is both too short and
    // different, and the length is reported. Lengths 6 and 12 pass while 5 and 13 fail, so both
    // bounds are inclusive. The confirmation is compared with regard to case, as secret and secreT
    // differ.
    const RegCase cases[] = {
        {"valid", u"ann", u"a@b.c", u"secret", u"secret", REG_ERR_NONE, REG_ERR_NONE},
        {"empty nick name with a bad address", u"", u"bad", u"secret", u"secret", REG_ERR_EMPTY_FIELD,
         REG_ERR_INVALID_EMAIL},
        {"null nick name", nullptr, u"a@b.c", u"secret", u"secret", REG_ERR_EMPTY_FIELD, REG_ERR_NONE},
        {"empty confirmation", u"ann", u"a@b.c", u"secret", u"", REG_ERR_EMPTY_FIELD, REG_ERR_NONE},
        {"empty password", u"ann", u"a@b.c", u"", u"secret", REG_ERR_EMPTY_FIELD, REG_ERR_EMPTY_FIELD},
        {"empty address", u"ann", u"", u"secret", u"secret", REG_ERR_EMPTY_FIELD, REG_ERR_EMPTY_FIELD},
        {"bad address and short password", u"ann", u"a@bc", u"abc", u"abc", REG_ERR_INVALID_EMAIL,
         REG_ERR_INVALID_EMAIL},
        {"5 characters and a differing confirmation", u"ann", u"a@b.c", u"abcde", u"xyz", REG_ERR_PASSWORD_LENGTH,
         REG_ERR_PASSWORD_LENGTH},
        {"6 characters", u"ann", u"a@b.c", u"abcdef", u"abcdef", REG_ERR_NONE, REG_ERR_NONE},
        {"12 characters", u"ann", u"a@b.c", u"abcdefghijkl", u"abcdefghijkl", REG_ERR_NONE, REG_ERR_NONE},
        {"13 characters", u"ann", u"a@b.c", u"abcdefghijklm", u"abcdefghijklm", REG_ERR_PASSWORD_LENGTH,
         REG_ERR_PASSWORD_LENGTH},
        {"differing confirmation", u"ann", u"a@b.c", u"secret", u"secreT", REG_ERR_PASSWORD_MISMATCH, REG_ERR_NONE},
    };
    for (const RegCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NUserReg::VerifyRegInfo(c.nick, c.email, c.password, c.confirmation), c.fourTexts);
        EXPECT_EQ(NUserReg::VerifyRegInfo(c.email, c.password), c.twoTexts);
    }
}
