// A window's pixels as the X server holds them, read by a client of the
// test's own; kept apart from GoogleTest, whose names Xlib's macros clash with.
#pragma once

#include <cstdint>
#include <vector>

namespace zuvo::test {

// 0x00RRGGBB words row by row; empty when the window cannot be read.
std::vector<uint32_t> GrabXWindow(uint64_t xid, int& width, int& height);

}  // namespace zuvo::test
