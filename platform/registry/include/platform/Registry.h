// The registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER (one per host
// user; HKEY_CLASSES_ROOT is HKLM\Software\Classes), kept in SQLite
// databases in the machine root shared by every process of the machine: the
// machine's in <root>/registry.db (readable by the product's group), each
// user's in <root>/users/<uid>/registry.db (readable by that user and root
// only). When a process's use of the registry ends (at exit), its log is
// merged, so that once the last writer is gone the database file alone holds
// every committed value. Key and value names are case-insensitive (ASCII) and
// case-preserving; every change is one transaction, so concurrent writers in
// several processes never lose a value. A process that may not write the
// database still opens keys for reading; opening for writing then fails
// with ERROR_ACCESS_DENIED.
//
// The key HKLM\HARDWARE\DESCRIPTION\System\CentralProcessor\0 carries the
// machine profile's processor name ("ProcessorNameString"), written when a
// process first opens the database, as Windows rebuilds that key at start.
//
// As on Windows, these functions return an error code and leave the last
// error alone.
#pragma once

#include <string>

#include "platform/Time.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003Fu
#define MAXIMUM_ALLOWED 0x02000000u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define ERROR_BAD_PATHNAME 161u
#define ERROR_BADDB 1009u
#define ERROR_BADKEY 1010u
#define ERROR_CANTOPEN 1011u
#define ERROR_CANTREAD 1012u
#define ERROR_CANTWRITE 1013u
#define ERROR_REGISTRY_CORRUPT 1015u
#define ERROR_REGISTRY_IO_FAILED 1016u
#define ERROR_KEY_DELETED 1018u

// Creates the key and its missing parents, or opens it. An empty subKey
// opens hKey itself again.
LONG RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                     SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY hKey);
// Size rules: with data null and size given, the size is stored; with a
// buffer too small, the needed size is stored and ERROR_MORE_DATA returned.
// String data is returned as stored (a terminator only when it was set with
// one). A null or empty name is the key's default value.
LONG RegQueryValueExW(HKEY hKey, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExW(HKEY hKey, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueW(HKEY hKey, LPCWSTR name);
// Subkeys in ASCII-case-insensitive name order; ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classChars, LPFILETIME lastWrite);
// Values in the order they were first set.
LONG RegEnumValueW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD size);
LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                      LPDWORD maxValueBytes, LPDWORD securityDescriptorBytes, LPFILETIME lastWrite);

struct sqlite3;

namespace zuvo::registry {
// Host path of the database of the current machine root.
std::string DatabasePath();
// For the fuzz target of the registry's readers: from now on this process's
// machine hive is an empty database in memory that no other process sees
// (no file, no log, no members' view). Returns its connection, on which the
// caller may change rows between registry calls as damage on disk would;
// nullptr when it cannot be made.
sqlite3* UseMemoryMachineHive();
// Deletes a key with all its subkeys and values (the registry tool's
// delete of a key); ERROR_FILE_NOT_FOUND when it does not exist. A hive's
// root cannot be deleted.
LONG DeleteKeyTree(HKEY hKey, LPCWSTR subKey);

// While one of these lives, the process's registry reads share one read of
// each hive's database: a window that reads many values as it opens takes
// and leaves the database's locks once instead of once per value. A write
// (of any thread) first ends the shared read, so it sees every commit before
// it and later reads see it; what other processes commit meanwhile is seen
// by reads after the write or after the last scope ends. Keep it short: the
// hive's log is not merged past the shared read while it lasts.
class ReadingTogether {
public:
    ReadingTogether();
    ~ReadingTogether();
    ReadingTogether(const ReadingTogether&) = delete;
    ReadingTogether& operator=(const ReadingTogether&) = delete;
};

// One transaction of the process's changes to one hive (HKEY_LOCAL_MACHINE or
// HKEY_CURRENT_USER), for a set of values that belongs together: from its
// making to Commit, every change this thread makes to that hive joins it, and
// other threads' registry calls wait; Commit makes them all durable at once,
// and a scope ended without Commit (or a process killed before it) leaves
// none of them. Keep it short: the hive's write lock is held throughout.
class WritingTogether {
public:
    explicit WritingTogether(HKEY hive);
    ~WritingTogether();
    // ERROR_SUCCESS once the changes are committed; otherwise none is kept.
    LONG Commit();
    // Whether the transaction began (ERROR_SUCCESS), or why not.
    LONG Error() const { return m_error; }
    WritingTogether(const WritingTogether&) = delete;
    WritingTogether& operator=(const WritingTogether&) = delete;

private:
    int m_hive = -1;
    LONG m_error = ERROR_SUCCESS;
};
}  // namespace zuvo::registry
