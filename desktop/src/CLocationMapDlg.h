// The location map: a small modeless dialog holding the map view over the
// users graphic list's groups, with zoom-in and zoom-out buttons. The users
// graphic list makes it once and shows it again on later requests; closing
// it only hides it.
#pragma once

#include <map>

#include "CBaseGraphicList.h"
#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CLocationMapView.h"
#include "CODEdit.h"
#include "platform/ui/afx/CStatic.h"

class CLocationMapDlg : public CDialogBox {
public:
    static constexpr UINT TEMPLATE_ID = 669;
    static constexpr UINT IDC_PLACE = 1721;
    static constexpr UINT IDC_EDIT = 1722;
    static constexpr UINT IDC_ZOOM_IN = 4;
    static constexpr UINT IDC_ZOOM_OUT = 5;

    CLocationMapDlg(CWnd* parent, const std::map<UINT, CGraphicGroup>* groups);
    ~CLocationMapDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void ZoomIn();
    void ZoomOut();

    CLocationMapView& View() { return m_View; }
    // Runs once as the dialog is deleted, however it ends (its window
    // destroyed, the program's exit closing every modeless dialog, its owner
    // deleting it), so that whoever keeps its address forgets it then
    // rather than testing a stale address later.
    void SetOnGone(std::function<void()> onGone) { m_OnGone = std::move(onGone); }

private:
    std::function<void()> m_OnGone;
    CLocationMapView m_View;
    CStatic m_Place;
    CODEdit m_Edit;
    CGraphicButton m_ZoomIn{0xFFFFFF};
    CGraphicButton m_ZoomOut{0xFFFFFF};

    DECLARE_MESSAGE_MAP()
};
