// The C run time's invalid-parameter handler. A program may install one to
// turn a run-time call's bad argument into a crash report. Our run-time
// calls (platform/CrtStrings.h and the rest of the platform) never call it:
// each reports a bad argument through its own result and errno, as the run
// time does once a handler has returned. The handler is only stored, so
// that a program that installs one and asks for it back gets what it set.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

using _invalid_parameter_handler = void (*)(const WCHAR* expression, const WCHAR* function, const WCHAR* file,
                                            unsigned int line, uintptr_t reserved);

// Makes `handler` the process's handler (null: none) and returns the one
// set before (null when there was none).
_invalid_parameter_handler _set_invalid_parameter_handler(_invalid_parameter_handler handler);
