// The community (Cap) packet format: what follows the 42-byte packet header
// of the desktop application's community transport.
//
// A body is an element count and that many information elements (IEs) back
// to back, nothing before, between or after them. The count is one byte,
// except in the users-with-location reply (type 8025), where it is four
// bytes. Each IE is Common's: id (u16), length (u16, the whole IE including
// these 4 header bytes), payload. Every number is little-endian; doubles are
// IEEE 754 binary64, little-endian; texts are 8-bit bytes (one byte per
// character, no character above 255). A text "field of N" is N bytes, the
// text followed by zero bytes; a text filling all N bytes has no terminator.
// A "variable text" fills the payload from its offset to the element's end,
// without a terminator.
//
// Requests: type, header byte (byte 17 of the packet header), whether the
// community manager may send a failed request again, and the elements.
//
// | request (type)                  | hdr | resend | id | element             | payload bytes            |
// |---------------------------------|-----|--------|----|---------------------|--------------------------|
// | connect (8022)                  |   1 | yes    |  1 | connect          R  | 12: CONNECT_*            |
// | update (8018)                   |   2 | yes    |    | (no elements)       |                          |
// | register user (8021)            |   3 | no     |  2 | user name        R  | 0-64: text               |
// |                                 |     |        |  3 | nick name        R  | 0-32: text               |
// |                                 |     |        |  4 | password         R  | 0-32: text               |
// |                                 |     |        |  5 | registration text R | 0-255: text              |
// |                                 |     |        |  6 | registration opt. R | 3: REG_OPTIONS_*         |
// | set user profile (8023)         |   4 | yes    |  4 | password         R  | 0-32: text               |
// |                                 |     |        |  7 | profile          R  | 167: PROFILE_*           |
// | user message (8017)             |   5 | no     |  8 | user message     R  | 9-264: USER_MESSAGE_*    |
// | access-point owners (8007)      |   6 | yes    |  9 | access points    R  | 14 x n: AP_REQUEST_*     |
// | users of spots (8006)           |   7 | yes    | 10 | user ids         R  | 4 x n: u32               |
// | users with location (8025)      |   8 | yes    | 11 | location requests R | 5 x n: u32 id, u8 picture|
// |                                 |     |        |    |                     | flag (1: send pictures)  |
// | confirm notifications (8015)    |   9 | yes    | 12 | pending messages R  | 4 x n: u32 (the update   |
// |                                 |     |        |    |                     | reply's element, echoed) |
// | confirm user messages (8020)    |  10 | yes    | 13 | message ids      R  | 4 x n: u32               |
//
// Replies (R: required; an element appears at most once unless marked
// repeated; a reader skips an element id its reply does not list, refuses a
// listed one whose length is outside its bounds, and refuses a reply whose
// elements do not account for every byte):
//
// | reply (type)                    | id | element                       | payload bytes                  |
// |---------------------------------|----|-------------------------------|--------------------------------|
// | connect (8022)                  | 33 | connect result   R            | 2: u8 failed, u8 guest (0/1)   |
// |                                 |  7 | profile          *            | 167: PROFILE_*                 |
// |                                 | 35 | network profile  *            | 18: NET_PROFILE_*              |
// |                                 | 34 | connect record                | 305: ACNR_*                    |
// |                                 | 36 | large picture                 | 2-65531: PICTURE_*             |
// | update (8018)                   | 38 | users list       R            | 4 + 4 x n: USERS_LIST_*        |
// |                                 | 39 | key stamps       R            | 16: u64 private, u64 public    |
// |                                 | 12 | pending messages              | 4 x n: u32 notification ids    |
// |                                 | 40 | spots available  +            | 8 x n: u64 spot ids            |
// |                                 | 41 | access request   +, repeated  | 36-291: ACCESS_REQUEST_*       |
// |                                 | 42 | access answer    +, repeated  | 37: ACCESS_ANSWER_*            |
// |                                 | 43 | notes            +            | 1 x n: u8 ENoteType            |
// |                                 | 44 | login twice      +            | 0                              |
// |                                 | 45 | message notification, rep.    | 260: MESSAGE_NOTE_*            |
// |                                 | 46 | user location (sender), rep.  | 170: LOCATION_*                |
// |                                 | 36 | large picture (sender's), rep.| 2-65531: PICTURE_*             |
// | register user (8021)            | 47 | registration result R         | 2: u8 success, u8 exists (0/1) |
// | set user profile (8023),        | 32 | result           R            | 1: 0 accepted (anything else   |
// | user message (8017), confirm    |    |                               | refuses the reply)             |
// | notifications (8015), confirm   |    |                               |                                |
// | user messages (8020)            |    |                               |                                |
// | users of spots (8006)           | 48 | user info        repeated     | 110: USER_INFO_*               |
// | access-point owners (8007)      | 48 | user info (owner) repeated    | 110: USER_INFO_*               |
// | users of spots, access-point    | 37 | icon picture     ^            | 2-65531: PICTURE_*             |
// | owners, users with location     | 36 | large picture    ^            | 2-65531: PICTURE_*             |
// | users with location (8025)      | 46 | user location    repeated     | 170: LOCATION_*                |
//
// *: required when the connect result's failed byte is 0.
// +: only in a reply that carries the pending-messages element (the client
//    confirms what it received by sending that element back, type 8015).
// ^: a picture belongs to the user element before it; at most one picture of
//    each kind per user; a picture before the first user is refused.
// In an update reply, the i-th message notification goes with the i-th
// sender element and the i-th large picture (a notification without them
// has none). In the users list the count must equal the ids present; in a
// picture element the picture length must fit the element (bytes after the
// picture are allowed and ignored); flag bytes are 0 or 1.
//
// The pending-message file record (CCapUserMessageReq::Store; the file that
// holds the records is its owner's): u32 record length (the bytes after this
// field: 13 + text length), u16 message type (8017), u32 sender user id, u32
// receiver user id, u8 EMessageItemType, u16 text length (0-255), text. A
// record whose length is outside 13-268, that runs past the file or whose
// text length disagrees with its length is refused, and so is every record
// after it.
#pragma once

