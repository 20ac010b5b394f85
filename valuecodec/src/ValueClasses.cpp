// The members of every value class, made from the one table: each class
// forwards to the shared implementation through its field table.
#include "ValueEngine.h"
#include "ValueFields.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace zuvo::zuvoeng {

#define ZUVO_ENG_FIELD_DESC(Name, elem, K, show) \
    vk::MakeField<Self, vk::K, &Self::m_##Name, &Self::m_has##Name>(#Name, #elem, vk::show)
#define ZUVO_ENG_CTOR_SET(Name, elem, K, show) Set##Name(a##Name);
#define ZUVO_ENG_COPY(Name, elem, K, show) \
    m_##Name = other.m_##Name;             \
    m_has##Name = other.m_has##Name;
#define ZUVO_ENG_RESET(Name, elem, K, show) m_has##Name = false;

// clang-format off
#define ZUVO_ENG_DEFINE_VALUE(X)                                                                      \
    const vk::ValueDesc& C##X::Desc() {                                                               \
        using Self = C##X;                                                                            \
        static const vk::FieldDesc fields[] = {ZUVO_FIELDS_##X(ZUVO_ENG_FIELD_DESC, ZUVO_ENG_COMMA)}; \
        static const vk::ValueDesc desc{"C" #X, #X, fields, sizeof(fields) / sizeof(fields[0])};      \
        return desc;                                                                                  \
    }                                                                                                 \
    C##X::C##X() = default;                                                                           \
    C##X::C##X(ZUVO_FIELDS_##X(ZUVO_ENG_PARAM, ZUVO_ENG_COMMA)) {                                     \
        ZUVO_FIELDS_##X(ZUVO_ENG_CTOR_SET, ZUVO_ENG_NOTHING)                                          \
    }                                                                                                 \
    C##X::C##X(const C##X& other) { Init(other); }                                                    \
    C##X& C##X::operator=(const C##X& other) {                                                        \
        if (this != &other) Init(other);                                                              \
        return *this;                                                                                 \
    }                                                                                                 \
    C##X::~C##X() = default;                                                                          \
    void C##X::Init(const C##X& other) { ZUVO_FIELDS_##X(ZUVO_ENG_COPY, ZUVO_ENG_NOTHING) }           \
    bool C##X::operator==(const C##X& other) const {                                                  \
        return vk::Equal(Desc(), this, &other, m_compareState);                                       \
    }                                                                                                 \
    bool C##X::operator!=(const C##X& other) const { return !(*this == other); }                      \
    void C##X::ResetAll() { ZUVO_FIELDS_##X(ZUVO_ENG_RESET, ZUVO_ENG_NOTHING) }                       \
    void C##X::SetCompareState(bool state) { m_compareState = state; }                                \
    CZuvoString C##X::ToString() const { return vk::ToText(Desc(), this); }                           \
    void C##X::ToXml(CZuvoString* out) const {                                                        \
        if (out) vk::AppendXml(Desc(), this, *out);                                                   \
    }                                                                                                 \
    bool C##X::FromXml(const CZuvoString& xml) {                                                      \
        ResetAll();                                                                                   \
        return vk::ReadXml(Desc(), this, xml);                                                        \
    }
// clang-format on

ZUVO_ENG_VALUE_CLASSES(ZUVO_ENG_DEFINE_VALUE)

}  // namespace zuvo::zuvoeng
