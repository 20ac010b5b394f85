// Export marker of the RadioBase library: the driver contract, its records,
// the adapter objects and the driver base that the OS adapter libraries
// derive from.
#pragma once

#define RADIOBASE_API __attribute__((visibility("default")))
