// A floating-point value with its own text buffer, embedded by value in records.
#pragma once

#include "CommonApi.h"

class COMMON_API CFloat {
public:
    CFloat(const float& value = 0.0f);
    CFloat(const CFloat& other);
    CFloat& operator=(const CFloat& other);

    float GetValue() const { return m_value; }
    // "Not Defined" for zero, otherwise the value as "%.18g"; the text stays
    // in the object's buffer, which is returned.
    const char* ToString();

private:
    static constexpr unsigned TEXT_SIZE = 30;
    char m_text[TEXT_SIZE];
    float m_value;
};
static_assert(sizeof(CFloat) == 36);
