// Helpers of the request classes: the access-point element from an access
// point's facts, the length of an 8-bit text within its field, and the
// printable forms of raw bytes for traces.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "CCcmpIE.h"
#include "CTopologyBasic.h"

namespace NCcmpFill {

// Bytes before the first zero byte, at most max; never reads past max.
inline unsigned TextLength(const char* text, unsigned max) {
    if (!text) return 0;
    const void* zero = std::memchr(text, 0, max);
    return zero ? static_cast<unsigned>(static_cast<const char*>(zero) - text) : max;
}

// The raw bytes of a byte-array value (CSsid, CMacAddr, CIPAddr).
template <class TArray>
const unsigned char* Bytes(const CBufferArray<TArray>& value) {
    const TArray& bytes = value;
    return bytes;
}

inline void PutIPv4(CCcmpIE<NCcmp::ACCESS_POINT_SIZE>& ie, unsigned offset, const CIPAddr& address) {
    ie.PutBytes(offset, Bytes(address), NCcmp::IPV4_SIZE);
}

inline void FillAccessPoint(CCcmpIE<NCcmp::ACCESS_POINT_SIZE>& ie, const CTopologyBasic& ap) {
    using namespace NCcmp;
    ie.Reset();
    ie.PutU64(ACCESS_POINT_CNR_ID, ap.GetCNRID());
    ie.PutBytes(ACCESS_POINT_SSID, Bytes(ap.GetCNRSSID()), SSID_SIZE);
    ie.PutBytes(ACCESS_POINT_BSSID, Bytes(ap.GetMacAddress()), MAC_SIZE);
    ie.PutU8(ACCESS_POINT_BAND, static_cast<uint8_t>(ap.GetNetworkBand()));
    ie.PutU8(ACCESS_POINT_ENCRYPTION, static_cast<uint8_t>(ap.GetAPEncryptType()));
    ie.PutU8(ACCESS_POINT_SERVICE, static_cast<uint8_t>(ap.GetServiceType()));
    ie.PutU8(ACCESS_POINT_LOGIN_TYPE, static_cast<uint8_t>(ap.GetAPLoginType()));
    ie.PutU16(ACCESS_POINT_ACCESSIBILITY, ap.GetAccessability());
    PutIPv4(ie, ACCESS_POINT_GATEWAY, ap.GetDefaultGW());
    PutIPv4(ie, ACCESS_POINT_SUBNET_MASK, ap.GetSubnetMask());
}

// Printable ASCII as it stands (but '|' and '\'), anything else as \xHH.
inline std::string Printable(const unsigned char* bytes, unsigned count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char c = bytes[i];
        if (c >= 0x20 && c < 0x7F && c != '|' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Colon-separated hexadecimal pairs.
inline std::string Hex(const unsigned char* bytes, unsigned count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        if (i) out += ':';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::string Dotted(const unsigned char* bytes) {
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

}  // namespace NCcmpFill
