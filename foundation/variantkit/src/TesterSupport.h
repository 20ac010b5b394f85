// Shared pieces of the tester support.
#pragma once

#include "CZuvoString.h"

namespace zuvo::tester {

// Writes a message to standard output (UTF-8) at once.
void Print(const CZuvoString& message);

// Owner counts of records shared between copies of the test records. A
// record that was never shared has one owner and no entry.
void Share(const void* record);
// One owner fewer; true when the caller was the last one and deletes it.
bool Unshare(const void* record);

}  // namespace zuvo::tester
