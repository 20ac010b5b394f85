// The window's accessibility answers: nothing reads them here, so each is
// the empty answer an accessibility client would take as "nothing to add".
#include "platform/ui/afx/CWnd.h"

namespace {

HRESULT NoText(BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return S_FALSE;
}

HRESULT NoValue(VARIANT* out) {
    if (!out) return E_INVALIDARG;
    out->vt = VT_EMPTY;
    return S_FALSE;
}

}  // namespace

HRESULT CWnd::get_accName(VARIANT, BSTR* name) { return NoText(name); }
HRESULT CWnd::get_accValue(VARIANT, BSTR* value) { return NoText(value); }
HRESULT CWnd::get_accDescription(VARIANT, BSTR* description) { return NoText(description); }
HRESULT CWnd::get_accRole(VARIANT, VARIANT* role) { return NoValue(role); }
HRESULT CWnd::get_accState(VARIANT, VARIANT* state) { return NoValue(state); }
