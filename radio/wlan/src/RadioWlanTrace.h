// Source-file ids of the RadioWlan library in trace records.
#pragma once

namespace NRadioWlanTrace {
constexpr unsigned FILE_WLAN_CLIENT = 388;
constexpr unsigned FILE_VISTA_INTERFACE = 389;
constexpr unsigned FILE_DRIVER_INT = 390;
constexpr unsigned FILE_CELLULAR_INTERFACE = 391;
}  // namespace NRadioWlanTrace
