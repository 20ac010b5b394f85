// The vector conversions and the array wrapper on which the engine-interface
// value codec builds its matrices.
#include <gtest/gtest.h>

#include "CSafeArrayWrapper.h"
#include "CVariantParser.h"
#include "platform/Bstr.h"

using zuvo::CSafeArrayWrapper;
using zuvo::CVariantParser;

namespace {

// A VARIANT list over an array of n VARIANTs with the given lower bound.
VARIANT List(ULONG n, LONG lower = 0) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreateVector(VT_VARIANT, lower, n);
    return v;
}

void PutI4(SAFEARRAY* psa, LONG index, LONG x) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = x;
    SafeArrayPutElement(psa, &index, &v);
}

void PutStr(SAFEARRAY* psa, LONG index, const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    SafeArrayPutElement(psa, &index, &v);
    VariantClear(&v);
}

TEST(VariantParser, StringListsRoundTripAndKeepWhatTheTargetHeld) {
    std::vector<std::string> in{"alpha", "", std::string("caf\xE9", 4)};
    VARIANT list;
    VariantInit(&list);
    ASSERT_TRUE(CVariantParser::FromStringVector(in, &list));
    EXPECT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(ZuvoSafeArrayElementCount(list.parray), 3u);
    std::vector<std::string> out{"already"};
    EXPECT_TRUE(CVariantParser::ToStringVector(list, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"already", "alpha", "", std::string("caf\xE9", 4)}));

    std::vector<std::u16string> wide;
    EXPECT_TRUE(CVariantParser::ToWStringVector(list, &wide));
    EXPECT_EQ(wide, (std::vector<std::u16string>{u"alpha", u"", u"caf\u00e9"}));
    VariantClear(&list);

    // Characters without an 8-bit form come back as the default character.
    ASSERT_TRUE(CVariantParser::FromWStringVector({u"a\u4e2db"}, &list));
    out.clear();
    EXPECT_TRUE(CVariantParser::ToStringVector(list, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"a?b"}));
    VariantClear(&list);
}

TEST(VariantParser, EmptyAndNonListValues) {
    VARIANT list;
    VariantInit(&list);
    ASSERT_TRUE(CVariantParser::FromStringVector({}, &list));
    EXPECT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_NE(list.parray, nullptr);
    EXPECT_EQ(ZuvoSafeArrayElementCount(list.parray), 0u);
    std::vector<std::string> out;
    EXPECT_TRUE(CVariantParser::ToStringVector(list, &out));
    EXPECT_TRUE(out.empty());
    VariantClear(&list);

    VARIANT empty;
    VariantInit(&empty);
    EXPECT_TRUE(CVariantParser::ToStringVector(empty, &out));
    EXPECT_TRUE(out.empty());
    std::vector<LONG> longs;
    EXPECT_FALSE(CVariantParser::ToLongVector(empty, &longs));
}

TEST(VariantParser, ElementOfTheWrongTypeStopsTheList) {
    VARIANT list = List(3);
    PutStr(list.parray, 0, u"first");
    PutI4(list.parray, 1, 5);
    PutStr(list.parray, 2, u"third");
    std::vector<std::string> out;
    EXPECT_FALSE(CVariantParser::ToStringVector(list, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"first"}));

    std::vector<LONG> longs;
    EXPECT_FALSE(CVariantParser::ToLongVector(list, &longs));  // element 0 is a string
    EXPECT_TRUE(longs.empty());
    VariantClear(&list);
}

TEST(VariantParser, NumericListsReadFromIndexZero) {
    VARIANT list = List(2, 1);
    PutI4(list.parray, 1, 10);
    PutI4(list.parray, 2, 20);
    std::vector<LONG> longs;
    EXPECT_TRUE(CVariantParser::ToLongVector(list, &longs));
    EXPECT_TRUE(longs.empty());
    VariantClear(&list);
}

