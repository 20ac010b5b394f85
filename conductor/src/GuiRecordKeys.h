// The serial numbers that key the model's records.
#pragma once

#include "platform/WinTypes.h"

namespace NGuiRecordKeys {

// The next key: 1, 2, 3 ... in creation order, shared by both record kinds,
// so that a list's key order is its records' creation order. The desktop
// makes a few records per scan; the 2^31 - 1 keys of a process last far
// beyond any run.
LONG Next();

}  // namespace NGuiRecordKeys
