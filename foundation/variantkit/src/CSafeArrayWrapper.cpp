#include "CSafeArrayWrapper.h"

#include <cstring>
#include <limits>

#include "platform/Bstr.h"
#include "platform/ComError.h"
#include "platform/Text.h"

namespace zuvo {

namespace {
// A string VARIANT; a failed allocation of a non-null text is the caller's
// exception, as with the platform's own conversion helpers.
VARIANT MakeBstr(const WCHAR* text, size_t len) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    if (text) {
        if (len > std::numeric_limits<UINT>::max()) _com_issue_error(E_OUTOFMEMORY);
        v.bstrVal = SysAllocStringLen(text, static_cast<UINT>(len));
        if (!v.bstrVal) _com_issue_error(E_OUTOFMEMORY);
    }
    return v;
}
}  // namespace

CSafeArrayWrapper::CSafeArrayWrapper(unsigned int count)
    : m_array(SafeArrayCreateVector(VT_VARIANT, 0, count)), m_owner(true), m_size(static_cast<LONG>(count)) {}

CSafeArrayWrapper::CSafeArrayWrapper(unsigned char* bytes, unsigned int len)
    : m_array(SafeArrayCreateVector(VT_UI1, 0, len)), m_owner(true), m_size(static_cast<LONG>(len)) {
    if (m_array && bytes && len > 0) std::memcpy(m_array->pvData, bytes, len);
}

CSafeArrayWrapper::CSafeArrayWrapper(SAFEARRAY* array)
    : m_currentIndex(std::numeric_limits<LONG>::max()), m_array(array), m_owner(false) {
    LONG lower = 0, upper = -1;
    if (array && SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(array, 1, &upper)))
        m_size = static_cast<LONG>(static_cast<int64_t>(upper) - lower + 1);
}

CSafeArrayWrapper::CSafeArrayWrapper(const CSafeArrayWrapper& other)
    : m_currentIndex(other.m_currentIndex), m_array(other.m_array), m_owner(false), m_size(other.m_size) {
    if (other.m_owner && other.m_array) {
        SAFEARRAY* copy = nullptr;
        if (SUCCEEDED(SafeArrayCopy(other.m_array, &copy))) {
            m_array = copy;
            m_owner = true;
        } else {
            m_array = nullptr;
        }
    }
}

CSafeArrayWrapper& CSafeArrayWrapper::operator=(const CSafeArrayWrapper& other) {
    if (this == &other) return *this;
    CSafeArrayWrapper copy(other);
    if (m_owner) SafeArrayDestroy(m_array);
    m_currentIndex = copy.m_currentIndex;
    m_array = copy.m_array;
    m_owner = copy.m_owner;
    m_size = copy.m_size;
    copy.m_owner = false;
    return *this;
}

CSafeArrayWrapper::~CSafeArrayWrapper() {
    if (m_owner) SafeArrayDestroy(m_array);
}

CSafeArrayWrapper::operator SAFEARRAY*() { return m_array; }

SAFEARRAY* CSafeArrayWrapper::Detach() {
    SAFEARRAY* array = m_array;
    m_array = nullptr;
    m_owner = false;
    return array;
}

LONG CSafeArrayWrapper::GetSize() const { return m_size; }

void CSafeArrayWrapper::SetCurrentIndex(LONG index) { m_currentIndex = index; }

bool CSafeArrayWrapper::HoldsOneDimVariants() const {
    VARTYPE vt = VT_EMPTY;
    return m_array && SafeArrayGetDim(m_array) == 1 && SUCCEEDED(SafeArrayGetVartype(m_array, &vt)) && vt == VT_VARIANT;
}

bool CSafeArrayWrapper::PutVariant(VARIANT& value) {
    bool ok = HoldsOneDimVariants() && SUCCEEDED(SafeArrayPutElement(m_array, &m_currentIndex, &value));
    VariantClear(&value);
    if (ok) ++m_currentIndex;
    return ok;
}

bool CSafeArrayWrapper::Push(const char* text) {
    std::u16string wide = text ? text::Widen(text) : std::u16string();
    VARIANT v = MakeBstr(text ? wide.c_str() : nullptr, wide.size());
    return PutVariant(v);
}

bool CSafeArrayWrapper::Push(const WCHAR* text) {
    VARIANT v = MakeBstr(text, text::WLen(text));
    return PutVariant(v);
}

bool CSafeArrayWrapper::Push(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return PutVariant(v);
}

bool CSafeArrayWrapper::GetElement(LONG index, VARIANT* out) {
    if (!out) return false;
    VariantClear(out);
    // An array of anything but VARIANTs would be copied over the VARIANT's own bytes.
    if (!HoldsOneDimVariants()) return false;
    return SUCCEEDED(SafeArrayGetElement(m_array, &index, out));
}

bool CSafeArrayWrapper::GetMatrixElement(LONG* indices, VARIANT* out) {
    if (!out) return false;
    VariantClear(out);
    VARTYPE vt = VT_EMPTY;
    if (!m_array || !indices || FAILED(SafeArrayGetVartype(m_array, &vt)) || vt != VT_VARIANT) return false;
    return SUCCEEDED(SafeArrayGetElement(m_array, indices, out));
}

bool CSafeArrayWrapper::ToVariant(VARIANT* out, bool handOver) {
    if (!out) return false;
    VariantClear(out);
    if (!m_array || !m_owner) return false;
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = m_array;
    if (handOver) m_owner = false;
    return true;
}

bool CSafeArrayWrapper::ToString(std::string* out) {
    if (!m_array || !out) return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(m_array, &data))) return false;
    // Never past the array's data, whatever its shape.
    uint64_t available = static_cast<uint64_t>(ZuvoSafeArrayElementCount(m_array)) * SafeArrayGetElemsize(m_array);
    size_t limit = static_cast<size_t>(std::min<uint64_t>(available, m_size > 0 ? static_cast<uint64_t>(m_size) : 0));
    const char* bytes = static_cast<const char*>(data);
    size_t n = 0;
    while (n < limit && bytes[n] != 0) ++n;
    out->assign(bytes, n);
    SafeArrayUnaccessData(m_array);
    return true;
}

}  // namespace zuvo
