// One usage-statistics record: how it is written to and read from the
// statistics file, handed to the server's behaviour report, copied and
// traced. Times are milliseconds since 1970; -1 in a field means "not
// measured".
#pragma once

#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

class IBinaryFile;
class IClientBehaviorMessage;

// The kinds of record, as stored in the file and sent to the server.
enum eBehaviorRecordType : int32_t {
    eBehaviorNone = 0,                // the base record
    eBehaviorMeasurement = 1,         // one period of Wi-Fi use
    eBehaviorStart = 2,               // the engine started (duration: time since the last exit)
    eBehaviorExit = 3,                // the engine stopped
    eBehaviorFileLimitExceeded = 4,   // the statistics file reached its record limit
    eBehaviorFileRecovered = 5,       // below the limit again (duration: time spent at it)
    eBehaviorUpdate = 6,              // a software update was installed (version: the new one)
    eBehaviorProviderFailed = 9,      // a provider login was refused
    eBehaviorProviderSucceeded = 10,  // a provider login succeeded
};

class RECORDSTORE_API IBehaviorRecord {
public:
    virtual int GetRecordType() const = 0;
    // Writes the record, its type first; false for a null file.
    virtual bool PersistRecord(IBinaryFile* file) const = 0;
    // Reads the body after the type; false for a null file or one that ends
    // inside the record.
    virtual bool LoadRecord(IBinaryFile* file) = 0;
    // Hands the fields to the report; false for a null report, else its answer.
    virtual bool SerializeRecord(IClientBehaviorMessage* message) const = 0;
    // A heap copy of the same class, owned by the caller.
    virtual IBehaviorRecord* Clone() const = 0;
    virtual void Dump() const = 0;
    // Server creation time = local creation time - offset.
    virtual void SetServerTime(INT64 offset) = 0;
    virtual ~IBehaviorRecord() = default;
};
