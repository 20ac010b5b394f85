// The operations of one field, by kind, as the function pointers of its
// FieldDesc. Scalars and texts share the helpers of ValueEngine.cpp; nested
// values and lists call their item class.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ValueEngine.h"

namespace zuvo::zuvoeng::vk {

// Text helpers shared by every kind (ValueEngine.cpp).
void AppendNarrow(CZuvoString& out, std::string_view text);
void AppendWide(CZuvoString& out, std::u16string_view text);
void AppendEscaped(CZuvoString& out, std::u16string_view text);
void AppendEscapedNarrow(CZuvoString& out, std::string_view text);
void AppendOpen(CZuvoString& out, const char* name);
void AppendClose(CZuvoString& out, const char* name);
std::string NarrowText(const CZuvoString& text);
std::string NarrowText(std::u16string_view text);
// A cell's text up to its first NUL (empty for a null BSTR).
std::u16string_view CellText(const VARIANT& cell);
void MakeBstr(VARIANT* cell, std::u16string_view text);
void MakeNarrowBstr(VARIANT* cell, const std::string& text);
bool EncodeStrings(const std::vector<std::string>& items, VARIANT* cell);
bool DecodeStrings(const VARIANT& cell, std::vector<std::string>* items);
// The element count of what may be a value list (0 when it is none): room to
// reserve before decoding it.
size_t ListLength(const VARIANT& cell);
// The number of an enumerator's name, or of the decimal text.
int32_t EnumFromText(const CZuvoString& text, const char* const* names, size_t count);

// How each kind is shown, written, read and carried.
template <typename K>
struct KindOps;

template <>
struct KindOps<Narrow> {
    using T = std::string;
    static void Text(const T& v, CZuvoString& out) { AppendNarrow(out, v); }
    static void XmlText(const T& v, CZuvoString& out) { AppendEscapedNarrow(out, v); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        *v = NarrowText(text);
        return true;
    }
    static bool Encode(const T& v, VARIANT* cell) {
        MakeNarrowBstr(cell, v);
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_BSTR) return false;
        *v = NarrowText(CellText(cell));
        return true;
    }
};

template <>
struct KindOps<Wide> {
    using T = std::u16string;
    static void Text(const T& v, CZuvoString& out) { AppendWide(out, v); }
    static void XmlText(const T& v, CZuvoString& out) { AppendEscaped(out, v); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        v->assign(text.c_str(), static_cast<size_t>(text.Length()));
        return true;
    }
    static bool Encode(const T& v, VARIANT* cell) {
        std::u16string_view all(v);
        MakeBstr(cell, all.substr(0, std::min(all.size(), all.find(u'\0'))));
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_BSTR) return false;
        *v = std::u16string(CellText(cell));
        return true;
    }
};

template <>
struct KindOps<Bool> {
    using T = bool;
    static void Text(T v, CZuvoString& out) { out += v ? "1" : "0"; }
    static void XmlText(T v, CZuvoString& out) { Text(v, out); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        *v = CZuvoString::ToBool(text);  // only "1" is true
        return true;
    }
    static bool Encode(T v, VARIANT* cell) {
        cell->vt = VT_BOOL;
        cell->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_BOOL) return false;
        *v = cell.boolVal != 0;
        return true;
    }
};

// Int and Long: both 32-bit signed, in VT_I4, decimal in the text forms.
template <typename K>
struct Int32Ops {
    using T = int32_t;
    static void Text(T v, CZuvoString& out) { out.AppendFormat(u"%d", v); }
    static void XmlText(T v, CZuvoString& out) { Text(v, out); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        *v = CZuvoString::ToLong(text);
        return true;
    }
    static bool Encode(T v, VARIANT* cell) {
        cell->vt = VT_I4;
        cell->lVal = v;
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_I4) return false;
        *v = cell.lVal;
        return true;
    }
};
template <>
struct KindOps<Int> : Int32Ops<Int> {};
template <>
struct KindOps<Long> : Int32Ops<Long> {};

