// The Wi-Fi help page, shown in place of the spots when the machine's
// Wi-Fi needs the user's help. Until its own controls come, a plain form of
// its template, and no help is ever needed.
#pragma once

#include "CBaseForm.h"

class CWiFiHelpView : public CBaseForm {
public:
    CWiFiHelpView();
    ~CWiFiHelpView() override;

    bool IsWiFiHelpNeeded();
    void OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight);
    void OnBrowserStripShown(bool shown, const CRect& rc);
};
