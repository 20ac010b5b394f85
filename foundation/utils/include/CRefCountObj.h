// Intrusive reference count for heap objects shared between threads. A new
// object starts at 0: its creator takes the first reference with AddRef, and
// the Release that brings the count back to 0 deletes the object.
#pragma once

#include "UtilsApi.h"
#include "platform/WinTypes.h"

class UTILS_API CRefCountObj {
public:
    void AddRef();
    // The caller must not touch the object after its own Release.
    void Release();
    LONG GetRefCount() const;

protected:
    CRefCountObj();
    // A count never travels with a copy: a copy starts at 0, and assignment
    // leaves the target's count as it was.
    CRefCountObj(const CRefCountObj& other);
    CRefCountObj& operator=(const CRefCountObj& other);
    virtual ~CRefCountObj();

private:
    LONG m_refCount;
};
