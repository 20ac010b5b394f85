// A CCMP response: Common's server response container over the packet format
// of CcmpFormat.h (one-byte count; the owner calls DeSerialize with count
// width 8, then VerifyData). Each response lists its elements in a rule
// table; its CheckIELength and VerifyData apply it:
//   - an element of the table must have a payload length within its bounds,
//     an element id the table does not list is skipped whatever its length;
//   - every required element is present, no element appears twice;
//   - the elements account for every byte of the response (a count that
//     disagrees with the elements present is refused).
#pragma once

#include <cstdint>

#include "CIPAddr.h"
#include "CSrvRes.h"
#include "CcmpApi.h"

class CCMP_API CCcmpSrvRes : public CSrvRes {
public:
    // One element a response knows: its payload's bounds, and whether the
    // response needs it.
    struct SElementRule {
        uint16_t id;
        uint16_t minPayload;
        uint16_t maxPayload;
        bool required;
    };

    ~CCcmpSrvRes() override;
    bool VerifyData() override;

protected:
    CCcmpSrvRes();
    // CheckIELength of a response with these rules.
    static bool CheckRule(const SElementRule* rules, unsigned count, uint16_t id, uint16_t length);
    // VerifyData of a response with these rules (at most 16); with present
    // given, bit r tells whether the element of rules[r] is there.
    bool VerifyRules(const SElementRule* rules, unsigned count, unsigned* present = nullptr) const;
    // Decoded, and the counted elements end exactly where the response ends.
    bool AllBytesCounted() const;
    // The error trace of an element whose value the response does not allow.
    void TraceValueRefused(uint16_t id) const;

    // The payload of the element (its length in *length), or null when absent.
    const unsigned char* Payload(uint16_t id, unsigned* length = nullptr) const;
    uint8_t ReadU8(uint16_t id) const;
    uint32_t ReadU32(uint16_t id) const;
    // Bytes 0-3 of the address from the element's four bytes; empty when absent.
    CIPAddr ReadIPv4(uint16_t id) const;
};
