// The main window's side of the C2A dispatch, for tests and benchmarks:
// C2ASlots turns each slot of IC2AMsgLogicHandler into one call of Slot
// with the slot's number, its number argument and its message, so that a
// stand-in overrides one function instead of twenty-four; C2ASlotRecorder
// writes each call down as a note ("OnLoginRes(18)",
// "OnConnStateChanged(true)", "OnGeneralReport"), with what the test adds
// to it, and lets another thread wait for a note.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "CC2AMsg.h"
#include "CC2AMsgLogic.h"

namespace zuvo::test {

// The slots of IC2AMsgLogicHandler, in its order.
enum class EC2ASlot {
    CheckVersionUpdate,
    OnLoginRes,
    OnClientLoggedIn,
    OnConnStateChanged,
    OnPassRetRes,
    OnVerUpdateReq,
    OnAskGotoOptimize,
    OnAPReport,
    OnAutoConnectReport,
    OnGeneralReport,
    OnRoamFailed,
    OnCaptiveFound,
    OnCCMPReport,
    OnServerResReport,
    OnDrvResReport,
    OnRefreshList,
    OnConnectionModeChanged,
    OnOpenBrowser,
    OnAutoLogin,
    OnWebCheckReport,
    OnDownloadReport,
    OnShowDisclaimer,
    OnPremiumNotification,
    OnPremiumStatusChange,
};

inline const char* C2ASlotName(EC2ASlot slot) {
    static const char* const kNames[] = {
        "CheckVersionUpdate",
        "OnLoginRes",
        "OnClientLoggedIn",
        "OnConnStateChanged",
        "OnPassRetRes",
        "OnVerUpdateReq",
        "OnAskGotoOptimize",
        "OnAPReport",
        "OnAutoConnectReport",
        "OnGeneralReport",
        "OnRoamFailed",
        "OnCaptiveFound",
        "OnCCMPReport",
        "OnServerResReport",
        "OnDrvResReport",
        "OnRefreshList",
        "OnConnectionModeChanged",
        "OnOpenBrowser",
        "OnAutoLogin",
        "OnWebCheckReport",
        "OnDownloadReport",
        "OnShowDisclaimer",
        "OnPremiumNotification",
        "OnPremiumStatusChange",
    };
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(EC2ASlot::OnPremiumStatusChange) + 1,
                  "one name for each slot");
    return kNames[static_cast<int>(slot)];
}

// One call of a slot: its status for OnLoginRes and OnPassRetRes, 1 for a
// disconnection and 0 for a connection in OnConnStateChanged (-1 for the
// slots without a number), and the message for the slots given one.
struct SC2ASlotCall {
    EC2ASlot slot;
    int argument = -1;
    CC2AMsg* message = nullptr;
};

class C2ASlots : public IC2AMsgLogicHandler {
public:
    virtual ~C2ASlots() = default;

    // Never called by the dispatcher; false, as for a window without an update.
    bool CheckVersionUpdate() override {
        Slot({EC2ASlot::CheckVersionUpdate});
        return false;
    }
    void OnLoginRes(WORD status) override { Slot({EC2ASlot::OnLoginRes, status}); }
    void OnClientLoggedIn() override { Slot({EC2ASlot::OnClientLoggedIn}); }
    void OnConnStateChanged(bool disconnected) override { Slot({EC2ASlot::OnConnStateChanged, disconnected ? 1 : 0}); }
    void OnPassRetRes(WORD status) override { Slot({EC2ASlot::OnPassRetRes, status}); }
    void OnVerUpdateReq(CC2AMsg* m) override { Slot({EC2ASlot::OnVerUpdateReq, -1, m}); }
    void OnAskGotoOptimize() override { Slot({EC2ASlot::OnAskGotoOptimize}); }
    void OnAPReport(CC2AMsg* m) override { Slot({EC2ASlot::OnAPReport, -1, m}); }
    void OnAutoConnectReport(CC2AMsg* m) override { Slot({EC2ASlot::OnAutoConnectReport, -1, m}); }
    void OnGeneralReport(CC2AMsg* m) override { Slot({EC2ASlot::OnGeneralReport, -1, m}); }
    void OnRoamFailed() override { Slot({EC2ASlot::OnRoamFailed}); }
    void OnCaptiveFound() override { Slot({EC2ASlot::OnCaptiveFound}); }
    void OnCCMPReport(CC2AMsg* m) override { Slot({EC2ASlot::OnCCMPReport, -1, m}); }
    void OnServerResReport(CC2AMsg* m) override { Slot({EC2ASlot::OnServerResReport, -1, m}); }
    void OnDrvResReport(CC2AMsg* m) override { Slot({EC2ASlot::OnDrvResReport, -1, m}); }
    void OnRefreshList() override { Slot({EC2ASlot::OnRefreshList}); }
    void OnConnectionModeChanged() override { Slot({EC2ASlot::OnConnectionModeChanged}); }
    void OnOpenBrowser(CC2AMsg* m) override { Slot({EC2ASlot::OnOpenBrowser, -1, m}); }
    void OnAutoLogin(CC2AMsg* m) override { Slot({EC2ASlot::OnAutoLogin, -1, m}); }
    void OnWebCheckReport(CC2AMsg* m) override { Slot({EC2ASlot::OnWebCheckReport, -1, m}); }
    void OnDownloadReport(CC2AMsg* m) override { Slot({EC2ASlot::OnDownloadReport, -1, m}); }
    void OnShowDisclaimer(CC2AMsg* m) override { Slot({EC2ASlot::OnShowDisclaimer, -1, m}); }
    void OnPremiumNotification(CC2AMsg* m) override { Slot({EC2ASlot::OnPremiumNotification, -1, m}); }
    void OnPremiumStatusChange(CC2AMsg* m) override { Slot({EC2ASlot::OnPremiumStatusChange, -1, m}); }

protected:
    // Runs on the dispatching (window) thread; the message, when there is
    // one, is the dispatcher's and lives until the slot returns.
    virtual void Slot(const SC2ASlotCall& call) = 0;
};

class C2ASlotRecorder : public C2ASlots {
public:
    // The slot's name, its number argument in brackets ("(true)"/"(false)"
    // for OnConnStateChanged), then the test's Detail.
    static std::string NoteOf(const SC2ASlotCall& call) {
        std::string note = C2ASlotName(call.slot);
        if (call.slot == EC2ASlot::OnConnStateChanged) note += call.argument ? "(true)" : "(false)";
        else if (call.argument >= 0) note += "(" + std::to_string(call.argument) + ")";
        return note;
    }

    std::vector<std::string> Notes() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_notes;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_notes.size();
    }
    // Waits until the notes from position `from` on hold `note`; false when
    // the limit passed first.
    bool WaitFor(const std::string& note, size_t from = 0,
                 std::chrono::milliseconds limit = std::chrono::seconds(90)) const {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, limit, [&] {
            for (size_t i = from; i < m_notes.size(); ++i)
                if (m_notes[i] == note) return true;
            return false;
        });
    }
    // A note of the test's own among the slots' (a message's deletion, say).
    void Note(const std::string& note) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_notes.push_back(note);
        m_changed.notify_all();
    }

protected:
    // What the test adds to a slot's note, read while the slot runs (a field
    // of the message, the state the slot ran in); nothing by default.
    virtual std::string Detail(const SC2ASlotCall&) { return {}; }

    void Slot(const SC2ASlotCall& call) override { Note(NoteOf(call) + Detail(call)); }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_notes;
};

}  // namespace zuvo::test
