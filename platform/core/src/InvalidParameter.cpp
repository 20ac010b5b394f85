#include "platform/InvalidParameter.h"

#include <atomic>

namespace {
// Process-wide, as the run time keeps it; set from any thread.
std::atomic<_invalid_parameter_handler> g_handler{nullptr};
}  // namespace

_invalid_parameter_handler _set_invalid_parameter_handler(_invalid_parameter_handler handler) {
    return g_handler.exchange(handler);
}
