// The framework's date-time value and time span, as the desktop uses them:
// the local time now, arithmetic with spans, comparison, and text in the
// form the original library gives by default for its user locale (here the
// English one: "12/31/2026 4:05:09 PM", the date alone at midnight) and
// reads back. Values are kept in whole seconds from 30 December 1899, the
// origin of the OLE DATE (a double of days, which operator DATE gives).
// Dates run from 1 January 100 to 31 December 9999; spans up to 3,615,897
// days either way. Outside those ranges a value is invalid, and so is any
// result of arithmetic with an invalid value.
#pragma once

#include <cstdint>

#include "platform/ui/afx/CString.h"

using DATE = double;

// Format flags.
#define VAR_TIMEVALUEONLY 0x00000001u
#define VAR_DATEVALUEONLY 0x00000002u

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds);
    explicit COleDateTimeSpan(double days);

    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }

    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;
    // The parts, each with the span's sign.
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const COleDateTimeSpan& other) const { return m_seconds < other.m_seconds; }
    bool operator>(const COleDateTimeSpan& other) const { return other < *this; }
    bool operator<=(const COleDateTimeSpan& other) const { return !(other < *this); }
    bool operator>=(const COleDateTimeSpan& other) const { return !(*this < other); }

    int64_t TotalSeconds() const { return m_seconds; }
    static COleDateTimeSpan FromSeconds(int64_t seconds);

private:
    int64_t m_seconds = 0;
    DateTimeSpanStatus m_status = valid;
};

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    // 30 December 1899, midnight.
    COleDateTime() = default;
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    explicit COleDateTime(DATE date);

    // The local time now, to the second.
    static COleDateTime GetCurrentTime();

    // 0 when set; 1 (the value then invalid) for a date or time out of range.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday
    int GetDayOfYear() const;  // 1 .. 366

    // Reads "M/D/YYYY" (a two-digit year: 30-99 are 19xx, 00-29 20xx),
    // "YYYY-MM-DD", either followed by a time "h:mm[:ss]" with an optional
    // AM or PM, or a time alone (on 30 December 1899). VAR_DATEVALUEONLY and
    // VAR_TIMEVALUEONLY keep only that part. False (the value then invalid)
    // for anything else; a null text gives the null value.
    bool ParseDateTime(LPCWSTR text, DWORD flags = 0, DWORD locale = 0);
    // "M/D/YYYY h:mm:ss AM": the date alone at midnight, the time alone on
    // 30 December 1899; "Invalid DateTime" for an invalid value, empty for null.
    CString Format(DWORD flags = 0, DWORD locale = 0) const;
    // strftime's codes %Y %y %m %d %H %I %M %S %p %j %A %a %B %b %%; a
    // '#' after '%' drops leading zeros. Other text is copied.
    CString Format(LPCWSTR format) const;

    operator DATE() const;

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const { return m_seconds < other.m_seconds; }
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

private:
    static COleDateTime FromSeconds(int64_t seconds);
    int64_t m_seconds = 0;  // from 30 December 1899, midnight
    DateTimeStatus m_status = valid;
};
