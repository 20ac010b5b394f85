// Export marker of the Hessian library: its values and its facade are called
// by the engine's server exchanges and by the desktop application.
#pragma once

#define HESSIAN_API __attribute__((visibility("default")))
