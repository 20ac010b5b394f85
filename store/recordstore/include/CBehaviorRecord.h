// The fields every usage-statistics record has: its creation time on the
// server's clock and on the local clock, and the user it belongs to.
#pragma once

#include "IBehaviorRecord.h"

class RECORDSTORE_API CBehaviorRecord : public IBehaviorRecord {
public:
    CBehaviorRecord() = default;

    int GetRecordType() const override { return eBehaviorNone; }
    // Any offset is accepted, also one read from a damaged file: the
    // difference wraps around in 64 bits instead of overflowing.
    void SetServerTime(INT64 offset) override {
        m_creationTimeServer = WrappingDifference(m_creationTimeLocal, offset);
    }

    INT64 GetCreationTimeServer() const { return m_creationTimeServer; }
    INT64 GetCreationTimeLocal() const { return m_creationTimeLocal; }
    void SetCreationTimeLocal(INT64 value) { m_creationTimeLocal = value; }
    INT64 GetUserId() const { return m_userId; }
    void SetUserId(INT64 value) { m_userId = value; }

    // Milliseconds since 1970 plus the standard time-zone offset as whole
    // hours times 3600: the local clock the service's records are kept in.
    static INT64 LocalNow();
    // a - b in two's complement, wrapping where the true difference does not
    // fit in 64 bits (as the product's 64-bit arithmetic always did).
    static INT64 WrappingDifference(INT64 a, INT64 b) {
        return static_cast<INT64>(static_cast<UINT64>(a) - static_cast<UINT64>(b));
    }

protected:
    // The three base fields after the type, in file order.
    void PersistBase(IBinaryFile* file) const;
    bool LoadBase(IBinaryFile* file);

    INT64 m_creationTimeServer = 0;
    INT64 m_creationTimeLocal = 0;
    INT64 m_userId = 0;
};
