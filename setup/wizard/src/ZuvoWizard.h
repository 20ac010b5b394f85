// The installation wizard: a property sheet in wizard mode over five pages
// (welcome, options, offer, installing, finish), the page sequence that the
// command line, the toolbar already on the machine and the partner offer
// decide, and the sheet's own buttons (their layout, Cancel's question, the
// two answers of the auto-connect disclaimer).
#pragma once

#include <string>
#include <vector>

#include "CPictureEx.h"
#include "Install.h"
#include "platform/ui/afx/CPropertySheet.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/EventSink.h"
#include "platform/ui/afx/MessageMap.h"
#include "platform/ui/web/CWebBrowser.h"

#define WM_LOCK_INSTALL_BUTTONS (WM_USER + 4)
#define WM_FETCH_OFFER (WM_USER + 10)
#define WM_LAYOUT_BUTTONS (WM_USER + 12)

class CZuvoWizard;

// The browser toolbar as the machine has it, looked at once.
class CInstalledToolbars {
public:
    CInstalledToolbars();
    bool InternetExplorerToolbar() const { return m_ie; }
    bool FirefoxPresent() const { return m_firefox; }
    bool FirefoxToolbar() const { return m_firefoxToolbar; }
    // The system browser's toolbar, or Firefox's when Firefox is there.
    bool Installed() const { return m_ie || (m_firefox && m_firefoxToolbar); }

private:
    bool m_ie = false;
    bool m_firefox = false;
    bool m_firefoxToolbar = false;
};

// Whether a profile's extensions folder holds the toolbar ("{*" entries
// with "chrome\Zuvo.jar"); true also when it cannot be looked at, so that
// nobody is offered what may be there.
bool IsToolbarForFireFoxInstalled();

// Every page: a white background, the header and title colours, the two
// shared fonts and the version line in 1001.
class CZuvoWizardPage : public CPropertyPage {
public:
    CZuvoWizardPage(UINT templateId, CZuvoWizard* sheet, int headerId);
    ~CZuvoWizardPage() override;
    BOOL OnInitDialog() override;

