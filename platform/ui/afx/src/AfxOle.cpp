// OLE for the framework's GUI thread over the COM apartments.
#include "platform/ui/afx/AfxOle.h"

#include <memory>

#include "platform/Com.h"

namespace {

struct OleThreadState {
    std::unique_ptr<COleMessageFilter> filter;
    bool comStarted = false;
};

thread_local OleThreadState t_ole;

}  // namespace

BOOL AfxOleInit() {
    if (t_ole.filter) return TRUE;
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A thread that already runs COM keeps its apartment; OLE joins it.
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) return FALSE;
    t_ole.comStarted = SUCCEEDED(hr);
    t_ole.filter = std::make_unique<COleMessageFilter>();
    return TRUE;
}

COleMessageFilter* AfxOleGetMessageFilter() { return t_ole.filter.get(); }

void AfxOleTerm() {
    if (!t_ole.filter) return;
    t_ole.filter.reset();
    if (t_ole.comStarted) CoUninitialize();
    t_ole.comStarted = false;
}
