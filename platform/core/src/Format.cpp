#include "platform/Format.h"

#include <cstdio>
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Collects output into a fixed buffer, cutting what does not fit, and counts
// the length of the whole result.
template <typename CharT>
class Sink {
public:
    Sink(CharT* buf, size_t cap) : m_buf(buf), m_room(cap > 0 ? cap - 1 : 0) {}

    void Put(CharT c) {
        if (m_len < m_room) m_buf[m_len] = c;
        ++m_len;
    }
    void Append(const CharT* p, size_t n) {
        if (m_len < m_room) std::memcpy(m_buf + m_len, p, std::min(n, m_room - m_len) * sizeof(CharT));
        m_len += n;
    }
    void Repeat(CharT c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
    template <typename SrcT>
    void PutUnit(SrcT u) {
        if constexpr (sizeof(CharT) == 1 && sizeof(SrcT) > 1) {
            Put(static_cast<uint16_t>(u) > 0xFF ? CharT('?') : static_cast<CharT>(static_cast<uint8_t>(u)));
        } else if constexpr (sizeof(SrcT) == 1) {
            Put(static_cast<CharT>(static_cast<uint8_t>(u)));
        } else {
            Put(static_cast<CharT>(u));
        }
    }
    template <typename SrcT>
    void PutUnits(const SrcT* p, size_t n) {
        if constexpr (sizeof(SrcT) == sizeof(CharT)) {
            Append(reinterpret_cast<const CharT*>(p), n);
        } else {
            for (size_t i = 0; i < n; ++i) PutUnit(p[i]);
        }
    }
    int Finish() {
        if (m_buf) m_buf[m_len < m_room ? m_len : m_room] = 0;
        return static_cast<int>(m_len);
    }

private:
    CharT* m_buf;
    size_t m_room;  // code units that fit before the terminator
    size_t m_len = 0;
};

struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    enum Size { Default, Char, Short, Long32, Long64, Ptr, Wide, Narrow } size = Default;
};

template <typename CharT>
void PutPadded(Sink<CharT>& out, const Spec& s, int len, auto&& body) {
    int pad = s.width > len ? s.width - len : 0;
    if (!s.left) out.Repeat(CharT(' '), pad);
    body();
    if (s.left) out.Repeat(CharT(' '), pad);
}

template <typename CharT>
void PutInteger(Sink<CharT>& out, const Spec& s, char conv, uint64_t magnitude, bool negative) {
    char digits[32];
    int n = 0;
    unsigned base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
    const char* alphabet = (conv == 'X' || conv == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
    uint64_t v = magnitude;
    while (v) {
        digits[n++] = alphabet[v % base];
        v /= base;
    }
    int precision = s.precision;
    if (conv == 'p') precision = static_cast<int>(2 * sizeof(void*));
    int zeros = 0;
    if (precision >= 0) {
        zeros = precision > n ? precision - n : 0;
    } else if (n == 0) {
        zeros = 1;  // the value 0 prints one digit unless a precision of 0 was asked
    }
    char prefix[3] = {0, 0, 0};
    int prefixLen = 0;
    bool isSigned = (conv == 'd' || conv == 'i');
    if (isSigned) {
        if (negative) prefix[prefixLen++] = '-';
        else if (s.plus) prefix[prefixLen++] = '+';
        else if (s.space) prefix[prefixLen++] = ' ';
    } else if (s.alt && magnitude != 0 && (conv == 'x' || conv == 'X')) {
        prefix[prefixLen++] = '0';
        prefix[prefixLen++] = conv;
    } else if (s.alt && conv == 'o' && zeros == 0) {
        zeros = 1;
    }
    int len = prefixLen + zeros + n;
    if (s.zero && !s.left && s.precision < 0 && s.width > len) zeros += s.width - len, len = s.width;
    PutPadded(out, s, len, [&] {
        for (int i = 0; i < prefixLen; ++i) out.Put(CharT(prefix[i]));
        out.Repeat(CharT('0'), zeros);
        while (n) out.Put(CharT(digits[--n]));
    });
}

template <typename CharT>
void PutFloating(Sink<CharT>& out, const Spec& s, char conv, double value) {
    char spec[32];
    int k = 0;
    spec[k++] = '%';
    if (s.left) spec[k++] = '-';
    if (s.plus) spec[k++] = '+';
    if (s.space) spec[k++] = ' ';
    if (s.alt) spec[k++] = '#';
    spec[k++] = '.';
    spec[k] = 0;
    // Width and zero padding are applied here, after the exponent is widened.
    char text[512];
    std::vector<char> big;
    int precision = s.precision < 0 ? 6 : s.precision;
    std::snprintf(spec + k, sizeof(spec) - k, "%d%c", precision, conv);
    int n = std::snprintf(text, sizeof(text), spec, value);
    const char* p = text;
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) >= sizeof(text)) {
        big.resize(static_cast<size_t>(n) + 1);
        std::snprintf(big.data(), big.size(), spec, value);
        p = big.data();
    }
    // The exponent always has at least three digits.
    std::string widened;
    if (conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G') {
        const char* e = std::strpbrk(p, "eE");
        if (e && (e[1] == '+' || e[1] == '-') && std::strlen(e + 2) == 2) {
            widened.assign(p, e + 2);
            widened.push_back('0');
            widened.append(e + 2);
            p = widened.c_str();
            n = static_cast<int>(widened.size());
        }
    }
    bool finite = (p[0] >= '0' && p[0] <= '9') ||
                  ((p[0] == '-' || p[0] == '+' || p[0] == ' ') && p[1] >= '0' && p[1] <= '9');
    int signLen = (p[0] == '-' || p[0] == '+' || p[0] == ' ') ? 1 : 0;
    int zeros = 0;
    if (s.zero && !s.left && finite && s.width > n) zeros = s.width - n;
    PutPadded(out, s, n + zeros, [&] {
        for (int i = 0; i < signLen; ++i) out.Put(CharT(p[i]));
        out.Repeat(CharT('0'), zeros);
        for (int i = signLen; i < n; ++i) out.Put(CharT(p[i]));
    });
}

