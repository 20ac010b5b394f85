#include "CZuvoHesClass.h"

#include <new>

#include "CZuvoHesReadContext.h"
#include "CZuvoHesSkipObject.h"
#include "CZuvoOutput.h"
#include "ZuvoHesStatus.h"
#include "ZuvoHesWire.h"

using zuvo_hes_wire::TakeOrFail;

struct CZuvoHesClass::SMember {
    CZuvoHesName name;
    CZuvoHesObject* member;
    SMember* next;
};

CZuvoHesClass::~CZuvoHesClass() {
    while (m_pHead != nullptr) {
        SMember* next = m_pHead->next;
        delete m_pHead;
        m_pHead = next;
    }
}

int CZuvoHesClass::SetNull(bool null) {
    m_bNull = null;
    return ZUVO_HES_OK;
}

int CZuvoHesClass::RegisterMembers() { return ZUVO_HES_E_NOT_SUPPORTED; }

int CZuvoHesClass::AddMember(const CZuvoHesName& name, CZuvoHesObject* member) {
    SMember* node = new (std::nothrow) SMember{name, member, nullptr};
    if (node == nullptr) return ZUVO_HES_E_NO_MEMORY;
    if (m_pTail != nullptr) {
        m_pTail->next = node;
    } else {
        m_pHead = node;
    }
    m_pTail = node;
    return ZUVO_HES_OK;
}

// The table is built once; a registration that fails half-way leaves no
// table, so the next use tries again from the start.
int CZuvoHesClass::EnsureMembers() {
    if (m_pHead != nullptr) return ZUVO_HES_OK;
    const int status = RegisterMembers();
    if (status != ZUVO_HES_OK) {
        while (m_pHead != nullptr) {
            SMember* next = m_pHead->next;
            delete m_pHead;
            m_pHead = next;
        }
        m_pTail = nullptr;
    }
    return status;
}

int CZuvoHesClass::WriteMembers(CZuvoOutput& output) {
    for (SMember* m = m_pHead; m != nullptr; m = m->next) {
        if (m->name.length > zuvo_hes_wire::kMaxNameLength) return ZUVO_HES_E_TOO_LONG;
        int status = output.AppendByte('S');
        if (status == ZUVO_HES_OK) status = output.AppendUInt16(static_cast<uint16_t>(m->name.length));
        if (status == ZUVO_HES_OK) status = output.Append(m->name.text, m->name.length);
        if (status == ZUVO_HES_OK) status = m->member->Write(output);
        if (status != ZUVO_HES_OK) return status;
    }
    return ZUVO_HES_OK;
}

int CZuvoHesClass::Write(CZuvoOutput& output) {
    if (m_bNull) return output.AppendByte('N');
    int status = EnsureMembers();
    if (status != ZUVO_HES_OK) return status;
    if (m_pHead == nullptr) return ZUVO_HES_E_NOTHING_THERE;
    const CZuvoHesName ns = GetNamespace();
    const CZuvoHesName cls = GetClassName();
    if (zuvo_hes_wire::TypeNameLength(ns, cls, false) > zuvo_hes_wire::kMaxNameLength) return ZUVO_HES_E_TOO_LONG;
    status = output.AppendByte('M');
    if (status == ZUVO_HES_OK) status = zuvo_hes_wire::AppendTypeName(output, ns, cls, false);
    if (status == ZUVO_HES_OK) status = WriteMembers(output);
    if (status == ZUVO_HES_OK) status = output.AppendByte('z');
    return status;
}

