#include "ValueEngine.h"

#include <cstring>
#include <limits>
#include <memory>

#include "CClassFactory.h"
#include "CVariantParser.h"
#include "ValueFields.h"
#include "platform/Bstr.h"
#include "platform/ComError.h"
#include "platform/SafeArray.h"
#include "platform/Text.h"

namespace zuvo::zuvoeng::vk {

namespace {

constexpr VARTYPE kArrayOfVariants = VT_ARRAY | VT_VARIANT;

// Owns a new array until it is handed to the output VARIANT, so that a
// failure or an exception part-way leaves nothing behind.
struct ArrayOwner {
    SAFEARRAY* psa;
    explicit ArrayOwner(SAFEARRAY* p) : psa(p) {}
    ~ArrayOwner() {
        if (psa) SafeArrayDestroy(psa);
    }
    SAFEARRAY* Release() { return std::exchange(psa, nullptr); }
};

// The VARIANT a decoder reads: one level of VT_BYREF|VT_VARIANT is followed;
// any other reference is refused (null).
const VARIANT* Target(const VARIANT& in) {
    if (in.vt == (VT_BYREF | VT_VARIANT)) return in.pvarVal;
    if (in.vt & VT_BYREF) return nullptr;
    return &in;
}

// The array of a VARIANT array of the given dimensions, or null.
SAFEARRAY* VariantArray(const VARIANT* v, UINT dims) {
    if (!v || v->vt != kArrayOfVariants || !v->parray) return nullptr;
    SAFEARRAY* psa = v->parray;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(psa, &vt)) || vt != VT_VARIANT || SafeArrayGetDim(psa) != dims) return nullptr;
    return psa;
}

VARIANT* Cell(SAFEARRAY* psa, const LONG* indices) {
    void* p = nullptr;
    return SUCCEEDED(SafeArrayPtrOfIndex(psa, indices, &p)) ? static_cast<VARIANT*>(p) : nullptr;
}

// The two columns of the first `rows` rows of a field matrix: row i is
// numbers[i] and values[i], since the first index varies fastest. Looked up
// once per matrix rather than once per cell; false when the array does not
// hold rows 0 to rows - 1 in both columns.
bool Columns(SAFEARRAY* psa, size_t rows, VARIANT*& numbers, VARIANT*& values) {
    if (rows == 0) {
        numbers = values = nullptr;
        return true;
    }
    if (rows > static_cast<size_t>(std::numeric_limits<LONG>::max())) return false;
    const LONG last = static_cast<LONG>(rows - 1);
    const LONG firstNumber[2] = {0, 0}, firstValue[2] = {0, 1}, lastNumber[2] = {last, 0}, lastValue[2] = {last, 1};
    numbers = Cell(psa, firstNumber);
    values = Cell(psa, firstValue);
    return numbers && values && Cell(psa, lastNumber) == numbers + last && Cell(psa, lastValue) == values + last;
}

}  // namespace

// ---- Text helpers ----

void AppendWide(CZuvoString& out, std::u16string_view text) { out.Append(text.data(), text.size()); }

void AppendNarrow(CZuvoString& out, std::string_view text) { AppendWide(out, zuvo::text::Widen(text)); }

namespace {

// Whether XML 1.0 can carry the code unit at `i` at all, even as a character
// reference: not the C0 controls other than TAB, LF and CR, not U+FFFE and
// U+FFFF, and not half of a surrogate pair without its other half.
bool XmlCarries(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) return i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (c >= 0xDC00 && c <= 0xDFFF) return i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
    return true;
}

}  // namespace

// The five characters that would change the markup, and CR, which a parser
// would otherwise turn into LF. A character XML cannot carry becomes '?', as
// a character without an 8-bit form does in the narrowing: the rest of the
// value still reads back.
void AppendEscaped(CZuvoString& out, std::u16string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'"': entity = "&quot;"; break;
        case u'\r': entity = "&#13;"; break;
        default:
            if (XmlCarries(text, i)) continue;
            entity = "?";
        }
        out.Append(text.data() + start, i - start);
        out += entity;
        start = i + 1;
    }
    out.Append(text.data() + start, text.size() - start);
}

