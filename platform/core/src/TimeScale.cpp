#include "platform/TimeScale.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace zuvo::timescale {

namespace {
std::atomic<uint64_t> g_uptimeBias{0};
}

double Scale() {
    static const double scale = [] {
        const char* s = std::getenv("ZUVO_TIME_SCALE");
        double v = s ? std::strtod(s, nullptr) : 1.0;
        return (v > 0 && std::isfinite(v)) ? v : 1.0;
    }();
    return scale;
}

uint64_t ToReal(uint64_t productMs) {
    double s = Scale();
    if (s == 1.0 || productMs == 0) return productMs;
    uint64_t real = static_cast<uint64_t>(std::ceil(static_cast<double>(productMs) / s));
    return real == 0 ? 1 : real;
}

void SetUptimeBias(uint64_t ms) { g_uptimeBias = ms; }

uint64_t UptimeBias() { return g_uptimeBias; }

}  // namespace zuvo::timescale
