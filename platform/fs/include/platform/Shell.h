// The shell's known folders and its program associations.
//
// Known folders lie under drive C: of the machine root and exist whenever
// they are asked for. The only association is the desktop's opener for web
// addresses: it is started with an argument vector (never through a shell)
// and only for an http or https address without quotes or control
// characters. ZUVO_URL_OPENER names another opener program (tests).
#pragma once

#include <memory>
#include <string>

#include "platform/FileApi.h"
#include "platform/WinTypes.h"

#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
// The folder's default place; no folder is moved elsewhere here, so it is
// the current one: the same folder under the machine root.
#define SHGFP_TYPE_DEFAULT 1

#ifndef S_OK
#define S_OK static_cast<HRESULT>(0)
#endif
#ifndef E_FAIL
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#endif

#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
// No program is associated with the file (the shell's last error).
#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155u
#endif
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// The folder's path (MAX_PATH characters) in its Windows form; E_INVALIDARG
// for a folder that is not known here, E_FAIL with an empty path when the
// machine root is refused, and for flags other than SHGFP_TYPE_CURRENT and
// SHGFP_TYPE_DEFAULT. The window and token are not used.
HRESULT SHGetFolderPathW(void* window, int csidl, HANDLE token, DWORD flags, LPWSTR path);

// The program that opens `file`: the desktop's opener for a file that
// exists (result holds MAX_PATH characters). Returns a value above 32 on
// success, SE_ERR_FNF for a missing file, SE_ERR_NOASSOC without an opener.
HINSTANCE FindExecutableW(LPCWSTR file, LPCWSTR directory, LPWSTR result);

// The verb "open" (or none) of:
// - a web address: `file` is the address, or the opener of FindExecutableW
//   with the address (optionally in double quotes) as `parameters`;
// - a program (platform/ProgramStart.h: a name ending in ".exe" or ".com",
//   or an executable file without extension; a relative name is looked up
//   in `directory`): started in `directory` with `parameters` split into its
//   arguments by the command-line rules (platform/CommandLine.h), never
//   through a shell, showing its first top-level window as `show` says.
//   Refused with nothing started: a missing program (SE_ERR_FNF), one that
//   is not executable or reached through a link into another user's folder
//   (SE_ERR_ACCESSDENIED), a quote left open in the parameters
//   (ERROR_BAD_FORMAT, 11, last error ERROR_INVALID_PARAMETER).
// Anything else (documents too: ShellExecuteExW opens those) is refused with
// SE_ERR_ACCESSDENIED, other verbs with SE_ERR_NOASSOC. Returns a value
// above 32 when the program or opener was started.
HINSTANCE ShellExecuteW(void* window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);

namespace zuvo::process {
class ChildProcess;
}

namespace zuvo::fs {
// An http or https address without quotes or control characters.
bool IsOpenableUrl(std::u16string_view url);

// The desktop's opener: ZUVO_URL_OPENER, else xdg-open on the PATH; false
// when there is none (or the named one cannot be run).
bool FindUrlOpener(std::string& opener);

// The opener's file form, shared by every caller that opens a document: an
// existing file (a relative path is taken in `directory` when one is given)
// goes to the opener as its one argument, an absolute host path, since the
// opener's working folder is not the caller's. Returns 0 with the started
// opener in `started`; ERROR_FILE_NOT_FOUND for a file that does not exist,
// ERROR_NO_ASSOCIATION when there is no opener to start.
DWORD OpenFileWithOpener(const WCHAR* path, const WCHAR* directory,
                         std::shared_ptr<zuvo::process::ChildProcess>& started);
}  // namespace zuvo::fs
