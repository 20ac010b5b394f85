// The engine interface's requests and results arrive from another process as
// VARIANT trees. Whatever tree the bytes make, the field-matrix decoders must
// refuse it or fill a value without reading out of bounds; a value they fill
// must encode to a matrix that decodes back to the same value, and its text
// and XML forms must be made without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CZuvoEngParser.h"
#include "platform/VariantCodec.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

using namespace zuvo::zuvoeng;

std::vector<uint8_t> Wire(const VARIANT& v) {
    std::vector<uint8_t> bytes;
    if (FAILED(zuvo::com::EncodeVariant(v, bytes))) std::abort();
    return bytes;
}

// Decode, then encode and decode again: both encodings must be the same bytes.
template <typename C, bool (*From)(const VARIANT&, C*), bool (*To)(const C&, VARIANT*)>
void Check(const VARIANT& tree) {
    C value;
    if (!From(tree, &value)) return;
    VARIANT first;
    VariantInit(&first);
    if (!To(value, &first)) std::abort();
    C again;
    if (!From(first, &again)) std::abort();
    VARIANT second;
    VariantInit(&second);
    if (!To(again, &second)) std::abort();
    if (Wire(first) != Wire(second)) std::abort();
    VariantClear(&first);
    VariantClear(&second);
    CZuvoString xml;
    value.ToXml(&xml);
    C fromXml;
    fromXml.FromXml(xml);
    (void)value.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::com::VariantCodecLimits limits;
    limits.maxElements = 1u << 14;  // keeps each run small
    VARIANT tree;
    VariantInit(&tree);
    if (FAILED(zuvo::com::DecodeVariant(data, size, &tree, limits))) return 0;
    // The deepest value, one with every scalar kind, one with string lists,
    // and one holding a nested value.
    using P = CZuvoEngParser;
    Check<CTechWinReport, &P::TechWinReportFromVariant, &P::TechWinReportToVariant>(tree);
    Check<CApInfoExt, &P::ApInfoExtFromVariant, &P::ApInfoExtToVariant>(tree);
    Check<CPartitionInfo, &P::PartitionInfoFromVariant, &P::PartitionInfoToVariant>(tree);
    Check<CSsidVec, &P::SsidVecFromVariant, &P::SsidVecToVariant>(tree);
    Check<CConnectionStatus, &P::ConnectionStatusFromVariant, &P::ConnectionStatusToVariant>(tree);
    std::vector<CApInfo> list;
    P::ApInfoVectorFromVariant(tree, &list);
    VariantClear(&tree);
    return 0;
}
