#include "CapPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "TypedHessian.h"

namespace zuvo::test {

namespace {

namespace hes = zuvo::test::hes;

// The format as the server reads and writes it (its own copy of the
// community format's table).
constexpr size_t kHeaderSize = 42;
// The registration request's type.
constexpr uint16_t kRegisterUser = 8021;
constexpr uint8_t kMark = 27;
constexpr size_t kNick = 32;
constexpr size_t kTagLine = 64;
constexpr size_t kLocation = 64;
constexpr size_t kText = 255;
constexpr size_t kSsid = 32;
// The key exchange: its mark, request size, entry size and largest block.
constexpr uint8_t kKeysMark = 28;
constexpr size_t kKeysRequestSize = 50;
constexpr size_t kKeyEntrySize = 69;
constexpr uint64_t kKeysMaxBlock = 12 + kKeyEntrySize * 100000;

// Header byte and count width of each message type.
struct STypeInfo {
    uint16_t type;
    uint8_t headerByte;
};
constexpr STypeInfo kTypes[] = {{8022, 1}, {8018, 2}, {8021, 3}, {8023, 4}, {8017, 5},
                                {8007, 6}, {8006, 7}, {8025, 8}, {8015, 9}, {8020, 10}};

// Element ids.
enum : uint16_t {
    E_CONNECT = 1,
    E_USER_NAME = 2,
    E_NICK = 3,
    E_PASSWORD = 4,
    E_REG_TEXT = 5,
    E_REG_OPTIONS = 6,
    E_PROFILE = 7,
    E_USER_MESSAGE = 8,
    E_AP_REQUESTS = 9,
    E_USER_IDS = 10,
    E_LOCATION_REQUESTS = 11,
    E_PENDING = 12,
    E_MESSAGE_IDS = 13,
    E_RESULT = 32,
    E_CONNECT_RESULT = 33,
    E_ACNR = 34,
    E_NET_PROFILE = 35,
    E_LARGE = 36,
    E_ICON = 37,
    E_USERS_LIST = 38,
    E_KEY_STAMPS = 39,
    E_SPOTS = 40,
    E_ACCESS_REQUEST = 41,
    E_ACCESS_ANSWER = 42,
    E_NOTES = 43,
    E_LOGIN_TWICE = 44,
    E_MESSAGE_NOTE = 45,
    E_LOCATION = 46,
    E_REG_RESULT = 47,
    E_USER_INFO = 48,
};

// A request that breaks a rule: the message of the fault.
struct SProtocolError {
    std::string what;
};

// Reads little-endian fields of a byte string, strictly.
class PeerReader {
public:
    PeerReader(const std::string& bytes, size_t begin, size_t end) : m_b(bytes), m_pos(begin), m_end(end) {}
    uint64_t Num(size_t width, const char* what) {
        Need(width, what);
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(m_b[m_pos + i])) << (8 * i);
        m_pos += width;
        return v;
    }
    std::string Bytes(size_t n, const char* what) {
        Need(n, what);
        std::string out = m_b.substr(m_pos, n);
        m_pos += n;
        return out;
    }
    // A field of n bytes: the text before its first zero byte.
    std::string FieldText(size_t n, const char* what) {
        std::string raw = Bytes(n, what);
        size_t zero = raw.find('\0');
        return zero == std::string::npos ? raw : raw.substr(0, zero);
    }
    size_t Left() const { return m_end - m_pos; }
    size_t Pos() const { return m_pos; }

private:
    void Need(size_t n, const char* what) {
        if (m_end - m_pos < n) throw SProtocolError{std::string("cut in ") + what};
    }
    const std::string& m_b;
    size_t m_pos;
    size_t m_end;
};

// Writes little-endian fields.
class PeerWriter {
public:
    PeerWriter& Num(uint64_t v, size_t width) {
        for (size_t i = 0; i < width; ++i) m_out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    PeerWriter& Dbl(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return Num(bits, 8);
    }
    PeerWriter& Field(const std::string& text, size_t n) {
        std::string f = text.substr(0, n);
        f.resize(n, '\0');
        m_out += f;
        return *this;
    }
    PeerWriter& Raw(const std::string& bytes) {
        m_out += bytes;
        return *this;
    }
    const std::string& Out() const { return m_out; }

private:
    std::string m_out;
};

std::string ElementBytes(uint16_t id, const std::string& payload) {
    return PeerWriter().Num(id, 2).Num(payload.size() + 4, 2).Raw(payload).Out();
}

// The elements of a request body, in order, each checked against the
// expected id and payload bounds.
struct SExpected {
    uint16_t id;
    const char* name;
    size_t min;
    size_t max;
    size_t step;
};

std::vector<std::string> ReadElements(const std::string& packet, std::initializer_list<SExpected> expected) {
    PeerReader in(packet, kHeaderSize, packet.size());
    const size_t count = in.Num(1, "element count");
    if (count != expected.size())
        throw SProtocolError{"element count " + std::to_string(count) + ", expected " +
                             std::to_string(expected.size())};
    std::vector<std::string> payloads;
    for (const SExpected& e : expected) {
        const uint16_t id = static_cast<uint16_t>(in.Num(2, e.name));
        const size_t length = in.Num(2, e.name);
        if (id != e.id) throw SProtocolError{std::string("element ") + std::to_string(id) + " instead of " + e.name};
        if (length < 4) throw SProtocolError{std::string("length below 4 in ") + e.name};
        const size_t payload = length - 4;
        if (payload < e.min || payload > e.max || (e.step > 1 && payload % e.step != 0))
            throw SProtocolError{std::string("length ") + std::to_string(payload) + " of " + e.name};
        payloads.push_back(in.Bytes(payload, e.name));
    }
    if (in.Left() != 0) throw SProtocolError{"bytes after the elements"};
    return payloads;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Decodes the body of a request whose header passed.
void DecodeBody(const std::string& packet, SCapPeerRequest& r) {
    auto add = [&r](const char* name, const std::string& value) { r.fields.emplace_back(name, value); };
    auto num = [](const std::string& payload, size_t at, size_t width) {
        return std::to_string(PeerReader(payload, at, payload.size()).Num(width, "field"));
    };
    switch (r.type) {
    case 8022: {
        auto p = ReadElements(packet, {{E_CONNECT, "connect", 12, 12, 0}});
        add("client", num(p[0], 0, 4));
        add("user", num(p[0], 4, 4));
        add("session", num(p[0], 8, 4));
        break;
    }
    case 8018: ReadElements(packet, {}); break;
    case 8021: {
        auto p = ReadElements(packet, {{E_USER_NAME, "user name", 0, 64, 0},
                                       {E_NICK, "nick name", 0, 32, 0},
                                       {E_PASSWORD, "password", 0, 32, 0},
                                       {E_REG_TEXT, "registration text", 0, 255, 0},
                                       {E_REG_OPTIONS, "registration options", 3, 3, 0}});
        add("userName", p[0]);
        add("nick", p[1]);
        add("password", p[2]);
        add("text", p[3]);
        add("code", num(p[4], 0, 1));
        add("seenBy", num(p[4], 1, 1));
        add("showFriendsTo", num(p[4], 2, 1));
        break;
    }
    case 8023: {
        auto p = ReadElements(packet, {{E_PASSWORD, "password", 0, 32, 0}, {E_PROFILE, "profile", 167, 167, 0}});
        add("password", p[0]);
        PeerReader in(p[1], 0, p[1].size());
        add("nick", in.FieldText(kNick, "nick name"));
        add("tagLine", in.FieldText(kTagLine, "tag line"));
        add("location", in.FieldText(kLocation, "location"));
        const char* names[] = {"gender",  "age",           "seenBy",         "showFriendsTo",
                               "autoMap", "creditAutoMap", "sharePercentage"};
        for (const char* name : names) add(name, std::to_string(in.Num(1, name)));
        break;
    }
    case 8017: {
        auto p = ReadElements(packet, {{E_USER_MESSAGE, "user message", 9, 9 + kText, 0}});
        add("from", num(p[0], 0, 4));
        add("to", num(p[0], 4, 4));
        add("itemType", num(p[0], 8, 1));
        add("text", p[0].substr(9));
        break;
    }
    case 8007: {
        auto p = ReadElements(packet, {{E_AP_REQUESTS, "access points", 0, 65531, 14}});
        std::vector<std::string> aps;
        for (size_t at = 0; at < p[0].size(); at += 14)
            aps.push_back(num(p[0], at, 8) + "/" + Hex(p[0].substr(at + 8, 6)));
        add("aps", Join(aps));
        break;
    }
    case 8006:
    case 8015:
    case 8020: {
        const uint16_t id = r.type == 8006 ? E_USER_IDS : r.type == 8015 ? E_PENDING : E_MESSAGE_IDS;
        const char* name = r.type == 8006 ? "ids" : r.type == 8015 ? "pending" : "messageIds";
        auto p = ReadElements(packet, {{id, name, 0, 65531, 4}});
        std::vector<std::string> ids;
        for (size_t at = 0; at < p[0].size(); at += 4) ids.push_back(num(p[0], at, 4));
        add(name, Join(ids));
        break;
    }
    case 8025: {
        auto p = ReadElements(packet, {{E_LOCATION_REQUESTS, "location requests", 0, 65530, 5}});
        std::vector<std::string> requests;
        for (size_t at = 0; at < p[0].size(); at += 5)
            requests.push_back(num(p[0], at, 4) + "/" + num(p[0], at + 4, 1));
        add("requests", Join(requests));
        break;
    }
    default: throw SProtocolError{"message type " + std::to_string(r.type)};
    }
}

// The header's fields from the client id to field 7, as every request has
// them in this order: the ids read into the request and checked against
// those the peer expects, the constant fields against their values. The
// header byte goes to `headerByte`, since only the request's kind tells
// what it must be; the first field that is wrong throws, naming it.
template <class Request, class HeaderByte>
void CheckIdsAndFixedFields(PeerReader& in, uint32_t client, uint32_t user, uint32_t session, Request& r,
                            HeaderByte headerByte) {
    r.clientId = static_cast<uint32_t>(in.Num(4, "client id"));
    if (r.clientId != client) throw SProtocolError{"header field client id"};
    r.userId = static_cast<uint32_t>(in.Num(4, "user id"));
    if (r.userId != user) throw SProtocolError{"header field user id"};
    if (in.Num(8, "zeros") != 0) throw SProtocolError{"header field zeros"};
    headerByte(static_cast<uint8_t>(in.Num(1, "header byte")));
    if (in.Num(1, "field 2") != 2) throw SProtocolError{"header field 2"};
    if (in.Num(4, "field 3") != 3) throw SProtocolError{"header field 3"};
    r.sessionId = static_cast<uint32_t>(in.Num(4, "session id"));
    if (r.sessionId != session) throw SProtocolError{"header field session id"};
    if (in.Num(1, "field 5") != 5) throw SProtocolError{"header field 5"};
    if (in.Num(4, "field 6") != 6) throw SProtocolError{"header field 6"};
    if (in.Num(4, "field 7") != 7) throw SProtocolError{"header field 7"};
}

// Checks the header's fixed fields in order; the first one that is wrong
// names the fault.
void CheckHeader(const std::string& packet, uint32_t client, uint32_t user, uint32_t session, SCapPeerRequest& r) {
    if (packet.size() < kHeaderSize) throw SProtocolError{"header cut at " + std::to_string(packet.size())};
    PeerReader in(packet, 0, kHeaderSize);
    if (in.Num(1, "mark") != kMark) throw SProtocolError{"header field mark"};
    CheckIdsAndFixedFields(in, client, user, session, r, [&r](uint8_t headerByte) { r.headerByte = headerByte; });
    r.type = static_cast<uint16_t>(in.Num(2, "type"));
    const STypeInfo* info = nullptr;
    for (const STypeInfo& t : kTypes)
        if (t.type == r.type) info = &t;
    if (!info) throw SProtocolError{"header field type"};
    if (r.headerByte != info->headerByte) throw SProtocolError{"header field header byte"};
    if (in.Num(4, "length") != packet.size() - kHeaderSize) throw SProtocolError{"header field length"};
}

// A connect request's header ids become the expected ones; any other
// packet (or one too short to be a header) leaves them.
void LearnFromConnect(const std::string& packet, uint32_t& client, uint32_t& user, uint32_t& session) {
    if (packet.size() < kHeaderSize) return;
    PeerReader type(packet, 36, 38);
    if (type.Num(2, "type") != 8022) return;
    client = static_cast<uint32_t>(PeerReader(packet, 1, 5).Num(4, "client id"));
    user = static_cast<uint32_t>(PeerReader(packet, 5, 9).Num(4, "user id"));
    session = static_cast<uint32_t>(PeerReader(packet, 23, 27).Num(4, "session id"));
}

// Reads the call strictly: the method "sendClientRequest" and exactly one
// binary argument (in chunks or whole). The argument's bytes, or a fault.
std::string ReadCall(const std::string& call) {
    size_t pos = 0;
    auto byte = [&](const char* what) -> unsigned char {
        if (pos >= call.size()) throw SProtocolError{std::string("call cut in ") + what};
        return static_cast<unsigned char>(call[pos++]);
    };
    auto u16 = [&](const char* what) { return static_cast<size_t>(byte(what)) << 8 | byte(what); };
    if (byte("call") != 'c' || byte("version") != 1 || byte("version") != 0)
        throw SProtocolError{"not a Hessian 1.0 call"};
    if (byte("method") != 'm') throw SProtocolError{"no method"};
    const size_t nameLength = u16("method");
    if (call.size() - pos < nameLength) throw SProtocolError{"call cut in method"};
    const std::string method = call.substr(pos, nameLength);
    pos += nameLength;
    if (method != "sendClientRequest") throw SProtocolError{"method " + method};
    std::string argument;
    for (;;) {
        const unsigned char tag = byte("argument");
        if (tag != 'b' && tag != 'B') throw SProtocolError{"argument is not a binary"};
        const size_t n = u16("argument");
        if (call.size() - pos < n) throw SProtocolError{"call cut in argument"};
        argument.append(call, pos, n);
        pos += n;
        if (tag == 'B') break;
    }
    if (byte("end") != 'z') throw SProtocolError{"more than one argument"};
    if (pos != call.size()) throw SProtocolError{"bytes after the call"};
    return argument;
}

std::string FaultReply(const std::string& message) {
    return hes::Reply("f" + hes::Str("code") + hes::Str("ProtocolException") + hes::Str("message") + hes::Str(message));
}

// A binary of any length: chunks of 32768 bytes, then the last.
std::string BinaryReply(const std::string& bytes) {
    std::string value;
    size_t pos = 0;
    for (; bytes.size() - pos > 32768; pos += 32768)
        value += hes::Tagged('b', hes::U16(32768)) + bytes.substr(pos, 32768);
    value += hes::Bin(bytes.substr(pos));
    return hes::Reply(value);
}

const SCapPeerUser* FindUser(const SCapPeerScript& s, uint32_t id) {
    for (const SCapPeerUser& u : s.users)
        if (u.id == id) return &u;
    return nullptr;
}

std::string LocationPayload(const SCapPeerUser& u) {
    return PeerWriter()
        .Num(u.id, 4)
        .Field(u.nick, kNick)
        .Num(u.profileCode, 1)
        .Field(u.tagLine, kTagLine)
        .Num(u.profileValue, 1)
        .Dbl(u.latitude)
        .Dbl(u.longitude)
        .Num(u.extra1, 4)
        .Num(u.extra2, 4)
        .Num(static_cast<uint32_t>(u.relation), 4)
        .Num(static_cast<uint32_t>(u.presence), 4)
        .Num(static_cast<uint32_t>(u.located), 4)
        .Field(u.ssid, kSsid)
        .Out();
}

std::string UserInfoPayload(const SCapPeerUser& u, uint64_t ap) {
    return PeerWriter()
        .Num(u.id, 4)
        .Field(u.nick, kNick)
        .Num(u.profileCode, 1)
        .Field(u.tagLine, kTagLine)
        .Num(u.profileValue, 1)
        .Num(ap, 8)
        .Out();
}

std::string PicturePayload(const std::string& bytes) { return PeerWriter().Num(bytes.size(), 2).Raw(bytes).Out(); }

std::string Body(const std::vector<std::string>& elements, size_t countWidth) {
    PeerWriter w;
    w.Num(elements.size(), countWidth);
    for (const std::string& e : elements) w.Raw(e);
    return w.Out();
}

std::vector<uint32_t> Ids(const std::string& list) {
    std::vector<uint32_t> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(static_cast<uint32_t>(std::stoul(item)));
    return out;
}

// The pending ids of the notifications an update reply carries: one per
// item, numbered from 1001 in order.
unsigned NotificationCount(const SCapPeerScript& s) {
    return static_cast<unsigned>(s.spots.size() + s.accessRequests.size() + s.accessAnswers.size() +
                                 (s.notes.empty() ? 0 : 1) + (s.loginTwice ? 1 : 0));
}

// The reply body to a request; the script may change (confirmations).
std::string ReplyBody(SCapPeerScript& s, const SCapPeerRequest& r) {
    std::vector<std::string> e;
    switch (r.type) {
    case 8022: {
        e.push_back(ElementBytes(E_CONNECT_RESULT, PeerWriter().Num(s.connectFailed, 1).Num(s.guest, 1).Out()));
        if (!s.connectFailed) {
            e.push_back(ElementBytes(E_PROFILE, PeerWriter()
                                                    .Field(s.nick, kNick)
                                                    .Field(s.tagLine, kTagLine)
                                                    .Field(s.location, kLocation)
                                                    .Num(s.gender, 1)
                                                    .Num(s.age, 1)
                                                    .Num(s.seenBy, 1)
                                                    .Num(s.showFriendsTo, 1)
                                                    .Num(s.autoMap, 1)
                                                    .Num(s.creditAutoMap, 1)
                                                    .Num(100, 1)
                                                    .Out()));
            e.push_back(ElementBytes(E_NET_PROFILE, PeerWriter()
                                                        .Num(static_cast<uint16_t>(s.transRetries), 2)
                                                        .Num(static_cast<uint16_t>(s.transTimeout), 2)
                                                        .Num(0, 2)
                                                        .Num(s.updateFreq, 4)
                                                        .Num(0, 4)
                                                        .Num(0, 4)
                                                        .Out()));
            e.push_back(ElementBytes(E_ACNR, PeerWriter()
                                                 .Num(s.acnrId, 8)
                                                 .Field("", 6)
                                                 .Field("", kSsid)
                                                 .Num(0, 2)
                                                 .Num(0, 1)
                                                 .Num(0, 1)
                                                 .Field(s.acnrText, kText)
                                                 .Out()));
            if (!s.picture.empty()) e.push_back(ElementBytes(E_LARGE, PicturePayload(s.picture)));
        }
        return Body(e, 1);
    }
    case 8018: {
        PeerWriter list;
        list.Num(s.nearby.size(), 2).Num(s.maxDistance, 2);
        for (uint32_t id : s.nearby) list.Num(id, 4);
        e.push_back(ElementBytes(E_USERS_LIST, list.Out()));
        e.push_back(
            ElementBytes(E_KEY_STAMPS, PeerWriter().Num(s.privateKeysStamp, 8).Num(s.publicKeysStamp, 8).Out()));
        const unsigned notifications = NotificationCount(s);
        if (notifications) {
            PeerWriter pending;
            for (unsigned i = 0; i < notifications; ++i) pending.Num(1001 + i, 4);
            e.push_back(ElementBytes(E_PENDING, pending.Out()));
            if (!s.spots.empty()) {
                PeerWriter spots;
                for (uint64_t id : s.spots) spots.Num(id, 8);
                e.push_back(ElementBytes(E_SPOTS, spots.Out()));
            }
            for (const SCapPeerAccessRequest& q : s.accessRequests)
                e.push_back(
                    ElementBytes(E_ACCESS_REQUEST,
                                 PeerWriter().Num(q.user, 4).Field(q.nick, kNick).Raw(q.text.substr(0, kText)).Out()));
            for (const SCapPeerAccessAnswer& a : s.accessAnswers)
                e.push_back(ElementBytes(E_ACCESS_ANSWER,
                                         PeerWriter().Num(a.user, 4).Field(a.nick, kNick).Num(a.granted, 1).Out()));
            if (!s.notes.empty()) e.push_back(ElementBytes(E_NOTES, std::string(s.notes.begin(), s.notes.end())));
            if (s.loginTwice) e.push_back(ElementBytes(E_LOGIN_TWICE, ""));
        }
        for (const SCapPeerMessage& m : s.messages) {
            e.push_back(
                ElementBytes(E_MESSAGE_NOTE, PeerWriter().Num(m.msgId, 4).Num(m.type, 1).Field(m.text, kText).Out()));
            SCapPeerUser sender;
            sender.id = m.sender;
            if (const SCapPeerUser* u = FindUser(s, m.sender)) sender = *u;
            e.push_back(ElementBytes(E_LOCATION, LocationPayload(sender)));
            e.push_back(ElementBytes(E_LARGE, PicturePayload(sender.large)));
        }
        return Body(e, 1);
    }
    case 8021:
        return Body({ElementBytes(E_REG_RESULT, PeerWriter().Num(s.regSuccess, 1).Num(s.regExists, 1).Out())}, 1);
    case 8015:
        // The client confirmed the notifications it received.
        if (s.result == 0 && !Ids(r.Field("pending")).empty()) {
            s.spots.clear();
            s.accessRequests.clear();
            s.accessAnswers.clear();
            s.notes.clear();
            s.loginTwice = false;
        }
        return Body({ElementBytes(E_RESULT, PeerWriter().Num(s.result, 1).Out())}, 1);
    case 8020: {
        if (s.result == 0) {
            const std::vector<uint32_t> ids = Ids(r.Field("messageIds"));
            const std::set<uint32_t> confirmed(ids.begin(), ids.end());
            s.messages.erase(std::remove_if(s.messages.begin(), s.messages.end(),
                                            [&](const SCapPeerMessage& m) { return confirmed.count(m.msgId) != 0; }),
                             s.messages.end());
        }
        return Body({ElementBytes(E_RESULT, PeerWriter().Num(s.result, 1).Out())}, 1);
    }
    case 8023:
    case 8017: return Body({ElementBytes(E_RESULT, PeerWriter().Num(s.result, 1).Out())}, 1);
    case 8006:
        for (uint32_t id : Ids(r.Field("ids"))) {
            const SCapPeerUser* u = FindUser(s, id);
            if (!u) continue;
            e.push_back(ElementBytes(E_USER_INFO, UserInfoPayload(*u, 0)));
            if (!u->icon.empty()) e.push_back(ElementBytes(E_ICON, PicturePayload(u->icon)));
            if (!u->large.empty()) e.push_back(ElementBytes(E_LARGE, PicturePayload(u->large)));
        }
        return Body(e, 1);
    case 8007: {
        std::stringstream in(r.Field("aps"));
        for (std::string item; std::getline(in, item, ',');) {
            const uint64_t ap = std::stoull(item.substr(0, item.find('/')));
            for (const SCapPeerUser& u : s.users) {
                if (u.ownedAp != ap || ap == 0) continue;
                e.push_back(ElementBytes(E_USER_INFO, UserInfoPayload(u, ap)));
                if (!u.icon.empty()) e.push_back(ElementBytes(E_ICON, PicturePayload(u.icon)));
                if (!u.large.empty()) e.push_back(ElementBytes(E_LARGE, PicturePayload(u.large)));
                break;
            }
        }
        return Body(e, 1);
    }
    case 8025: {
        std::stringstream in(r.Field("requests"));
        for (std::string item; std::getline(in, item, ',');) {
            const size_t slash = item.find('/');
            const SCapPeerUser* u = FindUser(s, static_cast<uint32_t>(std::stoul(item.substr(0, slash))));
            if (!u) continue;
            e.push_back(ElementBytes(E_LOCATION, LocationPayload(*u)));
            if (item.substr(slash + 1) == "1") {
                if (!u->icon.empty()) e.push_back(ElementBytes(E_ICON, PicturePayload(u->icon)));
                if (!u->large.empty()) e.push_back(ElementBytes(E_LARGE, PicturePayload(u->large)));
            }
        }
        return Body(e, 4);
    }
    default: return std::string();
    }
}

std::string ReplyHeader(const SCapPeerRequest& r, uint16_t type, uint32_t session, size_t payload) {
    return PeerWriter()
        .Num(kMark, 1)
        .Num(r.clientId, 4)
        .Num(r.userId, 4)
        .Num(0, 8)
        .Num(r.headerByte, 1)
        .Num(2, 1)
        .Num(3, 4)
        .Num(session, 4)
        .Num(5, 1)
        .Num(6, 4)
        .Num(7, 4)
        .Num(type, 2)
        .Num(payload, 4)
        .Out();
}

// Reads what the socket brings before the deadline; false when it closed or
// the time ran out first.
bool ReadMore(int fd, std::string& into) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return false;
    char buffer[16384];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
}

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const std::pair<CapPeer::EFault, const char*> kFaultNames[] = {
    {CapPeer::EFault::None, "none"},          {CapPeer::EFault::Short, "short"},
    {CapPeer::EFault::Mark, "mark"},          {CapPeer::EFault::Session, "session"},
    {CapPeer::EFault::Type, "type"},          {CapPeer::EFault::ExtraByte, "extra"},
    {CapPeer::EFault::LyingLength, "length"}, {CapPeer::EFault::Undecodable, "undecodable"},
    {CapPeer::EFault::Fault, "fault"},        {CapPeer::EFault::String, "string"},
    {CapPeer::EFault::HttpError, "http"},     {CapPeer::EFault::Drop, "drop"},
    {CapPeer::EFault::Hold, "hold"},
};

}  // namespace

std::string SCapPeerRequest::Field(const std::string& name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return std::string();
}

std::string SCapPeerRequest::Describe() const {
    std::string out = std::to_string(type);
    for (const auto& [key, value] : fields) out += "|" + key + "=" + value;
    if (!fault.empty()) out += "|fault=" + fault;
    return out;
}

std::string CapPeer::FaultName(EFault fault) {
    for (const auto& [f, name] : kFaultNames)
        if (f == fault) return name;
    return "none";
}

CapPeer::CapPeer() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, kAddress, &a.sin_addr);
    socklen_t len = sizeof a;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 64) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        m_listen = fd;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    } else if (fd >= 0) {
        close(fd);
    }
}

