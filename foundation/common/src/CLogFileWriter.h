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
    // Appends one batch at the end of the log, rotating first when the log is
    // over its limit. Failures lose the batch and are not reported.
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

    DWORD m_maxSize = DEF_MAX_FILE_SIZE;
    CZuvoString m_logPath;
    CZuvoString m_backupPath;
    CZuvoString m_crashPath;
    CZuvoString m_crashBackupPath;
    // Null until Open; every process appending to the log holds it around
    // each append and rotation.
    IMutex* m_mutex;
    IBinaryFile* m_file;
};
