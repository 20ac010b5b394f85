// The field-matrix codec of the engine interface. Every request and result
// crosses the process boundary as one VARIANT: a value of zuvo::zuvoeng laid
// out as a two-dimensional SAFEARRAY of VARIANT with one row per field
// (element (i, 0) the field number i as VT_I4, element (i, 1) its value, or
// VT_EMPTY for an absent field), always all rows in field order.
//
// For every value class CX there are five operations, named after X:
//   XToVariant(value, out)          out (an empty VARIANT) becomes the matrix;
//                                   false (out untouched) when an array cannot
//                                   be made
//   XVectorToVariant(values, out)   a one-dimensional list of matrices
//   XFromVariant(in, target)        true when every row 0..n-1 was accepted;
//                                   a VT_BYREF|VT_VARIANT input is followed once
//   XVectorFromVariant(in, target)  decoded items are appended
//   XFromVariants(number, value, target)  one row: the number held in the
//                                   first VARIANT (exactly VT_I4) decides the
//                                   field; a VT_EMPTY value is accepted and
//                                   changes nothing; otherwise the cell must
//                                   have exactly its kind's type
// Rows decoded before a failure stay in the target; the caller discards it.
// Running out of memory while converting a string throws _com_error.
#pragma once

#include <vector>

#include "ValueCodecApi.h"
#include "platform/Variant.h"
#include "zuvoeng/ZuvoEngValueTable.h"

namespace zuvo::zuvoeng {

#define ZUVO_ENG_FORWARD(X) class C##X;
ZUVO_ENG_VALUE_CLASSES(ZUVO_ENG_FORWARD)
#undef ZUVO_ENG_FORWARD

#define ZUVO_ENG_PARSER_OPS(X)                                                      \
    static bool X##ToVariant(const C##X& value, VARIANT* out);                      \
    static bool X##VectorToVariant(const std::vector<C##X>& values, VARIANT* out);  \
    static bool X##FromVariant(const VARIANT& in, C##X* target);                    \
    static bool X##VectorFromVariant(const VARIANT& in, std::vector<C##X>* target); \
    static bool X##FromVariants(const VARIANT& number, const VARIANT& value, C##X* target);

class VALUECODEC_API CZuvoEngParser {
public:
    CZuvoEngParser() = delete;
    ZUVO_ENG_VALUE_CLASSES(ZUVO_ENG_PARSER_OPS)
};

#undef ZUVO_ENG_PARSER_OPS

}  // namespace zuvo::zuvoeng
