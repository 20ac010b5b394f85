// The Wi-Fi help page, shown in place of the spots when the machine's
// Wi-Fi needs the user's help. Until its own controls come, a plain form of
// its template, and no help is ever needed.
#pragma once

#include "CBaseForm.h"
#include "PlainView.h"

class CWiFiHelpView : public CBaseForm {
public:
    CWiFiHelpView();
    ~CWiFiHelpView() override;

    bool IsWiFiHelpNeeded();
    void OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight);
    // The strip's height is the main window's banner gap.
    void OnBrowserStripShown(bool shown, const CRect& rc);

private:
    CPlainViewPlace m_Place;
};
