#include "platform/ui/ShellNotify.h"

#include <algorithm>
#include <mutex>

#include "platform/WinError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/Window.h"

namespace {

using zuvo::ui::TrayHost;
using zuvo::ui::TrayIcon;

// How much of the record a cbSize covers.
enum class Layout { TipOnly, Balloon, Full };

bool LayoutOf(DWORD size, Layout& layout) {
    switch (size) {
    case NOTIFYICONDATAW_V1_SIZE: layout = Layout::TipOnly; return true;
    case NOTIFYICONDATAW_V2_SIZE:
    case NOTIFYICONDATAW_V3_SIZE:
    case NOTIFYICONDATAW_V4_SIZE: layout = Layout::Balloon; return true;
    default:
        if (size != sizeof(NOTIFYICONDATAW)) return false;
        layout = Layout::Full;
        return true;
    }
}

// At most `limit` characters of a fixed field, stopping at its terminator.
std::u16string Cut(const WCHAR* field, size_t limit) {
    size_t n = 0;
    while (n < limit && field[n]) ++n;
    return std::u16string(field, n);
}

// The icon's picture at its own size, composed over transparency.
bool IconPixels(HICON icon, TrayIcon& out) {
    SIZE size{};
    if (!icon || !GetIconSize(icon, size) || size.cx <= 0 || size.cy <= 0 || size.cx > 256 || size.cy > 256)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dc && dib && bits) {
        HGDIOBJ old = SelectObject(dc, dib);
        std::fill_n(static_cast<uint32_t*>(bits), size.cx * size.cy, 0u);
        ok = DrawIconEx(dc, 0, 0, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL) != FALSE;
        SelectObject(dc, old);
        if (ok) {
            const auto* px = static_cast<const uint32_t*>(bits);
            out.width = size.cx;
            out.height = size.cy;
            out.pixels.assign(px, px + size.cx * size.cy);
        }
    }
    if (dib) DeleteObject(dib);
    if (dc) DeleteDC(dc);
    return ok;
}

// Only records the icons: what tests look at.
class HeadlessTrayHost : public TrayHost {
public:
    bool Add(const TrayIcon& icon) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_icons.push_back(icon);
        return true;
    }
    void Modify(const TrayIcon& icon, UINT) override {
        std::lock_guard<std::mutex> g(m_lock);
        for (TrayIcon& i : m_icons)
            if (i.owner == icon.owner && i.id == icon.id) i = icon;
    }
    void Remove(HWND owner, UINT id) override {
        std::lock_guard<std::mutex> g(m_lock);
        std::erase_if(m_icons, [&](const TrayIcon& i) { return i.owner == owner && i.id == id; });
    }
    std::vector<TrayIcon> Icons() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_icons;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(m_lock);
        m_icons.clear();
    }

private:
    std::mutex m_lock;
    std::vector<TrayIcon> m_icons;
};

struct TrayState {
    std::mutex lock;
    std::vector<TrayIcon> icons;
    // The owners whose icons went with the host, told when it comes back.
    std::vector<HWND> dropped;
    std::shared_ptr<HeadlessTrayHost> headless = std::make_shared<HeadlessTrayHost>();
    std::shared_ptr<TrayHost> host = headless;
};

TrayState& T() {
    static TrayState* state = new TrayState;  // outlives every static destructor that may remove an icon
    return *state;
}

TrayIcon* FindIcon(HWND owner, UINT id) {
    for (TrayIcon& i : T().icons)
        if (i.owner == owner && i.id == id) return &i;
    return nullptr;
}