    // The two fonts all pages share, made once: Tahoma 22 and 14 bold.
    static HFONT HeaderFont();
    static HFONT TitleFont();

protected:
    HBRUSH OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor);
    void ShowItem(int id, bool show);
    void EnableItem(int id, bool enable);
    bool Ticked(int id) const;
    void Tick(int id, bool on);

    CZuvoWizard* m_sheet;
    int m_headerId;
    HBRUSH m_white = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CZuvoWizardWelcomePage : public CZuvoWizardPage {
public:
    explicit CZuvoWizardWelcomePage(CZuvoWizard* sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    // The folder of an installation the machine has ("...\Zuvo"), or empty.
    static CString GetInstalledFolder();
    // The Program Files folder plus "\Zuvo", or "C:\Program Files\Zuvo".
    static CString GetDefaultDestination();
    // The rules a destination (trimmed, without trailing "\") must meet;
    // `installed` is the existing installation's folder or empty.
    static bool IsValidDestinationPath(const std::u16string& path, const std::u16string& installed);
    // A destination as the user gave it, checked and in its final form
    // ("...\Zuvo", the long form of its folder); false when refused.
    static bool FinalDestination(const std::u16string& given, const std::u16string& installed,
                                 std::u16string& destination);
    // Checks 1004's text and writes its final form ("...\Zuvo", long
    // form) back; false (after telling the user) when it is refused.
    bool ValidateDestination();
    // 1009 and the Next button name what Next leads to; the sheet asks
    // again once its buttons are laid out and the offer is known.
    void UpdateNextTexts();

private:
    void OnAccept();
    void OnChangeFolder(NMHDR* header, LRESULT* result);
    void OnLicence(NMHDR* header, LRESULT* result);
    void ApplyAccept();

    std::u16string m_installed;

    DECLARE_MESSAGE_MAP()
};

class CZuvoWizardOptionsPage : public CZuvoWizardPage {
public:
    explicit CZuvoWizardOptionsPage(CZuvoWizard* sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;

private:
    void OnRadio();
    void OnToolbarBox();
    void OnLicence(NMHDR* header, LRESULT* result);
    void OnPrivacy(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()
};

class CZuvoWizardOfferPage : public CZuvoWizardPage {
public:
    explicit CZuvoWizardOfferPage(CZuvoWizard* sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override;
    LRESULT OnWizardNext() override;

    bool Loaded() const { return m_loaded; }
    bool NoOfferPageShown() const { return m_noOfferShown; }

private:
    void OnDownloadComplete();
    void OnDocumentComplete(LPDISPATCH source, VARIANT* url);
    void OnNavigateError(LPDISPATCH source, VARIANT* url, VARIANT* frame, VARIANT* status, BOOL* cancel);
    void ShowNoOfferPage();
    void EnableMoves();

    std::u16string m_productName, m_includeProduct, m_includeText, m_downloadUrl, m_action, m_commandLine;
    bool m_noOfferShown = false;
    bool m_loaded = false;
    CWebBrowser m_browser;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

class CZuvoWizardInstallingPage : public CZuvoWizardPage {
public:
    explicit CZuvoWizardInstallingPage(CZuvoWizard* sheet);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // The page waits for the disclaimer's answer.
    bool DisclaimerShown() const { return m_disclaimerShown; }
    bool Installing() const { return m_installing; }
    bool Failed() const { return m_failed; }
    CPictureEx& Animation() { return m_animation; }
    // Hides the disclaimer and moves on to the finish page.
    void GoToFinishPage();
    // Cancel or close: ends the sheet (IDCANCEL) at once when the package
    // run is over; during the run, as soon as it ends (a run is never left
    // half way).
    void RequestClose();
    bool CloseRequested() const { return m_closeRequested; }

private:
    LRESULT OnLockButtons(WPARAM, LPARAM);
    LRESULT OnStartInstall(WPARAM, LPARAM);
    LRESULT OnInstallStatus(WPARAM, LPARAM);
    LRESULT OnInstallDone(WPARAM, LPARAM);
    bool DisclaimerNeeded() const;

    CPictureEx m_animation;
    bool m_started = false;
    bool m_installing = false;
    bool m_failed = false;
    bool m_disclaimerShown = false;
    bool m_closeRequested = false;

    DECLARE_MESSAGE_MAP()
};

class CZuvoWizardFinishPage : public CZuvoWizardPage {
public:
    explicit CZuvoWizardFinishPage(CZuvoWizard* sheet);
    ~CZuvoWizardFinishPage() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    // Whether the local page replaced the report page.
    bool LocalPageShown() const { return m_localShown; }
    // Whether the report page's wait ran out before the page answered.
    bool ReportTimedOut() const { return m_timedOut; }
    // Cancel or close: the report page's wait ends and the sheet with it.
    void RequestClose();
    // The longest wait for the report page, in milliseconds: the limit of
    // the wizard's other fetches (tests shorten it).
    static void SetReportWaitMs(UINT ms);

private:
    void OnNavigateComplete2(LPDISPATCH source, VARIANT* url);
    void OnNavigateError(LPDISPATCH source, VARIANT* url, VARIANT* frame, VARIANT* status, BOOL* cancel);
    void OnTimer(UINT_PTR id);
    void ShowLocalPage();
    void EndWait();
    void StopReportWait();

    CWebBrowser m_browser;
    bool m_waiting = false;
    bool m_localShown = false;
    bool m_timedOut = false;

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

// The sheet. Pages are made as the sheet shows them.
class CZuvoWizard : public CPropertySheet {
public:
    static constexpr int kDisagreeId = 1064;
    static constexpr int kAgreeId = 1065;

    CZuvoWizard();
    ~CZuvoWizard() override;

    void SetSkipToolbarPage(bool on) { m_skipToolbarPage = on; }
    void SetNoOffer(bool on) { m_noOffer = on; }
    bool NoOffer() const { return m_noOffer; }
    bool ToolbarInstalled() const { return m_toolbarInstalled; }
    bool SendHits() const { return m_sendHits; }
    void SetCheckBoxBits(DWORD bits) { m_checkBoxBits = bits; }

    BOOL OnInitDialog() override;

    // The page that follows the page of this template id, or null.
    CPropertyPage* GetNextPage(UINT pageId);
    // Pushes the page left, posts its page hit with the check-box bits and
    // clears them.
    void ReportPageChange(CPropertyPage* left, CPropertyPage* entered);
    // The page most recently left with Next (taken off the stack), or null.
    CPropertyPage* PopPreviousPage();
    void SetNextButtonText(UINT pageId);
    void LayoutButtons();
    void PlaceFinishButton();
    // Cancel and the close command: asks, then ends the sheet with IDCANCEL.
    void OnCancelRequest();
    bool CreateDisclaimerButtons();
    // The offer text from the maker's web host, parsed into the options.
    void FetchOffer();

    CZuvoWizardWelcomePage& WelcomePage() { return m_welcome; }
    CZuvoWizardOptionsPage& OptionsPage() { return m_options; }
    CZuvoWizardOfferPage& OfferPage() { return m_offer; }
    CZuvoWizardInstallingPage& InstallingPage() { return m_installing; }
    CZuvoWizardFinishPage& FinishPage() { return m_finish; }
    // The page number the hits use.
    static int PageNumber(CPropertyPage* page);
    int PageNumberOf(CPropertyPage* page) const;

private:
    HBRUSH OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor);
    LRESULT OnLayoutButtons(WPARAM, LPARAM);
    LRESULT OnFetchOffer(WPARAM, LPARAM);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnClose();
    void OnAgree();
    void OnDisagree();
    void Answer(DWORD value, int hit);

    CZuvoWizardWelcomePage m_welcome;
    CZuvoWizardOptionsPage m_options;
    CZuvoWizardOfferPage m_offer;
    CZuvoWizardInstallingPage m_installing;
    CZuvoWizardFinishPage m_finish;
    HBRUSH m_background = nullptr;
    CWnd m_disagree, m_agree;
    DWORD m_checkBoxBits = 0;
    std::vector<CPropertyPage*> m_backStack;
    bool m_toolbarInstalled = false;
    bool m_skipToolbarPage = false;
    bool m_noOffer = true;
    bool m_sendHits = false;

    DECLARE_MESSAGE_MAP()
};

// The offer text's parser.
class CZuvoOfferParser {
public:
    explicit CZuvoOfferParser(std::u16string text) : m_text(std::move(text)) {}
    // Stores the offer's six texts in the options; false (logged) when the
    // text holds no usable offer or the offer is installed already.
    bool Parse();
    int Action() const { return m_action; }

    // "HKLM\..." or "HKCU\...": whether that key exists (opened for reading).
    static bool IsOfferInstalled(const std::u16string& key);

private:
    // The trimmed value of <name>...</name> from the search start; the
    // position after the closing tag, or -1.
    long FindTag(const WCHAR* name, std::u16string& value) const;

    std::u16string m_text;
    size_t m_start = 0;
    std::u16string m_installKey;
    int m_action = 0;
};

// The address the offer is fetched from: the user's "Debug Offer URL" when
// set, else the maker's web host's offer page.
std::u16string OfferUrl();
// The wizard's own folder as a file address for the browser control.
std::u16string LocalPageUrl(const WCHAR* name);

// The browser control's event arguments and its document's cookie.
bool VariantIsText(const VARIANT* v);
std::u16string VariantText(const VARIANT* v);
bool ReadDocumentCookie(CWebBrowser& browser, std::u16string& cookie);
// Whether the loaded document carries the maker's marker cookie.
bool CarriesMarker(CWebBrowser& browser);
