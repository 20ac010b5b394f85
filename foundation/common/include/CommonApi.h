// Export marker of the Common library: its byte arrays, messages, reports and
// the trace logger are used by every deliverable above the foundation.
#pragma once

#define COMMON_API __attribute__((visibility("default")))
