// Source-file ids, in trace records, of the preference, usage-statistics and
// report stores of the RecordStore library.
#pragma once

namespace NUsageTrace {
constexpr unsigned FILE_CLIENT_PREFS = 296;
constexpr unsigned FILE_USER_PREFS = 308;
constexpr unsigned FILE_BEHAVIOR_RECORDS = 340;
constexpr unsigned FILE_STATISTICS = 341;
constexpr unsigned FILE_MEASUREMENT_SESSION = 342;
constexpr unsigned FILE_CAPTIVE_LISTS = 343;
}  // namespace NUsageTrace
