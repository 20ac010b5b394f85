// The user messages that wait for the server's acknowledgement, in sending
// order, kept in "TxUserMessages.inf" in the desktop user's own folder so
// that they survive a restart. The file is rewritten in one step whenever
// the list changes and does not exist while nothing waits.
#pragma once

#include <string>
#include <vector>

#include "ConductorApi.h"
#include "platform/WinTypes.h"

class CCapUserMessageReq;

class CONDUCTOR_API CMessageQueue {
public:
    CMessageQueue();
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // Takes the message, appends it and saves the list.
    void Add(CCapUserMessageReq* message);
    // Frees the first message and saves the list.
    void RemoveFirst();
    // The first message, or null.
    CCapUserMessageReq* GetFirst() const { return m_messages.empty() ? nullptr : m_messages.front(); }
    int GetCount() const { return static_cast<int>(m_messages.size()); }
    bool IsEmpty() const { return m_messages.empty(); }
    // Rewrites the file with the whole list (deletes it for an empty list);
    // false, with the previous file and the list kept, when that failed.
    bool Save();
    // Replaces the list with the file's messages: as many whole records as
    // the file holds, up to the first it refuses.
    void Load();
    // Deletes the file and frees every message.
    void Clear();
    // A message is in flight.
    bool IsSending() const { return m_sending; }
    void SetSending(bool sending) { m_sending = sending; }
    // A file name relative to the user's own folder.
    void SetFile(const WCHAR* name) { m_fileName = name ? name : u""; }

private:
    const WCHAR* FullPath();
    void Free();

    std::u16string m_fileName;
    std::u16string m_fullPath;
    std::vector<CCapUserMessageReq*> m_messages;
    bool m_sending = false;
};
