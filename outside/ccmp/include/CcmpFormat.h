// The CCMP packet format: what follows the engine's 42-byte header.
//
// A packet is an element count (one byte) and that many information
// elements (IEs) back to back, nothing before, between or after them. Each IE
// is Common's: id (u16), length (u16, the whole IE including these 4 header
// bytes), payload. Every number is little-endian; addresses are IPv4 in
// dotted order (byte 0 is the first number of the dotted text); texts are
// 8-bit bytes without a terminator.
//
// Elements of each packet (R: required; every element appears at most once
// unless marked repeated; a reader skips an element id its packet does not
// list, but refuses a listed one of the wrong length):
//
// | packet (type)                    | id | element            | payload bytes                    |
// |----------------------------------|----|--------------------|----------------------------------|
// | access request (8)               |  1 | SSID            R  | 32: raw name, zero padded        |
// |                                  |  2 | BSSID           R  | 6                                |
// | login request (9)                |  3 | access point    R  | 60: see ACCESS_POINT_* below     |
// |                                  |  4 | login options   R  | 5: flag u8 (0 or 1), value u32   |
// |                                  |  5 | user name       R  | 0-64                             |
// |                                  |  6 | password        R  | 0-13                             |
// | password retrieval request (10)  |  7 | retrieval value R  | 8: u64                           |
// |                                  |  5 | user name       R  | 0-64                             |
// |                                  |  8 | MAC address     R  | 6                                |
// | connection report (13)           |  3 | access point    R  | 60                               |
// |                                  |  9 | client address  R  | 4                                |
// |                                  | 10 | client flags    R  | 1                                |
// | log-file report request (3)      | 11 | log header      R  | 9: the dump file's header        |
// |                                  | 12 | log value       R  | 4: u32                           |
// |                                  | 13 | log content  R, repeated | 0-65531 each; the file is   |
// |                                  |    |                    | their concatenation, in order    |
// | access response (8)              | 32 | server address  R  | 4                                |
// | login response (9)               | 33 | user status     R  | 1: 1 known user, 0 unknown       |
// |                                  | 34 | session id      *  | 4: u32                           |
// |                                  | 35 | user number     *  | 4: u32                           |
// |                                  | 36 | comm. server    *  | 4                                |
// |                                  | 37 | app. server     *  | 4                                |
// |                                  | 38 | sys-log server  *  | 4                                |
// | password retrieval response (10) | 33 | user status     R  | 1                                |
// | connection report response (13)  | 39 | result          R  | 1: 0 accepted                    |
// | log-file report response (3)     | 39 | result          R  | 1                                |
//
// *: required when the user status is 1, optional (and ignored) when it is 0.
#pragma once

#include <cstdint>

namespace NCcmp {

// CCMP message types: the type field of the engine's header.
enum ECcmpType : uint16_t {
    CCMP_TYPE_LOG_FILE_REPORT = 3,
    CCMP_TYPE_ACCESS = 8,
    CCMP_TYPE_LOGIN = 9,
    CCMP_TYPE_PASSWORD_RETRIEVAL = 10,
    CCMP_TYPE_CONNECTION_REPORT = 13,
};

enum ECcmpElement : uint16_t {
    IE_SSID = 1,
    IE_BSSID = 2,
    IE_ACCESS_POINT = 3,
    IE_LOGIN_OPTIONS = 4,
    IE_USER_NAME = 5,
    IE_PASSWORD = 6,
    IE_RETRIEVAL_VALUE = 7,
    IE_MAC_ADDRESS = 8,
    IE_CLIENT_ADDRESS = 9,
    IE_CLIENT_FLAGS = 10,
    IE_LOG_HEADER = 11,
    IE_LOG_VALUE = 12,
    IE_LOG_CONTENT = 13,
    IE_SERVER_ADDRESS = 32,
    IE_USER_STATUS = 33,
    IE_SESSION_ID = 34,
    IE_USER_NUMBER = 35,
    IE_COMM_SERVER = 36,
    IE_APP_SERVER = 37,
    IE_SYSLOG_SERVER = 38,
    IE_RESULT = 39,
};

// Every IE starts with its id and its length.
constexpr unsigned IE_HEADER_SIZE = 4;
// The length field counts the header, so one IE carries at most this much.
constexpr unsigned IE_MAX_PAYLOAD = 0xFFFF - IE_HEADER_SIZE;
// The count is one byte.
constexpr unsigned MAX_ELEMENTS = 255;

constexpr unsigned SSID_SIZE = 32;
constexpr unsigned MAC_SIZE = 6;
constexpr unsigned IPV4_SIZE = 4;
constexpr unsigned LOGIN_OPTIONS_SIZE = 5;
// The login request's fields: the user name's 64 bytes and the password's
// 13 (the login information keeps no longer ones).
constexpr unsigned USER_NAME_MAX = 64;
constexpr unsigned PASSWORD_MAX = 13;
constexpr unsigned LOG_HEADER_SIZE = 9;

// The access-point element, offsets into its payload.
constexpr unsigned ACCESS_POINT_CNR_ID = 0;          // u64: the knowledge base's id
constexpr unsigned ACCESS_POINT_SSID = 8;            // 32 bytes
constexpr unsigned ACCESS_POINT_BSSID = 40;          // 6 bytes
constexpr unsigned ACCESS_POINT_BAND = 46;           // u8: infrastructure 0, ad hoc 1, unknown 2
constexpr unsigned ACCESS_POINT_ENCRYPTION = 47;     // u8: none 0, other 1, WEP 2, TKIP 3, AES 4
constexpr unsigned ACCESS_POINT_SERVICE = 48;        // u8: none 0, captive portal 1
constexpr unsigned ACCESS_POINT_LOGIN_TYPE = 49;     // u8: the portal's login kind
constexpr unsigned ACCESS_POINT_ACCESSIBILITY = 50;  // u16
constexpr unsigned ACCESS_POINT_GATEWAY = 52;        // IPv4
constexpr unsigned ACCESS_POINT_SUBNET_MASK = 56;    // IPv4
constexpr unsigned ACCESS_POINT_SIZE = 60;

// User status values.
constexpr uint8_t USER_UNKNOWN = 0;
constexpr uint8_t USER_KNOWN = 1;

}  // namespace NCcmp
