#include "CEncKey.h"

#include <cstring>

CEncKey::CEncKey() = default;
CEncKey::CEncKey(const unsigned char (&bytes)[64]) : Base(bytes) {}
CEncKey::CEncKey(UINT64 value) : Base(value) {}

CEncKey& CEncKey::operator=(const CEncKey& other) {
    Base::operator=(other.m_buffer);
    return *this;
}

CEncKey& CEncKey::operator=(const WCHAR* text) {
    Base::operator=(text);
    return *this;
}

bool CEncKey::operator==(const CEncKey& other) const {
    return std::strncmp(reinterpret_cast<const char*>(m_buffer), reinterpret_cast<const char*>(other.m_buffer),
                        BUFFER_SIZE) == 0;
}

bool CEncKey::operator!=(const CEncKey& other) const { return Base::operator!=(other); }

std::u16string CEncKey::ToWString() const {
    std::u16string text;
    for (unsigned i = 0; i < BUFFER_SIZE && m_buffer[i]; ++i) text.push_back(static_cast<WCHAR>(m_buffer[i]));
    return text;
}

std::string CEncKey::GetAsStdString() const {
    unsigned n = 0;
    while (n < BUFFER_SIZE && m_buffer[n]) ++n;
    return std::string(reinterpret_cast<const char*>(m_buffer), n);
}
