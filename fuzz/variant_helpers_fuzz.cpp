// The value codec hands the engine VARIANTs decoded from other processes'
// bytes, and the engine reads lists and matrices out of them with the
// VARIANT helpers. Whatever tree the bytes decode to, the helpers must
// refuse what they do not read and never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CSafeArrayWrapper.h"
#include "CVariantParser.h"
#include "platform/SafeArray.h"
#include "platform/VariantCodec.h"

namespace {

using zuvo::CSafeArrayWrapper;
using zuvo::CVariantParser;

void ReadWithEveryHelper(const VARIANT& v, int depth) {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
    std::vector<LONG> longs;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::vector<float> floats;
    std::vector<bool> bools;
    std::vector<UINT64> big;
    std::vector<VARIANT> variants;
    CVariantParser::ToStringVector(v, &narrow);
    CVariantParser::ToWStringVector(v, &wide);
    CVariantParser::ToLongVector(v, &longs);
    CVariantParser::ToIntVector(v, &ints);
    CVariantParser::ToDoubleVector(v, &doubles);
    CVariantParser::ToFloatVector(v, &floats);
    CVariantParser::ToBoolVector(v, &bools);
    CVariantParser::ToUInt64Vector(v, &big);
    CVariantParser::ToVariantVector(v, &variants);
    // Lists of lists: the matrices of the engine's interface.
    for (VARIANT& element : variants) {
        if (depth < 3) ReadWithEveryHelper(element, depth + 1);
        VariantClear(&element);
    }
    if (!(v.vt & VT_ARRAY) || !v.parray) return;
    CSafeArrayWrapper wrapper(v.parray);  // borrowed
    std::string text;
    wrapper.ToString(&text);
    VARIANT element;
    VariantInit(&element);
    for (LONG i = -1; i < 4; ++i) wrapper.GetElement(i, &element);
    // One index per dimension, as the caller of a matrix gives them.
    LONG indices[8] = {};
    if (SafeArrayGetDim(v.parray) <= 8) {
        wrapper.GetMatrixElement(indices, &element);
        indices[0] = 1;
        wrapper.GetMatrixElement(indices, &element);
    }
    VariantClear(&element);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::com::VariantCodecLimits limits;
    limits.maxElements = 1u << 12;  // keeps each run small
    VARIANT v;
    VariantInit(&v);
    if (FAILED(zuvo::com::DecodeVariant(data, size, &v, limits))) return 0;
    ReadWithEveryHelper(v, 0);
    VariantClear(&v);
    return 0;
}
