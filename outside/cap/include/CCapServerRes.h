// A community reply: Common's server response container over the format of
// CapFormat.h. The owner decodes it (DeSerialize, count width 32 for type
// 8025, 8 otherwise) and then calls VerifyData, which checks it:
//   - the elements account for every byte (a count that disagrees with the
//     elements present is refused);
//   - an element the reply lists has a payload within its bounds (and a
//     whole number of entries for an array); an id it does not list is
//     skipped whatever its length;
//   - every required element is present, a single one appears once;
//   - the reply's own rules on contents (counts within their elements,
//     pictures within theirs, flags 0 or 1);
// and indexes what the accessors read, once. Accessors answer only from a
// reply that passed VerifyData and has not been decoded again since; before
// that, and after a refusal, they answer empty: 0, false, null, nothing.
#pragma once

#include <cstdint>

#include "CSrvRes.h"
#include "CapApi.h"

class CAP_API CCapServerRes : public CSrvRes {
public:
    // One element a reply knows.
    struct SElementRule {
        uint16_t id;
        uint16_t minPayload;
        uint16_t maxPayload;
        uint8_t step;   // the payload is a whole number of entries of this size (0 or 1: any)
        uint8_t flags;  // RULE_*
    };
    static constexpr uint8_t RULE_REQUIRED = 1;
    static constexpr uint8_t RULE_REPEATED = 2;

    ~CCapServerRes() override;
    bool VerifyData() override;

protected:
    // The rules stay the subclass's (static tables); countSize is 1 or 4.
    CCapServerRes(const SElementRule* rules, unsigned ruleCount, unsigned countSize);

    // After the rules passed: the reply's own checks and its index. False
    // refuses the reply.
    virtual bool Index() = 0;
    // Drops the index.
    virtual void ClearIndex() = 0;
    bool IsVerified() const;

    // Element i of the reply in order (its head), its id and payload length;
    // only while Index runs.
    const unsigned char* ElementAt(unsigned i, uint16_t* id, unsigned* payloadLength) const;
    unsigned ElementCount() const { return IECount(); }
    // The payload of the first element with the id (its length in *length), or null.
    const unsigned char* Payload(uint16_t id, unsigned* length) const;
    // The error trace of an element whose contents the reply does not allow.
    void TraceRefused(unsigned reason, uint16_t id) const;

    enum EVerifyFailure : unsigned {
        VERIFY_NOT_DECODED = 1,  // DeSerialize failed or never ran
        VERIFY_BYTES_LEFT = 2,   // the count disagrees with the elements present
        VERIFY_MISSING = 3,      // a required element is absent
        VERIFY_TWICE = 4,        // a single element appears more than once
        VERIFY_CONTENTS = 5,     // an element's contents are not allowed
    };

private:
    bool CheckIELength(uint16_t id, uint16_t length) const override;
    bool CheckFraming() const;
    bool CheckRules() const;

    const SElementRule* m_rules;
    unsigned m_ruleCount;
    unsigned m_countSize;
    // Set by a successful VerifyData; any new decoding clears it.
    mutable bool m_verified = false;
    // The decoded copy's first byte while VerifyData runs.
    const unsigned char* m_base = nullptr;
    unsigned m_verifiedLength = 0;
    unsigned m_verifiedCount = 0;
};
