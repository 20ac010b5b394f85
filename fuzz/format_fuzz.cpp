// Format texts come from files: the formatter must never read or write out
// of bounds, whatever the format. Two halves:
// - a format of any bytes with only integer arguments, for conversions that
//   take integers, so that the parser meets malformed conversions;
// - formats built from the input out of well-formed conversions of every
//   kind (integers, characters, narrow and wide text, floating point,
//   pointers) with flags, widths and precisions, each given an argument of
//   its own type taken from the input, in narrow and in wide formats.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Format.h"

namespace {

// What one conversion takes.
enum class EArg { Int, Int64, Char, Narrow, Wide, Double, Pointer, None };

struct SConversion {
    const char* text;  // the conversion without '%', flags, width or precision
    EArg narrowArg;    // its argument in a narrow format
    EArg wideArg;      // its argument in a wide format
};

constexpr SConversion kConversions[] = {
    {"d", EArg::Int, EArg::Int},         {"i", EArg::Int, EArg::Int},        {"u", EArg::Int, EArg::Int},
    {"x", EArg::Int, EArg::Int},         {"X", EArg::Int, EArg::Int},        {"o", EArg::Int, EArg::Int},
    {"ld", EArg::Int, EArg::Int},        {"lx", EArg::Int, EArg::Int},       {"hd", EArg::Int, EArg::Int},
    {"hu", EArg::Int, EArg::Int},        {"I64d", EArg::Int64, EArg::Int64}, {"I64u", EArg::Int64, EArg::Int64},
    {"I64x", EArg::Int64, EArg::Int64},  {"lld", EArg::Int64, EArg::Int64},  {"c", EArg::Char, EArg::Char},
    {"C", EArg::Char, EArg::Char},       {"hc", EArg::Char, EArg::Char},     {"lc", EArg::Char, EArg::Char},
    {"s", EArg::Narrow, EArg::Wide},     {"S", EArg::Wide, EArg::Narrow},    {"hs", EArg::Narrow, EArg::Narrow},
    {"ls", EArg::Wide, EArg::Wide},      {"ws", EArg::Wide, EArg::Wide},     {"f", EArg::Double, EArg::Double},
    {"F", EArg::Double, EArg::Double},   {"e", EArg::Double, EArg::Double},  {"E", EArg::Double, EArg::Double},
    {"g", EArg::Double, EArg::Double},   {"G", EArg::Double, EArg::Double},  {"a", EArg::Double, EArg::Double},
    {"p", EArg::Pointer, EArg::Pointer}, {"%", EArg::None, EArg::None},
};

// Reads the input front to back; past its end it gives zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    template <typename T>
    T Value() {
        T v{};
        size_t n = m_size - m_pos < sizeof v ? m_size - m_pos : sizeof v;
        std::memcpy(&v, m_data + m_pos, n);
        m_pos += n;
        return v;
    }
    std::string Narrow() {
        size_t n = Byte() % 24;
        std::string s;
        for (size_t i = 0; i < n && !Empty(); ++i) s.push_back(static_cast<char>(Byte()));
        return s;
    }
    std::u16string Wide() {
        size_t n = Byte() % 24;
        std::u16string s;
        for (size_t i = 0; i < n && !Empty(); ++i) s.push_back(Value<char16_t>());
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// "%", flags, width, precision and the conversion, from the input.
std::string Directive(Input& in, const SConversion& conversion) {
    std::string directive = "%";
    uint8_t shape = in.Byte();
    static const char kFlags[] = "-+ #0";
    for (int i = 0; i < 5; ++i)
        if (shape & (1u << i)) directive.push_back(kFlags[i]);
    if (shape & 0x20) directive += std::to_string(in.Byte() % 120);
    if (shape & 0x40) directive += "." + std::to_string(in.Byte() % 120);
    return directive + conversion.text;
}

template <typename Char>
std::basic_string<Char> Widen(const std::string& s) {
    return std::basic_string<Char>(s.begin(), s.end());
}

// Formats one conversion into a small buffer (output cut) and into a string.
template <typename Char>
void FormatOne(const std::basic_string<Char>& fmt, EArg arg, Input& in) {
    Char small[48];
    auto both = [&](auto value) {
        if constexpr (sizeof(Char) == 1) {
            ZuvoFormatA(small, sizeof small, fmt.c_str(), value);
            ZuvoStrFormatA(fmt.c_str(), value);
        } else {
            ZuvoFormatW(small, sizeof small / sizeof small[0], fmt.c_str(), value);
            ZuvoStrFormatW(fmt.c_str(), value);
        }
    };
    switch (arg) {
    case EArg::Int: both(in.Value<int32_t>()); break;
    case EArg::Int64: both(in.Value<int64_t>()); break;
    case EArg::Char: both(static_cast<int>(in.Value<uint16_t>())); break;
    case EArg::Narrow: {
        std::string s = in.Narrow();
        both(in.Byte() == 0 ? static_cast<const char*>(nullptr) : s.c_str());
        break;
    }
    case EArg::Wide: {
        std::u16string s = in.Wide();
        both(in.Byte() == 0 ? static_cast<const char16_t*>(nullptr) : s.c_str());
        break;
    }
    case EArg::Double: both(in.Value<double>()); break;
    case EArg::Pointer: both(reinterpret_cast<void*>(in.Value<uintptr_t>())); break;
    case EArg::None: both(0); break;
    }
}

void RawFormat(const uint8_t* data, size_t size) {
    std::string fmt;
    // Only conversions whose arguments we supply are kept, so that this half
    // tests the parser rather than va_arg misuse.
    int conversions = 0;
    for (size_t i = 0; i < size && conversions < 16; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '%') ++conversions;  // never more conversions than arguments
        if (c == 's' || c == 'S' || c == 'n' || c == 'p' || c == '*' || c == 'c' || c == 'C' || c == 'e' || c == 'E' ||
            c == 'f' || c == 'F' || c == 'g' || c == 'G' || c == 'a' || c == 'A')
            c = 'd';
        fmt.push_back(c);
    }
    char buf[64];
    ZuvoFormatA(buf, sizeof buf, fmt.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    std::u16string wide(fmt.begin(), fmt.end());
    WCHAR wbuf[64];
    ZuvoFormatW(wbuf, 64, wide.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        RawFormat(data + 1, size - 1);
        return 0;
    }
    Input in(data + 1, size - 1);
    for (int n = 0; n < 12 && !in.Empty(); ++n) {
        const SConversion& conversion = kConversions[in.Byte() % (sizeof kConversions / sizeof kConversions[0])];
        std::string literal = in.Byte() & 1 ? "a|" : "";
        std::string format = literal + Directive(in, conversion) + "|";
        if (in.Byte() & 1) FormatOne<char16_t>(Widen<char16_t>(format), conversion.wideArg, in);
        else FormatOne<char>(format, conversion.narrowArg, in);
    }
    return 0;
}
