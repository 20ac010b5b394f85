// The pattern shared by every engine-interface value of namespace
// zuvo::zuvoeng. A value is a plain copyable class: its fields in the order of
// their field numbers, one presence flag per field, and a compare-state flag.
// Every field has five accessors named after it (for Bssid: the copying
// getter GetBssid(T*), the reference getter GetBssid(), SetBssid, ResetBssid,
// IsExistBssid); every class has the three constructors, assignment,
// equality, ResetAll, SetCompareState, ToString, ToXml and FromXml.
//
// The classes are declared from one table (ZuvoEngValueTable.h) by the
// macros below, and one implementation of the pattern serves them all through
// each class's field table (Desc()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CZuvoString.h"
#include "ValueCodecApi.h"
#include "ZuvoEngEnums.h"
#include "ZuvoEngValueTable.h"

namespace zuvo::zuvoeng::vk {

// What a field holds; the cell of its field-matrix row follows from it.
enum class FieldKind : uint8_t {
    Narrow,   // 8-bit text (VT_BSTR, one code unit per byte)
    Wide,     // UTF-16 text (VT_BSTR)
    Bool,     // VT_BOOL
    Int,      // 32-bit signed (VT_I4)
    Long,     // 32-bit signed (VT_I4)
    Float,    // VT_R4
    Double,   // VT_R8
    UInt64,   // VT_UI8
    Enum,     // an enumeration of ZuvoEngEnums.h by its number (VT_I4)
    Value,    // another value (a field matrix)
    Values,   // a list of values (a value list)
    Strings,  // a list of 8-bit texts (a string list)
};

// How a present field shows in the text form.
enum FieldShow : uint8_t {
    Shown = 0,      // its value
    Masked = 1,     // "****": secrets and session keys never reach a trace
    MaskedCmp = 3,  // masked, and its stored value is compared only while the
                    // left operand's compare state is true
};

// Value types and the argument types of value constructors.
template <typename T>
struct Plain {
    using type = T;
    using param = T;
    static bool CopyOut(const T& value, bool present, T* out) {
        if (!present || !out) return false;
        *out = value;
        return true;
    }
    static void Store(T& target, const T& value) { target = value; }
};
template <typename T>
struct ByRef : Plain<T> {
    using param = const T&;
};

struct Narrow : ByRef<std::string> {
    static constexpr FieldKind kind = FieldKind::Narrow;
};
struct Wide : ByRef<std::u16string> {
    static constexpr FieldKind kind = FieldKind::Wide;
};
struct Bool : Plain<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
};
struct Int : Plain<int32_t> {
    static constexpr FieldKind kind = FieldKind::Int;
};
struct Long : Plain<int32_t> {
    static constexpr FieldKind kind = FieldKind::Long;
};
struct Float : Plain<float> {
    static constexpr FieldKind kind = FieldKind::Float;
};
struct Double : Plain<double> {
    static constexpr FieldKind kind = FieldKind::Double;
};
struct UInt64 : Plain<uint64_t> {
    static constexpr FieldKind kind = FieldKind::UInt64;
};
template <typename E>
struct Enum : Plain<E> {
    static constexpr FieldKind kind = FieldKind::Enum;
};
template <typename C>
struct Value : ByRef<C> {
    using item = C;
    static constexpr FieldKind kind = FieldKind::Value;
};
// A list of values: the copying getter replaces the caller's list.
template <typename C>
struct Values : ByRef<std::vector<C>> {
    using item = C;
    static constexpr FieldKind kind = FieldKind::Values;
};
// A list of 8-bit texts: the setter keeps each text up to its first NUL, and
// the copying getter appends to the caller's list rather than replacing it.
struct Strings : ByRef<std::vector<std::string>> {
    static constexpr FieldKind kind = FieldKind::Strings;
    static bool CopyOut(const type& value, bool present, type* out) {
        if (!present || !out) return false;
        out->insert(out->end(), value.begin(), value.end());
        return true;
    }
    static void Store(type& target, const type& value) {
        type copy;
        copy.reserve(value.size());
        for (const auto& s : value) copy.emplace_back(s.c_str());
        target.swap(copy);
    }
};