CapPeer::~CapPeer() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_listen >= 0) {
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    // No new connection threads once the accept loop has ended.
    for (std::thread& t : m_connections) t.join();
}

void CapPeer::SetIds(uint32_t clientId, uint32_t userId, uint32_t sessionId) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_clientId = clientId;
    m_userId = userId;
    m_sessionId = sessionId;
}

void CapPeer::LearnIds() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_learnIds = true;
}

void CapPeer::OnRegistered(std::function<void(const std::string&)> learn) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_onRegistered = std::move(learn);
}

void CapPeer::SetScript(const SCapPeerScript& script) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_script = script;
}

SCapPeerScript CapPeer::Script() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_script;
}

void CapPeer::Spoil(EFault fault, unsigned count) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_fault = fault;
    m_faultCount = count;
}

void CapPeer::SetCookie(const std::string& cookie) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_cookie = cookie;
}

void CapPeer::Release() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_releases;
    }
    m_changed.notify_all();
}

unsigned CapPeer::Held() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_held;
}

bool CapPeer::WaitForHeld(unsigned count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_held >= count; });
}

std::vector<SCapPeerRequest> CapPeer::Requests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_requests;
}

void CapPeer::ClearRequests() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_requests.clear();
}

bool CapPeer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

std::string CapPeer::Control(const std::string& line) {
    std::stringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "spoil") {
        std::string name;
        unsigned count = 0;
        in >> name >> count;
        for (const auto& [fault, text] : kFaultNames) {
            if (name != text) continue;
            Spoil(fault, count);
            return "ok";
        }
        return "unknown fault " + name;
    }
    if (verb == "release") {
        Release();
        return "ok";
    }
    if (verb == "ids") {
        uint32_t client = 0, user = 0, session = 0;
        if (!(in >> client >> user >> session)) return "bad ids";
        SetIds(client, user, session);
        return "ok";
    }
    if (verb == "learn") {
        LearnIds();
        return "ok";
    }
    if (verb == "guest") {
        int guest = -1;
        if (!(in >> guest) || (guest != 0 && guest != 1)) return "bad guest";
        SCapPeerScript script = Script();
        script.guest = guest == 1;
        SetScript(script);
        return "ok";
    }
    if (verb == "requests") {
        std::string out;
        for (const SCapPeerRequest& r : Requests()) out += r.Describe() + "\n";
        return out;
    }
    return "unknown control " + verb;
}

