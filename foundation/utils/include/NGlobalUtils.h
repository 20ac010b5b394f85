// The program's version number in the form the servers and the update
// logic compare.
#pragma once

#include "UtilsApi.h"
#include "platform/WinTypes.h"

namespace NGlobalUtils {
// A four-digit version abcd (3930 is 3.9.3.0) becomes four fields of four
// decimal places each: a*10^12 + b*10^8 + c*10^4 + d.
UTILS_API INT64 converVersionTo64bit(int version);
}  // namespace NGlobalUtils
