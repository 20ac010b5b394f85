#include "CAboutDlg.h"

#include "CBaseMsgBox.h"
#include "CTextProps.h"
#include "CZuvoIni.h"
#include "NCommonExports.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "platform/Crash.h"
#include "platform/ui/Window.h"

namespace {
// The version the dialog shows.
const WCHAR* const kVersion = u"3.9.3.0";
}  // namespace

CAboutDlg::CAboutDlg() : CDialogBox(TEMPLATE_ID, nullptr, 0) {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    // A way to try the crash handler on a test machine.
    if (CZuvoIni::GetInstance().Read(u"Debug", u"GenerateCrash", 0) != 0)
        RaiseException(EXCEPTION_NONCONTINUABLE_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);

    SubClass(m_OkButton, IDOK);
    SubClass(m_VersionText, VERSION_ID);
    SubClass(m_WebSitePicture, PICTURE_ID);
    m_WebSitePicture.SetBitmap(PICTURE_BITMAP, true, false);
    m_WebSitePicture.SetHyperLink(this, true);
    m_VersionText.SetProps(NTextProps::BoldStaticProps);

    // The template's text is the version line's format.
    CString format;
    m_VersionText.GetWindowText(format);
    m_VersionText.SetWindowTextW(NResMan::FormatString(format.GetString(), kVersion));

    SetWindowText(u"Zuvo - About");
    AnimateWindow(m_hWnd, 1000, AW_BLEND | AW_HOR_NEGATIVE);
    return TRUE;
}

void CAboutDlg::OnLinkClicked(UINT) {
    if (NZuvoWeb::OpenURL(NCommonExports::ZUVO_WEB_SITE) == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(286u);
}
