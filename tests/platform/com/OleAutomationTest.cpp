// BSTR, VARIANT and SAFEARRAY behaviour the product relies on: lengths with
// embedded NULs, bounds and index order of 2-D arrays, deep copies that share
// nothing, clears that free whole trees (checked by the sanitizer build), and
// the lock rules of destroy and data access.
#include <gtest/gtest.h>

#include "VariantTestUtil.h"
#include "platform/Bstr.h"
#include "platform/ComError.h"
#include "platform/SafeArray.h"
#include "platform/Variant.h"

using namespace zuvo::test;

namespace {

TEST(Bstr, KeepsEmbeddedNulsAndTreatsNullAsEmpty) {
    const char16_t text[] = u"ab\0cd";
    // The length is given explicitly because a scan for the terminator would stop at the embedded
    // NUL after two characters.
    BSTR s = SysAllocStringLen(text, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    // A terminator follows the five characters but is not part of the reported length.
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(std::u16string(s, 5), std::u16string(text, 5));
    SysFreeString(s);

    // A null BSTR stands for the empty string: it has length 0 and may be freed.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    // Three zeroed characters and the terminator make the four that are compared.
    EXPECT_EQ(std::u16string(zeros, 4), std::u16string(4, u'\0'));
    SysFreeString(zeros);

    BSTR r = SysAllocString(u"one");
    // The call replaces the string through the pointer and frees the old one, so no other copy of
    // the old pointer may be used afterwards.
    ASSERT_TRUE(SysReAllocString(&r, u"three"));
    EXPECT_EQ(std::u16string(r), u"three");
    SysFreeString(r);
}

TEST(SafeArray, TwoDimensionsFollowCreationOrderWithFirstIndexFastest) {
    // Each bound is a count followed by a lower index: {2, 1} means two elements starting at 1.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 1}};  // rows 0..2, columns 1..2
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    // Dimensions are numbered from 1, so for a 2-D array both 0 and 3 are out of range.
    EXPECT_EQ(SafeArrayGetUBound(psa, 3, &hi), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 0, &hi), DISP_E_BADINDEX);
    // The descriptor keeps its bounds last dimension first.
    EXPECT_EQ(psa->rgsabound[0].cElements, 2u);
    EXPECT_EQ(psa->rgsabound[1].cElements, 3u);

    for (LONG r = 0; r < 3; ++r)
        for (LONG c = 1; c <= 2; ++c) {
            LONG idx[2] = {r, c};
            // The value spells out its own position, for example 11 for (1,1) and 2 for (0,2), so
            // the raw memory can be checked below.
            LONG value = r * 10 + c;
            ASSERT_EQ(SafeArrayPutElement(psa, idx, &value), S_OK);
        }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    // With three rows, element (r, c) lies at r + 3 * (c - 1), which puts (0,2) at offset 3.
    EXPECT_EQ(data[0], 1);   // (0,1)
    EXPECT_EQ(data[1], 11);  // (1,1): the row index moves first
    EXPECT_EQ(data[3], 2);   // (0,2)
    // SafeArrayAccessData holds a lock until it is given back, and a locked array cannot be
    // destroyed. The second unaccess fails because no lock is left.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);

    struct Case {
        LONG r, c;
        HRESULT expected;
    };
    // Every failing row breaks one bound alone: row 3 and row -1, column 0 below the lower bound
    // of 1, and column 3.
    for (Case k : {Case{2, 2, S_OK}, Case{3, 1, DISP_E_BADINDEX}, Case{0, 0, DISP_E_BADINDEX},
                   Case{-1, 1, DISP_E_BADINDEX}, Case{0, 3, DISP_E_BADINDEX}}) {
        LONG idx[2] = {k.r, k.c};
        LONG out = -1;
        EXPECT_EQ(SafeArrayGetElement(psa, idx, &out), k.expected) << k.r << "," << k.c;
    }
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, RefusesUnknownTypesAndSizesBeyondReach) {
    SAFEARRAYBOUND one{1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &one), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
    // 0x10000 times 0x10000 is 2 to the power 32 elements, a product that would wrap to 0 in 32
    // bits and look like a tiny array.
    SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, huge), nullptr);
    SAFEARRAY* empty = SafeArrayCreateVector(VT_VARIANT, 0, 0);
    ASSERT_NE(empty, nullptr);
    LONG hi = 0;
    SafeArrayGetUBound(empty, 1, &hi);
    // The upper bound is lower + count - 1, here 0 + 0 - 1, so a loop from the lower to the upper
    // bound runs zero times.
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

TEST(SafeArray, PutAndGetOfStringsCopyAndFreeWhatTheyReplace) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR s = SysAllocString(u"first");
    LONG i = 0;
    // For strings the BSTR itself is passed, not its address, whereas SafeArrayGetElement below
    // writes through the address of a BSTR.
    ASSERT_EQ(SafeArrayPutElement(psa, &i, s), S_OK);
    ASSERT_EQ(SafeArrayPutElement(psa, &i, s), S_OK);  // replaces, freeing the earlier copy
    // Changing the caller's string afterwards shows that the array keeps a copy. The string read
    // back is another copy, which the caller frees.
    s[0] = u'F';
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &got), S_OK);
    EXPECT_EQ(std::u16string(got), u"first");
    SysFreeString(got);
    SysFreeString(s);
    i = 1;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &got), S_OK);
    // A slot that was never written holds a null BSTR.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

