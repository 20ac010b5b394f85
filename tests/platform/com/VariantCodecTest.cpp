// The binary form of VARIANT trees: every type round-trips exactly (null and
// empty strings apart, bounds kept, references carried as values), and
// malformed or oversized input is refused with a reason before anything is
// allocated for it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VariantTestUtil.h"
#include "platform/VariantCodec.h"

using namespace zuvo::test;
using zuvo::com::DecodeVariant;
using zuvo::com::EncodeVariant;
using zuvo::com::VariantCodecLimits;

namespace {

VARIANT Scalar(VARTYPE vt, uint64_t bits) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.ullVal = bits;
    return v;
}

// Every type the form carries, nested: scalars, null and empty strings, a
// null array, a 2-D VARIANT matrix with non-zero lower bounds, typed arrays.
VARIANT EveryTypeTree() {
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 3);
    static_cast<BYTE*>(bytes->pvData)[2] = 0xFE;
    SAFEARRAY* doubles = SafeArrayCreateVector(VT_R8, -2, 2);
    static_cast<double*>(doubles->pvData)[1] = -1.25;
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    static_cast<BSTR*>(strings->pvData)[0] = SysAllocString(u"x\u00e9\u4e2d");

    SAFEARRAYBOUND mb[2] = {{2, 5}, {2, 0}};
    SAFEARRAY* matrix = SafeArrayCreate(VT_VARIANT, 2, mb);
    Put(matrix, {5, 0}, I4(0));
    Put(matrix, {5, 1}, Str(u"row five"));
    Put(matrix, {6, 0}, I4(1));

    SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, 16);
    LONG k = 0;
    auto add = [&](VARIANT v) { Put(outer, {k++}, v); };
    add(Scalar(VT_I2, 0xFFFF));  // -1
    add(I4(-40000));
    float f = 3.5f;
    uint32_t fb;
    std::memcpy(&fb, &f, 4);
    add(Scalar(VT_R4, fb));
    double d = 32.1;
    uint64_t db;
    std::memcpy(&db, &d, 8);
    add(Scalar(VT_R8, db));
    add(Scalar(VT_BOOL, 1));  // not VARIANT_TRUE: carried as it is
    add(Scalar(VT_UI1, 0xAB));
    add(Scalar(VT_I8, 0x8000000000000001ull));
    add(Scalar(VT_UI8, 0xFFFFFFFFFFFFFFFFull));
    add(Str(u""));
    VARIANT nullString;
    VariantInit(&nullString);
    nullString.vt = VT_BSTR;
    add(nullString);
    add(ArrayVariant(nullptr));
    add(ArrayVariant(bytes, VT_UI1));
    add(ArrayVariant(doubles, VT_R8));
    add(ArrayVariant(strings, VT_BSTR));
    add(ArrayVariant(matrix));
    // element 15 stays VT_EMPTY
    return ArrayVariant(outer);
}

std::vector<uint8_t> Encode(const VARIANT& v) {
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_EQ(EncodeVariant(v, out, {}, &why), S_OK) << why;
    return out;
}

TEST(VariantCodec, NestedTreeRoundTripsExactly) {
    VARIANT tree = EveryTypeTree();
    std::vector<uint8_t> bytes = Encode(tree);
    VARIANT back;
    VariantInit(&back);
    std::string why;
    ASSERT_EQ(DecodeVariant(bytes.data(), bytes.size(), &back, {}, &why), S_OK) << why;
    EXPECT_TRUE(SameTree(tree, back, why)) << why;
    EXPECT_EQ(Encode(back), bytes);
    VariantClear(&tree);
    VariantClear(&back);
}

TEST(VariantCodec, ReferencesTravelAsTheValuesTheyReferTo) {
    VARIANT target = Str(u"referred");
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &target;
    std::vector<uint8_t> bytes = Encode(ref);
    EXPECT_EQ(bytes, Encode(target));

    LONG n = 7;
    VARIANT lref;
    VariantInit(&lref);
    lref.vt = VT_BYREF | VT_I4;
    lref.plVal = &n;
    EXPECT_EQ(Encode(lref), Encode(I4(7)));

    // A reference to itself ends at the depth limit instead of looping.
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_BYREF | VT_VARIANT;
    self.pvarVal = &self;
    std::vector<uint8_t> out;
    std::string why;
    EXPECT_EQ(EncodeVariant(self, out, {}, &why), E_INVALIDARG);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(why.find("deeper"), std::string::npos) << why;
    VariantClear(&target);
}

