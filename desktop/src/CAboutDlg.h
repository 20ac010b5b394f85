// The About dialog: the program's version and a picture link to the
// product's web site, opened modally by the main window's About command.
// With "GenerateCrash" set in the debug ini's "Debug" section, opening it
// raises a non-continuable exception, which the crash handler receives.
#pragma once

#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODStatic.h"
#include "ILinkHandler.h"

class CAboutDlg : public CDialogBox, public ILinkHandler {
public:
    static constexpr UINT TEMPLATE_ID = 574;
    static constexpr UINT VERSION_ID = 1562;
    static constexpr UINT PICTURE_ID = 1548;
    static constexpr UINT PICTURE_BITMAP = 167;

    CAboutDlg();
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    // The picture link: the product's web site in the user's browser, or
    // information 286 without a network.
    void OnLinkClicked(UINT controlId) override;

private:
    CGraphicButton m_OkButton{0xFFFFFF};
    CODStatic m_VersionText;
    CODStatic m_WebSitePicture;
};