// Applies the record's fields the flags name; returns the flags applied.
UINT Apply(const NOTIFYICONDATAW& data, Layout layout, TrayIcon& icon) {
    UINT changed = 0;
    if (data.uFlags & NIF_MESSAGE) {
        icon.callbackMessage = data.uCallbackMessage;
        changed |= NIF_MESSAGE;
    }
    if (data.uFlags & NIF_ICON) {
        icon.width = icon.height = 0;
        icon.pixels.clear();
        IconPixels(data.hIcon, icon);
        changed |= NIF_ICON;
    }
    if (data.uFlags & NIF_TIP) {
        icon.tip = Cut(data.szTip, layout == Layout::TipOnly ? 63 : 127);
        changed |= NIF_TIP;
    }
    if ((data.uFlags & NIF_INFO) && layout != Layout::TipOnly) {
        icon.balloonText = Cut(data.szInfo, 255);
        icon.balloonTitle = Cut(data.szInfoTitle, 63);
        icon.balloonKind = data.dwInfoFlags & 0x3u;
        if (!icon.balloonText.empty()) ++icon.balloonSerial;
        changed |= NIF_INFO;
    }
    return changed;
}

}  // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    Layout layout;
    if (!data || !LayoutOf(data->cbSize, layout) || !data->hWnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<TrayHost> host;
    TrayIcon copy;
    UINT changed = 0;
    {
        std::lock_guard<std::mutex> g(T().lock);
        host = T().host;
        TrayIcon* icon = FindIcon(data->hWnd, data->uID);
        switch (message) {
        case NIM_ADD: {
            if (icon) return FALSE;  // already there: the call changes nothing
            if (!IsWindow(data->hWnd)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            copy.owner = data->hWnd;
            copy.id = data->uID;
            Apply(*data, layout, copy);
            T().icons.push_back(copy);
            break;
        }
        case NIM_MODIFY:
            if (!icon) return FALSE;
            changed = Apply(*data, layout, *icon);
            copy = *icon;
            break;
        case NIM_DELETE:
            if (!icon) return FALSE;
            std::erase_if(T().icons, [&](const TrayIcon& i) { return i.owner == data->hWnd && i.id == data->uID; });
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
        }
    }
    switch (message) {
    case NIM_ADD:
        if (!host->Add(copy)) {
            std::lock_guard<std::mutex> g(T().lock);
            std::erase_if(T().icons, [&](const TrayIcon& i) { return i.owner == copy.owner && i.id == copy.id; });
            return FALSE;
        }
        return TRUE;
    case NIM_MODIFY: host->Modify(copy, changed); return TRUE;
    default: host->Remove(data->hWnd, data->uID); return TRUE;
    }
}

namespace zuvo::ui {

void SetTrayHost(std::shared_ptr<TrayHost> host) {
    std::vector<TrayIcon> icons;
    std::shared_ptr<TrayHost> old;
    {
        std::lock_guard<std::mutex> g(T().lock);
        if (!host) host = T().headless;
        old = T().host;
        T().host = host;
        icons = T().icons;
    }
    if (old == host) return;
    for (const TrayIcon& i : icons) old->Remove(i.owner, i.id);
    for (const TrayIcon& i : icons) host->Add(i);
}

bool TrayIconEvent(HWND owner, UINT id, UINT message) {
    UINT callback = 0;
    {
        std::lock_guard<std::mutex> g(T().lock);
        TrayIcon* icon = FindIcon(owner, id);
        if (!icon) return false;
        callback = icon->callbackMessage;
        // A balloon ends when the user clicks it or its time runs out.
        if (message == NIN_BALLOONUSERCLICK || message == NIN_BALLOONTIMEOUT || message == NIN_BALLOONHIDE)
            icon->balloonText.clear();
    }
    if (!callback) return false;
    return PostMessageW(owner, callback, static_cast<WPARAM>(id), static_cast<LPARAM>(message)) != FALSE;
}

void TrayHostGone() {
    std::lock_guard<std::mutex> g(T().lock);
    for (const TrayIcon& i : T().icons)
        if (std::find(T().dropped.begin(), T().dropped.end(), i.owner) == T().dropped.end())
            T().dropped.push_back(i.owner);
    T().icons.clear();
}

void TrayHostBack() {
    std::vector<HWND> owners;
    {
        std::lock_guard<std::mutex> g(T().lock);
        owners.swap(T().dropped);
    }
    // As a re-created task bar announces itself: the owners add their icons
    // again when told, rather than trying on a timer.
    for (HWND owner : owners) PostMessageW(owner, WM_TASKBAR_CREATED, 0, 0);
}

std::vector<TrayIcon> TrayIcons() {
    std::lock_guard<std::mutex> g(T().lock);
    return T().icons;
}

namespace headless {

std::vector<TrayIcon> TrayIcons() { return T().headless->Icons(); }

bool TrayEvent(UINT id, UINT message) {
    HWND owner = nullptr;
    {
        std::lock_guard<std::mutex> g(T().lock);
        auto it = std::find_if(T().icons.begin(), T().icons.end(), [&](const TrayIcon& i) { return i.id == id; });
        if (it == T().icons.end()) return false;
        owner = it->owner;
    }
    return TrayIconEvent(owner, id, message);
}

void TrayHostRestart() {
    T().headless->Clear();
    TrayHostGone();
    TrayHostBack();
}

}  // namespace headless
}  // namespace zuvo::ui
