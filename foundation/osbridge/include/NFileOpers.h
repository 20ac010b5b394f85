// Naming, listing, moving and deleting files, and where the system keeps
// its data: the data folder (the machine's common application-data folder
// joined with "Zuvo") and the running program's folder.
//
// The buffers returned by GetFullPath, GetFullExecutablePath, GetUserFullPath,
// CombinePath
// and GetDefaultWebBrowser are overwritten by the next call of the same
// function on the same thread; callers copy the text.
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

namespace NFileOpers {

// A list of file names, each allocated with new[]; the list owns them.
// Copying hands the names over: the source is left empty.
struct OSBRIDGE_API SFileNameList {
    WCHAR** names = nullptr;
    int count = 0;

    SFileNameList() = default;
    SFileNameList(SFileNameList& other);
    SFileNameList& operator=(SFileNameList& other);
    ~SFileNameList();
    void Clear();
};

// The data folder, created when missing.
OSBRIDGE_API const WCHAR* GetInstallPath();
OSBRIDGE_API const WCHAR* GetInstallExecutablePath();
OSBRIDGE_API const WCHAR* GetFullPath(const WCHAR* name);
OSBRIDGE_API const WCHAR* GetFullExecutablePath(const WCHAR* name);
// Where a desktop process keeps its own files (profiles, logs, pictures):
// the user's own folder of the machine, <root>/users/<uid> (0700, this
// user's alone, made on first use), joined with a relative name. Empty when
// the folder is refused (a link or another user's folder in its place; the
// reason goes to standard error once) or when the name is absolute or
// climbs out of the folder; never the data folder instead.
OSBRIDGE_API const WCHAR* GetUserFullPath(const WCHAR* name);
// The two joined, with "." and ".." resolved.
OSBRIDGE_API const WCHAR* CombinePath(const WCHAR* folder, const WCHAR* file);
// Appends to a path buffer of MAX_PATH characters, with one separator.
OSBRIDGE_API void AddPath(WCHAR* path, const WCHAR* more);
OSBRIDGE_API void AddBackslash(WCHAR* path);
OSBRIDGE_API bool FileExists(const WCHAR* path);
// True when the path does not exist; otherwise clears the read-only
// attribute and deletes the file.
OSBRIDGE_API bool EraseFile(const WCHAR* path);
// Fails when from is missing or to exists.
OSBRIDGE_API bool RenameFile(const WCHAR* from, const WCHAR* to);
// Erases to, then moves from to to.
OSBRIDGE_API bool CopyFileAndDelete(const WCHAR* from, const WCHAR* to);
// Copies from to to, overwriting to.
OSBRIDGE_API bool CloneFile(const WCHAR* from, const WCHAR* to);
// Creates one folder (not its parents); true when it already is one.
OSBRIDGE_API bool CreateFolder(const WCHAR* path);
// The first match's name (new[]; the caller deletes it).
OSBRIDGE_API bool FileExistsByMatch(const WCHAR* pattern, WCHAR** name);
OSBRIDGE_API int GetFolderFilesNum(const WCHAR* folder);
// The names of the files (not folders) in the folder; true when there is one.
OSBRIDGE_API bool GetFolderFiles(const WCHAR* folder, SFileNameList* list);
// The whole file in a new[] buffer owned by the caller. The file is opened
// without sharing.
OSBRIDGE_API bool GetFileData(const WCHAR* path, BYTE** data, DWORD* length);
OSBRIDGE_API bool GetFileSize(const WCHAR* path, DWORD* length);
// A stamp of the file's last-write time (UTC) into a buffer of 257
// characters: day, month, year, hour, minute and second as fixed-width
// zero-padded fields ("05032010140709"), compared only with earlier stamps.
OSBRIDGE_API bool GetFileDate(const WCHAR* path, WCHAR* buffer);
// Deletes the files of the folder that match the pattern.
OSBRIDGE_API bool DeleteFilesByMatch(const WCHAR* folder, const WCHAR* pattern);
OSBRIDGE_API const WCHAR* GetDefaultWebBrowser();
// Opens an http or https address in the web browser, or hands an existing
// regular file inside the program's own folder (not a link, not outside it
// once "." and ".." are resolved) to the same opener; anything else is
// refused.
OSBRIDGE_API void RunLink(const WCHAR* url);

}  // namespace NFileOpers