void CapPeer::Serve() {
    for (;;) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping) {
            if (fd >= 0) close(fd);
            return;
        }
        if (fd < 0) continue;
        // Join the connections that have ended, so a long run does not keep a stack per request.
        for (const std::thread::id id : m_finished) {
            for (auto t = m_connections.begin(); t != m_connections.end(); ++t) {
                if (t->get_id() != id) continue;
                t->join();
                m_connections.erase(t);
                break;
            }
        }
        m_finished.clear();
        m_connections.emplace_back([this, fd] {
            Handle(fd);
            std::lock_guard<std::mutex> done(m_lock);
            m_finished.push_back(std::this_thread::get_id());
        });
    }
}

void CapPeer::Handle(int fd) {
    // The request's head, then its body by its length.
    std::string data;
    if (!ReadMore(fd, data)) {
        close(fd);
        return;
    }
    if (static_cast<uint8_t>(data[0]) == kKeysMark) {
        HandleKeys(fd, data);
        return;
    }
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > 65536 || !ReadMore(fd, data)) {
            close(fd);
            return;
        }
    }
    const std::string head = Lower(data.substr(0, headEnd));
    size_t contentLength = 0;
    const size_t at = head.find("\r\ncontent-length:");
    if (at != std::string::npos) contentLength = std::stoul(head.substr(at + 17));
    if (head.find("\r\nexpect: 100-continue") != std::string::npos) SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    std::string body = data.substr(headEnd + 4);
    while (body.size() < contentLength && contentLength <= (64u << 20)) {
        if (!ReadMore(fd, body)) {
            close(fd);
            return;
        }
    }
    body.resize(std::min(body.size(), contentLength));
    const std::string target = head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1);

    std::string status = "200 OK";
    std::string reply;
    if (target == kControlPath) {
        reply = Control(body);
    } else if (target != Lower(kPath)) {
        status = "404 Not Found";
    } else {
        EFault fault = EFault::None;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_faultCount) {
                fault = m_fault;
                --m_faultCount;
            }
            if (fault == EFault::Hold) {
                ++m_held;
                m_changed.notify_all();
                const uint64_t releases = m_releases;
                m_changed.wait(hold, [&] { return m_stopping || m_releases != releases; });
                --m_held;
            }
        }
        if (fault == EFault::Drop) {
            close(fd);
            return;
        }
        SAnswer answer = Answer(body);
        reply = answer.reply;
        if (answer.request.fault.empty() && answer.request.type == kRegisterUser) {
            std::function<void(const std::string&)> learn;
            bool registered = false;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                learn = m_onRegistered;
                registered = m_script.regSuccess;
            }
            if (learn && registered) learn(answer.request.Field("userName"));
        }
        // A request the peer refused keeps its fault whatever the spoiling.
        if (!answer.request.fault.empty() && fault != EFault::HttpError) fault = EFault::None;
        switch (fault) {
        case EFault::Fault: reply = FaultReply("spoiled on purpose"); break;
        case EFault::String: reply = hes::Reply(hes::Str("not a binary")); break;
        case EFault::HttpError:
            // As a server's container answers a failure: a page, no reply.
            status = "500 Internal Server Error";
            reply = "<html><body><h1>500 Internal Server Error</h1></body></html>";
            break;
        case EFault::None:
        case EFault::Hold:
        case EFault::Drop: break;
        default: {
            // The packet inside the binary reply, spoiled.
            const SCapPeerRequest& r = answer.request;
            std::string payload = answer.payload;
            uint16_t type = r.type;
            uint32_t session = r.sessionId;
            size_t announced = payload.size();
            if (fault == EFault::Session) ++session;
            if (fault == EFault::Type) type = type == 8018 ? 8022 : 8018;
            if (fault == EFault::Undecodable) payload = std::string(1, '\x05'), announced = 1;
            if (fault == EFault::LyingLength) ++announced;
            std::string packet = ReplyHeader(r, type, session, announced) + payload;
            if (fault == EFault::Mark) packet[0] = 28;
            if (fault == EFault::Short) packet.resize(41);
            if (fault == EFault::ExtraByte) packet += '\0';
            reply = BinaryReply(packet);
            break;
        }
        }
    }
    std::string cookie;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_cookie.empty()) cookie = "Set-Cookie: " + m_cookie + "\r\n";
    }
    SendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\n" + cookie +
                    "Content-Length: " + std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
    shutdown(fd, SHUT_WR);
    char drain[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 1000) > 0 && recv(fd, drain, sizeof drain, 0) > 0) {
    }
    close(fd);
}

