// A CCMP request packet: its CCMP type (the engine's header carries it), its
// length, a trace of its fields, and the serialiser that writes the packet
// (CcmpFormat.h) into a buffer the caller gives. Subclasses fill their
// elements in PrepareReq and list them with SetElements.
#pragma once

#include <cstdint>
#include <vector>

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
    // The elements in packet order; they stay the subclass's members.
    void SetElements(std::vector<const CBaseIE*> elements);

private:
    uint16_t m_type;
    std::vector<const CBaseIE*> m_elements;
};
