#include "CZuvoHesArray.h"

#include <cstring>
#include <new>

#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"
#include "ZuvoHesWire.h"

using zuvo_hes_wire::TakeOrFail;

CZuvoHesArrayBase::~CZuvoHesArrayBase() {
    DeleteItems();
    delete[] m_ppItems;
}

void CZuvoHesArrayBase::DeleteItems() {
    while (m_count > 0) delete m_ppItems[--m_count];
}

void CZuvoHesArrayBase::Clear() {
    DeleteItems();
    m_bNull = false;
}

int CZuvoHesArrayBase::SetNull(bool null) {
    if (null) DeleteItems();
    m_bNull = null;
    return ZUVO_HES_OK;
}

int CZuvoHesArrayBase::Add(CZuvoHesObject* item) {
    if (item == nullptr) return ZUVO_HES_E_NOT_SUPPORTED;
    if (m_count == m_capacity) {
        const uint64_t capacity = 2ull * m_capacity + 20;
        if (capacity > UINT32_MAX / sizeof(CZuvoHesObject*)) return ZUVO_HES_E_NO_MEMORY;
        CZuvoHesObject** items = new (std::nothrow) CZuvoHesObject*[capacity];
        if (items == nullptr) return ZUVO_HES_E_NO_MEMORY;
        if (m_count > 0) std::memcpy(items, m_ppItems, m_count * sizeof(CZuvoHesObject*));
        delete[] m_ppItems;
        m_ppItems = items;
        m_capacity = static_cast<uint32_t>(capacity);
    }
    m_ppItems[m_count++] = item;
    m_bNull = false;
    return ZUVO_HES_OK;
}

CZuvoHesObject* CZuvoHesArrayBase::GetItem(int index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= m_count) return nullptr;
    return m_ppItems[index];
}

int CZuvoHesArrayBase::Write(CZuvoOutput& output) {
    if (m_bNull) return output.AppendByte('N');
    const CZuvoHesName ns = GetItemNamespace();
    const CZuvoHesName cls = GetItemClassName();
    if (zuvo_hes_wire::TypeNameLength(ns, cls, true) > zuvo_hes_wire::kMaxNameLength) return ZUVO_HES_E_TOO_LONG;
    int status = output.AppendByte('V');
    if (status == ZUVO_HES_OK) status = zuvo_hes_wire::AppendTypeName(output, ns, cls, true);
    if (status == ZUVO_HES_OK) status = output.AppendByte('l');
    if (status == ZUVO_HES_OK) status = output.AppendUInt32(m_count);
    for (uint32_t i = 0; i < m_count && status == ZUVO_HES_OK; ++i) status = m_ppItems[i]->Write(output);
    if (status == ZUVO_HES_OK) status = output.AppendByte('z');
    return status;
}

int CZuvoHesArrayBase::Read(CZuvoHesReadContext& context) {
    Clear();
    int status = context.EnterNested();
    if (status != ZUVO_HES_OK) return status;

    const BYTE* p = nullptr;
    status = TakeOrFail(context, 1, &p, "Failed to get array content indicator");
    if (status == ZUVO_HES_OK && *p == 'N') {
        m_bNull = true;
        context.LeaveNested();
        return ZUVO_HES_OK;
    }
    if (status == ZUVO_HES_OK && *p != 'V') {
        context.AddError("Expected array content indicator ('V' or 'N') but got something else", true);
        status = ZUVO_HES_E_FORMAT;
    }
    if (status == ZUVO_HES_OK) {
        status = TakeOrFail(context, 1, &p, "Failed to read array item type");
        if (status == ZUVO_HES_OK && *p != 't') {
            context.AddError("Expected 't' and then type length (of array item), but got something else", true);
            status = ZUVO_HES_E_FORMAT;
        }
    }
    uint32_t typeLength = 0;
    if (status == ZUVO_HES_OK) {
        status = TakeOrFail(context, 2, &p, "Failed to get array item's class name length (after 't')");
        if (status == ZUVO_HES_OK) typeLength = zuvo_hes_wire::ReadUInt16(p);
        if (status == ZUVO_HES_OK && typeLength == 0) {
            context.AddError("Anonymous lists not supported", true);
            status = ZUVO_HES_E_NOT_SUPPORTED;
        }
    }
    if (status == ZUVO_HES_OK) status = TakeOrFail(context, typeLength, &p, "Failed to read item's class name");
    if (status == ZUVO_HES_OK && p[0] != '[') {
        context.AddError("Expected list item class name to start with with '[', but it didn't", true);
        status = ZUVO_HES_E_FORMAT;
    }
    if (status == ZUVO_HES_OK && m_bCheckType &&
        !zuvo_hes_wire::FullNameEquals(p + 1, typeLength - 1, GetItemNamespace(), GetItemClassName())) {
        context.AddError("Expected item class \"", false);
        context.AddFullName(GetItemNamespace(), GetItemClassName());
        context.AddError("[]\" but got \"", false);
        context.AddReceived(p, typeLength);
        context.AddError("\"", true);
        status = ZUVO_HES_E_FORMAT;
    }
    int32_t count = 0;
    if (status == ZUVO_HES_OK) {
        status = TakeOrFail(context, 1, &p, "Failed to read array length indicator");
        if (status == ZUVO_HES_OK && *p != 'l') {
            context.AddError("Expected 'l' and then array length , but got something else", true);
            status = ZUVO_HES_E_FORMAT;
        }
    }
    if (status == ZUVO_HES_OK) {
        status = TakeOrFail(context, 4, &p, "Failed to read array length indicator");
        if (status == ZUVO_HES_OK) count = static_cast<int32_t>(zuvo_hes_wire::ReadUInt32(p));
        if (status == ZUVO_HES_OK && count < 0) {
            context.AddError("Got negative length, indicating variable length list, which is currently not supported",
                             true);
            status = ZUVO_HES_E_NOT_SUPPORTED;
        }
    }
    // Items are created one by one as they are read, so the array never
    // holds more than the bytes present can describe.
    for (int32_t i = 0; i < count && status == ZUVO_HES_OK; ++i) {
        CZuvoHesObject* item = nullptr;
        status = CreateItem(&item);
        if (status != ZUVO_HES_OK) break;
        status = item->Read(context);
        if (status == ZUVO_HES_OK) status = Add(item);
        if (status != ZUVO_HES_OK) delete item;
    }
    if (status == ZUVO_HES_OK) {
        status = TakeOrFail(context, 1, &p, "Failed to read array's terminating 'z'");
        if (status == ZUVO_HES_OK && *p != 'z') {
            context.AddError("Expected array's terminating 'z', but got something else", true);
            status = ZUVO_HES_E_FORMAT;
        }
    }
    if (status != ZUVO_HES_OK) Clear();
    context.LeaveNested();
    return status;
}
