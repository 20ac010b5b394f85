// The 9-byte header of a trace dump file, passed unchanged into the server's
// log-file report. Its numbers are the producer's and the server's to read;
// the system only logs them. Bytes 0-1 are carried but not read; bytes 2-3
// hold an unsigned 16-bit number, bytes 4-7 an unsigned 32-bit number and
// byte 8 an unsigned 8-bit number, all little-endian.
#pragma once

#include <cstdint>

#include "CommonApi.h"

struct COMMON_API SLogReport {
    uint8_t bytes[9];

    // All zero.
    SLogReport() : bytes{} {}

    uint16_t Word() const { return static_cast<uint16_t>(bytes[2] | (bytes[3] << 8)); }
    uint32_t Dword() const {
        return static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
               (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24);
    }
    uint8_t Byte() const { return bytes[8]; }
};
static_assert(sizeof(SLogReport) == 9);
