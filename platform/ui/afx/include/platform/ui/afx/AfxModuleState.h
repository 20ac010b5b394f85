// The framework's module state: the block of what a module (the program or
// an extension library) keeps, which AfxGetModuleState returns for the
// calling thread. Here every library of the program shares the program's
// one block (extension libraries do in the original framework too); a
// thread that runs code on another module's behalf makes that block current
// for a scope with AFX_MANAGE_STATE, and a thread started by the program can
// be handed the block to use the same way. Resource lookups do not read the
// block: they always go through the resource search of AfxResources.h.
#pragma once

#include "platform/ui/afx/AfxResources.h"

class CWinApp;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCWSTR m_lpszCurrentAppName = nullptr;
    BOOL m_bDLL = FALSE;
};

// The calling thread's current block: the program's, unless a scope of
// AFX_MANAGE_STATE made another current. The program's block is filled from
// the application object, the instance handle and the resource handle each
// time it is asked for.
AFX_MODULE_STATE* AfxGetModuleState();
// The program's own block.
AFX_MODULE_STATE* AfxGetAppModuleState();
// The block of the library that asks (the program's, here).
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Makes `state` current for the calling thread until it goes out of scope.
class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_previous;
};

#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 _zuvoManagedState(state)
