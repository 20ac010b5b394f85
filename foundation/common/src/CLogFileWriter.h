// The logger's side of the log files: their paths, the cross-process mutex
// that serialises every process appending to the log, the open log and its
// rotation to the backup.
#pragma once

#include <string>

#include "CZuvoString.h"
#include "platform/WinTypes.h"

class IBinaryFile;
class IMutex;

class CLogFileWriter {
public:
    // The log grows to this many bytes before it is rotated, until the
    // server sets another limit.
    static constexpr DWORD DEF_MAX_FILE_SIZE = 0xA00000;
    // Bytes of whole records the logger gathers for one append at most; a
    // batch may exceed it by one record.
    static constexpr size_t MAX_BATCH_BYTES = 1024 * 1024;
    // The longest record: header, payload and end mark.
    static constexpr size_t MAX_RECORD_BYTES = 80 + 9999 + 1;

    CLogFileWriter();
    ~CLogFileWriter();
    CLogFileWriter(const CLogFileWriter&) = delete;
    CLogFileWriter& operator=(const CLogFileWriter&) = delete;

    bool IsOpen() const;
    // Makes the log folder, drops the crash logs of an earlier run (or, when
    // the previous run crashed, moves the current log and its backup to the
    // crash names), then opens the log for appending, shared with the other
    // processes. True when the log is open.
    bool Open(bool previousRunCrashed);
    // Appends one batch of whole records at the end of the log in one
    // write, rotating first when the log is over its limit. Failures lose the
    // batch and are not reported.
    void Append(const std::string& batch);
    // A new limit, checked against the log at once.
    void SetMaxSize(DWORD bytes);

private:
    // Holding the mutex: a log over the limit is copied over the backup and
    // emptied. The check runs before each batch, so the log may exceed the
    // limit by one batch.
    void RotateIfNeeded();
    // Replaces the backup with a copy of the log.
    void CopyLogToBackup();
    // Holding the mutex, with the log's size: a log that does not end with a
    // record's end mark holds the start of a batch whose writer was killed
    // (or ran out of room) in the middle of its write. That partial record
    // is cut off, so that the next record does not glue to it. Returns the
    // size at which the next batch goes.
    DWORD CutPartialRecord(DWORD size);

    DWORD m_maxSize = DEF_MAX_FILE_SIZE;
    CZuvoString m_logPath;
    CZuvoString m_backupPath;
    CZuvoString m_crashPath;
    CZuvoString m_crashBackupPath;
    // Null until Open; every process appending to the log holds it around
    // each append and rotation.
    IMutex* m_mutex;
    IBinaryFile* m_file;
    // The log's size after this process's last append, when that append
    // was written whole; while the log still has that size, nobody has
    // written since and its end needs no check.
    DWORD m_endAfterAppend = NO_END;
    static constexpr DWORD NO_END = 0xFFFFFFFFu;
};
