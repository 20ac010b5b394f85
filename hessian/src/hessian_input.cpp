#include "hessian_input.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "io_exception.h"
#include "string_input_stream.h"

namespace hessian {

using namespace wrappers;
using exceptions::io_exception;

hessian_input::hessian_input(input_stream* stream)
    : m_stream(stream), m_buffer(dynamic_cast<string_input_stream*>(stream)) {}

hessian_input::~hessian_input() { delete m_stream; }

void hessian_input::free_tree(Object* object) {
    if (object == nullptr) return;
    if (auto* list = dynamic_cast<List*>(object)) {
        for (Object* element : list->m_values) free_tree(element);
    } else if (auto* map = dynamic_cast<Map*>(object)) {
        for (auto& entry : map->m_values) free_tree(entry.second);
    }
    delete object;
}

namespace {

// What the reader has built but not yet handed out: freed, elements and
// all, when reading fails on the way.
struct TreeDeleter {
    void (*free)(Object*);
    void operator()(Object* object) const { free(object); }
};
using OwnedTree = std::unique_ptr<Object, TreeDeleter>;

}  // namespace

inline int hessian_input::read_byte() {
    if (m_buffer != nullptr) return m_buffer->read();
    if (m_pending >= 0) {
        const int tag = m_pending;
        m_pending = -1;
        return tag;
    }
    if (m_stream == nullptr) throw io_exception("hessian_input: no input stream");
    return m_stream->read();
}

void hessian_input::unread_tag(int tag) {
    if (m_buffer != nullptr) {
        --m_buffer->m_position;
    } else {
        m_pending = tag;
    }
}

void hessian_input::expected(const char* what, int tag) {
    std::string text = "expected ";
    text += what;
    text += " at ";
    text += static_cast<char>(tag);
    throw io_exception(std::move(text));
}

int32_t hessian_input::read_int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint32_t>(read_byte());
    return static_cast<int32_t>(v);
}

int64_t hessian_input::read_int64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<uint64_t>(read_byte());
    return static_cast<int64_t>(v);
}

namespace {

[[noreturn]] void BadUtf8() { throw io_exception("bad utf-8 encoding"); }

}  // namespace

size_t hessian_input::read_text_length() {
    const size_t count = static_cast<size_t>(read_byte()) << 8 | static_cast<size_t>(read_byte());
    // Every character takes at least one byte: a count beyond the bytes
    // left is refused before anything is allocated.
    if (m_buffer != nullptr && count > m_buffer->m_length - m_buffer->m_position) {
        string_input_stream::throw_past_end();
    }
    return count;
}