void AppendEscapedNarrow(CZuvoString& out, std::string_view text) { AppendEscaped(out, zuvo::text::Widen(text)); }

void AppendOpen(CZuvoString& out, const char* name) {
    out += "\t<";
    out += name;
    out += ">";
}

void AppendClose(CZuvoString& out, const char* name) {
    out += "</";
    out += name;
    out += ">\n";
}

// A code unit without an 8-bit form becomes '?', as in every other 8-bit
// conversion of the system.
std::string NarrowText(std::u16string_view text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return out;
}

std::string NarrowText(const CZuvoString& text) {
    return NarrowText(std::u16string_view(text.c_str(), static_cast<size_t>(text.Length())));
}

std::u16string_view CellText(const VARIANT& cell) {
    if (!cell.bstrVal) return {};
    std::u16string_view all(cell.bstrVal, SysStringLen(cell.bstrVal));
    return all.substr(0, std::min(all.size(), all.find(u'\0')));
}

void MakeBstr(VARIANT* cell, std::u16string_view text) {
    if (text.size() > std::numeric_limits<UINT>::max()) _com_issue_error(E_OUTOFMEMORY);
    BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!s) _com_issue_error(E_OUTOFMEMORY);
    cell->vt = VT_BSTR;
    cell->bstrVal = s;
}

// Widened straight into the new string: every byte becomes the code unit
// of the same value.
void MakeNarrowBstr(VARIANT* cell, const std::string& text) {
    std::string_view bytes(text.c_str());
    if (bytes.size() > std::numeric_limits<UINT>::max()) _com_issue_error(E_OUTOFMEMORY);
    BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(bytes.size()));
    if (!s) _com_issue_error(E_OUTOFMEMORY);
    for (size_t i = 0; i < bytes.size(); ++i) s[i] = static_cast<unsigned char>(bytes[i]);
    cell->vt = VT_BSTR;
    cell->bstrVal = s;
}

bool EncodeStrings(const std::vector<std::string>& items, VARIANT* cell) {
    return zuvo::CVariantParser::FromStringVector(items, cell);
}

// A cell that is no array of VARIANTs, or holds no array, is an empty list.
bool DecodeStrings(const VARIANT& cell, std::vector<std::string>* items) {
    if (cell.vt != kArrayOfVariants || !cell.parray) return true;
    return zuvo::CVariantParser::ToStringVector(cell, items);
}

size_t ListLength(const VARIANT& cell) {
    SAFEARRAY* psa = VariantArray(Target(cell), 1);
    return psa ? ZuvoSafeArrayElementCount(psa) : 0;
}

int32_t EnumFromText(const CZuvoString& text, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (text == CZuvoString(names[i])) return static_cast<int32_t>(i);
    }
    return CZuvoString::ToInt(text);
}

// ---- The value pattern ----

bool Equal(const ValueDesc& desc, const void* a, const void* b, bool compareState) {
    for (size_t i = 0; i < desc.count; ++i) {
        if (desc.fields[i].exists(a) != desc.fields[i].exists(b)) return false;
    }
    for (size_t i = 0; i < desc.count; ++i) {
        const FieldDesc& f = desc.fields[i];
        if (f.show == MaskedCmp && !compareState) continue;
        if (!f.equal(a, b)) return false;
    }
    return true;
}

CZuvoString ToText(const ValueDesc& desc, const void* obj) {
    CZuvoString out("[");
    out += desc.className;
    out += ":\n";
    for (size_t i = 0; i < desc.count; ++i) {
        const FieldDesc& f = desc.fields[i];
        out += "m_";
        out += f.name;
        if (!f.exists(obj)) {
            out += "=[Empty]\n";
        } else if (f.show & Masked) {
            out += "=[****]\n";
        } else {
            out += "=[";
            f.text(obj, out);
            out += "]\n";
        }
    }
    out += "]\n";
    return out;
}

