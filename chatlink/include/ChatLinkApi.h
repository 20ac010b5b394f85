// Export marker of the ChatLink library.
#pragma once

#define CHATLINK_API __attribute__((visibility("default")))