template <>
struct KindOps<Float> {
    using T = float;
    static void Text(T v, CZuvoString& out) { out.AppendFormat(u"%f", static_cast<double>(v)); }
    static void XmlText(T v, CZuvoString& out) { Text(v, out); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        *v = CZuvoString::ToFloat(text);
        return true;
    }
    static bool Encode(T v, VARIANT* cell) {
        cell->vt = VT_R4;
        cell->fltVal = v;
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_R4) return false;
        *v = cell.fltVal;
        return true;
    }
};

template <>
struct KindOps<Double> {
    using T = double;
    static void Text(T v, CZuvoString& out) { out.AppendFormat(u"%lf", v); }
    static void XmlText(T v, CZuvoString& out) { Text(v, out); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        *v = CZuvoString::ToDouble(text);
        return true;
    }
    static bool Encode(T v, VARIANT* cell) {
        cell->vt = VT_R8;
        cell->dblVal = v;
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_R8) return false;
        *v = cell.dblVal;
        return true;
    }
};

// Carried by the field matrix only: the text form shows empty brackets, the
// XML form has no element for it and reading XML leaves it absent.
template <>
struct KindOps<UInt64> {
    using T = uint64_t;
    static void Text(T, CZuvoString&) {}
    static bool Encode(T v, VARIANT* cell) {
        cell->vt = VT_UI8;
        cell->ullVal = v;
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_UI8) return false;
        *v = cell.ullVal;
        return true;
    }
};

// Enumerations: the number in VT_I4, the name in the text forms (nothing for
// a number that names no enumerator); XML is read by name or by number.
template <typename E>
struct KindOps<Enum<E>> {
    using T = E;
    static void Text(T v, CZuvoString& out) {
        if (const char* name = EnumName(v)) out += name;
    }
    static void XmlText(T v, CZuvoString& out) { Text(v, out); }
    static bool Read(IZuvoXml& doc, const CZuvoString& path, T* v) {
        CZuvoString text;
        if (!doc.GetElementText(path.c_str(), &text)) return false;
        *v = static_cast<E>(EnumFromText(text, EnumNames<E>::kNames, EnumNames<E>::kCount));
        return true;
    }
    static bool Encode(T v, VARIANT* cell) {
        cell->vt = VT_I4;
        cell->lVal = static_cast<int32_t>(v);
        return true;
    }
    static bool Decode(const VARIANT& cell, T* v) {
        if (cell.vt != VT_I4) return false;
        *v = static_cast<E>(cell.lVal);
        return true;
    }
};

// The operations of field Member (presence flag Flag) of class C.
template <typename C, typename K, auto Member, auto Flag>
struct FieldOps {
    using T = Type<K>;
    using Ops = KindOps<K>;

    static const T& Get(const void* obj) { return static_cast<const C*>(obj)->*Member; }
    static void Put(void* obj, T&& value) {
        C* c = static_cast<C*>(obj);
        c->*Member = std::move(value);
        c->*Flag = true;
    }
    static bool Exists(const void* obj) { return static_cast<const C*>(obj)->*Flag; }
    static bool Equal(const void* a, const void* b) { return Get(a) == Get(b); }

    static void Text(const void* obj, CZuvoString& out) {
        const T& v = Get(obj);
        if constexpr (K::kind == FieldKind::Value) {
            out += "\n";
            CZuvoString nested = v.ToString();
            out.Append(nested.c_str(), static_cast<size_t>(nested.Length()));
        } else if constexpr (K::kind == FieldKind::Values) {
            out += "\n";
            for (const auto& item : v) {
                out += "=[";
                CZuvoString nested = item.ToString();
                out.Append(nested.c_str(), static_cast<size_t>(nested.Length()));
                out += "]\n";
            }
        } else if constexpr (K::kind == FieldKind::Strings) {
            out += "\n";
            for (const auto& item : v) {
                out += "=[";
                AppendNarrow(out, item);
                out += "]\n";
            }
        } else {
            Ops::Text(v, out);
        }
    }

