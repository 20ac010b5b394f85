// The spots page: the spots list and the spot details. Until its own
// controls come, a plain form of its template whose operations change
// nothing.
#pragma once

#include "CBaseForm.h"
#include "PlainView.h"

class COptimizerView : public CBaseForm {
public:
    COptimizerView();
    ~COptimizerView() override;

    void ShowSpotsView();
    // The header above collapsed or expanded: the details take or give its height.
    void SetDetailsExpanded(bool headerCollapsed, const CRect& rc, int headerHeight);
    void SetBrowserShown(bool shown, const CRect& rc, int height);
    // Manual (false) or automatic (true) connection mode.
    void SetModeButtons(bool automatic);
    void FocusList();

private:
    CPlainViewPlace m_Place;
};
