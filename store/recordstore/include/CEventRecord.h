// An event of the engine or of the statistics file (types 2 to 6), created
// now by the current user, with a version and a duration. 44 bytes in the
// file.
#pragma once

#include "CBehaviorRecord.h"

class RECORDSTORE_API CEventRecord : public CBehaviorRecord {
public:
    static constexpr unsigned FILE_BYTES = 44;

    // Local creation time now; user id the client preferences' user id.
    explicit CEventRecord(eBehaviorRecordType type);

    int GetRecordType() const override { return m_type; }
    bool PersistRecord(IBinaryFile* file) const override;
    bool LoadRecord(IBinaryFile* file) override;
    bool SerializeRecord(IClientBehaviorMessage* message) const override;
    IBehaviorRecord* Clone() const override { return new CEventRecord(*this); }
    void Dump() const override;

    void SetVersion(INT64 version) { m_version = version; }
    INT64 GetVersion() const { return m_version; }
    void SetDuration(INT64 duration) { m_duration = duration; }
    INT64 GetDuration() const { return m_duration; }

protected:
    void PersistEvent(IBinaryFile* file) const;
    bool LoadEvent(IBinaryFile* file);

    int m_type;
    INT64 m_version = 0;
    INT64 m_duration = 0;
};
