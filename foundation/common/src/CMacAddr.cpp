#include "CMacAddr.h"

#include <algorithm>
#include <cstring>

#include "platform/Format.h"

CMacAddr::CMacAddr() = default;
CMacAddr::CMacAddr(const unsigned char (&bytes)[6]) : Base(bytes) {}
CMacAddr::CMacAddr(UINT64 value) : Base(value) {}

CZuvoString CMacAddr::ToString() const {
    CZuvoString text;
    text.Format(u"%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", m_buffer[0], m_buffer[1], m_buffer[2], m_buffer[3], m_buffer[4],
                m_buffer[5]);
    return text;
}

CZuvoString CMacAddr::ToFileFormat() const {
    CZuvoString text;
    text.Format(u"%2.2x_%2.2x_%2.2x_%2.2x_%2.2x_%2.2x", m_buffer[0], m_buffer[1], m_buffer[2], m_buffer[3], m_buffer[4],
                m_buffer[5]);
    return text;
}

void CMacAddr::ToStdString(std::string& out) const {
    char text[13];
    ZuvoFormatA(text, sizeof text, "%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x", m_buffer[0], m_buffer[1], m_buffer[2], m_buffer[3],
                m_buffer[4], m_buffer[5]);
    out = text;
}

std::string CMacAddr::GetAsStdString() const { return std::string(); }

unsigned char CMacAddr::Char2HexChar(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}

void CMacAddr::FromStdString(const std::string& text) {
    if (text.size() != 12) return;
    for (unsigned i = 0; i < 6; ++i)
        m_buffer[i] = static_cast<unsigned char>(Char2HexChar(text[2 * i]) << 4 | Char2HexChar(text[2 * i + 1]));
}

bool CMacAddr::assign(const char* bytes, unsigned length) {
    if (length != 6 || !bytes) return false;
    std::memmove(m_buffer, bytes, 6);
    return true;
}

void CMacAddr::SetMacAddress(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4,
                             unsigned char b5) {
    m_buffer[0] = b0;
    m_buffer[1] = b1;
    m_buffer[2] = b2;
    m_buffer[3] = b3;
    m_buffer[4] = b4;
    m_buffer[5] = b5;
}

void CMacAddr::Swap() { std::reverse(std::begin(m_buffer), std::end(m_buffer)); }

UINT CMacAddr::MakeHashKey() const {
    return static_cast<UINT>(m_buffer[2]) | static_cast<UINT>(m_buffer[3]) << 8 | static_cast<UINT>(m_buffer[4]) << 16 |
           static_cast<UINT>(m_buffer[5]) << 24;
}
