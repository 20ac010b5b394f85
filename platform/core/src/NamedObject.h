// Presence of a named object shared by the processes of one machine root.
// Each named object has a file in the run folder; every process that holds
// the object keeps a shared lock on the file's first byte (an open-file-
// description lock, released by the host when the last descriptor closes,
// also when the process dies). A process that can take that byte exclusively
// knows nobody holds the object: the file is a leftover and the object is
// made afresh, as a kernel object is gone once its last handle is closed.
// The last holder to close removes the file, so the run folder keeps no
// files of objects that are gone (a crashed holder's file is taken over by
// the next opener and removed when that one closes).
#pragma once

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/SafeOpen.h"
#include "platform/WinTypes.h"

namespace zuvo::kernel::named {

// Called with the presence file's descriptor while the caller holds the
// object exclusively (fresh) or shared (existing); false aborts the open.
using Setup = std::function<bool(int fd, bool fresh)>;

// Opens (and, when `create` is set, creates) the presence file `path` and
// keeps its shared lock. `existed` tells whether another holder was present.
// Returns the descriptor, or -1 with the last error set (ERROR_FILE_NOT_FOUND
// when `create` is not set and nobody holds the object).
int OpenPresence(const std::string& path, bool create, bool& existed, const Setup& setup);

// What an object's presence file must be, whose, and the mode a new one gets.
struct Rules {
    // Whose an existing file may be: Anyone (members share named objects),
    // or Trusted (this user, root or the machine root's owner).
    safeopen::Owner owner = safeopen::Owner::Anyone;
    // With Trusted: one more user whose file is accepted.
    uid_t alsoUser = safeopen::kNoUser;
    mode_t mode = 0660;
    // A file this process may not write is opened for reading (a section
    // another user made: its views are read-only).
    bool readOnlyFallback = false;
};
int OpenPresence(const std::string& path, bool create, bool& existed, const Setup& setup, const Rules& rules);

// Whose named objects this process accepts: a process of root or of the
// machine root's owner makes and opens the objects it uses only as its own
// (Trusted): a member's file made first under that name is refused (the
// open fails with ERROR_ACCESS_DENIED and says whose it is), so that no
// member keeps it waiting on a mutex or maps its memory. Members share
// their named objects among themselves (Anyone).
safeopen::Owner OwnerRule();

// The rights a new file of the object at `path` gets: `mode`, but in a
// member's own session (see machine::NamedObjectPath) the user's alone,
// since nobody else is meant to open its objects.
mode_t ModeFor(const std::string& path, mode_t mode);

// Closes a holder's descriptor; the last holder of the object removes its
// presence file and the companion files (a named event's FIFO).
void ClosePresence(int fd, const std::string& path, std::initializer_list<const std::string*> companions = {});

// Object names hold at most MAX_PATH characters; false (with
// ERROR_FILENAME_EXCED_RANGE) for a longer one.
bool NameFits(const WCHAR* name);

// Gives a file of the run folder the rights of the service's user and group
// only, whatever the process's umask. Only for a descriptor that
// safeopen::Check accepted.
void RestrictToOwnerAndGroup(int fd);

}  // namespace zuvo::kernel::named
