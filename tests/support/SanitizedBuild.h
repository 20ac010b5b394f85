// Whether this test program, and the programs built beside it, carry the
// address and undefined-behaviour sanitizers (they come together in that
// tree). Their quarantine, red zones and probes change what resident sizes
// and descriptor limits can show.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUVO_TEST_SANITIZED 1
#endif
#endif

namespace zuvo::test {
#ifdef ZUVO_TEST_SANITIZED
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
}  // namespace zuvo::test
