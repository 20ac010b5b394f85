// A response of the servers' binary protocols: a count of information
// elements (IEs) and the IEs back to back. DeSerialize keeps a copy of the
// response, checks that every IE fits in it and indexes them; subclasses find
// their IEs by id.
//
// Byte format (little-endian): the IE count (1 byte, or 4 bytes when the
// caller asks for a 32-bit count), then the IEs as CBaseIE describes.
#pragma once

#include <cstdint>

#include "CommonApi.h"

// One index entry: where an IE sits in the response copy.
struct COMMON_API CIEList {
    CIEList();
    uint16_t m_id;
    uint16_t m_length;
    uint32_t m_offset;  // from the start of the response copy
};

class COMMON_API CSrvRes {
public:
    CSrvRes();
    virtual ~CSrvRes();
    CSrvRes(const CSrvRes&) = delete;
    CSrvRes& operator=(const CSrvRes&) = delete;

    // Subclasses check that the IEs they need are present and well formed.
    virtual bool VerifyData();

    void SetMsgId(unsigned type) { m_msgType = type; }
    unsigned GetMsgType() const { return m_msgType; }

    // Copies and indexes the response; countWidth 32 reads a 4-byte count,
    // any other value a 1-byte count. False when any IE does not fit or is
    // refused by CheckIELength: nothing of the response stays then.
    bool DeSerialize(const unsigned char* data, unsigned length, int countWidth);

    // The first IE with this id (its 4-byte header) inside the copy, or null.
    void* GetIEPointer(uint16_t id) const;
    unsigned GetSameIENumber(uint16_t id) const;
    // Each IE with this id, in response order, into consecutive slots of out
    // (sized by the caller with GetSameIENumber).
    void GetSameIEData(void** out, uint16_t id) const;

    // A record of the text (when not empty), then the end-of-response record.
    void Trace(const char* text) const;

protected:
    unsigned IECount() const { return m_table ? m_ieCount : 0; }
    // The index entries (IECount() of them) and the length of the response
    // copy: subclasses that must account for every byte compare them.
    const CIEList* IEList() const { return m_table; }
    unsigned ResponseLength() const { return m_data ? m_length : 0; }

private:
    // Whether an IE with this id may have this length.
    virtual bool CheckIELength(uint16_t id, uint16_t length) const = 0;
    void Clear();

    unsigned m_msgType = 0;
    uint32_t m_ieCount = 0;
    uint32_t m_length = 0;  // of the response copy
    unsigned char* m_data = nullptr;
    CIEList* m_table = nullptr;
};
