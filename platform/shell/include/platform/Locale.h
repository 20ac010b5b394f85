// The user's date and time forms, as the product formats time stamps with
// them. The forms come from the machine profile (<root>/machine/profile.ini,
// section [Locale]):
//   ShortDate=M/d/yyyy      (the user's short date form)
//   LongDate=dddd, MMMM d, yyyy
//   TimeFormat=h:mm:ss tt   (the user's time form)
// Every key is optional; the defaults are those shown (English, United
// States). Pictures use the platform's elements: d dd ddd dddd, M MM MMM
// MMMM, y yy yyyy, h hh H HH, m mm, s ss, t tt, and 'quoted text'; any
// other character stands as it is. Names of days and months are English.
#pragma once

#include "platform/Time.h"
#include "platform/WinTypes.h"

using LCID = DWORD;

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define ERROR_INVALID_FLAGS 1004u

// Formats the date (the current local date for null) with the picture, or
// with the user's short or long form for a null picture. Returns the
// characters written with the terminator, or the size needed when chars is
// 0; 0 on failure (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS).
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR out, int chars);
// The same for a time with the user's time form; flags must be 0.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int chars);