void CapPeer::SetKeysReply(uint16_t tableType, const SCapPeerKeysReply& reply) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (tableType == 1 || tableType == 2) m_keysReplies[tableType - 1] = reply;
}

std::vector<SCapPeerKeyRequest> CapPeer::KeyRequests() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_keyRequests;
}

bool CapPeer::WaitForKeyRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_keyRequests.size() >= count; });
}

bool CapPeer::WaitForKeysHeld(unsigned count, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_keysHeld >= count; });
}

std::string CapPeer::KeysReplyBytes(const SCapPeerKeyRequest& request, const SCapPeerKeysReply& reply) {
    using EForm = SCapPeerKeysReply::EForm;
    uint64_t count = reply.entries.size();
    if (reply.form == EForm::CountBeyondBlock) ++count;
    const std::string counts = PeerWriter().Num(reply.stamp, 8).Num(count, 4).Out();
    PeerWriter block;
    block.Raw(counts);
    for (const SCapPeerKeyEntry& e : reply.entries) block.Num(e.id, 4).Field(e.key, 64).Num(e.operation, 1);
    uint64_t announced = block.Out().size();
    if (reply.form == EForm::ZeroLength) announced = 0;
    if (reply.form == EForm::Oversize) announced = kKeysMaxBlock + 1;
    uint16_t type = request.tableType;
    if (reply.form == EForm::Type) type = type == 1 ? 2 : 1;
    const uint32_t session = request.sessionId + (reply.form == EForm::Session ? 1 : 0);
    std::string bytes = PeerWriter()
                            .Num(reply.form == EForm::Mark ? kMark : kKeysMark, 1)
                            .Num(request.clientId, 4)
                            .Num(request.userId, 4)
                            .Num(0, 8)
                            .Num(0, 1)
                            .Num(2, 1)
                            .Num(3, 4)
                            .Num(session, 4)
                            .Num(5, 1)
                            .Num(6, 4)
                            .Num(7, 4)
                            .Num(type, 2)
                            .Num(announced, 4)
                            .Raw(counts)
                            .Out();
    if (reply.form == EForm::ZeroLength || reply.form == EForm::Oversize) return bytes;
    bytes += block.Out();
    if (reply.form == EForm::CutShort) bytes.resize(bytes.size() - 10);
    return bytes;
}