TEST(VariantCodec, EveryTruncationIsRefused) {
    VARIANT tree = EveryTypeTree();
    std::vector<uint8_t> bytes = Encode(tree);
    for (size_t n = 0; n < bytes.size(); ++n) {
        VARIANT out;
        VariantInit(&out);
        std::string why;
        ASSERT_EQ(DecodeVariant(bytes.data(), n, &out, {}, &why), E_INVALIDARG) << n;
        EXPECT_EQ(out.vt, VT_EMPTY);
        EXPECT_FALSE(why.empty());
    }
    VariantClear(&tree);
}

struct Malformed {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // part of the error text
};

// Test lines show the case's name, not its bytes.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class VariantCodecMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(VariantCodecMalformed, IsRefusedWithAReason) {
    const Malformed& m = GetParam();
    VariantCodecLimits limits;
    limits.maxElements = 1000;
    limits.maxDepth = 3;
    VARIANT out;
    VariantInit(&out);
    std::string why;
    EXPECT_EQ(DecodeVariant(m.bytes.data(), m.bytes.size(), &out, limits, &why), E_INVALIDARG);
    EXPECT_NE(why.find(m.reason), std::string::npos) << why;
    EXPECT_EQ(out.vt, VT_EMPTY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VariantCodecMalformed,
    ::testing::Values(
        Malformed{"BadMagic", {'Z', 'X', 1, 0, 0}, "magic"}, Malformed{"BadVersion", {'Z', 'V', 9, 0, 0}, "version"},
        Malformed{"UnknownType", {'Z', 'V', 1, 0x40, 0}, "unsupported"},
        Malformed{"ReferenceTag", {'Z', 'V', 1, 0x03, 0x40, 1, 0, 0, 0}, "unsupported"},
        Malformed{"LoneVariantTag", {'Z', 'V', 1, 0x0C, 0}, "unsupported"},
        Malformed{"TrailingBytes", {'Z', 'V', 1, 0, 0, 0}, "after the value"},
        // A string claiming 2^31 characters in a few bytes.
        Malformed{"StringLongerThanInput", {'Z', 'V', 1, 0x08, 0, 0, 0, 0, 0x80, 'a', 0}, "bytes left"},
        // 1000 elements, each at least 2 bytes, with none present.
        Malformed{"CountBeyondBytes", {'Z', 'V', 1, 0x0C, 0x20, 1, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0}, "bytes left"},
        // 2^20 x 2^20 elements: refused by the element limit, not allocated.
        Malformed{"CountBeyondLimit",
                  {'Z', 'V', 1, 0x11, 0x20, 2, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0},
                  "elements"},
        Malformed{
            "UpperBoundOverflows", {'Z', 'V', 1, 0x11, 0x20, 1, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, "32-bit"},
        Malformed{"TooManyDimensions", {'Z', 'V', 1, 0x11, 0x20, 9, 0}, "dimensions"},
        // Lists nested four deep with a depth limit of three.
        Malformed{"TooDeep",
                  {'Z', 'V', 1, 0x0C, 0x20, 1,    0, 1, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x20, 1, 0, 1, 0, 0, 0,
                   0,   0,   0, 0,    0x0C, 0x20, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0,    0x03, 0, 1, 0, 0, 0},
                  "deeper"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(VariantCodec, EncoderRefusesWhatTheFormDoesNotCarry) {
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x0FFF;
    std::vector<uint8_t> out{1, 2};
    EXPECT_EQ(EncodeVariant(bad, out), DISP_E_BADVARTYPE);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));

    // A tag that says strings over an array of VARIANTs would be read wrongly.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT lying = ArrayVariant(psa, VT_BSTR);
    std::string why;
    EXPECT_EQ(EncodeVariant(lying, out, {}, &why), E_INVALIDARG);
    EXPECT_NE(why.find("differ"), std::string::npos);
    SafeArrayDestroy(psa);

    VariantCodecLimits small;
    small.maxBytes = 16;
    VARIANT big = Str(u"a string longer than sixteen bytes");
    EXPECT_EQ(EncodeVariant(big, out, small, &why), E_INVALIDARG);
    VariantClear(&big);
}

}  // namespace
