// Files and folders of the product, on the host file system: paths mapped
// as Paths.h says.
//
// Sharing: the share mode of an open handle is honoured by every other open
// of the same file in any of our processes (a file opened without sharing
// cannot be opened again, nor deleted, moved or rewritten while it is open).
// Rewrites are atomic: a file opened with CREATE_ALWAYS or TRUNCATE_EXISTING
// is written to a temporary file in the same folder, which is flushed and
// renamed over the target when the handle is closed, so no reader ever sees
// a half-written file and a crash leaves the previous content in place. When
// a write, SetEndOfFile or FlushFileBuffers through such a handle fails (a
// full disk, a file-size limit), that call reports it and the close drops the
// temporary file: the target keeps its previous content whole.
#pragma once

#include <string>

#include "platform/Time.h"
#include "platform/WinTypes.h"

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_ALL 0x10000000u
#define DELETE 0x00010000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
// Given to CreateFileW, a new file (or a rewrite's new content) is readable
// and writable by its owner only (mode 0600), as the encrypting file system
// keeps a file to its user. Files that hold secrets in the clear use it.
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
// Each WriteFile is on disk before it returns, and a rewrite's new content
// (with its rename) before CloseHandle returns.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
// Accepted; requests that take an OVERLAPPED record say what they do with it.
#define FILE_FLAG_OVERLAPPED 0x40000000u
// Opening a folder (with FILE_FLAG_BACKUP_SEMANTICS) to watch its changes.
#define FILE_LIST_DIRECTORY 0x0001u

#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_WRITE_THROUGH 0x8u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_BAD_PATHNAME 161u
#define ERROR_DIRECTORY 267u

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* sa, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

DWORD GetFileAttributesW(LPCWSTR path);
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
// Only the read-only attribute has a host form (no write permission); the
// others are accepted and ignored.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes);
// A read-only file or a folder is not deleted (ERROR_ACCESS_DENIED).
BOOL DeleteFileW(LPCWSTR path);
// Fails with ERROR_ALREADY_EXISTS when `to` exists.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// MoveFileW, and with MOVEFILE_REPLACE_EXISTING an existing file `to` is
// replaced in one step (readers see the old file or the new one, never
// neither); both must lie in one folder tree of the host (no copy across
// devices: ERROR_NOT_SAME_DEVICE). MOVEFILE_WRITE_THROUGH returns only once
// the move is on disk.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
// Creates one folder; its parent must exist.
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* sa);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise). A link is never
// followed: one at `path` fails with ERROR_DIRECTORY, as a file does.
BOOL RemoveDirectoryW(LPCWSTR path);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// Lists the entries of a folder whose names match the last component of the
// pattern ('*' and '?', without regard to ASCII case; "*.*" matches every
// name and "x.*" also matches "x"), "." and ".." included as on Windows.
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, or
// ERROR_PATH_NOT_FOUND when the folder does not exist.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);

// FindFirstFileW with its levels and search kinds. There are no short names
// here, so both levels fill the same record (cAlternateFileName empty).
// Matching is always without regard to ASCII case; limiting to folders is
// advice, as on Windows (files are listed too). Other levels and search
// kinds: ERROR_INVALID_PARAMETER.
enum FINDEX_INFO_LEVELS : int { FindExInfoStandard = 0, FindExInfoBasic = 1 };
enum FINDEX_SEARCH_OPS : int { FindExSearchNameMatch = 0, FindExSearchLimitToDirectories = 1 };
#define FIND_FIRST_EX_CASE_SENSITIVE 0x1u
#define FIND_FIRST_EX_LARGE_FETCH 0x2u
HANDLE FindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID findData, FINDEX_SEARCH_OPS search,
                        LPVOID searchFilter, DWORD flags);

// There are no short (8.3) names here: the long form of an existing path is
// the path as given. Returns the characters copied (without the terminator),
// or the size needed (with it) when `size` is too small; 0 with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when the path does not exist.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);

// What kind of drive a root ("D:", "D:\\" or "D:/") names: a drive folder of
// the machine root is DRIVE_FIXED (C:, the system drive, always is); Z:, the host's own tree, is DRIVE_REMOTE
// (no installation goes there); a letter the root lacks is
// DRIVE_NO_ROOT_DIR, and so is anything that is not a drive's root (a null
// or longer path, a share): the current drive is not guessed.
#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u
UINT GetDriveTypeW(LPCWSTR rootPath);

// The running program's file (module null only), in its Windows form.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace zuvo::fs {
// Replaces a host file with new content atomically (temporary file in the
// same folder, flushed, renamed over the target), keeping the target's
// permissions less any right of others, or `mode` (less the umask) for a new
// file. Honours the share modes of open handles on the target. Sets the last
// error and returns false on failure.
bool ReplaceFileContent(const std::string& hostPath, const std::string& bytes, unsigned mode = 0640);
// Whether a host file name is one of the temporary files of a rewrite.
bool IsRewriteTemporary(const char* name);
// Whether a host file name is a rewrite's temporary file whose writer is
// gone (a crash left it behind). Its name carries the writer's process id;
// one without an id (made by an earlier version) counts as gone once it is
// `oldAgeSeconds` old.
bool IsStaleTemporary(const std::string& folder, const char* name);
// Removes the stale temporaries of a host folder. Done once per folder and
// process, before the process's first rewrite in that folder; `force` sweeps
// again.
void SweepTemporaries(const std::string& hostFolder, bool force = false);
// The descriptor of a folder opened with CreateFileW (kept by the handle),
// or -1 with the last error (ERROR_INVALID_HANDLE, or ERROR_INVALID_PARAMETER
// for a handle that is not a folder's).
int DirectoryFd(HANDLE folder);
// Whether a process with this id is running (as far as this process can
// tell: one of another user counts as running).
bool ProcessAlive(long pid);
}  // namespace zuvo::fs