void AppendXml(const ValueDesc& desc, const void* obj, CZuvoString& out) {
    out += "<";
    out += desc.root;
    out += ">\n";
    for (size_t i = 0; i < desc.count; ++i) {
        const FieldDesc& f = desc.fields[i];
        if (f.exists(obj)) f.xml(obj, f.name, out);
    }
    out += "</";
    out += desc.root;
    out += ">\n";
}

bool ReadXml(const ValueDesc& desc, void* obj, const CZuvoString& xml) {
    std::unique_ptr<IBaseInt> object(CClassFactory::GetInterface(EInterfaceType::Xml));
    auto* doc = dynamic_cast<IZuvoXml*>(object.get());
    if (!doc || !doc->Parse(xml.c_str())) return false;
    for (size_t i = 0; i < desc.count; ++i) {
        const FieldDesc& f = desc.fields[i];
        CZuvoString path("//");
        path += desc.root;
        path += "/";
        path += f.name;
        f.fromXml(obj, *doc, path);
    }
    return true;
}

// ---- The field matrix ----

bool EncodeMatrix(const ValueDesc& desc, const void* obj, VARIANT* out) {
    if (!out) return false;
    // First dimension the rows, second the two columns (number, value).
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(desc.count), 0}, {2, 0}};
    ArrayOwner array(SafeArrayCreate(VT_VARIANT, 2, bounds));
    VARIANT *numbers, *values;
    if (!array.psa || !Columns(array.psa, desc.count, numbers, values)) return false;
    for (size_t i = 0; i < desc.count; ++i) {
        VARIANT* number = numbers + i;
        VARIANT* value = values + i;
        number->vt = VT_I4;
        number->lVal = static_cast<LONG>(i);
        // The cell is filled in place: the array owns it from the start.
        const FieldDesc& f = desc.fields[i];
        if (f.exists(obj) && !f.encode(obj, value)) return false;
    }
    out->vt = kArrayOfVariants;
    out->parray = array.Release();
    return true;
}

bool DecodeMatrix(const ValueDesc& desc, void* obj, const VARIANT& in) {
    SAFEARRAY* psa = VariantArray(Target(in), 2);
    VARIANT *numbers, *values;
    if (!psa || !Columns(psa, desc.count, numbers, values)) return false;
    for (size_t i = 0; i < desc.count; ++i) {
        if (!DecodeRow(desc, obj, numbers[i], values[i])) return false;
    }
    return true;
}

bool DecodeRow(const ValueDesc& desc, void* obj, const VARIANT& number, const VARIANT& value) {
    if (number.vt != VT_I4) return false;
    if (value.vt == VT_EMPTY) return true;
    if (number.lVal < 0 || static_cast<size_t>(number.lVal) >= desc.count) return false;
    return desc.fields[number.lVal].decode(obj, value);
}

bool EncodeList(const ValueDesc& desc, const void* first, size_t stride, size_t count, VARIANT* out) {
    if (!out || count > static_cast<size_t>(std::numeric_limits<LONG>::max())) return false;
    ArrayOwner array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count)));
    if (!array.psa) return false;
    // A new vector of VARIANTs from index 0: its cells in order.
    VARIANT* cells = static_cast<VARIANT*>(array.psa->pvData);
    for (size_t k = 0; k < count; ++k) {
        if (!EncodeMatrix(desc, static_cast<const char*>(first) + k * stride, cells + k)) return false;
    }
    out->vt = kArrayOfVariants;
    out->parray = array.Release();
    return true;
}

bool ForEachListItem(const VARIANT& in, bool (*item)(void* ctx, const VARIANT& element), void* ctx) {
    SAFEARRAY* psa = VariantArray(Target(in), 1);
    if (!psa) return false;
    for (LONG k = 0;; ++k) {
        const VARIANT* element = Cell(psa, &k);
        if (!element) return true;
        if (!item(ctx, *element)) return false;
    }
}

}  // namespace zuvo::zuvoeng::vk
