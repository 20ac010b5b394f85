#include "CRefCountObj.h"

#include "NSystemFunc.h"

CRefCountObj::CRefCountObj() : m_refCount(0) {}

CRefCountObj::CRefCountObj(const CRefCountObj&) : m_refCount(0) {}

CRefCountObj& CRefCountObj::operator=(const CRefCountObj&) { return *this; }

CRefCountObj::~CRefCountObj() = default;

void CRefCountObj::AddRef() { NSystemFunc::InterLockedIncrement(&m_refCount); }

void CRefCountObj::Release() {
    if (NSystemFunc::InterLockedDecrement(&m_refCount) == 0) delete this;
}

LONG CRefCountObj::GetRefCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_RELAXED); }
