#include "CProfileHeaderView.h"

#include "CBaseMsgBox.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "NFileOpers.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr int kTagLineTextHeight = 14;
constexpr int kLinkTextHeight = 14;
constexpr int kMappedTextHeight = 12;

const WCHAR* const kMappedSpotsFormat = u"Mapped %d spots";

// The rank pictures, rank 1 first.
constexpr UINT kRankPictures[CProfileHeaderView::MAX_RANK] = {IDB_295, IDB_296, IDB_297};

}  // namespace

CProfileHeaderView::CProfileHeaderView() : CBaseForm(IDD_591, 0, 0xFFFFFF) {
    // The header keeps its height when the main window grows: the page
    // buttons and the views below it take the growth.
    m_bFollowHeight = false;
}

CProfileHeaderView::~CProfileHeaderView() = default;

void CProfileHeaderView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) SetupControls();
}

void CProfileHeaderView::SetupControls() {
    SubClass(m_Picture, IDC_1398);
    SubClass(m_TagLine, IDC_1401);
    SubClass(m_ProfileLink, IDC_1402);
    SubClass(m_RankPicture, IDC_1399);
    SubClass(m_MappedText, IDC_1403);
    SubClass(m_MappedPicture, IDC_1665);

    m_Picture.SetHyperLink(this, true);
    CTextProps tagLine = NTextProps::BoldStaticProps;
    tagLine.m_FontHeight = kTagLineTextHeight;
    m_TagLine.SetProps(tagLine);
    CTextProps link = NTextProps::LinkStaticProps;
    link.m_FontHeight = kLinkTextHeight;
    m_ProfileLink.SetHyperLink(this, true, link);
    CTextProps mapped = NTextProps::StaticProps;
    mapped.m_FontHeight = kMappedTextHeight;
    m_MappedText.SetProps(mapped);

    // The link shows once there is a user to show.
    if (m_ProfileLink.m_hWnd) {
        m_ProfileLink.ShowWindow(SW_HIDE);
        SetToolTipText(m_ProfileLink, IDS_162);
    }
    if (m_RankPicture.m_hWnd) SetDefPos(m_RankPicture);
    if (m_TagLine.m_hWnd) SetAutoWidth(m_TagLine);
}

void CProfileHeaderView::Update(const WCHAR* picturePath) {
    if (!m_hWnd) return;
    if (m_ProfileLink.m_hWnd) m_ProfileLink.ShowWindow(SW_SHOW);

    // The default tag line says nothing of the user.
    const CString tagLine(CUserPrefs::GetInstance().GetTagLine().c_str());
    if (m_TagLine.m_hWnd) m_TagLine.SetText(tagLine == NResMan::LoadResString(IDS_650) ? u"" : tagLine.GetString());

    if (m_MappedSpots != 0) {
        CString text;
        text.Format(kMappedSpotsFormat, m_MappedSpots);
        if (m_MappedText.m_hWnd) m_MappedText.SetText(text.GetString());
        m_MappedPicture.SetBitmap(IDB_361, true, true);
        if (m_Rank >= 1 && m_Rank <= MAX_RANK && m_RankPicture.m_hWnd) {
            m_RankPicture.SetBitmap(kRankPictures[m_Rank - 1], true, true);
            SetToolTipText(m_RankPicture, IDS_162);
        }
    } else {
        if (m_MappedText.m_hWnd) m_MappedText.SetText(u"");
        m_MappedPicture.SetBitmap(0u, true, true);
        m_RankPicture.SetBitmap(0u, true, true);
    }

    // A picture file that is there but cannot be read shows as no picture.
    bool own = false;
    if (picturePath && *picturePath && NFileOpers::FileExists(picturePath)) {
        m_Picture.SetBitmap(picturePath, false);
        own = m_Picture.GetBitmapWidth() > 0;
    }
    if (!own) m_Picture.SetBitmap(IDB_255, false, false);
    if (m_Picture.m_hWnd) m_Picture.Invalidate(FALSE);

    if (m_TagLine.m_hWnd) SetToolTipText(m_TagLine, IDS_162);
    if (m_Picture.m_hWnd) SetToolTipText(m_Picture, IDS_162);
    Invalidate();
}

void CProfileHeaderView::OnLinkClicked(UINT) {
    if (CConductorDatabase::GetInstance().IsLoggingIn()) return;
    if (NZuvoWeb::GoToProfilePage(CUserPrefs::GetInstance().GetUserID()) == NZuvoWeb::WEB_ERR_NO_NETWORK)
        NMsgBox::ShowInfoMsg(IDS_286);
}
