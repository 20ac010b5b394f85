// The steps the three dump senders share: names, packing and the upload
// thread's work.
#pragma once

#include <functional>
#include <initializer_list>

#include "CZuvoString.h"
#include "SDumpSenderState.h"

namespace NDumpUpload {

// The client's version 3.9.3.0 without dots, in every name.
constexpr unsigned kClientVersion = 3930;
// Room for an archive's headers beyond the bytes it holds.
constexpr unsigned kArchiveMargin = 500;

// The trace numbers and thread names of one kind of dump.
struct SKind {
    unsigned fileId;
    unsigned msgNameBuilt;
    unsigned msgStart;
    unsigned msgSuccess;
    unsigned msgFailure;
    unsigned msgOutcome;
    const WCHAR* threadName;    // the thread's display name
    const WCHAR* registryName;  // its name in the thread registry
};

struct SEntry {
    CZuvoString name;
    const unsigned char* data;
    DWORD length;
};

// "%u_%u_%u_%u_%u_%u": the current UTC day, month, year, hour, minute and second.
CZuvoString UtcTimeText();
// The user name reduced to letters, digits, '.', '_' and '-', so that no
// line break or path reaches the server.
CZuvoString SafeUserName(const CZuvoString& name);
// "C<client>_U<user>_UN_<user name>_CV3930_<prefix><time><extension>".
CZuvoString MakeName(const SDumpSenderState& state, const WCHAR* prefix, const CZuvoString& timeText,
                     const WCHAR* extension);
// Packs the entries into an in-memory archive of the given capacity and
// makes it the state's packet (replacing an older one); false when packing
// fails (the older packet is then gone too).
bool Pack(std::initializer_list<SEntry> entries, DWORD capacity, SDumpSenderState& state);
// Starts the upload thread for the state; false when it cannot be started.
bool StartUploadThread(SDumpSenderState& state, void (*thread)(void*), void* sender);
// The upload thread's work: register, resolve the server, upload the packet,
// and on success run onSuccess. Leaves the packet ready when the server's
// address is unknown.
void RunUpload(const SKind& kind, SDumpSenderState& state, const std::function<void()>& onSuccess);

// One kind of ini-file dump (captive-portal pages, spots): a single file in
// a folder of its own, sent as a one-entry archive and then kept under a
// time-stamped name or erased.
struct SIniDumpKind {
    const SKind& kind;
    unsigned msgPacked;
    const WCHAR* entryPrefix;    // of the archive's entry
    const WCHAR* archivePrefix;  // of the archive's name on the server
    const WCHAR* folder;         // in the data folder
    const WCHAR* file;           // in that folder
    const WCHAR* keepSetting;    // machine-hive DWORD: 1 keeps a sent dump
};

// What an ini dump sender answers when asked whether it has something.
enum EIniDumpAvailable : int32_t { INI_DUMP_READY = 0, INI_DUMP_NOTHING = 1, INI_DUMP_UPLOADING = 2 };

// The dump's path, built at every call (the folder lies in the machine root
// and is made again when missing) into the kind's cache, which is returned.
const WCHAR* IniDumpPath(const SIniDumpKind& dump, CZuvoString& cache);
// Builds a name from the state and traces it.
void CreateFileName(const SKind& kind, const SDumpSenderState& state, const WCHAR* prefix, const WCHAR* extension,
                    CZuvoString& name);
// Packs the dump file into the state's packet unless one is ready or uploading.
EIniDumpAvailable PackIniDump(const SIniDumpKind& dump, CZuvoString& cache, SDumpSenderState& state);
// After a successful upload: keeps the dump under a time-stamped name when
// the setting says so, else erases it.
void FinishIniDump(const SIniDumpKind& dump, CZuvoString& cache);

}  // namespace NDumpUpload
