#include "CFrameDlg.h"

#include "CProperty.h"
#include "NRegEntries.h"

namespace {

constexpr DWORD kFrameMaximised = 1;
constexpr DWORD kFrameMinimised = 2;
constexpr DWORD kFrameNormal = 0;

}  // namespace

const WCHAR* const CFrameDlg::REG_SIZE_STATE_VAL = u"Frame Size State";

BEGIN_MESSAGE_MAP(CFrameDlg, CBaseDlg)
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CFrameDlg::CFrameDlg(UINT templateId) : CBaseDlg(templateId, nullptr, true, true) {}

CFrameDlg::~CFrameDlg() = default;

BOOL CFrameDlg::OnInitDialog() {
    CBaseDlg::OnInitDialog();
    return TRUE;
}

void CFrameDlg::OnSize(UINT type, int cx, int cy) {
    CBaseDlg::OnSize(type, cx, cy);
    // The skinned background and every control paint again at the new size.
    if (m_hWnd) Invalidate(TRUE);
}

void CFrameDlg::OnDestroy() {
    CBaseDlg::OnDestroy();
    const DWORD state = IsZoomed() ? kFrameMaximised : IsIconic() ? kFrameMinimised : kFrameNormal;
    CProperty(REG_SIZE_STATE_VAL, NRegEntries::APP_PROP_PATH).Set(state);
}