void CapPeer::HandleKeys(int fd, std::string data) {
    using EForm = SCapPeerKeysReply::EForm;
    SCapPeerKeyRequest r;
    while (data.size() < kKeysRequestSize) {
        if (!ReadMore(fd, data)) {
            r.fault = "request cut at " + std::to_string(data.size());
            break;
        }
    }
    SCapPeerKeysReply reply;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (r.fault.empty()) {
            try {
                // The fixed fields in order, as the HTTP side checks its header.
                if (data.size() > kKeysRequestSize) throw SProtocolError{"bytes after the request"};
                PeerReader in(data, 0, kKeysRequestSize);
                in.Num(1, "mark");
                CheckIdsAndFixedFields(in, m_clientId, m_userId, m_sessionId, r, [](uint8_t headerByte) {
                    if (headerByte != 0) throw SProtocolError{"header field header byte"};
                });
                r.tableType = static_cast<uint16_t>(in.Num(2, "table type"));
                if (r.tableType != 1 && r.tableType != 2) throw SProtocolError{"header field table type"};
                if (in.Num(4, "length") != 8) throw SProtocolError{"header field length"};
                r.stamp = in.Num(8, "stamp");
                reply = m_keysReplies[r.tableType - 1];
            } catch (const SProtocolError& error) {
                r.fault = error.what;
            }
        }
        m_keyRequests.push_back(r);
        if (r.fault.empty() && reply.form == EForm::Silent) {
            ++m_keysHeld;
            m_changed.notify_all();
            const uint64_t releases = m_releases;
            std::unique_lock<std::mutex> held(m_lock, std::adopt_lock);
            m_changed.wait(held, [&] { return m_stopping || m_releases != releases; });
            --m_keysHeld;
            held.release();
        }
        m_changed.notify_all();
    }
    if (r.fault.empty() && reply.form != EForm::Silent) {
        const std::string bytes = KeysReplyBytes(r, reply);
        if (reply.form != EForm::Drip) {
            SendAll(fd, bytes);
        } else {
            // One byte a second until all went, the client left or the peer stops.
            for (char byte : bytes) {
                if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
                std::unique_lock<std::mutex> hold(m_lock);
                if (m_changed.wait_for(hold, std::chrono::seconds(1), [&] { return m_stopping; })) break;
            }
        }
    }
    shutdown(fd, SHUT_WR);
    close(fd);
}

CapPeer::SAnswer CapPeer::Answer(const std::string& call) {
    SAnswer answer;
    std::lock_guard<std::mutex> hold(m_lock);
    try {
        const std::string packet = ReadCall(call);
        if (m_learnIds) LearnFromConnect(packet, m_clientId, m_userId, m_sessionId);
        CheckHeader(packet, m_clientId, m_userId, m_sessionId, answer.request);
        DecodeBody(packet, answer.request);
        answer.payload = ReplyBody(m_script, answer.request);
        answer.reply = BinaryReply(
            ReplyHeader(answer.request, answer.request.type, answer.request.sessionId, answer.payload.size()) +
            answer.payload);
    } catch (const SProtocolError& error) {
        answer.request.fault = error.what;
        answer.reply = FaultReply(error.what);
    } catch (const std::exception& error) {
        answer.request.fault = error.what();
        answer.reply = FaultReply(error.what());
    }
    m_requests.push_back(answer.request);
    m_changed.notify_all();
    return answer;
}

}  // namespace zuvo::test