TEST(VariantParser, EveryElementTypeRoundTrips) {
    VARIANT v;
    VariantInit(&v);
    ASSERT_TRUE(CVariantParser::FromLongVector({-40000, 0, 7}, &v));
    std::vector<int> ints;
    EXPECT_TRUE(CVariantParser::ToIntVector(v, &ints));
    EXPECT_EQ(ints, (std::vector<int>{-40000, 0, 7}));
    VariantClear(&v);

    ASSERT_TRUE(CVariantParser::FromDoubleVector({32.1, -0.5}, &v));
    std::vector<double> doubles;
    EXPECT_TRUE(CVariantParser::ToDoubleVector(v, &doubles));
    EXPECT_EQ(doubles, (std::vector<double>{32.1, -0.5}));
    std::vector<float> floats;
    EXPECT_FALSE(CVariantParser::ToFloatVector(v, &floats));  // VT_R8 is not VT_R4
    VariantClear(&v);

    ASSERT_TRUE(CVariantParser::FromFloatVector({1.5f}, &v));
    EXPECT_TRUE(CVariantParser::ToFloatVector(v, &floats));
    EXPECT_EQ(floats, (std::vector<float>{1.5f}));
    VariantClear(&v);

    ASSERT_TRUE(CVariantParser::FromBoolVector({true, false}, &v));
    LONG zero = 0;
    VARIANT first;
    VariantInit(&first);
    SafeArrayGetElement(v.parray, &zero, &first);
    EXPECT_EQ(first.boolVal, VARIANT_TRUE);
    // Any non-zero value reads as true.
    first.boolVal = 1;
    SafeArrayPutElement(v.parray, &zero, &first);
    std::vector<bool> bools;
    EXPECT_TRUE(CVariantParser::ToBoolVector(v, &bools));
    EXPECT_EQ(bools, (std::vector<bool>{true, false}));
    VariantClear(&v);

    ASSERT_TRUE(CVariantParser::FromUInt64Vector({0xFFFFFFFFFFFFFFFFull}, &v));
    std::vector<UINT64> u64;
    EXPECT_TRUE(CVariantParser::ToUInt64Vector(v, &u64));
    EXPECT_EQ(u64, (std::vector<UINT64>{0xFFFFFFFFFFFFFFFFull}));

    // Lists of VARIANTs copy deeply both ways.
    VARIANT nested;
    VariantInit(&nested);
    ASSERT_TRUE(CVariantParser::FromVariantVector({v}, &nested));
    VariantClear(&v);
    std::vector<VARIANT> items;
    EXPECT_TRUE(CVariantParser::ToVariantVector(nested, &items));
    VariantClear(&nested);
    ASSERT_EQ(items.size(), 1u);
    u64.clear();
    EXPECT_TRUE(CVariantParser::ToUInt64Vector(items[0], &u64));
    EXPECT_EQ(u64.size(), 1u);
    for (VARIANT& item : items) VariantClear(&item);
}

TEST(SafeArrayWrapper, PushFillsUpToTheCountAndBorrowedWrappersWaitForAnIndex) {
    CSafeArrayWrapper owned(2u);
    EXPECT_EQ(owned.GetSize(), 2);
    EXPECT_TRUE(owned.Push(u"wide"));
    EXPECT_TRUE(owned.Push(static_cast<LONG>(9)));
    EXPECT_FALSE(owned.Push("third"));

    VARIANT out;
    VariantInit(&out);
    ASSERT_TRUE(owned.GetElement(0, &out));
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"wide");
    ASSERT_TRUE(owned.GetElement(1, &out));  // clears the string it held
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_FALSE(owned.GetElement(2, &out));
    EXPECT_EQ(out.vt, VT_EMPTY);

    CSafeArrayWrapper borrowed(static_cast<SAFEARRAY*>(owned));
    EXPECT_EQ(borrowed.GetSize(), 2);
    EXPECT_FALSE(borrowed.Push(static_cast<LONG>(1)));
    borrowed.SetCurrentIndex(0);
    EXPECT_TRUE(borrowed.Push(static_cast<const char*>(nullptr)));
    ASSERT_TRUE(owned.GetElement(0, &out));
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(out.bstrVal, nullptr);
}

TEST(SafeArrayWrapper, MatrixElementsByRowAndColumn) {
    SAFEARRAYBOUND b[2] = {{3, 0}, {2, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, b);
    for (LONG r = 0; r < 3; ++r) {
        LONG idx[2] = {r, 1};
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = 100 + r;
        SafeArrayPutElement(psa, idx, &v);
    }
    {
        CSafeArrayWrapper matrix(psa);
        EXPECT_EQ(matrix.GetSize(), 3);
        VARIANT out;
        VariantInit(&out);
        LONG ok[2] = {2, 1};
        ASSERT_TRUE(matrix.GetMatrixElement(ok, &out));
        EXPECT_EQ(out.lVal, 102);
        LONG bad[2] = {3, 0};
        EXPECT_FALSE(matrix.GetMatrixElement(bad, &out));
        EXPECT_EQ(out.vt, VT_EMPTY);
        // One index on a 2-D array reads nothing.
        EXPECT_FALSE(matrix.GetElement(0, &out));
    }
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);  // the borrowing wrapper left it alone
}

