// The envelope of a typed call and of its reply.
#pragma once

#include <cstdint>

#include "HessianApi.h"

class CZuvoHesObject;
class CZuvoHesReadContext;
class CZuvoOutput;

// Appends "c" 0x00 0x01 "m", the method name's length in two bytes and its
// bytes, the request's encoding and "z". On any failure the output is cut
// back to its length before the call; ZUVO_HES_E_TOO_LONG for a name above
// 65535 bytes.
HESSIAN_API int WriteTypedCall(const char* method, uint32_t length, CZuvoHesObject& request, CZuvoOutput& output);

// Reads "r", two version bytes (not checked), the result value and "z";
// bytes after the "z" are ignored. A fault reply fails at the result.
HESSIAN_API int ReadTypedReply(CZuvoHesObject& result, CZuvoHesReadContext& context);
