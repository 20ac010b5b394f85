// Status codes of the typed Hessian codec. Every operation of the codec
// returns one of them; nothing in it throws.
#pragma once

// Success.
constexpr int ZUVO_HES_OK = 0;
// Not supported: an operation a class does not provide, a UTF-16 surrogate
// unit in a string being written, an anonymous or variable-length list.
constexpr int ZUVO_HES_E_NOT_SUPPORTED = -1999993;
// Too long: a method or type name above 65535 bytes, a cut beyond the end.
constexpr int ZUVO_HES_E_TOO_LONG = -1999994;
// Format: an unexpected marker, a type name that does not match, malformed
// UTF-8, a value that cannot be skipped, values nested too deeply.
constexpr int ZUVO_HES_E_FORMAT = -1999995;
// Not enough data: the input ends before the bytes that are needed.
constexpr int ZUVO_HES_E_NO_DATA = -1999996;
// Out of memory: an allocation failed.
constexpr int ZUVO_HES_E_NO_MEMORY = -1999997;
// Nothing there: a record with no members, giving back more than was taken.
constexpr int ZUVO_HES_E_NOTHING_THERE = -1999998;
