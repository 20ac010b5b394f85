/*
 * Keeps date-times as whole seconds from 1899-12-30 00:00 and spans as signed seconds, each with a
 * status. Calendar input passes through SetDateTime, which checks it and uses DaysFromCivil; the
 * getters split the seconds with FloorDiv and turn the day back with CivilFromDays. Day numbers in
 * those two helpers count from 1970, so kOrigin is added or subtracted at each crossing.
 * Arithmetic goes through FromSeconds, which marks results out of range as invalid, and parsing
 * and formatting are built on the same pieces without using the locale argument.
 */
#include "platform/ui/afx/COleDateTime.h"

#include <cmath>
#include <string>

#include "platform/Time.h"

namespace {

constexpr int64_t kDay = 86400;
// Limit for spans in both directions. In seconds it is about 3.1e11, so adding two valid spans
// can't overflow int64_t.
constexpr int64_t kMaxSpanDays = 3615897;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is taken off a negative year to round down to its
    // 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before it: 31 for April, 61 for
    // May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves the zero point to 1970-01-01. That date has era 4
    // and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which
// is 1 January; the final m <= 2 moves the year from 1969 to 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days first makes every year 365 days long for the division; the last
    // term covers the final day of an era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// The OLE origin, 1899-12-30, in days from 1970.
const int64_t kOrigin = DaysFromCivil(1899, 12, 30);
// The range runs from the first second of year 100 to the last second of year 9999. Both values
// use kOrigin, which must stay defined above them.
const int64_t kFirst = (DaysFromCivil(100, 1, 1) - kOrigin) * kDay;
const int64_t kLast = (DaysFromCivil(9999, 12, 31) - kOrigin) * kDay + kDay - 1;

// Rounds down where / rounds toward zero. For -21600 seconds, / gives day 0 but this gives -1,
// leaving 64800 seconds, or 18:00 on 29 December.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The month must be 1 to 12, as it indexes the table. Of the century years only multiples of 400
// are leap: 2000 is, 1900 isn't.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                   u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// The width is a minimum: 5 with width 2 gives "05", while 1999 with width 2 stays whole.
std::u16string Number(int value, int width) {
    std::u16string s;
    for (char c : std::to_string(value)) s.push_back(static_cast<char16_t>(c));
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
    return s;
}

// A reader of the parsed text.
struct Reader {
    // Cursor into null-terminated text. Copying a Reader saves the position, which lets
    // ParseDateTime look ahead.
    const char16_t* p;
    void Blanks() {
        while (*p == u' ' || *p == u'\t') ++p;
    }
    // Reads at most five digits, so the value can't overflow; further digits stay in the text for
    // the next step to reject.
    bool Int(int& value, int& digits) {
        digits = 0;
        value = 0;
        while (*p >= u'0' && *p <= u'9' && digits < 5) {
            value = value * 10 + (*p++ - u'0');
            ++digits;
        }
        return digits > 0;
    }
    bool Take(char16_t c) {
        if (*p != c) return false;
        ++p;
        return true;
    }
    // Setting bit 0x20 makes the comparison of letters ignore case. The cursor moves only on a
    // full match, so one word can be tried after another.
    bool Word(const char16_t* w) {
        const char16_t* q = p;
        for (; *w; ++w, ++q)
            if ((*q | 0x20) != (*w | 0x20)) return false;
        p = q;
        return true;
    }
};

// h:mm[:ss] [AM|PM]
bool ReadTime(Reader& r, int& h, int& mi, int& s) {
    int digits = 0;
    // The hour may have one or two digits, but the minute needs exactly two: "9:05" passes and
    // "9:5" fails.
    if (!r.Int(h, digits) || digits > 2 || !r.Take(u':') || !r.Int(mi, digits) || digits != 2) return false;
    s = 0;
    if (r.Take(u':') && (!r.Int(s, digits) || digits != 2)) return false;
    r.Blanks();
    if (r.Word(u"AM") || r.Word(u"PM")) {
        // Word has just moved past two letters, so p[-2] is the A or the P.
        const bool pm = (r.p[-2] | 0x20) == u'p';
        if (h < 1 || h > 12) return false;
        // The remainder maps 12 to 0 first: 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15.
        h = h % 12 + (pm ? 12 : 0);
    }
    return h < 24 && mi < 60 && s < 60;
}

}  // namespace

// ---- COleDateTimeSpan ----

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
    SetDateTimeSpan(days, hours, minutes, seconds);
}