TEST(SafeArrayWrapper, BytesAsTextAndAsVariant) {
    unsigned char abcd[] = {'a', 'b', 'c', 'd'};
    CSafeArrayWrapper w(abcd, 4);
    std::string s;
    EXPECT_TRUE(w.ToString(&s));
    EXPECT_EQ(s, "abcd");
    unsigned char withZero[] = {'a', 'b', 0, 'c'};
    CSafeArrayWrapper z(withZero, 4);
    EXPECT_TRUE(z.ToString(&s));
    EXPECT_EQ(s, "ab");
    VARIANT none;
    VariantInit(&none);
    EXPECT_FALSE(z.GetElement(0, &none));  // a byte array holds no VARIANTs

    VARIANT lent;
    VariantInit(&lent);
    ASSERT_TRUE(w.ToVariant(&lent, false));
    EXPECT_EQ(lent.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(lent.parray, static_cast<SAFEARRAY*>(w));

    VARIANT given;
    VariantInit(&given);
    ASSERT_TRUE(z.ToVariant(&given, true));
    VARIANT again;
    VariantInit(&again);
    EXPECT_FALSE(z.ToVariant(&again, true));  // no longer the owner
    EXPECT_EQ(VariantClear(&given), S_OK);    // the VARIANT frees it; the wrapper does not

    CSafeArrayWrapper detached(abcd, 4);
    SAFEARRAY* mine = detached.Detach();
    EXPECT_FALSE(detached.ToString(&s));
    SafeArrayDestroy(mine);
}

TEST(SafeArrayWrapper, CopiesNeverDestroyOneArrayTwice) {
    CSafeArrayWrapper a(1u);
    ASSERT_TRUE(a.Push(u"one"));
    CSafeArrayWrapper copy(a);
    EXPECT_NE(static_cast<SAFEARRAY*>(copy), static_cast<SAFEARRAY*>(a));
    CSafeArrayWrapper assigned(3u);
    assigned = a;
    VARIANT out;
    VariantInit(&out);
    ASSERT_TRUE(assigned.GetElement(0, &out));
    EXPECT_EQ(std::u16string(out.bstrVal), u"one");
    VariantClear(&out);

    CSafeArrayWrapper view(static_cast<SAFEARRAY*>(a));
    CSafeArrayWrapper viewCopy(view);
    EXPECT_EQ(static_cast<SAFEARRAY*>(viewCopy), static_cast<SAFEARRAY*>(a));
}

}  // namespace

namespace {

// Values decoded from other processes may carry any array under the list's
// type: only a one-dimensional array of VARIANTs is read, never past what
// the array holds.
TEST(VariantParser, StringListsRefuseArraysThatAreNotOneDimensionalVariants) {
    struct Case {
        const char* name;
        VARTYPE elementType;
        std::vector<SAFEARRAYBOUND> bounds;  // outermost dimension first
    } cases[] = {
        {"2-D, second dimension empty", VT_VARIANT, {{3, 0}, {0, 0}}},
        {"2-D, first dimension empty", VT_VARIANT, {{0, 0}, {3, 0}}},
        {"2-D, both filled", VT_VARIANT, {{2, 0}, {2, 0}}},
        {"3-D", VT_VARIANT, {{1, 0}, {2, 0}, {2, 0}}},
        {"strings, not VARIANTs", VT_BSTR, {{2, 0}}},
        {"bytes, not VARIANTs", VT_UI1, {{40, 0}}},
    };
    for (const Case& c : cases) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_VARIANT;  // the type says list, whatever the array holds
        v.parray = SafeArrayCreate(c.elementType, static_cast<UINT>(c.bounds.size()), c.bounds.data());
        ASSERT_NE(v.parray, nullptr) << c.name;
        std::vector<std::string> narrow{"kept"};
        std::vector<std::u16string> wide{u"kept"};
        EXPECT_FALSE(CVariantParser::ToStringVector(v, &narrow)) << c.name;
        EXPECT_FALSE(CVariantParser::ToWStringVector(v, &wide)) << c.name;
        EXPECT_EQ(narrow, std::vector<std::string>{"kept"}) << c.name;
        EXPECT_EQ(wide, std::vector<std::u16string>{u"kept"}) << c.name;
        VariantClear(&v);
    }
}

}  // namespace
