// Shared by the spots page's tests: records made in the model, a stand-in
// for the main window's dialogs and connect operation, and the spots view
// placed in a host window over the recording command queue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "COptimizerView.h"
#include "CSpotsListBox.h"
#include "CTraySupport.h"
#include "HeaderTestSupport.h"
#include "SGuiAPInfo.h"
#include "SpotDrawing.h"

namespace spots_test {

namespace hl = zuvo::ui::headless;

// A record as the logic makes it, with the fields the tests set.
struct SpotSpec {
    const char* name = "Spot";
    int availability = 2;
    float signal = 5;
    int apType = 1;
    int state = 0;
    int category = 0;
    int cost = 0;
    int loginType = 0;
    int encType = 0;
    bool preferred = false;
    bool premium = false;
    bool adHoc = false;
    bool wispr = false;
    INT64 spotId = 0;
    int previousState = 0;
};

inline CRefCountPtr<SGuiAPInfo> MakeSpot(const SpotSpec& spec, unsigned char macTail = 1) {
    CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
    ap->m_ssid.assign(spec.name, static_cast<unsigned>(std::string(spec.name).size()));
    ap->m_availability = spec.availability;
    ap->m_normalRssi = spec.signal;
    ap->m_apType = spec.apType;
    ap->m_connectionState = spec.state;
    ap->m_previousState = spec.previousState;
    ap->m_category = spec.category;
    ap->m_cost = spec.cost;
    ap->m_loginType = spec.loginType;
    ap->m_encType = spec.encType;
    ap->m_preferred = spec.preferred;
    ap->m_premium = spec.premium;
    ap->m_adHoc = spec.adHoc;
    ap->m_isWispr = spec.wispr;
    ap->m_cnrId = spec.spotId;
    const unsigned char mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, macTail};
    ap->m_bssid = CMacAddr(mac);
    return ap;
}

inline std::string Narrow(const CString& text) { return header_test::Narrow(text.Str()); }

// The main window's part, recorded.
class RecordingHost : public ISpotListHost {
public:
    void ConnectSpot(const CRefCountPtr<SGuiAPInfo>& ap) override {
        auto hold = CConductorDatabase::GetInstance().Hold();
        connected.push_back(ap ? Narrow(SsidText(ap->m_ssid)) : std::string("(none)"));
        connectedKeys.push_back(ap ? std::string(ap->m_networkKey.GetAsStdString()) : std::string());
    }
    int AskNetworkKey(CWnd*, const CRect&, bool keyStored, CString& key, bool& changed) override {
        ++keyAsked;
        lastKeyStored = keyStored;
        key = typedKey;
        changed = keyChanged;
        return keyAnswer;
    }
    bool ConfirmConnection(const std::string&, const CSsid& name) override {
        confirmations.push_back(name.GetAsStdString());
        return confirmAnswer;
    }
    bool WasConfirmed(const CSsid&) override { return false; }
    bool EditStoredCredentials(const CRefCountPtr<SGuiAPInfo>&) override { return false; }
    bool AskNewCredentials(const CRefCountPtr<SGuiAPInfo>&) override { return false; }
    void RemoveStoredCredentials(const CRefCountPtr<SGuiAPInfo>&) override {}

    std::vector<std::string> connected;
    std::vector<std::string> connectedKeys;
    std::vector<std::string> confirmations;
    int keyAsked = 0;
    bool lastKeyStored = false;
    CString typedKey;
    bool keyChanged = true;
    int keyAnswer = 1;
    bool confirmAnswer = false;
};

// A window in the main window's place that keeps the stage messages (their
// keys) and the mode-changed messages it is sent.
class MainWindowStandIn : public CDialog {
public:
    MainWindowStandIn() : CDialog(static_cast<UINT>(0)) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == COptimizerView::WM_SPOT_STAGE) stages.push_back(static_cast<LONG>(wParam));
        if (message == WM_USER + 26) ++modeChanges;
        return CDialog::WindowProc(message, wParam, lParam);
    }
    std::vector<LONG> stages;
    int modeChanges = 0;
};

// The spots view in a host window, the records in the model.
class SpotsViewTest : public header_test::HeaderTest {
protected:
    void SetUp() override {
        HeaderTest::SetUp();
        if (HasFatalFailure()) return;
        // A tray support of the test's own, ended with the test: the
        // process's own would be ended at exit, after the thread's message
        // queue it waits on is gone.
        m_tray = std::make_unique<CTraySupport>();
        CTraySupport::UseInstance(m_tray.get());
        CConductorDatabase& db = CConductorDatabase::GetInstance();
        db.SetGuiApInfoList({});
        db.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        db.SetManualMode(true);
        db.SetIsInternet(true);
        m_host.SetWindowPos(nullptr, 20, 20, 420, 520, SWP_NOZORDER);
        m_mainTemplate = zuvo::test::BuildDialogTemplate(u"Main", 100, 40, {});
        ASSERT_TRUE(main.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_mainTemplate.data())));
        view.SetMainWindow(&main);
        view.List().SetHost(&host);
        Place(view);
        view.List().SetHost(&host);
    }
    void TearDown() override {
        if (view.m_hWnd) view.DestroyWindow();
        if (main.m_hWnd) main.DestroyWindow();
        CConductorDatabase::GetInstance().SetGuiApInfoList({});
        CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
        CTraySupport::UseInstance(nullptr);
        m_tray.reset();
        HeaderTest::TearDown();
    }
    std::unique_ptr<CTraySupport> m_tray;
    // The model holds these records, and the view shows them.
    void Show(const std::vector<CRefCountPtr<SGuiAPInfo>>& records, bool force = false) {
        CConductorDatabase::GetInstance().SetGuiApInfoList(records);
        view.RefreshSpots(force);
        view.UpdateWindow();
        hl::DispatchPending();
    }
    // The rows' names, captions as "[caption]".
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        CSpotsListBox& list = view.List();
        for (int row = 0; row < list.GetCount(); ++row) {
            const LONG key = list.GetRowKey(row);
            if (key == 0) {
                out.push_back("[caption]");
                continue;
            }
            CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByPointer(key);
            out.push_back(ap ? Narrow(SsidText(ap->m_ssid)) : std::string("(gone)"));
        }
        return out;
    }
    int RowOf(const char* name) {
        const std::vector<std::string> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == name) return static_cast<int>(i);
        return -1;
    }

    // The records' keys in row order (0 for a caption).
    std::vector<LONG> RowKeys() {
        std::vector<LONG> out;
        for (int row = 0; row < view.List().GetCount(); ++row) out.push_back(view.List().GetRowKey(row));
        return out;
    }

    std::vector<WORD> m_mainTemplate;
    MainWindowStandIn main;
    COptimizerView view;
    RecordingHost host;
};

}  // namespace spots_test
