// What a resizable dialog tells the forms that fill parts of it when its
// size changes (they register as its size handlers).
#pragma once

#include "GuiApi.h"
#include "platform/ui/UiTypes.h"

class CRect;

class GUI_API IResizeDlgEvents {
public:
    // The dialog's window rectangle (screen coordinates) when the handler
    // was registered.
    virtual void SetParentRectangle(const CRect& rc) = 0;
    // The dialog's controls have been laid out for its new size.
    virtual void OnSizeEvent() = 0;
    // The dialog's corrected sizing rectangle (screen coordinates).
    virtual void OnSizingEvent(RECT* rc) = 0;

protected:
    // Handlers are never deleted through this interface.
    ~IResizeDlgEvents() = default;
};