COleDateTimeSpan::COleDateTimeSpan(double days) {
    // NaN and infinity must be stopped here, because llround has no defined result for them.
    if (!std::isfinite(days) || std::fabs(days) > static_cast<double>(kMaxSpanDays)) {
        m_status = invalid;
        return;
    }
    m_seconds = static_cast<int64_t>(std::llround(days * kDay));
}

// Widening before multiplying matters: 30000 days is 2,592,000,000 seconds, too many for 32 bits.
// Parts may be negative or exceed their usual range, so 25 hours is stored as one day and one
// hour.
void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
    const int64_t total = static_cast<int64_t>(days) * kDay + static_cast<int64_t>(hours) * 3600 +
                          static_cast<int64_t>(minutes) * 60 + seconds;
    *this = FromSeconds(total);
}

COleDateTimeSpan COleDateTimeSpan::FromSeconds(int64_t seconds) {
    COleDateTimeSpan s;
    if (seconds > kMaxSpanDays * kDay || seconds < -kMaxSpanDays * kDay) {
        s.m_status = invalid;
        return s;
    }
    s.m_seconds = seconds;
    return s;
}

double COleDateTimeSpan::GetTotalDays() const { return static_cast<double>(m_seconds) / kDay; }
double COleDateTimeSpan::GetTotalHours() const { return static_cast<double>(m_seconds) / 3600; }
double COleDateTimeSpan::GetTotalMinutes() const { return static_cast<double>(m_seconds) / 60; }
double COleDateTimeSpan::GetTotalSeconds() const { return static_cast<double>(m_seconds); }
// This and the three getters below truncate toward zero, so the parts of a negative span are
// negative or zero: -90000 seconds gives -1 day and -1 hour.
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(m_seconds / kDay); }
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(m_seconds % kDay / 3600); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(m_seconds % 3600 / 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(m_seconds % 60); }

// An operand that isn't valid makes the sum invalid, whatever its seconds hold.
COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
    if (m_status != valid || other.m_status != valid) {
        COleDateTimeSpan bad;
        bad.m_status = invalid;
        return bad;
    }
    return FromSeconds(m_seconds + other.m_seconds);
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const { return *this + (-other); }

// Keeps the status, which lets subtraction rely on operator+ to detect an invalid operand. The
// limits are symmetrical, so a valid span stays in range.
COleDateTimeSpan COleDateTimeSpan::operator-() const {
    COleDateTimeSpan s = *this;
    s.m_seconds = -m_seconds;
    return s;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const {
    return m_status == other.m_status && m_seconds == other.m_seconds;
}

// ---- COleDateTime ----

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(DATE date) {
    if (!std::isfinite(date)) {
        m_status = invalid;
        return;
    }
    // Before the origin the fraction counts forward from the day's start
    // although the whole part counts back: -1.25 is 29 December, 06:00.
    const double whole = std::trunc(date);
    // A rough test with a day's margin, needed before the cast because converting a huge double to
    // int64_t is undefined. The exact limits are tested after rounding.
    if (whole < static_cast<double>(kFirst / kDay) - 1 || whole > static_cast<double>(kLast / kDay) + 1) {
        m_status = invalid;
        return;
    }
    // -1.25 gives -86400 + 21600 = -64800 seconds. Since -0.25 has a whole part of zero, it means
    // the same moment as 0.25.
    m_seconds = static_cast<int64_t>(whole) * kDay + std::llround(std::fabs(date - whole) * kDay);
    if (m_seconds < kFirst || m_seconds > kLast) m_status = invalid;
}

COleDateTime COleDateTime::FromSeconds(int64_t seconds) {
    COleDateTime t;
    t.m_seconds = seconds;
    if (seconds < kFirst || seconds > kLast) t.m_status = invalid;
    return t;
}

// Uses local time, and drops the milliseconds.
COleDateTime COleDateTime::GetCurrentTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return COleDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The month is tested before DaysInMonth is called, because that function indexes a table with
    // it.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_seconds = 0;
        m_status = invalid;
        // The result is 0 for success and 1 for failure, so it can't be read as a bool;
        // ParseDateTime compares it with 0.
        return 1;
    }
    // 2 January 1900, 06:00 is day 3 after the origin: 3 * 86400 + 21600 = 280800.
    m_seconds = (DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOrigin) * kDay +
                hour * 3600 + minute * 60 + second;
    m_status = valid;
    return 0;
}

