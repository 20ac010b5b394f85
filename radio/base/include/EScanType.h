// What a scan request asks of the driver.
#pragma once

#include <cstdint>

enum EScanType : int32_t {
    SCAN_TYPE_COLLECT = 0,  // read the results of the last scan
    SCAN_TYPE_START = 1,    // ask the adapter to start a new scan
};
