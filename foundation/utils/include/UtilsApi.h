// Export marker of the Utils library.
#pragma once

#define UTILS_API __attribute__((visibility("default")))