// The date and time getters don't look at the status; the caller has to check it first.
int COleDateTime::GetYear() const {
    int y, m, d;
    CivilFromDays(FloorDiv(m_seconds, kDay) + kOrigin, y, m, d);
    return y;
}

int COleDateTime::GetMonth() const {
    int y, m, d;
    CivilFromDays(FloorDiv(m_seconds, kDay) + kOrigin, y, m, d);
    return m;
}

int COleDateTime::GetDay() const {
    int y, m, d;
    CivilFromDays(FloorDiv(m_seconds, kDay) + kOrigin, y, m, d);
    return d;
}

// Subtracting the floored day gives 0 to 86399 even before the origin, so hours, minutes and
// seconds don't turn negative.
int COleDateTime::GetHour() const { return static_cast<int>((m_seconds - FloorDiv(m_seconds, kDay) * kDay) / 3600); }
int COleDateTime::GetMinute() const {
    return static_cast<int>((m_seconds - FloorDiv(m_seconds, kDay) * kDay) % 3600 / 60);
}
int COleDateTime::GetSecond() const { return static_cast<int>((m_seconds - FloorDiv(m_seconds, kDay) * kDay) % 60); }

int COleDateTime::GetDayOfWeek() const {
    // 1970-01-01 was a Thursday (5).
    const int64_t days = FloorDiv(m_seconds, kDay) + kOrigin;
    // Sunday is 1. The remainder can be negative, hence the + 7: the origin, day -25569, leaves -5
    // and gives 7, a Saturday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
}

int COleDateTime::GetDayOfYear() const {
    const int64_t days = FloorDiv(m_seconds, kDay) + kOrigin;
    return static_cast<int>(days - DaysFromCivil(GetYear(), 1, 1)) + 1;
}

bool COleDateTime::ParseDateTime(LPCWSTR text, DWORD flags, DWORD) {
    // Null text gives the null status, while empty text fails further down as invalid.
    if (!text) {
        m_seconds = 0;
        m_status = null;
        return false;
    }
    Reader r{text};
    r.Blanks();
    // The defaults are the origin at midnight, so text with only a time produces a fraction of day
    // 0.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    bool haveDate = false, haveTime = false;
    // The look-ahead works on a copy: in "9:30" the 9 isn't followed by a date separator, so r
    // still stands at the start for ReadTime.
    Reader probe = r;
    int first = 0, digits = 0;
    if (probe.Int(first, digits) && (*probe.p == u'/' || *probe.p == u'-')) {
        int second = 0, third = 0, d2 = 0, d3 = 0;
        if (*probe.p == u'/') {
            probe.Take(u'/');
            if (!probe.Int(second, d2) || !probe.Take(u'/') || !probe.Int(third, d3) || digits > 2 || d2 > 2) {
                m_status = invalid;
                return false;
            }
            mo = first;
            d = second;
            y = third;
            // Two-digit years below 30 belong to 2000 and the rest to 1900: 29 is 2029 and 30 is
            // 1930. Other lengths except four get -1, which SetDateTime rejects.
            if (d3 <= 2) y += third < 30 ? 2000 : 1900;
            else if (d3 != 4) y = -1;
        } else {
            probe.Take(u'-');
            // The dash form is year first and needs four digits there; the slash form above is
            // month, day, year.
            if (digits != 4 || !probe.Int(second, d2) || !probe.Take(u'-') || !probe.Int(third, d3)) {
                m_status = invalid;
                return false;
            }
            y = first;
            mo = second;
            d = third;
        }
        r = probe;
        haveDate = true;
        r.Blanks();
    }
    if (*r.p) {
        if (!ReadTime(r, h, mi, s)) {
            m_status = invalid;
            return false;
        }
        haveTime = true;
        r.Blanks();
    }
    // Text left over after the date and time, or nothing recognised at all, fails the whole parse.
    if (*r.p || (!haveDate && !haveTime)) {
        m_status = invalid;
        return false;
    }
    if (flags & VAR_DATEVALUEONLY) h = mi = s = 0;
    if (flags & VAR_TIMEVALUEONLY) {
        y = 1899;
        mo = 12;
        d = 30;
    }
    // Ranges such as month 13 or 30 February are caught here, as the parser itself checks only the
    // shape of a date.
    return SetDateTime(y, mo, d, h, mi, s) == 0;
}