    static void Xml(const void* obj, const char* name, CZuvoString& out) {
        const T& v = Get(obj);
        if constexpr (K::kind == FieldKind::UInt64) {
            (void)v;
        } else if constexpr (K::kind == FieldKind::Value) {
            AppendOpen(out, name);
            v.ToXml(&out);
            AppendClose(out, name);
        } else if constexpr (K::kind == FieldKind::Values) {
            for (const auto& item : v) {
                AppendOpen(out, name);
                item.ToXml(&out);
                AppendClose(out, name);
            }
        } else if constexpr (K::kind == FieldKind::Strings) {
            for (const auto& item : v) {
                AppendOpen(out, name);
                AppendEscapedNarrow(out, item);
                AppendClose(out, name);
            }
        } else {
            AppendOpen(out, name);
            Ops::XmlText(v, out);
            AppendClose(out, name);
        }
    }

    static void FromXml(void* obj, IZuvoXml& doc, const CZuvoString& path) {
        if constexpr (K::kind == FieldKind::UInt64) {
            (void)obj, (void)doc, (void)path;
        } else if constexpr (K::kind == FieldKind::Value) {
            CZuvoString itemPath = path;
            itemPath += "/";
            itemPath += K::item::Desc().root;
            CZuvoString xml;
            if (!doc.GetElementXml(itemPath.c_str(), &xml)) return;
            typename K::item item;
            if (item.FromXml(xml)) Put(obj, std::move(item));
        } else if constexpr (K::kind == FieldKind::Values) {
            CZuvoString itemPath = path;
            itemPath += "/";
            itemPath += K::item::Desc().root;
            std::vector<CZuvoString> xmls;
            if (!doc.GetElementsXml(itemPath.c_str(), &xmls) || xmls.empty()) return;
            T items;
            for (const auto& xml : xmls) {
                typename K::item item;
                if (item.FromXml(xml)) items.push_back(std::move(item));
            }
            Put(obj, std::move(items));
        } else if constexpr (K::kind == FieldKind::Strings) {
            std::vector<CZuvoString> texts;
            if (!doc.GetElementsText(path.c_str(), &texts) || texts.empty()) return;
            T items;
            for (const auto& text : texts) items.push_back(NarrowText(text));
            Put(obj, std::move(items));
        } else {
            T value{};
            if (Ops::Read(doc, path, &value)) Put(obj, std::move(value));
        }
    }

    static bool Encode(const void* obj, VARIANT* cell) {
        const T& v = Get(obj);
        if constexpr (K::kind == FieldKind::Value) {
            return EncodeMatrix(K::item::Desc(), &v, cell);
        } else if constexpr (K::kind == FieldKind::Values) {
            return EncodeValues(v, cell);
        } else if constexpr (K::kind == FieldKind::Strings) {
            return EncodeStrings(v, cell);
        } else {
            return Ops::Encode(v, cell);
        }
    }

    // The field is set only when the whole cell decodes.
    static bool Decode(void* obj, const VARIANT& cell) {
        T value{};
        // Room for the items up to a bound: the count comes from the peer,
        // and an item takes far more room than its empty cell.
        if constexpr (K::kind == FieldKind::Values) value.reserve(std::min<size_t>(ListLength(cell), 256));
        bool ok;
        if constexpr (K::kind == FieldKind::Value) {
            ok = DecodeMatrix(K::item::Desc(), &value, cell);
        } else if constexpr (K::kind == FieldKind::Values) {
            ok = DecodeValues(cell, &value);
        } else if constexpr (K::kind == FieldKind::Strings) {
            ok = DecodeStrings(cell, &value);
        } else {
            ok = Ops::Decode(cell, &value);
        }
        if (ok) Put(obj, std::move(value));
        return ok;
    }
};

template <typename C, typename K, auto Member, auto Flag>
constexpr FieldDesc MakeField(const char* accessor, const char* name, FieldShow show) {
    using O = FieldOps<C, K, Member, Flag>;
    return FieldDesc{accessor, name,    K::kind,     show,       &O::Exists, &O::Equal,
                     &O::Text, &O::Xml, &O::FromXml, &O::Encode, &O::Decode};
}

}  // namespace zuvo::zuvoeng::vk
