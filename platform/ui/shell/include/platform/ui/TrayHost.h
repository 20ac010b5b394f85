// The seam between the notification-area icons and whatever shows them.
// Shell_NotifyIconW keeps the icons and tells the host of every change; the
// host tells back what the user did (TrayIconEvent) and when it went away
// (TrayHostGone: every icon is dropped, as a re-created task bar drops them,
// and the owners add theirs again) or came back. The default host is the
// headless one, which only keeps the icons for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UiTypes.h"

namespace zuvo::ui {

// One icon as the host sees it: the picture is copied when it is set (the
// caller may destroy its HICON), 32-bit 0xAARRGGBB pixels row by row.
struct TrayIcon {
    HWND owner = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;  // 0: the owner hears nothing
    int width = 0;             // 0: no picture yet
    int height = 0;
    std::vector<uint32_t> pixels;
    std::u16string tip;
    // The balloon shown now (empty text: none), its NIIF_ kind, and a
    // number that grows with every balloon asked for.
    std::u16string balloonTitle;
    std::u16string balloonText;
    DWORD balloonKind = 0;
    unsigned balloonSerial = 0;
};

class TrayHost {
public:
    virtual ~TrayHost() = default;
    // Called without the icons' lock, on the thread of the Shell_NotifyIconW
    // call. `changed` holds the NIF_ flags of what changed. Add returns
    // false when the host cannot show icons now (the call then fails).
    virtual bool Add(const TrayIcon& icon) = 0;
    virtual void Modify(const TrayIcon& icon, UINT changed) = 0;
    virtual void Remove(HWND owner, UINT id) = 0;
};

// Installs the host of the process (null: the headless one again). The
// icons kept so far are handed to the new host.
void SetTrayHost(std::shared_ptr<TrayHost> host);

// What a host reports. The event is posted to the owner as its callback
// message; false when there is no such icon or it has no callback message.
bool TrayIconEvent(HWND owner, UINT id, UINT message);
// Gone drops every icon; Back posts WM_TASKBAR_CREATED (ShellNotify.h) to
// each owner whose icons were dropped.
void TrayHostGone();
void TrayHostBack();

// The icons kept now, in the order they were added.
std::vector<TrayIcon> TrayIcons();

namespace headless {
// The headless host's icons (the same as zuvo::ui::TrayIcons while it is
// the host).
std::vector<TrayIcon> TrayIcons();
// The user acts on the first icon with that id (WM_LBUTTONUP,
// WM_RBUTTONUP, NIN_BALLOONUSERCLICK, ...); false without such an icon.
bool TrayEvent(UINT id, UINT message);
// The task bar is re-created: every icon is dropped.
void TrayHostRestart();
}  // namespace headless

}  // namespace zuvo::ui
