// A community request: its message type (the reply it expects), its header
// byte, whether the community manager may send it again after a failed
// transaction, and its body (CapFormat.h). The transport allocates
// GetCAPPacketLength() bytes, writes the 42-byte header and lets the request
// write its body after it; a request may be written any number of times.
#pragma once

#include <cstdint>

#include "CapApi.h"

class CCapWriter;

class CAP_API CCapReq {
public:
    virtual ~CCapReq();

    // Writes the body (GetCAPPacketLength() - 42 bytes) at body, which is the
    // packet's byte 42.
    void PrepareCAPPacket(unsigned char* body) const;
    // The 42-byte header and the body.
    unsigned GetCAPPacketLength() const;
    // One trace record: the text (may be null), type, header byte, length and
    // the request's own fields; no password reaches it.
    virtual void Trace(const char* text) const;

    uint16_t m_msgType;
    uint8_t m_headerByte;
    bool m_resendAllowed;

protected:
    CCapReq(uint16_t msgType, uint8_t headerByte, bool resendAllowed);
    CCapReq(const CCapReq&) = default;
    CCapReq& operator=(const CCapReq&) = default;

    // The body's length: the count byte and the elements.
    virtual unsigned BodyLength() const = 0;
    virtual void WriteBody(CCapWriter& out) const = 0;
    // The request's fields for Trace, "|"-separated.
    virtual void TraceFields(char* out, unsigned size) const;
};