template <typename CharT, typename SrcT>
void PutText(Sink<CharT>& out, const Spec& s, const SrcT* text) {
    static const char kNull[] = "(null)";
    if (!text) {
        PutText<CharT, char>(out, s, kNull);
        return;
    }
    int len = 0;
    while ((s.precision < 0 || len < s.precision) && text[len]) ++len;
    PutPadded(out, s, len, [&] { out.PutUnits(text, static_cast<size_t>(len)); });
}

// Widths and precisions beyond this are nonsense from a bad format; capping
// them keeps the arithmetic in range and the work bounded.
constexpr int kMaxField = 1 << 16;

template <typename CharT>
int ReadField(const CharT*& f) {
    int v = 0;
    while (*f >= CharT('0') && *f <= CharT('9')) {
        v = std::min(v * 10 + (*f - CharT('0')), kMaxField);
        ++f;
    }
    return v;
}

template <typename CharT>
int Run(Sink<CharT>& out, const CharT* fmt, va_list args) {
    constexpr bool kWideFormat = sizeof(CharT) == 2;
    if (!fmt) return out.Finish();
    for (const CharT* f = fmt; *f; ++f) {
        if (*f != CharT('%')) {
            const CharT* run = f;
            while (f[1] && f[1] != CharT('%')) ++f;
            out.Append(run, static_cast<size_t>(f - run + 1));
            continue;
        }
        const CharT* start = f;
        ++f;
        Spec s;
        for (;; ++f) {
            if (*f == CharT('-')) s.left = true;
            else if (*f == CharT('+')) s.plus = true;
            else if (*f == CharT(' ')) s.space = true;
            else if (*f == CharT('#')) s.alt = true;
            else if (*f == CharT('0')) s.zero = true;
            else break;
        }
        if (*f == CharT('*')) {
            int w = va_arg(args, int);
            if (w < 0) s.left = true, w = (w == INT_MIN) ? INT_MAX : -w;
            s.width = std::min(w, kMaxField);
            ++f;
        } else {
            s.width = ReadField(f);
        }
        if (*f == CharT('.')) {
            ++f;
            s.precision = 0;
            if (*f == CharT('*')) {
                int p = va_arg(args, int);
                s.precision = p < 0 ? -1 : std::min(p, kMaxField);
                ++f;
            } else {
                s.precision = ReadField(f);
            }
        }
        switch (*f) {
        case CharT('h'):
            if (f[1] == CharT('h')) s.size = Spec::Char, f += 2;
            else s.size = Spec::Short, ++f;
            break;
        case CharT('l'):
            if (f[1] == CharT('l')) s.size = Spec::Long64, f += 2;
            else s.size = Spec::Long32, ++f;
            break;
        case CharT('L'):
        case CharT('q'): s.size = Spec::Long64, ++f; break;
        case CharT('w'): s.size = Spec::Wide, ++f; break;
        case CharT('I'):
            if (f[1] == CharT('6') && f[2] == CharT('4')) s.size = Spec::Long64, f += 3;
            else if (f[1] == CharT('3') && f[2] == CharT('2')) s.size = Spec::Long32, f += 3;
            else s.size = Spec::Ptr, ++f;
            break;
        case CharT('j'): s.size = Spec::Long64, ++f; break;
        case CharT('z'):
        case CharT('t'): s.size = Spec::Ptr, ++f; break;
        default: break;
        }
        CharT c = *f;
        if (!c) {
            // A lone '%' at the end prints as it stands.
            for (const CharT* p = start; p < f; ++p) out.Put(*p);
            break;
        }
        switch (c) {
        case CharT('%'): out.Put(CharT('%')); break;
        case CharT('d'):
        case CharT('i'): {
            int64_t v;
            switch (s.size) {
            case Spec::Long64: v = va_arg(args, long long); break;
            case Spec::Ptr: v = static_cast<int64_t>(va_arg(args, intptr_t)); break;
            case Spec::Short: v = static_cast<short>(va_arg(args, int)); break;
            case Spec::Char: v = static_cast<signed char>(va_arg(args, int)); break;
            default: v = va_arg(args, int); break;
            }
            uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            PutInteger(out, s, 'd', mag, v < 0);
            break;
        }
        case CharT('u'):
        case CharT('o'):
        case CharT('x'):
        case CharT('X'): {
            uint64_t v;
            switch (s.size) {
            case Spec::Long64: v = va_arg(args, unsigned long long); break;
            case Spec::Ptr: v = static_cast<uint64_t>(va_arg(args, uintptr_t)); break;
            case Spec::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Spec::Char: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            default: v = va_arg(args, unsigned); break;
            }
            PutInteger(out, s, static_cast<char>(c), v, false);
            break;
        }
        case CharT('p'): PutInteger(out, s, 'p', reinterpret_cast<uintptr_t>(va_arg(args, void*)), false); break;
        case CharT('e'):
        case CharT('E'):
        case CharT('f'):
        case CharT('F'):
        case CharT('g'):
        case CharT('G'):
        case CharT('a'):
        case CharT('A'): PutFloating(out, s, static_cast<char>(c), va_arg(args, double)); break;
        case CharT('c'):
        case CharT('C'): {
            bool wide = (s.size == Spec::Long32 || s.size == Spec::Wide) ? true
                        : (s.size == Spec::Short)                        ? false
                                                                         : ((c == CharT('c')) == kWideFormat);
            int v = va_arg(args, int);
            PutPadded(out, s, 1, [&] {
                if (wide) out.PutUnit(static_cast<char16_t>(v));
                else out.PutUnit(static_cast<char>(v));
            });
            break;
        }
        case CharT('s'):
        case CharT('S'): {
            bool wide = (s.size == Spec::Long32 || s.size == Spec::Wide) ? true
                        : (s.size == Spec::Short)                        ? false
                                                                         : ((c == CharT('s')) == kWideFormat);
            if (wide) PutText(out, s, va_arg(args, const char16_t*));
            else PutText(out, s, va_arg(args, const char*));
            break;
        }
        case CharT('n'):
            (void)va_arg(args, void*);  // never written: a format must not write memory
            break;
        default:
            // Unknown conversions print as they stand.
            for (const CharT* p = start; p <= f; ++p) out.Put(*p);
            break;
        }
    }
    return out.Finish();
}

