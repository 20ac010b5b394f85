// Stopping the engine's service, shared by StopZuvoService and the graceful
// close of the product.
#pragma once

namespace helper {

// Stops "Warden" and waits for it within one minute of the call; every step
// is logged. Returns 1 when the service ended stopped, 0 otherwise.
int StopWardenService();

}  // namespace helper
