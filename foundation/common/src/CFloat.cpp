#include "CFloat.h"

#include <cstring>

#include "platform/Format.h"

CFloat::CFloat(const float& value) : m_value(value) { std::memset(m_text, 0, sizeof m_text); }

CFloat::CFloat(const CFloat& other) : m_value(other.m_value) { std::memcpy(m_text, other.m_text, sizeof m_text); }

CFloat& CFloat::operator=(const CFloat& other) {
    std::memmove(m_text, other.m_text, sizeof m_text);
    m_value = other.m_value;
    return *this;
}

const char* CFloat::ToString() {
    if (m_value == 0.0f) ZuvoFormatA(m_text, sizeof m_text, "Not Defined");
    else ZuvoFormatA(m_text, sizeof m_text, "%.18g", static_cast<double>(m_value));
    return m_text;
}
