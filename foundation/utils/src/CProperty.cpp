#include "CProperty.h"

#include <mutex>

#include "CClassFactory.h"
#include "CMachineProperty.h"
#include "IProperty.h"
#include "NRegEntries.h"
#include "NStrOpers.h"

IProperty* CProperty::m_IProp = nullptr;
IProperty* CMachineProperty::m_IMachineProp = nullptr;

namespace {

// Guards the making and deleting of the two stores.
std::mutex& StoreLock() {
    static std::mutex m;
    return m;
}

void MakeStore(IProperty*& store, EInterfaceType type) {
    std::lock_guard<std::mutex> g(StoreLock());
    if (!store) store = dynamic_cast<IProperty*>(CClassFactory::GetInterface(type));
}

void DeleteStore(IProperty*& store) {
    std::lock_guard<std::mutex> g(StoreLock());
    delete store;
    store = nullptr;
}

// A single character is enough to tell whether a string value exists: a
// longer one fails the read without being replaced.
constexpr DWORD kProbeChars = 1;

}  // namespace

CProperty::CProperty() { GetIProp(); }

CProperty::CProperty(const WCHAR* name, const WCHAR* keyPath) {
    GetIProp();
    InitProperty(name, keyPath);
}

CProperty::CProperty(const WCHAR* name, DWORD value, bool writeNow, const WCHAR* keyPath) {
    GetIProp();
    InitProperty(name, keyPath);
    if (writeNow) Set(value);
    else SetDefVal(value);
}

CProperty::CProperty(const WCHAR* name, bool writeNow, const WCHAR* value, const WCHAR* keyPath) {
    GetIProp();
    InitProperty(name, keyPath);
    if (writeNow) Set(value);
    else SetDefVal(value);
}

void CProperty::GetIProp() {
    MakeStore(m_IProp, EInterfaceType::UserProperty);
    m_store = &m_IProp;
}

void CProperty::InitProperty(const WCHAR* name, const WCHAR* keyPath) {
    m_name[0] = 0;
    m_keyPath[0] = 0;
    NStrOpers::StrCpySec(m_name, MAX_PATH, name);
    if (keyPath && *keyPath) NStrOpers::StrCpySec(m_keyPath, MAX_PATH, keyPath);
    else NStrOpers::StrCpySec(m_keyPath, MAX_PATH, NRegEntries::PropUserId().c_str());
}

IProperty* CProperty::Store() const { return m_store ? *m_store : nullptr; }

void CProperty::SetDefVal(DWORD value) {
    if (IProperty* p = Store()) p->ReadD(m_keyPath, m_name, &value);
}

void CProperty::SetDefVal(const WCHAR* value) {
    IProperty* p = Store();
    if (!p || !value) return;
    WCHAR probe[kProbeChars];
    p->ReadS(m_keyPath, m_name, probe, kProbeChars, value);
}

CProperty::operator DWORD() const {
    IProperty* p = Store();
    return p ? p->ReadD(m_keyPath, m_name, nullptr) : 0;
}

bool CProperty::GetStr(WCHAR* buf, UINT bufChars) {
    IProperty* p = Store();
    return p && p->ReadS(m_keyPath, m_name, buf, bufChars, nullptr);
}

UINT64 CProperty::Get64() const {
    IProperty* p = Store();
    return p ? p->ReadD64(m_keyPath, m_name) : 0;
}

void CProperty::Set(DWORD value) const {
    if (IProperty* p = Store()) p->Write(m_keyPath, m_name, value);
}

void CProperty::Set(const WCHAR* value) const {
    if (IProperty* p = Store()) p->Write(m_keyPath, m_name, value);
}

void CProperty::Set64(UINT64 value) const {
    if (IProperty* p = Store()) p->Write(m_keyPath, m_name, value);
}

void CProperty::FlipVal() { Set(static_cast<DWORD>(*this) == 0 ? 1u : 0u); }

void CProperty::SetClientDefVal(const WCHAR* name, bool value) {
    m_name[0] = 0;
    NStrOpers::StrCpySec(m_name, MAX_PATH, name);
    NStrOpers::StrCpySec(m_keyPath, MAX_PATH, NRegEntries::APP_PROP_PATH);
    SetDefVal(static_cast<DWORD>(value ? 1 : 0));
}

bool CProperty::KeyExists(const WCHAR* keyPath) {
    IProperty* p = Store();
    return p && p->KeyExists(keyPath);
}

void CProperty::Delete() {
    if (IProperty* p = Store()) p->Delete(m_keyPath, m_name);
}

void CProperty::Release() { DeleteStore(m_IProp); }

CMachineProperty::CMachineProperty() { GetIProp(); }

CMachineProperty::CMachineProperty(const WCHAR* name, const WCHAR* keyPath) {
    GetIProp();
    InitProperty(name, keyPath);
}

CMachineProperty::CMachineProperty(const WCHAR* name, DWORD value, bool writeNow, const WCHAR* keyPath) {
    GetIProp();
    InitProperty(name, keyPath);
    if (writeNow) Set(value);
    else SetDefVal(value);
}

CMachineProperty::CMachineProperty(const WCHAR* name, bool writeNow, const WCHAR* value, const WCHAR* keyPath) {
    GetIProp();
    InitProperty(name, keyPath);
    if (writeNow) Set(value);
    else SetDefVal(value);
}

void CMachineProperty::GetIProp() {
    MakeStore(m_IMachineProp, EInterfaceType::MachineProperty);
    m_store = &m_IMachineProp;
}

void CMachineProperty::InitProperty(const WCHAR* name, const WCHAR* keyPath) {
    m_name[0] = 0;
    m_keyPath[0] = 0;
    NStrOpers::StrCpySec(m_name, MAX_PATH, name);
    NStrOpers::StrCpySec(m_keyPath, MAX_PATH, keyPath);
}

void CMachineProperty::Release() { DeleteStore(m_IMachineProp); }