int CZuvoHesClass::Read(CZuvoHesReadContext& context) {
    int status = EnsureMembers();
    if (status != ZUVO_HES_OK) return status;
    status = context.EnterNested();
    if (status != ZUVO_HES_OK) return status;

    const BYTE* p = nullptr;
    status = TakeOrFail(context, 1, &p, "Failed to get content indicator ('M' or 'N')");
    if (status == ZUVO_HES_OK && *p == 'N') {
        m_bNull = true;
        context.LeaveNested();
        return ZUVO_HES_OK;
    }
    if (status == ZUVO_HES_OK && *p != 'M') {
        context.AddError("Expected 'M' or 'N' but got something else", true);
        status = ZUVO_HES_E_FORMAT;
    }
    if (status == ZUVO_HES_OK) {
        m_bNull = false;
        status = TakeOrFail(context, 1, &p, "Failed to get class type indicator ('t')");
        if (status == ZUVO_HES_OK && *p != 't') {
            context.AddError("Expected 't' and then length but got something else", true);
            status = ZUVO_HES_E_FORMAT;
        }
    }
    uint32_t typeLength = 0;
    if (status == ZUVO_HES_OK) {
        status = TakeOrFail(context, 2, &p, "Failed to get class name length (after 't')");
        if (status == ZUVO_HES_OK) typeLength = zuvo_hes_wire::ReadUInt16(p);
    }
    if (status == ZUVO_HES_OK) status = TakeOrFail(context, typeLength, &p, "Failed to get read class name");
    if (status == ZUVO_HES_OK && m_bCheckType &&
        !zuvo_hes_wire::FullNameEquals(p, typeLength, GetNamespace(), GetClassName())) {
        context.AddError("Expected class \"", false);
        context.AddFullName(GetNamespace(), GetClassName());
        context.AddError("\" but got \"", false);
        context.AddReceived(p, typeLength);
        context.AddError("\"", true);
        status = ZUVO_HES_E_FORMAT;
    }
    if (status == ZUVO_HES_OK) status = ReadMembers(context);
    context.LeaveNested();
    return status;
}

int CZuvoHesClass::ReadMembers(CZuvoHesReadContext& context) {
    // Members that do not arrive stay absent; numbers refuse and keep their value.
    for (SMember* m = m_pHead; m != nullptr; m = m->next) m->member->SetNull(true);

    const auto parsing = [&](const char* ending, bool withContext) {
        context.AddError("While parsing class \"", false);
        context.AddFullName(GetNamespace(), GetClassName());
        context.AddError("\"", false);
        context.AddError(ending, withContext);
    };
    CZuvoHesCursor& cursor = context.GetCursor();
    for (;;) {
        const BYTE* p = nullptr;
        if (cursor.Take(1, &p) != ZUVO_HES_OK) {
            parsing(", expected either 'S' or 'z' but could not get data", true);
            return ZUVO_HES_E_NO_DATA;
        }
        if (*p == 'z') return ZUVO_HES_OK;
        if (*p != 'S') {
            parsing(", expected either 'S' or 'z' but got something else", true);
            return ZUVO_HES_E_FORMAT;
        }
        if (cursor.Take(2, &p) != ZUVO_HES_OK) {
            parsing(", expected member name length (after 'S') but got no data", true);
            return ZUVO_HES_E_NO_DATA;
        }
        const uint32_t nameLength = zuvo_hes_wire::ReadUInt16(p);
        const BYTE* name = nullptr;
        if (cursor.Take(nameLength, &name) != ZUVO_HES_OK) {
            parsing(", Got member data length, but could not get the name", true);
            return ZUVO_HES_E_NO_DATA;
        }
        SMember* found = m_pHead;
        while (found != nullptr && !found->name.Equals(name, nameLength)) found = found->next;
        if (found == nullptr) {
            CZuvoHesSkipObject skipped;
            const int status = skipped.Read(context);
            if (status != ZUVO_HES_OK) return status;
            continue;
        }
        const int status = found->member->Read(context);
        if (status != ZUVO_HES_OK) {
            context.AddError(context.HasErrorText() ? ". This happens in" : "Error deserializing", false);
            context.AddError(" member \"", false);
            context.AddName(found->name);
            context.AddError("\" of class \"", false);
            context.AddFullName(GetNamespace(), GetClassName());
            context.AddError("\"", false);
            return status;
        }
    }
}
