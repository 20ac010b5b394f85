// Watching a folder for changes (over inotify). The folder is opened with
// CreateFileW (FILE_LIST_DIRECTORY, FILE_FLAG_BACKUP_SEMANTICS); its watch
// starts with the first ReadDirectoryChangesW and keeps the changes that
// happen between calls, as Windows keeps them in the handle's buffer.
#pragma once

#include "platform/FileApi.h"
#include "platform/Overlapped.h"

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x004u
#define FILE_NOTIFY_CHANGE_SIZE 0x008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x010u
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x020u
#define FILE_NOTIFY_CHANGE_CREATION 0x040u
#define FILE_NOTIFY_CHANGE_SECURITY 0x100u

#define FILE_ACTION_ADDED 1u
#define FILE_ACTION_REMOVED 2u
#define FILE_ACTION_MODIFIED 3u
#define FILE_ACTION_RENAMED_OLD_NAME 4u
#define FILE_ACTION_RENAMED_NEW_NAME 5u

#define ERROR_NOTIFY_ENUM_DIR 1022u

// One change: records follow each other at NextEntryOffset bytes (0 ends
// the list), each aligned to 4 bytes. The name is relative to the watched
// folder ("sub\file.txt"), FileNameLength bytes of UTF-16, not terminated.
struct FILE_NOTIFY_INFORMATION {
    DWORD NextEntryOffset;
    DWORD Action;
    DWORD FileNameLength;
    WCHAR FileName[1];
};
using PFILE_NOTIFY_INFORMATION = FILE_NOTIFY_INFORMATION*;

using LPOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD error, DWORD transferred, LPOVERLAPPED overlapped);

// Fills `buffer` with the changes that match `filter` (FILE_NOTIFY_CHANGE_*),
// in the order they happened; with `subtree` the folders below are watched
// too (also those made later). Without `overlapped` the call waits for at
// least one change; with it, it returns TRUE at once and the record is
// completed (and its event set) when changes arrive: GetOverlappedResult
// gives the bytes filled. Changes that do not fit into the buffer wait for
// the next read (none is lost); only when the buffer cannot hold even one
// record, or the host dropped changes, does the read give 0 bytes
// (ERROR_NOTIFY_ENUM_DIR for a synchronous one), as Windows does after an
// overflow, and the caller lists the folder again. One read may be pending
// per folder handle. When the watched folder is removed the
// pending read completes with what was seen, or fails with
// ERROR_ACCESS_DENIED when nothing was. Closing the folder's handle ends a
// pending read with ERROR_OPERATION_ABORTED. A completion routine is not
// supported (ERROR_INVALID_PARAMETER).
BOOL ReadDirectoryChangesW(HANDLE folder, LPVOID buffer, DWORD length, BOOL subtree, DWORD filter, LPDWORD returned,
                           LPOVERLAPPED overlapped, LPOVERLAPPED_COMPLETION_ROUTINE completion);
