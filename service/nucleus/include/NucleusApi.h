// Export marker of the Nucleus library: the engine core that the service's
// COM object and host call.
#pragma once

#define NUCLEUS_API __attribute__((visibility("default")))
