// User message (8017): a message from the user to another user, kept in the
// pending-message file until the server acknowledged it. Store writes one
// record of that file and the file constructor reads one back (CapFormat.h);
// a record the reader refuses gives a request of message type 0, and the
// file is left at its end so that the records after it are refused too.
#pragma once

#include <string>

#include "CCapReq.h"
#include "CapFormat.h"
#include "platform/WinTypes.h"

class IBinaryFile;

class CAP_API CCapUserMessageReq : public CCapReq {
public:
    // The text is sent as 8-bit text (a character above 255 as '?'), cut to
    // 255 bytes; null is empty.
    CCapUserMessageReq(UINT fromUserId, UINT toUserId, EMessageItemType type, const WCHAR* text);
    explicit CCapUserMessageReq(IBinaryFile* file);
    CCapUserMessageReq(const CCapUserMessageReq& other);
    ~CCapUserMessageReq() override;

    void Store(IBinaryFile* file) const;

    UINT GetFromUserId() const { return m_from; }
    UINT GetToUserId() const { return m_to; }
    EMessageItemType GetItemType() const { return m_type; }
    const std::string& GetText() const { return m_text; }

private:
    unsigned BodyLength() const override;
    void WriteBody(CCapWriter& out) const override;
    void TraceFields(char* out, unsigned size) const override;

    UINT m_from = 0;
    UINT m_to = 0;
    EMessageItemType m_type = eMsgItemNone;
    std::string m_text;
};
