// The question before a connection to a network whose terms must be
// accepted, asked for by the engine (its disclaimer) or by the spots list
// before a manual connection. The answer goes to the engine; the networks
// the user confirmed during this run are not asked about again by the list.
#pragma once

#include <string>

#include "CDialogBox.h"
#include "CGraphicButton.h"
#include "CODStatic.h"
#include "CSsid.h"
#include "platform/ui/WindowMessages.h"

class CZuvoConfirmConnectionDlg;

// The confirmation dialog that is open now, its network and whether it
// stays open while the engine connects elsewhere.
struct SOpenConfirmDlg {
    CZuvoConfirmConnectionDlg* dialog = nullptr;
    CSsid ssid;
    bool keepOpen = false;

    static SOpenConfirmDlg& Get();
    void Reset();
};

class CZuvoConfirmConnectionDlg : public CDialogBox {
public:
    static constexpr UINT TEMPLATE_ID = 733;
    static constexpr UINT IDC_QUESTION = 1829;
    static constexpr UINT IDC_NOTE = 1831;
    static constexpr UINT IDC_DECLINE = 1832;
    static constexpr UINT IDC_CONFIRM = 1830;
    static constexpr UINT IDC_CONFIRM_ALWAYS = 1833;
    // Closes the dialog as cancelled (answer 0).
    static constexpr UINT WM_CLOSE_STALE = WM_USER + 101;
    // The engine's answers.
    static constexpr int ANSWER_NONE = 0;
    static constexpr int ANSWER_DECLINED = 1;
    static constexpr int ANSWER_CONFIRMED = 2;

    // Shows the question and queues the answer; false when the user declined
    // or another confirmation is open (then nothing is queued).
    static bool Ask(const std::string& bssid, const CSsid& ssid, bool disconnect, bool keepOpen);
    // Whether the user has not confirmed the network during this run.
    static bool IsUnconfirmed(const CSsid& ssid);
    // After a refresh of the spots: closes the open dialog when the engine is
    // connected elsewhere (a dialog that does not keep open) or when its
    // network left the list.
    static void CloseIfStale(const CSsid& connected, SOpenConfirmDlg& open, bool stillListed);
    // Whether a confirmation is being shown.
    static bool IsBusy();

    CZuvoConfirmConnectionDlg(const CSsid& ssid, bool keepOpen);
    ~CZuvoConfirmConnectionDlg() override;

    int GetAnswer() const { return m_nAnswer; }
    bool GetProceed() const { return m_bProceed; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // Grows the question's box, and the dialog with it, until the question
    // fits: a network name is one word that may be wider than the line.
    void FitQuestion();
    void OnDecline();
    void OnConfirm();
    void OnConfirmAlways();
    LRESULT OnCloseStale(WPARAM wParam, LPARAM lParam);

private:
    CODStatic m_Question, m_Note;
    CGraphicButton m_Decline{0xFFFFFF};
    CGraphicButton m_Confirm{0xFFFFFF};
    CGraphicButton m_ConfirmAlways{0xFFFFFF};
    CSsid m_Ssid;
    int m_nAnswer = ANSWER_NONE;
    bool m_bProceed = true;
    bool m_bKeepOpen;

    DECLARE_MESSAGE_MAP()
};
