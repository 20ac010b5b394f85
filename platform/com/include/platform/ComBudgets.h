// Ours: what a COM server of this process gives each client of a class it
// serves to other processes (see ComServer.cpp for the budgets themselves).
#pragma once

#include <cstddef>

#include "platform/Com.h"

// A Win32 code; HRESULT_FROM_WIN32 of it is what a caller over its budget
// gets: from CoCreateInstance, or in the refusal a raw connection reads.
constexpr DWORD RPC_S_SERVER_TOO_BUSY = 1723u;

namespace zuvo::com {

// The largest frame a client may send the class, from what the class's
// operations can take (by default the wire's limit: 16 MiB and the fixed
// fields). A longer frame ends its connection before it is read. Applies to
// a registration made before or after the call.
void SetClassFrameLimit(REFCLSID clsid, size_t bytes);
// How long a server keeps a connection that holds no object and sends
// nothing (30 s by default), in real milliseconds; 0 restores the default.
void SetIdleConnectionTimeout(DWORD ms);

}  // namespace zuvo::com
