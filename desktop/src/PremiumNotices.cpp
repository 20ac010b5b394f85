/*
 * Builds the tray notices for premium spots and failed connections, and keeps the standing answer
 * to the premium question. Each notice function gives up without a main window, sets the notice
 * type, then hands its lines, its stay and the owner window to the tray support. The answer goes
 * to the user's properties and, where the process may write there, to the machine's too, while
 * reads prefer the user's. GetPremiumStanding combines that answer with the end time stored beside
 * "not now" to choose between asking, connecting and declining.
 */
#include "PremiumNotices.h"

#include <unistd.h>

#include <vector>

#include "CMachineProperty.h"
#include "CProperty.h"
#include "CTrayMessageData.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "NRegEntries.h"
#include "STrayNoticeLine.h"
#include "platform/SafeOpen.h"
#include "platform/Time.h"
#include "platform/ui/afx/CWinThread.h"
#include "platform/ui/afx/CWnd.h"

namespace {

// How long the premium-available notice stays, unless the user's settings
// say otherwise; the offer and the failure notices' stays.
constexpr int kPremiumAvailableStay = 300;
constexpr int kPremiumOfferStay = 60;
constexpr int kConnectFailedStay = 10;
// How long "not now" lasts, unless the user's settings say otherwise.
constexpr DWORD kNotNowSeconds = 43200;
const WCHAR* const kPremiumStayVal = u"DebugPANduration";
const WCHAR* const kNotNowVal = u"DoNotConnectToPremiumTimeout";
// The current user's settings key.
const WCHAR* const kUserSettings = u"";

constexpr DWORD kAlways = 1;
constexpr DWORD kNotNow = 2;

// The machine hive is the engine's: root and the machine root's owner write
// it; a member's write would only fail.
bool MayWriteMachineHive() {
    // The effective id counts here, because the system checks writes against it and not against
    // the real id.
    const uid_t self = geteuid();
    return self == 0 || self == zuvo::safeopen::RootOwner();
}

// The window that owns the notice's answer: the application's main window.
HWND NoticeOwner() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

// Without a main window nobody could receive the answer, so the function returns before it changes
// the notice type or allocates the message data.
void ShowPremiumAvailableNotice(const CString& ssid) {
    const HWND owner = NoticeOwner();
    if (!owner) return;
    CTraySupport& support = CTraySupport::GetInstance();
    support.SetNoticeType(CTrayNoticeWindow::kPremiumAvailable);
    CString first;
    first.Format(u"Premium Hotspot %s is available.", ssid.GetString());
    // The flags are bold, link and ellipsis in that order. Only the line with the spot's name,
    // whose length varies, is cut with an ellipsis. A notice shows no more than four lines, so
    // this list is full.
    const std::vector<STrayNoticeLine> lines = {
        STrayNoticeLine(first.GetString(), true, false, true),
        STrayNoticeLine(u"Connect now?", true),
        STrayNoticeLine(u"Yes, take me online", false, true),
        STrayNoticeLine(u"No, thanks", false, true),
    };
    // The setting is unsigned but the stay is signed: 0 and values from 0x80000000 up, which turn
    // negative in the cast, both give the default of 300 seconds.
    int stay = static_cast<int>(static_cast<DWORD>(CProperty(kPremiumStayVal, kUserSettings)));
    if (stay <= 0) stay = kPremiumAvailableStay;
    // The message data is allocated here and never deleted here; it passes on with the call, and a
    // notice request deletes the data it still holds.
    support.ShowNotice(CTrayNoticeWindow::kPremiumAvailable, lines, stay, owner, true, true, true,
                       new CSSIDTrayMessageData(ssid));
}

void ShowPremiumOfferNotice(const CString& ssid) {
    const HWND owner = NoticeOwner();
    if (!owner) return;
    CTraySupport& support = CTraySupport::GetInstance();
    support.SetNoticeType(CTrayNoticeWindow::kPremiumOffer);
    CString first;
    first.Format(u"Premium spot %s available", ssid.GetString());
    const std::vector<STrayNoticeLine> lines = {
        STrayNoticeLine(first.GetString(), true, false, true),
        STrayNoticeLine(u"Connect to spot", false, true),
        STrayNoticeLine(u"Always connect to premium spots", false, true),
        STrayNoticeLine(u"No thanks", false, true),
    };
    support.ShowNotice(CTrayNoticeWindow::kPremiumOffer, lines, kPremiumOfferStay, owner, true, true, true,
                       new CSSIDTrayMessageData(ssid));
}

void ShowConnectFailedNotice(const CString& ssid) {
    const HWND owner = NoticeOwner();
    if (!owner) return;
    CTraySupport& support = CTraySupport::GetInstance();
    support.SetNoticeType(CTrayNoticeWindow::kConnectFailed);
    CString first;
    first.Format(u"Could not connect to %s", ssid.GetString());
    const std::vector<STrayNoticeLine> lines = {STrayNoticeLine(first.GetString(), true, false, true)};
    // No line is a link, so there is no answer to act on and no message data goes along.
    support.ShowNotice(CTrayNoticeWindow::kConnectFailed, lines, kConnectFailedStay, owner, false, false, true,
                       nullptr);
}

// Any value is stored as given, but only 2 also stores an end time. The result is -1 for always, 0
// for not now and 1 for this time.
int SetAlwaysConnectToPremium(DWORD value) {
    const bool machine = MayWriteMachineHive();
    CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH).Set(value);
    if (machine) CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH).Set(value);
    if (value == kNotNow) {
        DWORD seconds = CProperty(kNotNowVal, kUserSettings);
        // A setting of 0 means the default of 43200 seconds, twelve hours. Set at 1000000, "not
        // now" then ends at 1043200. The sum is made in 64 bits so that it cannot wrap as a DWORD
        // would.
        if (seconds == 0) seconds = kNotNowSeconds;
        const UINT64 until = static_cast<UINT64>(_time64(nullptr)) + seconds;
        CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Set64(until);
        if (machine)
            CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Set64(until);
    }
    return static_cast<int>(value) - 2;
}

// A user value of 0 counts as no answer, so it cannot override an answer in the machine hive.
DWORD GetAlwaysConnectToPremium() {
    const DWORD user = CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH);
    if (user != 0) return user;
    return CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH);
}

EPremiumStanding GetPremiumStanding() {
    // Remembers which hive supplies the answer, because the end time must come from the same one;
    // a user's "not now" measured against the machine's time would end at the wrong moment.
    const bool userHas = static_cast<DWORD>(
                             CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH)) != 0;
    const DWORD answer = GetAlwaysConnectToPremium();
    if (answer == kAlways) return EPremiumStanding::Connect;
    if (answer != kNotNow) return EPremiumStanding::Ask;
    // "Not now" lasts until its time, read where the answer was read.
    const UINT64 until =
        userHas
            ? CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Get64()
            : CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Get64();
    // The end itself is already past: at exactly that second the question is asked again. An end
    // time of 0 therefore never declines.
    return static_cast<UINT64>(_time64(nullptr)) < until ? EPremiumStanding::Decline : EPremiumStanding::Ask;
}
