// Export marker of the OsBridge library: its interfaces are called by every
// other deliverable.
#pragma once

#define OSBRIDGE_API __attribute__((visibility("default")))
