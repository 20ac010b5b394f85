// Export marker of the Conductor library: the desktop application's logic.
#pragma once

#define CONDUCTOR_API __attribute__((visibility("default")))
