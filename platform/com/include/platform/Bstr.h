// BSTR: a UTF-16 string whose byte length sits in the 32 bits before its
// first character, always followed by a terminator, so it may hold embedded
// NULs. A null BSTR is a valid empty string.
#pragma once

#include "platform/ComTypes.h"

// A new string copying text up to its terminator; null for null text or when
// memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// A new string of len characters copied from text (zero-filled when text is
// null); null when memory runs out or len is too large.
BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// Replaces *target with a copy of text; FALSE (target unchanged) on failure.
BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR s);
// Length in characters (0 for null), embedded NULs included.
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
