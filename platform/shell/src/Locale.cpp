/*
 * Turns a SYSTEMTIME into date or time text by walking a picture such as "M/d/yyyy". The two entry
 * points check locale, buffer, flags and field ranges in that order, then take the caller's
 * picture or one from Form, which reads the machine's profile and falls back to a built-in
 * picture. Expand builds the whole text, and Deliver copies it out or reports the size needed, so
 * the caller's buffer is touched only when everything fits. Failures return 0 with the last error
 * set.
 */
#include "platform/Locale.h"

#include <string>

#include "platform/PrivateProfile.h"
#include "platform/SystemInfo.h"
#include "platform/WinError.h"

namespace {

constexpr const char16_t* kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                       u"July",    u"August",   u"September", u"October", u"November", u"December"};

// An empty stored value counts as missing, so a blank setting cannot turn every date into an empty
// string.
std::u16string Form(std::u16string_view key, std::u16string_view fallback) {
    std::u16string value;
    if (!zuvo::fs::ReadProfileValue(zuvo::machine::ProfilePath(), u"Locale", key, value) || value.empty())
        return std::u16string(fallback);
    return value;
}

// Digits are put in front one at a time; do/while gives zero its one digit. width is a minimum: 5
// at width 2 gives "05", 2024 at width 1 keeps all four digits.
void Number(std::u16string& out, unsigned value, unsigned width) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value);
    while (digits.size() < width) digits.insert(digits.begin(), u'0');
    out += digits;
}

// Expands a date or time picture; date and time elements are both known, the
// caller picks which picture it passes.
std::u16string Expand(std::u16string_view pic, const SYSTEMTIME& st) {
    std::u16string out;
    size_t i = 0;
    while (i < pic.size()) {
        char16_t c = pic[i];
        if (c == u'\'') {
            // Quoted text; '' inside quotes is one quote.
            ++i;
            // The picture 'o''clock' gives o'clock; a quote left open takes the rest of the
            // picture as text.
            while (i < pic.size()) {
                if (pic[i] == u'\'') {
                    if (i + 1 < pic.size() && pic[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pic[i++];
            }
            continue;
        }
        // n is the length of the run of one letter and selects the form: "dddd" gives n = 4 and
        // the full day name.
        size_t n = 1;
        while (i + n < pic.size() && pic[i + n] == c) ++n;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        unsigned hour12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
        switch (c) {
        case u'd':
            if (n <= 2) Number(out, st.wDay, static_cast<unsigned>(n));
            else if (st.wDayOfWeek < 7) out += n == 3 ? std::u16string(kDays[st.wDayOfWeek], 3) : kDays[st.wDayOfWeek];
            break;
        case u'M':
            // The month is tested again before the name table is used because GetTimeFormatW
            // passes date fields it has not checked.
            if (n <= 2) Number(out, st.wMonth, static_cast<unsigned>(n));
            else if (st.wMonth >= 1 && st.wMonth <= 12)
                out += n == 3 ? std::u16string(kMonths[st.wMonth - 1], 3) : kMonths[st.wMonth - 1];
            break;
        case u'y':
            // 2005 gives "5" for y and "05" for yy; three or more letters give at least four
            // digits.
            if (n <= 2) Number(out, st.wYear % 100, static_cast<unsigned>(n));
            else Number(out, st.wYear, 4);
            break;
        case u'h': Number(out, hour12, n >= 2 ? 2 : 1); break;
        case u'H': Number(out, st.wHour, n >= 2 ? 2 : 1); break;
        case u'm': Number(out, st.wMinute, n >= 2 ? 2 : 1); break;
        case u's': Number(out, st.wSecond, n >= 2 ? 2 : 1); break;
        case u't':
            out += st.wHour < 12 ? u'A' : u'P';
            if (n >= 2) out += u'M';
            break;
        default: out.append(n, c);
        }
        i += n;
    }
    return out;
}

int Deliver(const std::u16string& text, LPWSTR out, int chars) {
    // The count includes the terminating zero: "1/5/2024" needs 9. With chars 0 that is returned
    // without touching out, which may then be null.
    int needed = static_cast<int>(text.size()) + 1;
    if (chars == 0) return needed;
    if (chars < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::char_traits<char16_t>::copy(out, text.c_str(), text.size() + 1);
    return needed;
}

bool KnownLocale(LCID locale) {
    return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 1033;
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int chars) {
    if (!KnownLocale(locale) || chars < 0 || (chars > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The flags choose between stored pictures, so they are refused beside a caller's picture and
    // cannot be combined; no flag means the short date.
    if ((format && flags) || (flags & ~(DATE_SHORTDATE | DATE_LONGDATE)) || flags == (DATE_SHORTDATE | DATE_LONGDATE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME st;
    if (date) st = *date;
    else GetLocalTime(&st);
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string pic = format                    ? std::u16string(format)
                         : (flags & DATE_LONGDATE) ? Form(u"LongDate", u"dddd, MMMM d, yyyy")
                                                   : Form(u"ShortDate", u"M/d/yyyy");
    return Deliver(Expand(pic, st), out, chars);
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int chars) {
    if (!KnownLocale(locale) || chars < 0 || (chars > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME st;
    if (time) st = *time;
    else GetLocalTime(&st);
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string pic = format ? std::u16string(format) : Form(u"TimeFormat", u"h:mm:ss tt");
    return Deliver(Expand(pic, st), out, chars);
}
