// System events: things the community service told the user that are shown
// once, possibly after a restart (a spot became available, an access
// request, its answer, a note, a second login). They wait, oldest first, in
// "SysEvents.inf" in the desktop user's own folder; the desktop derives its
// manager from CSysEventsMan to show them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConductorApi.h"
#include "platform/WinTypes.h"

class CCapReqAccsNotifIE;
class CCapAccessConfIE;
class IBinaryFile;

// The bytes of one saved list, built in memory and written in one step.
using SysEventBytes = std::vector<uint8_t>;

class CONDUCTOR_API CSysEvent {
public:
    enum EType : uint32_t {
        eSpotAvailable = 2,
        eAccessRequest = 3,
        eAccessAnswer = 4,
        eNoteArrived = 5,
        eLoginTwice = 6,
    };
    // A text field of the file holds at most this many characters and its
    // terminator.
    static constexpr int TEXT_FIELD_CHARS = 260;

    // prefName: a value of the user's key that must read 1 for the event to
    // be kept; null or empty for none.
    CSysEvent(uint32_t type, const WCHAR* prefName);
    virtual ~CSysEvent();
    CSysEvent(const CSysEvent&) = delete;
    CSysEvent& operator=(const CSysEvent&) = delete;

    // Appends the record (type, then body).
    virtual void Store(SysEventBytes& out) const;
    virtual bool ShouldAdd() const;
    uint32_t GetEventType() const { return m_type; }

protected:
    static void PutText(SysEventBytes& out, const std::u16string& text);
    static void Put(SysEventBytes& out, const void* data, size_t bytes);
    // Reads exactly bytes; false at the end of the file.
    static bool Get(IBinaryFile* file, void* data, DWORD bytes);
    static bool GetText(IBinaryFile* file, std::u16string& text);
    static std::u16string Widen(const char* text);

private:
    uint32_t m_type;
    std::u16string m_prefName;
};

class CONDUCTOR_API SSpotAvlInfo : public CSysEvent {
public:
    explicit SSpotAvlInfo(uint64_t spotId);
    SSpotAvlInfo();
    bool Read(IBinaryFile* file);
    void Store(SysEventBytes& out) const override;
    uint64_t m_spotId = 0;
};

class CONDUCTOR_API SAccReqInfo : public CSysEvent {
public:
    explicit SAccReqInfo(const CCapReqAccsNotifIE& source);
    SAccReqInfo();
    bool Read(IBinaryFile* file);
    void Store(SysEventBytes& out) const override;
    std::u16string m_nickName;
    std::u16string m_text;
    uint32_t m_userId = 0;
};

class CONDUCTOR_API SAccReqResInfo : public CSysEvent {
public:
    explicit SAccReqResInfo(const CCapAccessConfIE& source);
    SAccReqResInfo();
    bool Read(IBinaryFile* file);
    void Store(SysEventBytes& out) const override;
    uint32_t m_userId = 0;
    std::u16string m_nickName;
    bool m_confirmed = false;
};

class CONDUCTOR_API SNoteArrvInfo : public CSysEvent {
public:
    explicit SNoteArrvInfo(uint8_t noteType);
    SNoteArrvInfo();
    bool Read(IBinaryFile* file);
    void Store(SysEventBytes& out) const override;
    uint8_t m_noteType = 0;
};

class CONDUCTOR_API SLoginTwiceInfo : public CSysEvent {
public:
    SLoginTwiceInfo();
};

class CONDUCTOR_API CSysEventsMan {
public:
    CSysEventsMan();
    // Saves the list, then frees it.
    virtual ~CSysEventsMan();
    CSysEventsMan(const CSysEventsMan&) = delete;
    CSysEventsMan& operator=(const CSysEventsMan&) = delete;

    // Replaces the list with the file's events. The file is trusted only as
    // far as it goes: no more records than its size can hold, and reading
    // stops at a record cut short or of an unknown type.
    void Load();
    // Takes the event: keeps and saves it when its preference allows
    // (true), else frees it (false).
    bool AddEvent(CSysEvent* event);
    // Shows and frees the oldest event, if any, and saves the rest.
    void ShowSysEvent();
    // Drops the events the changed preferences no longer allow; saved by
    // the next save.
    void UserPrefsChg();
    int GetNumMsgs() const { return static_cast<int>(m_events.size()); }
    bool HasWaitingMsg() const { return !m_events.empty(); }
    // A file name relative to the user's own folder.
    void SetFile(const WCHAR* name);

    // A new event read from the file's position, or null for an unknown type
    // or a record cut short.
    static CSysEvent* CreateSysEvent(uint32_t type, IBinaryFile* file);

protected:
    // The event is freed by the manager after the call.
    virtual void OnShowSysEvent(CSysEvent* event) = 0;

private:
    // Rewrites the file with the whole list (deletes it for an empty list);
    // a failed save keeps the previous file and the list, and is traced.
    bool Store();
    void RefreshPath();
    void Free();

    std::u16string m_fileName;
    std::u16string m_fullPath;
    std::vector<CSysEvent*> m_events;
};