CString COleDateTime::Format(DWORD flags, DWORD) const {
    if (m_status == null) return CString();
    if (m_status != valid) return CString(u"Invalid DateTime");
    const bool midnight = GetHour() == 0 && GetMinute() == 0 && GetSecond() == 0;
    const bool origin = FloorDiv(m_seconds, kDay) == 0;
    std::u16string out;
    // Day 0 with a time is treated as a bare time, so 0.25 prints "6:00:00 AM" unless only the
    // date is wanted.
    const bool date = !(flags & VAR_TIMEVALUEONLY) && !(origin && !midnight && !(flags & VAR_DATEVALUEONLY));
    // Midnight is left out unless only the time is wanted, so a whole day prints as a date alone.
    const bool time = !(flags & VAR_DATEVALUEONLY) && !(midnight && !(flags & VAR_TIMEVALUEONLY));
    if (date) out = Number(GetMonth(), 1) + u"/" + Number(GetDay(), 1) + u"/" + Number(GetYear(), 4);
    if (time) {
        if (!out.empty()) out += u' ';
        const int h = GetHour();
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        out += Number(h % 12 == 0 ? 12 : h % 12, 1) + u":" + Number(GetMinute(), 2) + u":" + Number(GetSecond(), 2) +
               (h < 12 ? u" AM" : u" PM");
    }
    return CString(out);
}

CString COleDateTime::Format(LPCWSTR format) const {
    if (m_status == null) return CString();
    if (m_status != valid || !format) return CString(u"Invalid DateTime");
    std::u16string out;
    for (const char16_t* p = format; *p; ++p) {
        // A single % at the very end is copied as ordinary text.
        if (*p != u'%' || !p[1]) {
            out.push_back(*p);
            continue;
        }
        ++p;
        // A # after the % turns off zero padding: on 5 March, %m gives "03" and %#m gives "3".
        const bool bare = *p == u'#';
        if (bare && !*++p) break;
        const int w = bare ? 1 : 2;
        switch (*p) {
        case u'Y': out += Number(GetYear(), bare ? 1 : 4); break;
        case u'y': out += Number(GetYear() % 100, w); break;
        case u'm': out += Number(GetMonth(), w); break;
        case u'd': out += Number(GetDay(), w); break;
        case u'H': out += Number(GetHour(), w); break;
        case u'I': out += Number(GetHour() % 12 == 0 ? 12 : GetHour() % 12, w); break;
        case u'M': out += Number(GetMinute(), w); break;
        case u'S': out += Number(GetSecond(), w); break;
        case u'p': out += GetHour() < 12 ? u"AM" : u"PM"; break;
        case u'j': out += Number(GetDayOfYear(), bare ? 1 : 3); break;
        case u'A': out += kDays[GetDayOfWeek() - 1]; break;
        case u'a': out += std::u16string(kDays[GetDayOfWeek() - 1]).substr(0, 3); break;
        case u'B': out += kMonths[GetMonth() - 1]; break;
        case u'b': out += std::u16string(kMonths[GetMonth() - 1]).substr(0, 3); break;
        case u'%': out.push_back(u'%'); break;
        default:
            // An unknown code is copied with its % sign so that it stays visible in the result.
            out.push_back(u'%');
            out.push_back(*p);
            break;
        }
    }
    return CString(out);
}

COleDateTime::operator DATE() const {
    const int64_t days = FloorDiv(m_seconds, kDay);
    const double fraction = static_cast<double>(m_seconds - days * kDay) / kDay;
    // Mirrors the DATE constructor: -64800 seconds is day -1 plus 0.25, and subtracting the
    // fraction gives -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    if (m_status != valid || span.GetStatus() != COleDateTimeSpan::valid) {
        COleDateTime bad;
        bad.m_status = invalid;
        return bad;
    }
    // The sum can leave the supported years; FromSeconds then returns it as invalid.
    return FromSeconds(m_seconds + span.TotalSeconds());
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + (-span); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    if (m_status != valid || other.m_status != valid) {
        COleDateTimeSpan bad;
        bad.SetStatus(COleDateTimeSpan::invalid);
        return bad;
    }
    // A difference beyond kMaxSpanDays comes back as an invalid span.
    return COleDateTimeSpan::FromSeconds(m_seconds - other.m_seconds);
}

// The status counts too, so a valid origin date differs from an invalid one that also holds 0
// seconds.
bool COleDateTime::operator==(const COleDateTime& other) const {
    return m_status == other.m_status && m_seconds == other.m_seconds;
}