// A VT_ARRAY|VT_VARIANT holding a string, a string array, and a 2-D matrix
// whose cells hold strings and a further nested list.
VARIANT NestedTree() {
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    BSTR a = SysAllocString(u"alpha");
    // Only index 1 is filled, so the tree also carries a null string at index 0. The array copies
    // what it is given, which is why the local string is freed right after.
    LONG i = 1;
    SafeArrayPutElement(strings, &i, a);
    SysFreeString(a);

    SAFEARRAY* inner = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    Put(inner, {0}, Str(u"deep"));

    SAFEARRAYBOUND mb[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* matrix = SafeArrayCreate(VT_VARIANT, 2, mb);
    Put(matrix, {0, 0}, I4(0));
    Put(matrix, {0, 1}, Str(u"zero"));
    Put(matrix, {1, 0}, I4(1));
    // The deepest string is reached by outer[2], then matrix cell (1,1), then inner[0]. The copy
    // test follows exactly this path.
    Put(matrix, {1, 1}, ArrayVariant(inner));

    SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    Put(outer, {0}, Str(u"top"));
    Put(outer, {1}, ArrayVariant(strings, VT_BSTR));
    Put(outer, {2}, ArrayVariant(matrix));
    return ArrayVariant(outer);
}

TEST(Variant, CopyIsDeepAndClearFreesTheWholeTree) {
    VARIANT original = NestedTree();
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
    std::string why;
    EXPECT_TRUE(SameTree(original, copy, why)) << why;

    // Changing the original's innermost string leaves the copy as it was.
    LONG idx2[2] = {1, 1};
    LONG two = 2, zero = 0;
    VARIANT* matrixCell;
    // SafeArrayPtrOfIndex gives an address inside the array and no copy, so the write below
    // changes the original tree and nothing found this way is freed.
    ASSERT_EQ(SafeArrayPtrOfIndex(original.parray, &two, reinterpret_cast<void**>(&matrixCell)), S_OK);
    VARIANT* innerCell;
    ASSERT_EQ(SafeArrayPtrOfIndex(matrixCell->parray, idx2, reinterpret_cast<void**>(&innerCell)), S_OK);
    VARIANT* deep;
    ASSERT_EQ(SafeArrayPtrOfIndex(innerCell->parray, &zero, reinterpret_cast<void**>(&deep)), S_OK);
    deep->bstrVal[0] = u'D';
    EXPECT_FALSE(SameTree(original, copy, why));

    // Copying over a VARIANT that holds a tree frees that tree first.
    ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
    EXPECT_TRUE(SameTree(original, copy, why)) << why;
    // Copying a VARIANT onto itself must succeed without first clearing the value it is about to
    // read.
    EXPECT_EQ(VariantCopy(&copy, &copy), S_OK);

    EXPECT_EQ(VariantClear(&original), S_OK);
    EXPECT_EQ(original.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(Variant, ClearRefusesUnknownTypesAndLeavesReferencesAlone) {
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    bad.vt = VT_VARIANT;  // only valid with VT_ARRAY or VT_BYREF
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    VARIANT copy;
    VariantInit(&copy);
    // A type that cannot be cleared cannot be copied either.
    EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);

    VARIANT target = Str(u"kept");
    VARIANT ref;
    VariantInit(&ref);
    // A by-reference VARIANT merely points at its target. Copying it copies the pointer and
    // clearing it frees nothing, so the target must outlive both and is cleared by its owner.
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &target;
    ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
    EXPECT_EQ(copy.pvarVal, &target);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(VariantClear(&ref), S_OK);
    EXPECT_EQ(std::u16string(target.bstrVal), u"kept");
    VariantClear(&target);

    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT locked = ArrayVariant(psa);
    SafeArrayLock(psa);
    // The refused clear must leave the VARIANT whole, since the second attempt, after the unlock,
    // is what frees the array.
    EXPECT_EQ(VariantClear(&locked), DISP_E_ARRAYISLOCKED);
    SafeArrayUnlock(psa);
    EXPECT_EQ(VariantClear(&locked), S_OK);
}

TEST(ComError, CarriesItsResultAndDescribesIt) {
    try {
        _com_issue_error(E_OUTOFMEMORY);
        // Reached only if the call returns instead of throwing.
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_OUTOFMEMORY);
        EXPECT_NE(std::u16string(e.ErrorMessage()).find(u"memory"), std::u16string::npos);
    }
    // A code without a known text is reported as eight hex digits.
    EXPECT_EQ(std::u16string(_com_error(static_cast<HRESULT>(0x80041234u)).ErrorMessage()),
              u"Unknown error 0x80041234");
}

}  // namespace
