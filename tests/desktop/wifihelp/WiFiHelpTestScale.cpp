// The page's wait after a restart runs twenty times faster in this binary:
// the time scale is read once, at its first use, from the environment.
#include <cstdlib>

namespace {

struct SWiFiHelpTestTimeScale {
    SWiFiHelpTestTimeScale() { setenv("ZUVO_TIME_SCALE", "20", 0); }
};
const SWiFiHelpTestTimeScale g_wifiHelpTestTimeScale;

}  // namespace