template <typename K>
using Type = typename K::type;
template <typename K>
using Param = typename K::param;

struct ValueDesc;
struct FieldDesc;

}  // namespace zuvo::zuvoeng::vk

// clang-format off
// The members of a class declaration, one per field of the table.
#define ZUVO_ENG_NOTHING()
#define ZUVO_ENG_COMMA() ,
#define ZUVO_ENG_PARAM(Name, elem, K, show) ::zuvo::zuvoeng::vk::Param<::zuvo::zuvoeng::vk::K> a##Name
#define ZUVO_ENG_ACCESSORS(Name, elem, K, show)                                                         \
    bool Get##Name(::zuvo::zuvoeng::vk::Type<::zuvo::zuvoeng::vk::K>* out) const {                      \
        return ::zuvo::zuvoeng::vk::K::CopyOut(m_##Name, m_has##Name, out);                             \
    }                                                                                                   \
    const ::zuvo::zuvoeng::vk::Type<::zuvo::zuvoeng::vk::K>& Get##Name() const { return m_##Name; }     \
    void Set##Name(const ::zuvo::zuvoeng::vk::Type<::zuvo::zuvoeng::vk::K>& value) {                    \
        ::zuvo::zuvoeng::vk::K::Store(m_##Name, value);                                                 \
        m_has##Name = true;                                                                             \
    }                                                                                                   \
    void Reset##Name() { m_has##Name = false; }                                                         \
    bool IsExist##Name() const { return m_has##Name; }
// Numbers, enumerations and bools start at zero, so two default values are equal.
#define ZUVO_ENG_MEMBER(Name, elem, K, show) ::zuvo::zuvoeng::vk::Type<::zuvo::zuvoeng::vk::K> m_##Name{};
#define ZUVO_ENG_FLAG(Name, elem, K, show) bool m_has##Name = false;

// Declares the class C<X> from its field list ZUVO_FIELDS_<X>.
#define ZUVO_ENG_DECLARE_VALUE(X)                                                                       \
    class VALUECODEC_API C##X {                                                                         \
    public:                                                                                             \
        /* Every field absent, compare state true. */                                                   \
        C##X();                                                                                         \
        /* Every field stored and present, in field order. */                                           \
        C##X(ZUVO_FIELDS_##X(ZUVO_ENG_PARAM, ZUVO_ENG_COMMA));                                          \
        /* Values and presence flags; the copy's compare state is true. */                              \
        C##X(const C##X& other);                                                                        \
        /* Values and presence flags; the target keeps its compare state. */                            \
        C##X& operator=(const C##X& other);                                                             \
        ~C##X();                                                                                        \
        /* Presence flags in field order, then every stored value (absent fields too). */               \
        bool operator==(const C##X& other) const;                                                       \
        bool operator!=(const C##X& other) const;                                                       \
        /* Clears every presence flag; the stored values stay. */                                       \
        void ResetAll();                                                                                \
        void SetCompareState(bool state);                                                               \
        /* The text form for traces: secrets and session keys show as "****". */                        \
        CZuvoString ToString() const;                                                                   \
        /* Appends the XML form (values escaped, nothing masked); nothing for a null out. */            \
        void ToXml(CZuvoString* out) const;                                                             \
        /* Reads the fields from XML; false (every field absent) when the text does not parse. */       \
        bool FromXml(const CZuvoString& xml);                                                           \
        /* The class's field table. */                                                                  \
        static const ::zuvo::zuvoeng::vk::ValueDesc& Desc();                                            \
        ZUVO_FIELDS_##X(ZUVO_ENG_ACCESSORS, ZUVO_ENG_NOTHING)                                           \
                                                                                                        \
    private:                                                                                            \
        void Init(const C##X& other);                                                                   \
        ZUVO_FIELDS_##X(ZUVO_ENG_MEMBER, ZUVO_ENG_NOTHING)                                              \
        ZUVO_FIELDS_##X(ZUVO_ENG_FLAG, ZUVO_ENG_NOTHING)                                                \
        bool m_compareState = true;                                                                     \
    };
// clang-format on
