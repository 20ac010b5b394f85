#include "platform/ui/afx/AfxResources.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CWinApp.h"

namespace {

struct Search {
    std::mutex lock;
    HINSTANCE resources = nullptr;
    bool resourcesSet = false;
    std::vector<CDynLinkLibrary*> libraries;  // in registration order
};

Search& TheSearch() {
    static auto* s = new Search;  // lives until the process ends
    return *s;
}

// The modules in search order.
std::vector<HINSTANCE> Chain() {
    Search& s = TheSearch();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<HINSTANCE> chain;
    chain.push_back(s.resourcesSet ? s.resources : AfxGetInstanceHandle());
    for (CDynLinkLibrary* l : s.libraries) chain.push_back(l->m_hResource ? l->m_hResource : l->m_hModule);
    chain.push_back(GetModuleHandleW(nullptr));
    return chain;
}

}  // namespace

HINSTANCE AfxGetResourceHandle() {
    Search& s = TheSearch();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.resourcesSet ? s.resources : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE resources) {
    Search& s = TheSearch();
    std::lock_guard<std::mutex> guard(s.lock);
    s.resources = resources;
    s.resourcesSet = true;
}

HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type) {
    for (HINSTANCE m : Chain())
        if (FindResourceW(m, name, type)) return m;
    return AfxGetResourceHandle();
}

HINSTANCE AfxFindStringResourceHandle(UINT id) {
    return AfxFindResourceHandle(MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module) {
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    std::vector<CDynLinkLibrary*> gone;
    {
        Search& s = TheSearch();
        std::lock_guard<std::mutex> guard(s.lock);
        for (CDynLinkLibrary* l : s.libraries)
            if (l->m_hModule == state.hModule) gone.push_back(l);
    }
    for (CDynLinkLibrary* l : gone) delete l;
    state.bInitialized = FALSE;
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state) : m_hModule(state.hModule), m_hResource(state.hResource) {
    Search& s = TheSearch();
    std::lock_guard<std::mutex> guard(s.lock);
    s.libraries.push_back(this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    Search& s = TheSearch();
    std::lock_guard<std::mutex> guard(s.lock);
    s.libraries.erase(std::remove(s.libraries.begin(), s.libraries.end(), this), s.libraries.end());
}

BOOL CString::LoadString(UINT id) {
    WCHAR* text = nullptr;
    HINSTANCE module = AfxFindStringResourceHandle(id);
    int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0) {
        m_text.clear();
        return FALSE;
    }
    m_text.assign(text, static_cast<size_t>(n));
    return TRUE;
}
