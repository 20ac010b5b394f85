#include "hessian_output.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "HessianClassNames.h"
#include "io_exception.h"

namespace hessian {

using namespace wrappers;

namespace {

// Binary values are cut into chunks of this size: every chunk but the last
// is written with "b", the last with "B".
constexpr size_t kBinaryChunk = 32768;
// A length is written in two bytes: longer texts have no 1.0 form here.
constexpr size_t kMaxTextLength = 0xFFFF;

enum class Kind { Binary, Boolean, Date, Double, Integer, List, Long, Map, Null, Ref, String, Xml, Unknown };

// The writer's choice by class name, in the order its table tests them.
Kind KindOf(const char* name) {
    // Our own constructors' names first, by pointer: the common case costs
    // no text comparison.
    namespace n = class_names;
    if (name == n::kString) return Kind::String;
    if (name == n::kInteger) return Kind::Integer;
    if (name == n::kLong) return Kind::Long;
    if (name == n::kBinary) return Kind::Binary;
    if (name == n::kList) return Kind::List;
    if (name == n::kMap) return Kind::Map;
    if (name == n::kNull) return Kind::Null;
    // Any other pointer: by its text, a NUL-terminated literal.
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
    switch (name[0]) {
    case 'B':
        if (is("Binary")) return Kind::Binary;
        if (is("Boolean")) return Kind::Boolean;
        break;
    case 'D':
        if (is("Date")) return Kind::Date;
        if (is("Double")) return Kind::Double;
        break;
    case 'I':
        if (is("Integer")) return Kind::Integer;
        break;
    case 'L':
        if (is("List")) return Kind::List;
        if (is("Long")) return Kind::Long;
        break;
    case 'M':
        if (is("Map")) return Kind::Map;
        break;
    case 'N':
        if (is("Null")) return Kind::Null;
        break;
    case 'R':
        if (is("Ref") || is("Remote")) return Kind::Ref;
        break;
    case 'S':
        if (is("String")) return Kind::String;
        break;
    case 'X':
        if (is("Xml")) return Kind::Xml;
        break;
    default: break;
    }
    return Kind::Unknown;
}

void Put16(std::string& out, size_t v) {
    const char b[2] = {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    out.append(b, 2);
}

void Put32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

void Put64(std::string& out, uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (56 - 8 * i));
    out.append(b, 8);
}

[[noreturn]] __attribute__((noinline)) void ThrowTooLong(const char* what, size_t size) {
    throw exceptions::io_exception(std::string("hessian_output: ") + what + " of " + std::to_string(size) +
                                   " characters is longer than the 65535 a length can give");
}

// The first byte above 0x7F from p on, or end; eight bytes at a time.
const unsigned char* FindHigh(const unsigned char* p, const unsigned char* end) {
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ull) break;
    }
    while (p != end && *p < 0x80) ++p;
    return p;
}

// A text goes out as Hessian text: a tag, its length in characters, and
// each character in UTF-8. Our texts are 8-bit, each byte the character of
// the same value (the reader maps characters up to U+00FF back to those
// bytes), so ASCII is unchanged and a byte above 0x7F takes two bytes.
void PutText(std::string& out, char tag, std::string_view text, const char* what = "a text") {
    if (text.size() > kMaxTextLength) ThrowTooLong(what, text.size());
    const char head[3] = {tag, static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)};
    out.append(head, 3);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    for (const unsigned char* high = FindHigh(p, end); high != end; high = FindHigh(p, end)) {
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(high - p));
        const char pair[2] = {static_cast<char>(0xC0 | (*high >> 6)), static_cast<char>(0x80 | (*high & 0x3F))};
        out.append(pair, 2);
        p = high + 1;
    }
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
}

void PutBinary(std::string& out, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > kBinaryChunk) {
        out.push_back('b');
        Put16(out, kBinaryChunk);
        out.append(p, kBinaryChunk);
        p += kBinaryChunk;
        left -= kBinaryChunk;
    }
    out.push_back('B');
    Put16(out, left);
    out.append(p, left);
}

}  // namespace

std::string& hessian_output::begin_call(std::string& call, const std::string& method) {
    call.assign("c\x01\x00", 3);
    PutText(call, 'm', method, "the method name");
    return call;
}

std::string& hessian_output::end_call(std::string& call) {
    call.push_back('z');
    return call;
}

std::string& hessian_output::write_object(std::string& call, const Object* object) {
    if (object == nullptr) {
        call.push_back('N');
        return call;
    }
    const char* name = object->m_classname;
    switch (KindOf(name)) {
    case Kind::Binary: PutBinary(call, static_cast<const Binary*>(object)->m_value); break;
    case Kind::Boolean: call.push_back(static_cast<const Boolean*>(object)->value() ? 'T' : 'F'); break;
    case Kind::Date:
        call.push_back('d');
        Put64(call, static_cast<uint64_t>(static_cast<const Date*>(object)->value()));
        break;
    case Kind::Double: {
        double d = static_cast<const Double*>(object)->value();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        call.push_back('D');
        Put64(call, bits);
        break;
    }
    case Kind::Integer:
        call.push_back('I');
        Put32(call, static_cast<uint32_t>(static_cast<const Integer*>(object)->value()));
        break;
    case Kind::List:
        call.push_back('V');
        for (const Object* element : static_cast<const List*>(object)->m_values) write_object(call, element);
        call.push_back('z');
        break;
    case Kind::Long:
        call.push_back('L');
        Put64(call, static_cast<uint64_t>(static_cast<const Long*>(object)->value()));
        break;
    case Kind::Map:
        call.push_back('M');
        for (const auto& [key, value] : static_cast<const Map*>(object)->m_values) {
            PutText(call, 'S', key);
            write_object(call, value);
        }
        call.push_back('z');
        break;
    case Kind::Null: call.push_back('N'); break;
    case Kind::Ref:
        // References are not written: the value goes as null.
        call.push_back('N');
        std::fputs("write_ref not implemented properly\n", stderr);
        break;
    case Kind::String: PutText(call, 'S', static_cast<const String*>(object)->text()); break;
    case Kind::Xml: PutText(call, 'X', static_cast<const String*>(object)->text()); break;
    case Kind::Unknown:
        std::fprintf(stderr, "write_object: object is of unknown type %s\n", name);
        throw exceptions::io_exception("hessian_output::write_object(): come on, really, what kind of Object is " +
                                       std::string(name));
    }
    return call;
}

}  // namespace hessian
