// Export marker of the Engine library: only the classes and functions the
// engine core calls leave libEngine.so; everything else stays hidden.
#pragma once

#define ENGINE_API __attribute__((visibility("default")))
