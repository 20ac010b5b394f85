// Windows paths on the host file system: the one place where a path of the
// product becomes a host path and back.
//
// - `\` and `/` both separate components; "." and ".." are resolved without
//   ever climbing above a drive's root.
// - Drive C: (and every other drive letter but Z:) lies in the machine root:
//   "C:\ProgramData\Zuvo" is <root>/c/ProgramData/Zuvo.
// - Drive Z: is the host's own tree, and a path that begins with a separator
//   is a host path as it stands: "Z:\usr\bin" and "/usr/bin" are one folder.
//   Host paths handed to the product (the running program's file) use Z:.
// - Other paths are relative to the working folder, as long as the machine
//   root is usable: with a refused root they fail (ERROR_ACCESS_DENIED) as
//   every path in the root does, since such a path is one the product built
//   from a known folder it could not get, and nothing may be written in
//   whatever folder the process runs in instead.
// - Names are case-insensitive as on Windows: when a path does not exist as
//   written, each component is looked up without regard to ASCII case.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zuvo::fs {

// The host path of a Windows path; false (with the last error set to
// ERROR_PATH_NOT_FOUND or ERROR_INVALID_NAME) for a null, empty or
// unrepresentable path, and (ERROR_ACCESS_DENIED) for a path in the machine
// root or a relative path while the root is refused.
bool ToHostPath(const WCHAR* path, std::string& host);
// The Windows form of a host path: "Z:\..." for an absolute one.
std::u16string ToWindowsPath(const std::string& host);
// The "file://" address of an absolute host path, every byte but unreserved
// characters and '/' percent-encoded, so that a '#', '?', '%' or blank in a
// folder's name stays part of the path; empty for a relative path.
std::u16string ToFileUrl(const std::string& host);
// Splits a Windows path at its last separator: the folder part (without the
// separator) and the name; the folder is empty when there is none.
void SplitLast(std::u16string_view path, std::u16string& folder, std::u16string& name);

}  // namespace zuvo::fs

// Joins a folder and a file name and resolves "." and ".." (the shell's path
// combination). out holds MAX_PATH characters. A file that is itself a full
// path ("C:\x" or "\x") replaces the folder. Null on failure or when the
// result does not fit.
LPWSTR PathCombineW(LPWSTR out, LPCWSTR folder, LPCWSTR file);
