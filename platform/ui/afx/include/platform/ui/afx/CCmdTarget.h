// Message maps: each class of the framework that receives messages or
// commands lists its handlers in a static table, chained to its base class's
// table. A message goes to the first entry that matches, searching the most
// derived class first. Entries are written with the map macros of
// MessageMap.h; each one holds a small function that unpacks the message for
// the handler it names.
#pragma once

#include "platform/ui/afx/CObject.h"

class CCmdTarget;

// One message or command on its way to a handler.
struct AfxMsgCall {
    UINT message = 0;  // the window message, or WM_COMMAND/WM_NOTIFY (or their reflected forms)
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT id = 0;                      // the command's or control's id
    UINT code = 0;                    // the notification code, or the control-colour type
    void* extra = nullptr;            // the NMHDR of a notification
    LRESULT* notifyResult = nullptr;  // where a notification handler writes its result
    LRESULT result = 0;               // a window message's result
};

// Calls the handler; returns whether the message counts as handled (the
// "_EX" handlers decide that themselves, every other handler handles).
using AfxHandlerFn = BOOL (*)(CCmdTarget* target, AfxMsgCall& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message, WM_COMMAND, WM_NOTIFY or a reflected one; 0 ends the table
    UINT nCode;     // notification code (16 bits), 0 for window messages
    UINT nID;       // first control id of the range
    UINT nLastID;   // last control id of the range
    AfxHandlerFn pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The extra data that goes with a WM_NOTIFY command.
struct NMHDR;
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg when a caller only asks whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    const AFX_MSGMAP_ENTRY* pEntry;
};

// Reflected messages are sent back to the control that sent them, offset by
// this base so that they never meet the control's own messages.
#define WM_REFLECT_BASE 0xBC00u
// Command codes: a menu item or an accelerator.
#define CN_COMMAND 0

struct AFX_EVENTSINKMAP;  // platform/ui/afx/EventSink.h

class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;

    // The events of hosted controls this class takes (EventSink.h).
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();
    virtual const AFX_EVENTSINKMAP* GetEventSinkMap() const;

    // Routes a command (nCode's high word is the message: 0 for WM_COMMAND,
    // else WM_NOTIFY or a reflected one) to the entry of this class's map
    // chain that names its code and id. pExtra is the AFX_NOTIFY of a
    // notification. Returns whether it was handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The first entry of the map chain that matches; null when none does.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
