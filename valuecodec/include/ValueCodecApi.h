// Export marker of the ValueCodec library: the engine-interface values and
// their field-matrix codec, used by the service and by the client proxy.
#pragma once

#define VALUECODEC_API __attribute__((visibility("default")))
