// The program's icon in the taskbar's notification area: a steady picture
// per tray state, a four-frame animation while connecting, a three-frame
// blink while a chat message or a system event waits, the state's tooltip,
// a balloon for an arriving chat message, and a small menu. One process-wide
// object lives for the whole run; its hidden window gets the icon's
// callback messages and the refresh timer, all on the GUI thread.
#pragma once

#include "platform/Messages.h"
#include "platform/ui/ShellNotify.h"
#include "platform/ui/afx/CWnd.h"

class CTray : public CWnd {
public:
    // The icon's callback message and id.
    static constexpr UINT WM_TRAY_NOTIFY = WM_USER + 333;
    // A refresh asked for from another thread.
    static constexpr UINT WM_TRAY_REFRESH = WM_USER + 334;
    static constexpr UINT ICON_ID = 10;
    // The refresh timer: the connecting animation's and the blink's frames.
    // It runs only while the picture changes by itself; otherwise the icon
    // changes when what it shows does (Refresh) and comes back when the
    // task bar does (WM_TASKBAR_CREATED).
    static constexpr UINT_PTR TIMER_ID = 10;
    static constexpr UINT TIMER_MS = 700;
    static constexpr int ICON_COUNT = 13;
    static constexpr int ICON_SIZE = 16;
    // The menu and its commands.
    static constexpr UINT MENU_ID = 12;
    static constexpr UINT CMD_SHOW_EVENTS = 33048;
    static constexpr UINT CMD_OPTIONS = 33028;
    static constexpr UINT CMD_DISCONNECT = 33029;
    static constexpr UINT CMD_OPEN = 33030;
    static constexpr UINT CMD_EXIT = 33032;
    // What the menu's commands post to the main window.
    static constexpr UINT MAIN_OPTIONS = 32999;
    static constexpr UINT MAIN_DISCONNECT = 33052;
    static constexpr UINT MAIN_EXIT = 32967;

    // The process's tray, made on first use (the icons are loaded then).
    static CTray& GetInstance();

    CTray();
    // Removes the icon.
    ~CTray() override;

    // The hidden window, the icon (its picture comes with the first tick)
    // and the refresh timer. False when the window cannot be made.
    BOOL Create();
    using CWnd::Create;
    // The text cut at 255 characters (never inside a surrogate pair).
    void ShowBalloon(const WCHAR* text);
    void SetIcon(HICON icon);
    // The text cut at 127 characters.
    void SetTip(const WCHAR* text);
    // Adds the icon again (after the taskbar was re-created); nothing while
    // it exists.
    void AddIcon();
    // The icon, the timer and the window go.
    void RemoveIcon();

    // A chat message waits: the icon blinks and a left click opens the chat.
    void SetChatWaiting(bool waiting) {
        m_bChatWaiting = waiting;
        Refresh();
    }
    bool IsChatWaiting() const { return m_bChatWaiting; }
    // Whether a waiting system event makes the icon blink now.
    static bool IsSysEventBlink();
    // The chat or a system event waits.
    bool IsBlinking() const;
    // The picture and the tooltip follow the tray state, the chat and the
    // waiting events now; the refresh timer runs while they animate. Called
    // on any thread (off the tray's own, it is posted there).
    void Refresh();
    // Whether the refresh timer is set.
    bool IsTimerRunning() const { return m_timer != 0; }

    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefresh(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnDoubleClick();
    void ShowMenu();

    // What a test reads: the loaded icons, the data of the last call, the
    // frame counter; and the menu about to be tracked.
    HICON GetIcon(int index) const { return index >= 0 && index < ICON_COUNT ? m_icons[index] : nullptr; }
    const NOTIFYICONDATAW& NotifyData() const { return m_data; }
    static unsigned FrameCounter();
    static void ResetFrameCounter();
    using MenuObserver = void (*)(HMENU menu);
    static void ObserveMenu(MenuObserver observer);
    // Where the tray state is read: the application object's, unless a test
    // gives its own source (null: the application's again).
    using StateSource = int (*)();
    static void UseStateSource(StateSource source);

protected:
    // The state's tooltip text.
    static CString StateTip(int state);
    // The tooltip as the state and the waiting events make it.
    CString Tip(int state, bool blink) const;
    // Whether the icon animates or blinks now.
    bool Animates() const;
    // One frame: picture, tooltip, the icon added again; the timer ends
    // once the picture is steady.
    void Tick();

private:
    HICON m_icons[ICON_COUNT] = {};
    NOTIFYICONDATAW m_data{};
    bool m_bChatWaiting = false;
    UINT_PTR m_timer = 0;

    DECLARE_MESSAGE_MAP()
};
