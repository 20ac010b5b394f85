// Conversions between the engine's wide strings and the typed codec's
// string and byte-array values.
#pragma once

#include <string>

#include "HessianApi.h"

class CZuvoHesBinary;
class CZuvoHesString;

namespace zuvo_data_layer {

class HESSIAN_API CHessianUtilities {
public:
    // dst becomes present with the units of src; with nullIfEmpty an empty
    // src makes dst absent instead (sent as Hessian null). False only when
    // the units could not be stored (dst is then unchanged).
    static bool fromWStringToHessian(const std::u16string& src, CZuvoHesString& dst, bool nullIfEmpty);
    // dst takes the units of src when there is at least one; an empty or
    // absent src leaves dst as it was.
    static void convertToWstring(const CZuvoHesString& src, std::u16string& dst);
    // dst takes one unit per byte of src, each byte read as a signed 8-bit
    // number and sign-extended (0xE9 gives U+FFE9); an empty or absent src
    // leaves dst as it was.
    static void convertBinaryToWstring(const CZuvoHesBinary& src, std::u16string& dst);
};

}  // namespace zuvo_data_layer
