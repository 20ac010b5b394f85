#include "CSsid.h"

#include <cstring>

#include "NStrOpers.h"

CSsid::CSsid() = default;
CSsid::CSsid(const unsigned char (&bytes)[32]) : Base(bytes) {}
CSsid::CSsid(UINT64 value) : Base(value) {}

CSsid& CSsid::operator=(const CSsid& other) {
    Base::operator=(other.m_buffer);
    return *this;
}

CSsid& CSsid::operator=(const WCHAR* text) {
    Base::operator=(text);
    return *this;
}

bool CSsid::operator<(const CSsid& other) const {
    for (unsigned i = 0; i < BUFFER_SIZE; ++i) {
        auto a = static_cast<signed char>(m_buffer[i]);
        auto b = static_cast<signed char>(other.m_buffer[i]);
        if (a != b) return a > b;  // descending: the greater byte first
    }
    return false;  // equal arrays: neither is less
}

bool CSsid::operator==(const CSsid& other) const {
    for (unsigned i = 0; i < BUFFER_SIZE; ++i) {
        if (m_buffer[i] != other.m_buffer[i]) return false;
        if (m_buffer[i] == 0) return true;
    }
    return true;
}

bool CSsid::operator!=(const CSsid& other) const { return Base::operator!=(other); }

unsigned CSsid::Size() const { return Size(m_buffer); }

unsigned CSsid::Size(const unsigned char (&bytes)[32]) {
    unsigned n = 0;
    while (n < BUFFER_SIZE && bytes[n]) ++n;
    return n;
}

unsigned CSsid::Size(const char* bytes) {
    if (!bytes) return 0;
    unsigned n = 0;
    while (n < BUFFER_SIZE && bytes[n]) ++n;
    return n;
}

std::string CSsid::GetAsStdString() const { return std::string(reinterpret_cast<const char*>(m_buffer), Size()); }

void CSsid::FromStdString(const std::string& text) {
    WCHAR wide[MAX_PATH] = {};
    NStrOpers::AnsiToUnicode(text.c_str(), MAX_PATH, wide);
    *this = wide;
}

bool CSsid::assign(const WCHAR* text, unsigned length) {
    if (length > BUFFER_SIZE || (!text && length)) return false;
    // Only the first length characters (fewer when the text ends earlier).
    WCHAR part[BUFFER_SIZE + 1] = {};
    for (unsigned i = 0; i < length && text[i]; ++i) part[i] = text[i];
    char narrow[BUFFER_SIZE + 1] = {};
    NStrOpers::UnicodeToAnsi(part, static_cast<int>(sizeof narrow), narrow);
    std::memcpy(m_buffer, narrow, BUFFER_SIZE);
    return true;
}

bool CSsid::assign(const char* bytes, unsigned count) {
    if (count > BUFFER_SIZE || (!bytes && count)) return false;
    if (count) std::memmove(m_buffer, bytes, count);
    return true;
}
