// A small owner of a SAFEARRAY with element access by index and by index
// vector. Made from a count it holds VARIANTs to be filled with Push; made
// from bytes it holds those bytes; made from an existing array it only looks
// at it. Copies are independent: copying an owning wrapper copies its array,
// copying a borrowing one borrows the same array, so every array is
// destroyed exactly once.
#pragma once

#include <string>

#include "VariantKitApi.h"
#include "platform/SafeArray.h"
#include "platform/Variant.h"

namespace zuvo {

class VARIANTKIT_API CSafeArrayWrapper {
public:
    // An owned one-dimensional array of count VARIANTs, lower bound 0.
    explicit CSafeArrayWrapper(unsigned int count);
    // An owned one-dimensional array of len bytes (VT_UI1) holding a copy of bytes.
    CSafeArrayWrapper(unsigned char* bytes, unsigned int len);
    // Borrows an array; Push fails until SetCurrentIndex is called.
    explicit CSafeArrayWrapper(SAFEARRAY* array);
    CSafeArrayWrapper(const CSafeArrayWrapper& other);
    CSafeArrayWrapper& operator=(const CSafeArrayWrapper& other);
    virtual ~CSafeArrayWrapper();

    operator SAFEARRAY*();
    // Returns the array and forgets it (the caller becomes its owner if the
    // wrapper was).
    SAFEARRAY* Detach();
    // The element count fixed at construction (the extent of the first dimension).
    LONG GetSize() const;
    void SetCurrentIndex(LONG index);

    // Stores a VT_BSTR (8-bit text widened byte for code unit; null text a
    // null string) or a VT_I4 at the current index of a one-dimensional
    // VARIANT array and advances the index; false when the index is outside
    // the array or there is no such array. Throws _com_error(E_OUTOFMEMORY)
    // when the string cannot be made.
    bool Push(const char* text);
    bool Push(const WCHAR* text);
    bool Push(LONG value);

    // Clear *out, then copy the element into it (the caller clears it);
    // false outside the bounds or when the array holds no VARIANTs.
    bool GetElement(LONG index, VARIANT* out);
    // One index per dimension, in SafeArrayGetElement's order.
    bool GetMatrixElement(LONG* indices, VARIANT* out);

    // Clears *out and makes it VT_ARRAY | VT_UI1 over the owned array: handed
    // over (the VARIANT owns it) or lent (the VARIANT must not be cleared
    // while the wrapper lives). False without an owned array.
    bool ToVariant(VARIANT* out, bool handOver);
    // The array's bytes up to the first zero byte or GetSize() bytes.
    bool ToString(std::string* out);

private:
    LONG m_currentIndex = 0;
    SAFEARRAY* m_array = nullptr;
    bool m_owner = false;
    LONG m_size = 0;

    bool PutVariant(VARIANT& value);
    bool HoldsOneDimVariants() const;
};

}  // namespace zuvo