#include <cstdint>

namespace NCap {

// Message types: byte 36 of the packet header; a request carries the type of
// the reply it expects.
enum ECapType : uint16_t {
    CAP_TYPE_USERS_DATA = 8006,
    CAP_TYPE_AP_OWNER_DATA = 8007,
    CAP_TYPE_RETR_CONF = 8015,
    CAP_TYPE_USER_MESSAGE = 8017,
    CAP_TYPE_UPDATE = 8018,
    CAP_TYPE_CONF_MSG_NOTIF = 8020,
    CAP_TYPE_REG_USER = 8021,
    CAP_TYPE_CONNECT = 8022,
    CAP_TYPE_SET_USER_PROFILE = 8023,
    CAP_TYPE_USERS_DATA_LOCATION = 8025,
};

// Header bytes of the requests (byte 17 of the packet header).
enum ECapHeaderByte : uint8_t {
    CAP_HDR_CONNECT = 1,
    CAP_HDR_UPDATE = 2,
    CAP_HDR_REG_USER = 3,
    CAP_HDR_SET_USER_PROFILE = 4,
    CAP_HDR_USER_MESSAGE = 5,
    CAP_HDR_AP_OWNER_DATA = 6,
    CAP_HDR_USERS_DATA = 7,
    CAP_HDR_USERS_DATA_LOCATION = 8,
    CAP_HDR_RETR_CONF = 9,
    CAP_HDR_CONF_MSG_NOTIF = 10,
};

enum ECapElement : uint16_t {
    IE_CONNECT = 1,
    IE_USER_NAME = 2,
    IE_NICK_NAME = 3,
    IE_PASSWORD = 4,
    IE_REG_TEXT = 5,
    IE_REG_OPTIONS = 6,
    IE_PROFILE = 7,
    IE_USER_MESSAGE = 8,
    IE_AP_REQUESTS = 9,
    IE_USER_IDS = 10,
    IE_LOCATION_REQUESTS = 11,
    IE_PENDING_MSGS = 12,
    IE_MESSAGE_IDS = 13,
    IE_RESULT = 32,
    IE_CONNECT_RESULT = 33,
    IE_ACNR = 34,
    IE_NET_PROFILE = 35,
    IE_LARGE_PICTURE = 36,
    IE_ICON_PICTURE = 37,
    IE_USERS_LIST = 38,
    IE_KEY_STAMPS = 39,
    IE_SPOTS_AVAILABLE = 40,
    IE_ACCESS_REQUEST = 41,
    IE_ACCESS_ANSWER = 42,
    IE_NOTES = 43,
    IE_LOGIN_TWICE = 44,
    IE_MESSAGE_NOTE = 45,
    IE_USER_LOCATION = 46,
    IE_REG_RESULT = 47,
    IE_USER_INFO = 48,
};

// The packet header.
constexpr unsigned HEADER_SIZE = 42;
constexpr uint8_t PACKET_MARK = 27;
// Every IE starts with its id and its length.
constexpr unsigned IE_HEADER_SIZE = 4;
// The length field counts the header, so one IE carries at most this much.
constexpr unsigned IE_MAX_PAYLOAD = 0xFFFF - IE_HEADER_SIZE;

// Text fields.
constexpr unsigned USER_NAME_MAX = 64;
constexpr unsigned NICK_NAME_SIZE = 32;
constexpr unsigned PASSWORD_MAX = 32;
constexpr unsigned TEXT_MAX = 255;
constexpr unsigned TAG_LINE_SIZE = 64;
constexpr unsigned LOCATION_SIZE = 64;
constexpr unsigned SSID_SIZE = 32;
constexpr unsigned MAC_SIZE = 6;

// Connect request.
constexpr unsigned CONNECT_CLIENT_ID = 0;   // u32
constexpr unsigned CONNECT_USER_ID = 4;     // u32
constexpr unsigned CONNECT_SESSION_ID = 8;  // u32
constexpr unsigned CONNECT_SIZE = 12;

// Registration options.
constexpr unsigned REG_OPTIONS_CODE = 0;        // u8: the caller's registration code
constexpr unsigned REG_OPTIONS_SEEN_BY = 1;     // u8: EPrivLevel
constexpr unsigned REG_OPTIONS_FRIENDS_TO = 2;  // u8: EPrivLevel
constexpr unsigned REG_OPTIONS_SIZE = 3;

// Profile (the set-user-profile request and the connect reply).
constexpr unsigned PROFILE_NICK_NAME = 0;           // field of 32
constexpr unsigned PROFILE_TAG_LINE = 32;           // field of 64
constexpr unsigned PROFILE_LOCATION = 96;           // field of 64
constexpr unsigned PROFILE_GENDER = 160;            // u8
constexpr unsigned PROFILE_AGE = 161;               // u8
constexpr unsigned PROFILE_SEEN_BY = 162;           // u8: EPrivLevel
constexpr unsigned PROFILE_FRIENDS_TO = 163;        // u8: EPrivLevel
constexpr unsigned PROFILE_AUTO_MAP = 164;          // u8: 0 or 1
constexpr unsigned PROFILE_CREDIT_AUTO_MAP = 165;   // u8: 0 or 1
constexpr unsigned PROFILE_SHARE_PERCENTAGE = 166;  // u8: 0-100
constexpr unsigned PROFILE_SIZE = 167;

// User message (request).
constexpr unsigned USER_MESSAGE_FROM = 0;  // u32
constexpr unsigned USER_MESSAGE_TO = 4;    // u32
constexpr unsigned USER_MESSAGE_TYPE = 8;  // u8: EMessageItemType
constexpr unsigned USER_MESSAGE_TEXT = 9;  // variable text, 0-255
constexpr unsigned USER_MESSAGE_MIN = 9;

// One access point of the owners request.
constexpr unsigned AP_REQUEST_ID = 0;     // u64: the knowledge base's (CNR) id
constexpr unsigned AP_REQUEST_BSSID = 8;  // 6 bytes
constexpr unsigned AP_REQUEST_SIZE = 14;
constexpr unsigned LOCATION_REQUEST_SIZE = 5;

// Connect record (CAcnrInf).
constexpr unsigned ACNR_ID = 0;       // u64
constexpr unsigned ACNR_MAC = 8;      // 6 bytes
constexpr unsigned ACNR_SSID = 14;    // 32 bytes
constexpr unsigned ACNR_NUMBER = 46;  // u16
constexpr unsigned ACNR_BYTE1 = 48;   // u8
constexpr unsigned ACNR_BYTE2 = 49;   // u8
constexpr unsigned ACNR_TEXT = 50;    // field of 255
constexpr unsigned ACNR_SIZE = 305;

// Network profile (CAppNetProf).
constexpr unsigned NET_PROFILE_TRANS_RETRIES = 0;    // i16
constexpr unsigned NET_PROFILE_TRANS_TIMEOUT = 2;    // i16, ms
constexpr unsigned NET_PROFILE_UPD_THRESHOLD = 4;    // i16
constexpr unsigned NET_PROFILE_UPDATE_FREQ = 6;      // u32, s
constexpr unsigned NET_PROFILE_SPOT_FREQ = 10;       // u32
constexpr unsigned NET_PROFILE_OPTIMIZER_FREQ = 14;  // u32
constexpr unsigned NET_PROFILE_SIZE = 18;

// Picture (CCapImgIE): offsets into the payload (the element's own offsets
// are 4 more: picture length at 4, bytes from 6).
constexpr unsigned PICTURE_LENGTH = 0;  // u16
constexpr unsigned PICTURE_BYTES = 2;
constexpr unsigned PICTURE_MIN = 2;

// Users list (read directly by the community logic): count at element
// offset 4, maximum distance at 6, ids from 8.
constexpr unsigned USERS_LIST_COUNT = 0;         // u16
constexpr unsigned USERS_LIST_MAX_DISTANCE = 2;  // u16, thousandths of a degree
constexpr unsigned USERS_LIST_IDS = 4;           // u32 x count

constexpr unsigned KEY_STAMPS_SIZE = 16;

// Access request notification (CCapReqAccsNotifIE).
constexpr unsigned ACCESS_REQUEST_USER = 0;   // u32
constexpr unsigned ACCESS_REQUEST_NICK = 4;   // field of 32
constexpr unsigned ACCESS_REQUEST_TEXT = 36;  // variable text, 0-255
constexpr unsigned ACCESS_REQUEST_MIN = 36;

// Access answer notification (CCapAccessConfIE).
constexpr unsigned ACCESS_ANSWER_USER = 0;      // u32
constexpr unsigned ACCESS_ANSWER_NICK = 4;      // field of 32
constexpr unsigned ACCESS_ANSWER_GRANTED = 36;  // u8: 0 or 1
constexpr unsigned ACCESS_ANSWER_SIZE = 37;

// User-message notification (CCapUserMessageNotificationIE).
constexpr unsigned MESSAGE_NOTE_ID = 0;    // u32
constexpr unsigned MESSAGE_NOTE_TYPE = 4;  // u8: EMessageItemType
constexpr unsigned MESSAGE_NOTE_TEXT = 5;  // field of 255
constexpr unsigned MESSAGE_NOTE_SIZE = 260;

// User location (CCapUsersDataLocationResIE, CApUsersDataLocationInfo):
// user id at element offset 4, nick name from 8.
constexpr unsigned LOCATION_USER = 0;             // u32
constexpr unsigned LOCATION_NICK = 4;             // field of 32
constexpr unsigned LOCATION_PROFILE_CODE = 36;    // u8
constexpr unsigned LOCATION_TAG_LINE = 37;        // field of 64
constexpr unsigned LOCATION_PROFILE_VALUE = 101;  // u8
constexpr unsigned LOCATION_LATITUDE = 102;       // double, degrees
constexpr unsigned LOCATION_LONGITUDE = 110;      // double, degrees
constexpr unsigned LOCATION_EXTRA1 = 118;         // u32
constexpr unsigned LOCATION_EXTRA2 = 122;         // u32
constexpr unsigned LOCATION_RELATION = 126;       // i32
constexpr unsigned LOCATION_PRESENCE = 130;       // i32
constexpr unsigned LOCATION_LOCATED = 134;        // i32
constexpr unsigned LOCATION_SSID = 138;           // 32 bytes
constexpr unsigned LOCATION_SIZE_BYTES = 170;

// User info (CApUserInfo): a user of a spot, or an access point's owner.
constexpr unsigned USER_INFO_USER = 0;             // u32
constexpr unsigned USER_INFO_NICK = 4;             // field of 32
constexpr unsigned USER_INFO_PROFILE_CODE = 36;    // u8
constexpr unsigned USER_INFO_TAG_LINE = 37;        // field of 64
constexpr unsigned USER_INFO_PROFILE_VALUE = 101;  // u8
constexpr unsigned USER_INFO_AP = 102;             // u64: the access point's id, 0 for a user of a spot
constexpr unsigned USER_INFO_SIZE = 110;

// The pending-message file record.
constexpr unsigned MESSAGE_RECORD_FIXED = 13;  // record length without the text

// The most ids one array element holds.
constexpr unsigned MAX_AP_REQUESTS = IE_MAX_PAYLOAD / AP_REQUEST_SIZE;
constexpr unsigned MAX_USER_IDS = IE_MAX_PAYLOAD / 4;
constexpr unsigned MAX_LOCATION_REQUESTS = IE_MAX_PAYLOAD / LOCATION_REQUEST_SIZE;

}  // namespace NCap

// Community user-message kinds.
enum EMessageItemType : uint8_t {
    eMsgItemNone = 0,              // not a message (a refused pending record)
    eMsgItemFriendRequest = 1,     // a friend request, with a text
    eMsgItemFriendAccept = 2,      // an answer to a friend request
    eMsgItemFriendAcceptAuto = 3,  // the same answer, also sent automatically
    eMsgItemFriendDecline = 4,     // the other answer, with an empty text
    eMsgItemRemoveFriend = 5,      // the receiver is no longer a friend, empty text
    eMsgItemWhereAreYou = 6,       // a where-are-you question, with a text
};

// Community privacy levels: who may see the user, to whom friends are shown.
enum EPrivLevel : uint8_t {
    ePrivLevelEveryone = 1,
    ePrivLevelFriends = 2,
    ePrivLevelNobody = 5,
};

// Note kinds of an update reply's notes element; the desktop shows one text
// for each named kind and a general text for any other value.
enum ENoteType : uint8_t {
    eNoteGeneral = 0,
    eNoteInfo = 1,
    eNoteWarning = 2,
};
