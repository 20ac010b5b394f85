#include "platform/ui/afx/AfxModuleState.h"

#include "platform/ui/afx/CWinApp.h"

namespace {

thread_local AFX_MODULE_STATE* t_current = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetAppModuleState() {
    static auto* state = new AFX_MODULE_STATE;  // lives until the process ends
    state->m_pCurrentWinApp = AfxGetApp();
    state->m_hCurrentInstanceHandle = AfxGetInstanceHandle();
    state->m_hCurrentResourceHandle = AfxGetResourceHandle();
    state->m_lpszCurrentAppName = state->m_pCurrentWinApp ? state->m_pCurrentWinApp->m_pszAppName : nullptr;
    return state;
}

AFX_MODULE_STATE* AfxGetStaticModuleState() { return AfxGetAppModuleState(); }

AFX_MODULE_STATE* AfxGetModuleState() { return t_current ? t_current : AfxGetAppModuleState(); }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(t_current) { t_current = state; }

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { t_current = m_previous; }
