// Conversions between standard-library vectors and VARIANTs of type
// VT_ARRAY | VT_VARIANT holding a one-dimensional array (lower bound 0, one
// element per item, in order). 8-bit text maps byte for code unit; a code
// unit that has no 8-bit form becomes '?'. Text is taken up to its first NUL.
#pragma once

#include <string>
#include <vector>

#include "VariantKitApi.h"
#include "platform/Variant.h"

namespace zuvo {

class VARIANTKIT_API CVariantParser {
public:
    CVariantParser& operator=(const CVariantParser&) { return *this; }

    // Strings: a value that is not VT_ARRAY | VT_VARIANT, or holds no array,
    // is an empty list (true, nothing appended). False when an element is not
    // VT_BSTR (items before it stay appended) or the array cannot be read:
    // an array that is not one-dimensional or does not hold VARIANTs is
    // refused whole.
    static bool ToStringVector(const VARIANT& value, std::vector<std::string>* items);
    static bool ToWStringVector(const VARIANT& value, std::vector<std::u16string>* items);

    // Others: false for a value that is not VT_ARRAY | VT_VARIANT or an
    // element not of the exact type; elements are read from index 0 up to
    // the first that cannot be read. Items are appended.
    static bool ToLongVector(const VARIANT& value, std::vector<LONG>* items);
    static bool ToIntVector(const VARIANT& value, std::vector<int>* items);
    static bool ToDoubleVector(const VARIANT& value, std::vector<double>* items);
    static bool ToFloatVector(const VARIANT& value, std::vector<float>* items);
    static bool ToBoolVector(const VARIANT& value, std::vector<bool>* items);
    // Appends independent copies that the caller clears.
    static bool ToVariantVector(const VARIANT& value, std::vector<VARIANT>* items);
    static bool ToUInt64Vector(const VARIANT& value, std::vector<UINT64>* items);

    // Sets *out (not cleared first: pass an empty VARIANT) to a new list the
    // caller owns; false only when the array cannot be made. The string forms
    // and FromVariantVector throw _com_error when a copy runs out of memory.
    static bool FromStringVector(const std::vector<std::string>& items, VARIANT* out);
    static bool FromWStringVector(const std::vector<std::u16string>& items, VARIANT* out);
    static bool FromLongVector(const std::vector<LONG>& items, VARIANT* out);
    static bool FromIntVector(const std::vector<int>& items, VARIANT* out);
    static bool FromDoubleVector(const std::vector<double>& items, VARIANT* out);
    static bool FromFloatVector(const std::vector<float>& items, VARIANT* out);
    static bool FromBoolVector(const std::vector<bool>& items, VARIANT* out);
    static bool FromVariantVector(const std::vector<VARIANT>& items, VARIANT* out);
    static bool FromUInt64Vector(const std::vector<UINT64>& items, VARIANT* out);
};

}  // namespace zuvo
