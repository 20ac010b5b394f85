// Export marker of the RadioClassic library: the driver object's factory and
// the classes its tests drive.
#pragma once

#define RADIOCLASSIC_API __attribute__((visibility("default")))
