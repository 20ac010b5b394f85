// A CCMP request packet: its CCMP type (the engine's header carries it), its
// length, a trace of its fields, and the serialiser that writes the packet
// (CcmpFormat.h) into a buffer the caller gives. Subclasses fill their
// elements in PrepareReq and list them with SetElements.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "CcmpApi.h"

class CBaseIE;

class CCMP_API CCcmpSrvReq {
public:
    virtual ~CCcmpSrvReq();
    CCcmpSrvReq(const CCcmpSrvReq&) = delete;
    CCcmpSrvReq& operator=(const CCcmpSrvReq&) = delete;

    uint16_t GetCCMPType() const { return m_type; }
    // The count byte and every element: what Serialize writes.
    unsigned GetCCMPPacketLength() const;

    // One trace record of the packet's fields; no secret reaches it.
    virtual void Trace() const;
    // Writes GetCCMPPacketLength() bytes at destination and returns the
    // position after them.
    virtual unsigned char* Serialize(unsigned char* destination) const;

protected:
    explicit CCcmpSrvReq(uint16_t type);
    // The most elements a request has (the log-file report: header, value
    // and at most two content pieces).
    static constexpr unsigned MAX_ELEMENTS = 8;
    // The elements in packet order (at most MAX_ELEMENTS; more are dropped);
    // they stay the subclass's members.
    void SetElements(std::initializer_list<const CBaseIE*> elements);
    void SetElements(const CBaseIE* const* elements, unsigned count);

private:
    uint16_t m_type;
    unsigned m_count = 0;
    const CBaseIE* m_elements[MAX_ELEMENTS] = {};
};
