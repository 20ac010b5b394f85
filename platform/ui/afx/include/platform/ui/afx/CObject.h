// The root of the framework's classes: a virtual destructor, and the
// iteration position of the framework's collections.
#pragma once

#include "platform/WinTypes.h"

struct AfxPosition;
// A place in a collection's iteration; null when the iteration has ended.
using POSITION = AfxPosition*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))

class CObject;

// What the framework knows of a class for dynamic creation: its name, size,
// maker and base class.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();
    // A new object of the class; null for a class without dynamic creation.
    CObject* CreateObject() const { return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
            if (c == base) return TRUE;
        return FALSE;
    }
};

#define RUNTIME_CLASS(theClass) (theClass::GetThisClass())
#define DECLARE_DYNAMIC(theClass)         \
public:                                   \
    static CRuntimeClass class##theClass; \
    static CRuntimeClass* GetThisClass(); \
    CRuntimeClass* GetRuntimeClass() const override;
#define DECLARE_DYNCREATE(theClass) \
    DECLARE_DYNAMIC(theClass)       \
    static CObject* CreateObject();
#define AFX_RUNTIME_CLASS_BODY(theClass, baseClass, maker)                                                   \
    CRuntimeClass theClass::class##theClass = {#theClass, static_cast<int>(sizeof(theClass)), 0xFFFF, maker, \
                                               &baseClass::GetThisClass};                                    \
    CRuntimeClass* theClass::GetThisClass() { return &theClass::class##theClass; }                           \
    CRuntimeClass* theClass::GetRuntimeClass() const { return &theClass::class##theClass; }
#define IMPLEMENT_DYNAMIC(theClass, baseClass) AFX_RUNTIME_CLASS_BODY(theClass, baseClass, nullptr)
#define IMPLEMENT_DYNCREATE(theClass, baseClass)               \
    CObject* theClass::CreateObject() { return new theClass; } \
    AFX_RUNTIME_CLASS_BODY(theClass, baseClass, &theClass::CreateObject)

class CObject {
public:
    virtual ~CObject() = default;
    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

private:
    static CRuntimeClass classCObject_;

public:
protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
