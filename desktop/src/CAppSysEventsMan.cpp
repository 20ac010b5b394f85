#include "CAppSysEventsMan.h"

#include <cstdint>

#include "NConductorGlobals.h"
#include "NResMan.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr uint8_t kNoteMessage = 1;
constexpr uint8_t kNoteFriendRequest = 2;

// The box opens modeless without a parent and deletes itself with its
// window; one that cannot open is freed here.
void Open(CSysMsgBox* box) {
    if (!box->DoModless(nullptr)) delete box;
}

}  // namespace

CAppSysEventsMan::CAppSysEventsMan() { NConductorGlobals::SysEventsMan = this; }

CAppSysEventsMan::~CAppSysEventsMan() {
    if (NConductorGlobals::SysEventsMan == this) NConductorGlobals::SysEventsMan = nullptr;
}

void CAppSysEventsMan::OnShowSysEvent(CSysEvent* event) {
    if (!event) return;
    switch (event->GetEventType()) {
    case CSysEvent::eSpotAvailable: {
        const auto* spot = dynamic_cast<const SSpotAvlInfo*>(event);
        if (!spot) return;
        // The id is unsigned: the whole of it is shown, above 2^63 too.
        CString format = NResMan::LoadResString(IDS_89);
        format.Replace(u"%I64d", u"%I64u");
        CString text;
        text.Format(format.GetString(), static_cast<unsigned long long>(spot->m_spotId));
        Open(new CSpotAvailSysMB(*spot, text.GetString()));
        break;
    }
    case CSysEvent::eAccessAnswer: {
        const auto* answer = dynamic_cast<const SAccReqResInfo*>(event);
        if (!answer) return;
        const CString text = NResMan::FormatString(answer->m_confirmed ? IDS_90 : IDS_91, answer->m_nickName.c_str());
        NMsgBox::ShowSysMsgBox(text.GetString(), nullptr);
        break;
    }
    case CSysEvent::eNoteArrived: {
        const auto* note = dynamic_cast<const SNoteArrvInfo*>(event);
        if (!note) return;
        const UINT id = note->m_noteType == kNoteMessage         ? IDS_93
                        : note->m_noteType == kNoteFriendRequest ? IDS_94
                                                                 : IDS_92;
        Open(new CNoteSysMB(NResMan::LoadResString(id).GetString()));
        break;
    }
    default: break;
    }
}

CNoteSysMB::CNoteSysMB(const WCHAR* text) : CSysMsgBox(text, false, nullptr) { SetButtonText(IDS_95, IDS_13); }

void CNoteSysMB::OnOK() {
    if (m_bModeless) DestroyWindow();
    else EndDialog(IDOK);
}

CSpotAvailSysMB::CSpotAvailSysMB(const SSpotAvlInfo& info, const WCHAR* text)
    : CSysMsgBox(text, false, nullptr), m_Info(info.m_spotId) {
    SetButtonText(IDS_55, IDS_16);
}

void CSpotAvailSysMB::OnOK() {
    if (m_bModeless) DestroyWindow();
    else EndDialog(IDOK);
}
