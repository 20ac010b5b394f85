// One clock for the product's timing. Scan periods, retry pauses and check
// passes make real scenarios slow, so a test can run a process faster: the
// time scale is read once per process from ZUVO_TIME_SCALE (default 1).
// At scale k, Sleep(ms) and wait time-outs last ms/k real milliseconds and
// GetTickCount advances k times faster. Network time-outs stay real.
#pragma once

#include <cstdint>

namespace zuvo::timescale {

double Scale();
// Real milliseconds for a product duration (rounded up, at least 1 for ms > 0).
uint64_t ToReal(uint64_t productMs);
// Shifts the machine's uptime as GetTickCount reports it, as if the machine
// had been running that much longer (the simulated machine and tests set it).
void SetUptimeBias(uint64_t ms);
uint64_t UptimeBias();

}  // namespace zuvo::timescale
