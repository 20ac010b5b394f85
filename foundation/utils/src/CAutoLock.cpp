#include "CAutoLock.h"

CAutoLock::CAutoLock(ILock* lock) : m_lock(lock) {
    if (m_lock) m_lock->Lock();
}

CAutoLock::~CAutoLock() {
    if (m_lock) m_lock->Unlock();
}

CAutoLock& CAutoLock::operator=(const CAutoLock&) { return *this; }
