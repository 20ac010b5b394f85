// Export marker of the Ccmp library.
#pragma once

#define CCMP_API __attribute__((visibility("default")))