template <typename CharT>
int FormatBuffer(CharT* buf, size_t cap, const CharT* fmt, va_list args) {
    Sink<CharT> out(cap > 0 ? buf : nullptr, cap);
    va_list copy;
    va_copy(copy, args);
    int n = Run(out, fmt, copy);
    va_end(copy);
    return n;
}

template <typename CharT>
std::basic_string<CharT> FormatString(const CharT* fmt, va_list args) {
    CharT stackBuf[512];
    int n = FormatBuffer(stackBuf, 512, fmt, args);
    if (n < 512) return std::basic_string<CharT>(stackBuf, static_cast<size_t>(n));
    std::basic_string<CharT> s(static_cast<size_t>(n) + 1, CharT(0));
    FormatBuffer(s.data(), s.size(), fmt, args);
    s.resize(static_cast<size_t>(n));
    return s;
}

}  // namespace

int ZuvoVFormatW(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args) { return FormatBuffer(buf, cap, fmt, args); }

int ZuvoVFormatA(char* buf, size_t cap, const char* fmt, va_list args) { return FormatBuffer(buf, cap, fmt, args); }

int ZuvoFormatW(WCHAR* buf, size_t cap, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = ZuvoVFormatW(buf, cap, fmt, args);
    va_end(args);
    return n;
}

int ZuvoFormatA(char* buf, size_t cap, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = ZuvoVFormatA(buf, cap, fmt, args);
    va_end(args);
    return n;
}

std::u16string ZuvoVStrFormatW(const WCHAR* fmt, va_list args) { return FormatString(fmt, args); }

std::string ZuvoVStrFormatA(const char* fmt, va_list args) { return FormatString(fmt, args); }

std::u16string ZuvoStrFormatW(const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::u16string s = ZuvoVStrFormatW(fmt, args);
    va_end(args);
    return s;
}

std::string ZuvoStrFormatA(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = ZuvoVStrFormatA(fmt, args);
    va_end(args);
    return s;
}
