// Export marker of the Cap library.
#pragma once

#define CAP_API __attribute__((visibility("default")))
