// The framework's per-thread record as far as callers may use it: the message
// the innermost framework window procedure of the thread handles. Default
// answers that message, so a window hook that passes a message on sets it
// for the time of the call and puts the previous one back afterwards.
#pragma once

#include "platform/ui/Window.h"

struct _AFX_THREAD_STATE {
    MSG m_lastSentMsg{};
};

// The calling thread's record (never null).
_AFX_THREAD_STATE* AfxGetThreadState();
