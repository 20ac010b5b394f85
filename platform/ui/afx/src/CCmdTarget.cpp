#include "platform/ui/afx/CCmdTarget.h"

#include "platform/Messages.h"

namespace {
constexpr UINT kWmCommand = 0x0111;
}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0 || e->pfn != nullptr; ++e) {
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT message = HIWORD(nCode);
    if (message == 0) message = kWmCommand;
    UINT code = LOWORD(nCode);
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, code, nID);
    if (entry == nullptr) return FALSE;
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = entry;
        return TRUE;
    }
    AfxMsgCall call;
    call.message = message;
    call.id = nID;
    call.code = code;
    if (pExtra != nullptr && message != kWmCommand && message != WM_REFLECT_BASE + kWmCommand) {
        auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
        call.extra = notify->pNMHDR;
        call.notifyResult = notify->pResult;
    }
    return entry->pfn(this, call);
}
