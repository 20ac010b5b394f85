// Export marker of the ServiceProxy library.
#pragma once

#define SERVICEPROXY_API __attribute__((visibility("default")))
