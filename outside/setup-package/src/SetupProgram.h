// What the update path runs: a file that verifies is still run only when
// its own version record (inside the signed bytes) names it the one-file
// set-up program, of a version newer than the installation's. Another
// signed program of the publisher's (the runner, the partner's
// pre-installer) or an older set-up program is refused.
#pragma once

#include <cstdint>
#include <string>

#include "platform/VersionRecord.h"

namespace zuvo::setup {

// The description the one-file set-up program's version record gives.
inline constexpr char16_t kSetupProgramDescription[] = u"Zuvo Setup";

// A dotted four-part version ("3.9.3.0") in the record's 64-bit form (file
// version MS in the high half); 0 for a text that is not one.
uint64_t DottedVersion(const char* dotted);

// The record's file version in the same form.
uint64_t RecordVersion(const ZuvoVersionRecord& record);

// Whether `record` (null: the file carries none) is the set-up program's
// and newer than `installed`; otherwise false with the reason in `why`.
bool IsNewerSetupProgram(const ZuvoVersionRecord* record, uint64_t installed, std::string& why);

}  // namespace zuvo::setup
