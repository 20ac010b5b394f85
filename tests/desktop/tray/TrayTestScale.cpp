// The tray's timer and the notices run twenty times faster in this binary:
// the time scale is read once, at its first use, from the environment.
#include <cstdlib>

namespace {

struct STrayTestTimeScale {
    STrayTestTimeScale() { setenv("ZUVO_TIME_SCALE", "20", 0); }
};
const STrayTestTimeScale g_trayTestTimeScale;

}  // namespace
