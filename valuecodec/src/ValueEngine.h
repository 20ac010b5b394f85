// The one implementation of the value pattern and of the field matrix. Each
// value class describes its fields in a table of FieldDesc (made in
// ValueClasses.cpp from ZuvoEngValueTable.h); everything here works through
// that table, so every class behaves alike.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "IZuvoXml.h"
#include "platform/Variant.h"
#include "zuvoeng/ZuvoEngValue.h"

namespace zuvo::zuvoeng::vk {

// One field of a class: its names, kind and text-form display, and the
// operations on it, each taking the value object as void*.
struct FieldDesc {
    const char* accessor;  // "IsPrefered"
    const char* name;      // "is_prefered": XML element and text label
    FieldKind kind;
    FieldShow show;
    bool (*exists)(const void* obj);
    // The stored values, present or not.
    bool (*equal)(const void* a, const void* b);
    // Appends the value text of the text form (between "=[" and "]").
    void (*text)(const void* obj, CZuvoString& out);
    // Appends the element or elements of the XML form.
    void (*xml)(const void* obj, const char* name, CZuvoString& out);
    // Reads the field from the document; path is "//" root "/" name.
    void (*fromXml)(void* obj, IZuvoXml& doc, const CZuvoString& path);
    // Fills an empty cell from the stored value; false (cell left empty)
    // when a nested array cannot be made.
    bool (*encode)(const void* obj, VARIANT* cell);
    // Reads a cell that is not VT_EMPTY into the field.
    bool (*decode)(void* obj, const VARIANT& cell);
};

struct ValueDesc {
    const char* className;  // "CApInfo": the text-form label
    const char* root;       // "ApInfo": the XML root element
    const FieldDesc* fields;
    size_t count;
};

bool Equal(const ValueDesc& desc, const void* a, const void* b, bool compareState);
CZuvoString ToText(const ValueDesc& desc, const void* obj);
void AppendXml(const ValueDesc& desc, const void* obj, CZuvoString& out);
// Parses the text and reads every field; the caller has made every field absent.
bool ReadXml(const ValueDesc& desc, void* obj, const CZuvoString& xml);

bool EncodeMatrix(const ValueDesc& desc, const void* obj, VARIANT* out);
bool DecodeMatrix(const ValueDesc& desc, void* obj, const VARIANT& in);
bool DecodeRow(const ValueDesc& desc, void* obj, const VARIANT& number, const VARIANT& value);

// A value list of count items laid out stride bytes apart from first.
bool EncodeList(const ValueDesc& desc, const void* first, size_t stride, size_t count, VARIANT* out);
// Calls item for every element of a value list from index 0 to the first
// that cannot be read; false for input that is no value list or when item
// answers false.
bool ForEachListItem(const VARIANT& in, bool (*item)(void* ctx, const VARIANT& element), void* ctx);

template <typename C>
bool EncodeValues(const std::vector<C>& items, VARIANT* out) {
    return EncodeList(C::Desc(), items.data(), sizeof(C), items.size(), out);
}

template <typename C>
bool DecodeValues(const VARIANT& in, std::vector<C>* target) {
    if (!target) return false;
    return ForEachListItem(
        in,
        [](void* ctx, const VARIANT& element) {
            // Read in place: a value class has no move, so a finished item
            // pushed into the list would be copied text by text.
            auto* items = static_cast<std::vector<C>*>(ctx);
            items->emplace_back();
            if (DecodeMatrix(C::Desc(), &items->back(), element)) return true;
            items->pop_back();
            return false;
        },
        target);
}

}  // namespace zuvo::zuvoeng::vk
