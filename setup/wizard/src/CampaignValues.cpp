#include "CommandLineParser.h"
#include "Install.h"
#include "InstallOptions.h"
#include "platform/ui/afx/COleDateTime.h"

namespace {

constexpr const WCHAR* kAppKey = u"Software\\Telvora\\Zuvo";

// The machine hive's DWORD, 0 when absent.
DWORD StoredMachineValue(const WCHAR* name) {
    HKEY key = nullptr;
    DWORD value = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        value = 0;
    RegCloseKey(key);
    return value;
}

}  // namespace

CString FormatDelayTime(int hours) {
    const COleDateTime when = COleDateTime::GetCurrentTime() + COleDateTimeSpan(hours / 24, hours % 24, 0, 0);
    return when.Format();
}

void CInstall::WriteCampaignValues() {
    const CCommandLineParser& p = CCommandLineParser::Instance();
    const CInstallOptions& o = CInstallOptions::Instance();
    auto keepWhenZero = [this](const WCHAR* name, int32_t value) {
        SetDWORDRegKey(name, value != 0 ? static_cast<DWORD>(value) : StoredMachineValue(name), true);
    };
    // An offer made now, or left for later with its date.
    auto offer = [this](const WCHAR* offeredName, const WCHAR* delayName, bool offered, int delay) {
        if (offered) {
            SetDWORDRegKey(offeredName, 1, false);
            return;
        }
        SetDWORDRegKey(offeredName, 0, false);
        if (delay != 0) SetStringRegKey(delayName, std::u16string(FormatDelayTime(delay).GetString()), false);
    };
    keepWhenZero(u"Channel ID", p.Channel());
    keepWhenZero(u"Campaign ID", p.Campaign());
    keepWhenZero(u"Creative ID", p.Creative());
    SetDWORDRegKey(u"Keyword ID", static_cast<DWORD>(p.Keyword()), true);
    SetDWORDRegKey(u"Landing Page ID", static_cast<DWORD>(p.LandingPage()), true);
    SetDWORDRegKey(u"DefOfferToolbar", p.InstallToolbar() || p.ToolbarOnClient() ? 1 : 0, true);
    offer(u"Toolbar offered", u"DelayToolbar", p.InstallToolbar() || !p.ToolbarOnClient() || o.ToolbarPageShown(),
          p.ToolbarDelay());
    SetDWORDRegKey(u"Marlix offered", 1, false);
    offer(u"OtherApp offered", u"DelayOther",
          p.OtherApplication() || !p.OtherApplicationOnClient() || o.OfferPageShown(), p.OtherApplicationDelay());
    SetDWORDRegKey(u"Silent Invocation", p.HideInTray() ? 1 : 0, false);
    if (!p.HideInTray()) SetDWORDRegKey(u"Bring to focus", 1, false);
    SetDWORDRegKey(u"ShowRegisterationWizard", p.ShowRegistration() ? 1 : 0, false);
    SetDWORDRegKey(u"Send Track Hits UI", p.SendHits() ? 1 : 0, true);
    SetDWORDRegKey(u"Send Track Hits Eng", p.SendHits() ? 1 : 0, true);
    SetDWORDRegKey(u"Got Better", p.GotBetter() ? 1 : 0, false);
    SetDWORDRegKey(u"ZuvoVersion", 3930, true);
    SetDWORDRegKey(u"DefDisplayDisclaimer", p.DisplayDisclaimer() ? 1 : 0, true);
    SetDWORDRegKey(u"DefDisplayPopups", p.AllowPopups() ? 1 : 0, true);
    SetDWORDRegKey(u"ZuvoUpgrade", o.Upgrade() ? 1 : 0, false);
    SetDWORDRegKey(u"ZuvoUpgrade", o.Upgrade() ? 1 : 0, true);
}
