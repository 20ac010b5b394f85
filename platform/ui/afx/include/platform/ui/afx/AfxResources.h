// Where the framework finds resources: the resource handle (the program's
// module until a language bundle is set), then the resource handles of the
// extension libraries registered with CDynLinkLibrary in their order, then
// the program's own resources.
#pragma once

#include "platform/ui/Resources.h"
#include "platform/ui/afx/CObject.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
// The first module of the search that has the resource; the resource handle
// when none has it.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);
// The same for string `id`.
HINSTANCE AfxFindStringResourceHandle(UINT id);

// An extension library's record.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;  // where its resources are searched
};
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Removes the library's CDynLinkLibrary objects from the search (and deletes them).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

// Joins an extension library to the resource search; made with new and
// deleted by AfxTermExtensionModule. m_hResource may change later (a reloaded
// language bundle): the search reads it each time.
class CDynLinkLibrary : public CObject {
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    ~CDynLinkLibrary() override;
    HMODULE m_hModule = nullptr;
    HMODULE m_hResource = nullptr;
};
