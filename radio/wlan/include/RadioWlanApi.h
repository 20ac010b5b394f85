// Export marker of the RadioWlan library: the driver factory the engine binds
// by name, the driver object and the adapter objects below it.
#pragma once

#define RADIOWLAN_API __attribute__((visibility("default")))
