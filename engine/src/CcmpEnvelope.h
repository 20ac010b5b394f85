// The checks of a CCMP reply's 42-byte header (the engine's own), apart from
// the Server Resource so that the fuzz target reaches them alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NCcmpEnvelope {

constexpr size_t HEADER_SIZE = 42;
constexpr unsigned char HEADER_MARK = 26;
constexpr size_t OFFSET_SESSION = 23;
constexpr size_t OFFSET_TYPE = 36;
constexpr size_t OFFSET_LENGTH = 38;

inline uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The payload's length when the reply has the mark, the session and type
// asked for and a length field equal to the bytes after the header; else -1.
// The length the server announces is compared with the bytes present before
// anything is allocated for it; nothing is read past length.
inline int64_t CheckReply(const unsigned char* reply, size_t length, uint32_t sessionId, uint16_t expectedType) {
    if (!reply || length < HEADER_SIZE) return -1;
    if (reply[0] != HEADER_MARK || ReadU32(reply + OFFSET_SESSION) != sessionId) return -1;
    if ((reply[OFFSET_TYPE] | reply[OFFSET_TYPE + 1] << 8) != expectedType) return -1;
    const uint32_t announced = ReadU32(reply + OFFSET_LENGTH);
    if (announced != length - HEADER_SIZE) return -1;
    return announced;
}

}  // namespace NCcmpEnvelope