void hessian_input::read_chars(char* out, size_t count) {
    // Each character is one to three bytes of UTF-8 and is kept as the low
    // 8 bits of its code (Latin-1 up to U+00FF): one byte out per character.
    if (m_buffer == nullptr) {
        for (size_t i = 0; i < count; ++i) {
            int lead = read_byte();
            if (lead < 0x80) {
                out[i] = static_cast<char>(lead);
            } else if ((lead & 0xE0) == 0xC0) {
                out[i] = static_cast<char>(((lead & 0x1F) << 6) | (read_byte() & 0x3F));
            } else if ((lead & 0xF0) == 0xE0) {
                int second = read_byte();
                int third = read_byte();
                out[i] = static_cast<char>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
            } else {
                BadUtf8();
            }
        }
        return;
    }
    string_input_stream& in = *m_buffer;
    const auto* data = reinterpret_cast<const unsigned char*>(in.m_bytes);
    const unsigned char* p = data + in.m_position;
    const unsigned char* const end = data + in.m_length;
    if (count > static_cast<size_t>(end - p)) string_input_stream::throw_past_end();
    // Plain ASCII, the usual case, is found eight bytes at a time and taken
    // in one piece.
    size_t ascii = 0;
    for (; count - ascii >= 8; ascii += 8) {
        uint64_t word;
        std::memcpy(&word, p + ascii, sizeof word);
        if (word & 0x8080808080808080ull) break;
    }
    while (ascii < count && p[ascii] < 0x80) ++ascii;
    std::memcpy(out, p, ascii);
    p += ascii;
    for (size_t i = ascii; i < count; ++i) {
        if (p >= end) string_input_stream::throw_past_end();
        unsigned lead = *p++;
        if (lead < 0x80) {
            out[i] = static_cast<char>(lead);
        } else if ((lead & 0xE0) == 0xC0) {
            if (end - p < 1) string_input_stream::throw_past_end();
            out[i] = static_cast<char>(((lead & 0x1F) << 6) | (p[0] & 0x3F));
            p += 1;
        } else if ((lead & 0xF0) == 0xE0) {
            if (end - p < 2) string_input_stream::throw_past_end();
            out[i] = static_cast<char>(((lead & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else {
            in.m_position = static_cast<size_t>(p - data);
            BadUtf8();
        }
    }
    in.m_position = static_cast<size_t>(p - data);
}

void hessian_input::read_string_body(std::string& out) {
    const size_t count = read_text_length();
    out.resize(count);
    read_chars(out.data(), count);
}

template <class Text>
Object* hessian_input::read_text() {
    // One allocation for the value and its text, which follows it.
    const size_t count = read_text_length();
    void* block = ::operator new(sizeof(Text) + count);
    Text* text = ::new (block) Text(static_cast<char*>(block) + sizeof(Text), count);
    std::unique_ptr<Object> owned(text);  // freed if the text is malformed
    read_chars(static_cast<char*>(block) + sizeof(Text), count);
    return owned.release();
}

std::string hessian_input::read_tagged_string() {
    int tag = read_byte();
    if (tag != 'S') expected("string", tag);
    std::string text;
    read_string_body(text);
    return text;
}

void hessian_input::expect_reply_start() {
    int tag = read_byte();
    if (tag != 'r') expected("hessian reply", tag);
    read_byte();  // the version, not checked
    read_byte();
}

void hessian_input::expect_reply_end() {
    int tag = read_byte();
    if (tag != 'z') expected("end of reply", tag);
}

Object* hessian_input::readObject() { return read_tagged(read_byte(), 0); }

Object* hessian_input::read_tagged(int tag, int depth) {
    switch (tag) {
    case 'N': return new Null();
    case 'T': return new Boolean(true);
    case 'F': return new Boolean(false);
    case 'I': return new Integer(read_int32());
    case 'L': return new Long(read_int64());
    case 'd': return new Date(read_int64());
    case 'D': {
        uint64_t bits = static_cast<uint64_t>(read_int64());
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return new Double(value);
    }
    case 'S': return read_text<String>();
    case 'X': return read_text<Xml>();
    case 'B':
    case 'b': return read_binary(tag);
    case 'V': return read_list(depth + 1);
    case 'M': return read_map(depth + 1);
    case 'R': return new Ref(read_int32());
    case 'f': return read_fault(depth);
    default: {
        std::string text = "hessian_input::readObject(): tag ";
        text += static_cast<char>(tag);
        text += " cannot be handled";
        throw io_exception(std::move(text));
    }
    }
}

Object* hessian_input::read_binary(int tag) {
    std::string bytes;
    auto readChunk = [&] {
        const size_t length = static_cast<size_t>(read_byte()) << 8 | static_cast<size_t>(read_byte());
        if (m_buffer != nullptr) {
            string_input_stream& in = *m_buffer;
            if (length > in.m_length - in.m_position) string_input_stream::throw_past_end();
            bytes.append(in.m_bytes + in.m_position, length);
            in.m_position += length;
        } else {
            for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(read_byte()));
        }
    };
    while (tag == 'b') {
        readChunk();
        tag = read_byte();
    }
    if (tag != 'B') expected("bytes", tag);
    readChunk();
    return new Binary(std::move(bytes));
}

namespace {

[[noreturn]] void TooDeep() {
    throw io_exception("hessian_input::readObject(): lists and maps nested deeper than " +
                       std::to_string(hessian_input::max_depth));
}

}  // namespace

Object* hessian_input::read_list(int depth) {
    if (depth > max_depth) TooDeep();
    int tag = read_byte();
    // The type and the length may come first, in any order; neither is kept.
    for (;; tag = read_byte()) {
        if (tag == 't') {
            std::string type;
            read_string_body(type);
        } else if (tag == 'l') {
            read_int32();
        } else {
            break;
        }
    }
    struct Elements {
        List::list_type items;
        ~Elements() {
            for (Object* item : items) free_tree(item);
        }
    } elements;
    for (; tag != 'z'; tag = read_byte()) {
        OwnedTree item(read_tagged(tag, depth), TreeDeleter{&free_tree});
        elements.items.push_back(item.get());
        item.release();
    }
    // The list takes the elements; what is left to free is then empty.
    return new List(std::move(elements.items));
}

Object* hessian_input::read_map(int depth) {
    if (depth > max_depth) TooDeep();
    int tag = read_byte();
    for (; tag == 't'; tag = read_byte()) {
        std::string type;
        read_string_body(type);
    }
    struct Entries {
        Map::map_type items;
        ~Entries() {
            for (auto& entry : items) free_tree(entry.second);
        }
    } entries;
    for (; tag != 'z'; tag = read_byte()) {
        std::string key;
        if (tag == 'S') {
            read_string_body(key);
        } else if (tag != 'N') {  // "N" is the empty key
            expected("string", tag);
        }
        OwnedTree value(read_tagged(read_byte(), depth), TreeDeleter{&free_tree});
        // A repeated key keeps its first value; the later one is dropped.
        if (entries.items.emplace(std::move(key), value.get()).second) value.release();
    }
    return new Map(std::move(entries.items));
}

Object* hessian_input::read_fault(int depth) {
    // Key, code, key, message, then key and detail; the keys' texts are not
    // checked. A fault without detail (written so when there is none) ends
    // after the message: the "z" that follows closes the reply or the list
    // around the fault, and is left for it.
    read_tagged_string();
    std::string code = read_tagged_string();
    read_tagged_string();
    std::string message = read_tagged_string();
    int tag = read_byte();
    if (tag == 'z') {
        unread_tag(tag);
    } else {
        if (tag != 'S') expected("string", tag);
        std::string key;
        read_string_body(key);
        tag = read_byte();
        if (tag == 'M') {
            OwnedTree detail(read_map(depth + 1), TreeDeleter{&free_tree});  // read and dropped
        } else if (tag != 'N') {
            expected("map", tag);
        }
    }
    // The servers put the code in the message, closed by "]".
    size_t bracket = message.find(']');
    if (bracket != std::string::npos) {
        code = message.substr(0, bracket);
        message.erase(0, bracket + 1);
    }
    return new Fault(code, message);
}

}  // namespace hessian
