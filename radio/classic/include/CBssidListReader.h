// Reads the access points of an adapter driver's BSSID list: a 4-byte record
// count, then records that each begin with their own length (the distance to
// the next record), the 6-byte MAC address at 4, the SSID's length at 12 and
// its bytes at 16. Only bytes the driver returned are read: a record whose
// length leads outside them (or cannot hold its own fields) ends the list,
// and a record whose SSID is longer than 32 bytes or its record is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "RadioClassicApi.h"
#include "platform/WinTypes.h"

class RADIOCLASSIC_API CBssidListReader {
public:
    using Visitor = std::function<void(const BYTE (&mac)[6], const std::string& ssid)>;
    // Calls visit for each accepted record in list order; returns their number.
    static unsigned Read(const BYTE* data, size_t size, const Visitor& visit);
};
