// The records the browser control and its web-host program exchange over
// their socket pair. Each record is a frame: its payload's length (4 bytes,
// little-endian, at most kMaxFrame) and the payload: one byte naming the
// record, then its fields in order, each an unsigned 32-bit number (4 bytes,
// little-endian) or a text (its byte count as such a number, then UTF-8).
// A frame over the limit, an unknown record or a record whose fields do not
// fill its payload exactly is dropped by the reader (the stream stays in
// step: the length says where the next frame starts).
//
// This header stands alone (the standard library only): the host program,
// which links nothing of the platform, uses it as the control does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::webhost {

inline constexpr uint32_t kMaxFrame = 1u << 20;  // 1 MiB: a snapshot of a page fits below it

// Records from the control to the host.
enum class Command : uint8_t {
    // url, flags (the Navigate flags), headers (CR LF separated lines), and
    // for a local page (a file: url) the page's bytes as the control read
    // them: a host started by root runs as another user, who may not read
    // the product's folders.
    Navigate = 1,
    Stop = 2,      //
    Silent = 3,    // 0 or 1: no dialog boxes of the page (alerts, prompts)
    Place = 4,     // x, y, width, height, visible (0 or 1)
    Cookie = 5,    // request id: answered by CookieText
    Location = 6,  // request id: answered by LocationText
    Answer = 7,    // request id of a BeforeNavigate or NewWindow, verdict (kGo or kCancel)
    Quit = 8,      //
    Click = 9,     // x, y, button (1 left, 3 right): a synthetic click for tests (offscreen pages)
};

// Records from the host to the control.
enum class Event : uint8_t {
    Ready = 101,             // process id, window id of the page's plug (0 when offscreen)
    BeforeNavigate = 102,    // request id, url, the starting document's url, top level (0 or 1)
    NavigateComplete = 103,  // url
    DocumentComplete = 104,  // url
    DownloadComplete = 105,  //
    NavigateError = 106,     // url, status (an HTTP status, or an INET_E_ code)
    NewWindow = 107,         // request id, url, the starting document's url
    Title = 108,             // text
    CookieText = 109,        // request id, found (0 or 1), text
    LocationText = 110,      // request id, url
    Snapshot = 111,          // width, height, PNG bytes (as a text field)
};

inline constexpr uint32_t kGo = 0;
inline constexpr uint32_t kCancel = 1;

// The status of a navigation that never reached a server (refused,
// unreachable, name not found): the moniker layer's "resource not found".
inline constexpr uint32_t kStatusNotFound = 0x800C0005u;
// The status when the host went away during the navigation.
inline constexpr uint32_t kStatusHostGone = 0x800C0007u;

// Builds one frame.
class RecordWriter {
public:
    explicit RecordWriter(uint8_t type) { m_bytes.assign(4, 0), m_bytes.push_back(type); }
    RecordWriter& Number(uint32_t value) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
        return *this;
    }
    RecordWriter& Text(std::string_view text) {
        Number(static_cast<uint32_t>(text.size()));
        m_bytes.append(text.data(), text.size());
        return *this;
    }
    // The whole frame, its length filled in.
    const std::string& Frame() {
        uint32_t length = static_cast<uint32_t>(m_bytes.size() - 4);
        for (int i = 0; i < 4; ++i) m_bytes[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFFu);
        return m_bytes;
    }

private:
    std::string m_bytes;
};

// Reads the fields of one payload in place (the payload must outlive the
// reader); every read after a failed one fails.
class RecordReader {
public:
    explicit RecordReader(std::string_view payload) : m_rest(payload) {
        if (m_rest.empty()) m_ok = false;
        else {
            m_type = static_cast<uint8_t>(m_rest[0]);
            m_rest.remove_prefix(1);
        }
    }
    uint8_t Type() const { return m_type; }
    uint32_t Number() {
        if (!m_ok || m_rest.size() < 4) return Fail();
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(m_rest[static_cast<size_t>(i)])) << (8 * i);
        m_rest.remove_prefix(4);
        return v;
    }
    std::string Text() {
        uint32_t n = Number();
        if (!m_ok || m_rest.size() < n) {
            Fail();
            return {};
        }
        std::string out(m_rest.substr(0, n));
        m_rest.remove_prefix(n);
        return out;
    }
    // Every field was there and nothing is left over.
    bool Done() const { return m_ok && m_rest.empty(); }

private:
    uint32_t Fail() {
        m_ok = false;
        return 0;
    }
    std::string_view m_rest;
    uint8_t m_type = 0;
    bool m_ok = true;
};

// Cuts frames out of the bytes received so far. Next gives each whole
// payload in turn; a frame over kMaxFrame is skipped as its bytes arrive
// (`oversized` counts them).
class FrameSplitter {
public:
    void Feed(const char* data, size_t size) { m_buffer.append(data, size); }
    std::optional<std::string> Next() {
        for (;;) {
            if (m_skip > 0) {
                size_t n = std::min<size_t>(m_skip, m_buffer.size());
                m_buffer.erase(0, n);
                m_skip -= n;
                if (m_skip > 0) return std::nullopt;
            }
            if (m_buffer.size() < 4) return std::nullopt;
            uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length |= static_cast<uint32_t>(static_cast<uint8_t>(m_buffer[static_cast<size_t>(i)])) << (8 * i);
            if (length > kMaxFrame) {
                ++oversized;
                m_buffer.erase(0, 4);
                m_skip = length;
                continue;
            }
            if (m_buffer.size() < 4 + static_cast<size_t>(length)) return std::nullopt;
            std::string payload = m_buffer.substr(4, length);
            m_buffer.erase(0, 4 + static_cast<size_t>(length));
            return payload;
        }
    }
    size_t oversized = 0;

private:
    std::string m_buffer;
    size_t m_skip = 0;
};

}  // namespace zuvo::webhost
