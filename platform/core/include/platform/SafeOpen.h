// Opening names in the machine root's shared folders (the run folder, which
// every member of the product's group writes) without being led astray by
// what another member put there: a link to a file elsewhere, a hard link to
// someone else's file, a file of a kind not meant (a FIFO where a file is
// read), or a file of a user who should not have made it.
//
// Every open here refuses a final symbolic link (O_NOFOLLOW), makes new
// files only with O_EXCL, and checks the descriptor (fstat) before the caller
// changes anything through it: only then may it fchmod, write or truncate.
// A refusal fails with errno EACCES, and the named file is left as it was.
#pragma once

#include <sys/types.h>

#include <string>

namespace zuvo::safeopen {

// What the name must be.
enum class Kind {
    File,    // a regular file with no other name (one link)
    Fifo,    // a FIFO with no other name
    Socket,  // a Unix socket
};

// Whose it may be.
enum class Owner {
    Anyone,   // any user who could make it in the folder (named objects every member shares)
    Trusted,  // this process's user, root, or the machine root's owner
    Self,     // this process's user only
};

// A user id that names nobody.
inline constexpr uid_t kNoUser = static_cast<uid_t>(-1);

struct Expect {
    Kind kind = Kind::File;
    Owner owner = Owner::Self;
    // With Owner::Trusted: one more user whose file is accepted (the user a
    // trusted process makes an object for), or kNoUser.
    uid_t alsoUser = kNoUser;
};

// The user who owns the machine root (the service's user); root's own id
// when the root cannot be read.
uid_t RootOwner();

// Whether the open descriptor is what `expect` asks for. False with errno
// ENOENT when its file has no name left (removed after it was opened),
// EACCES (or fstat's errno) otherwise.
bool Check(int fd, Expect expect);

// Opens an existing name. `flags` are open's (O_NOFOLLOW and O_CLOEXEC are
// added; O_CREAT is refused). -1 with errno: ENOENT when there is none (or
// the file was removed before it could be checked), EACCES for a link or a
// file that fails Check.
int OpenExisting(const std::string& path, int flags, Expect expect);

// Opens the name, making a new file with `mode` (exactly, whatever the
// umask) when there is none; `created` tells which. A name made by someone
// else between the two steps is opened as existing.
int OpenOrCreate(const std::string& path, int flags, mode_t mode, Expect expect, bool& created);

// Makes a new temporary file "<target>.tmp.<pid>" beside `target`, for a
// rewrite that renames it over the target, open for writing with `mode`
// (exactly). A leftover of that name (a dead writer with the same pid, or a
// planted name) is removed first, never followed. -1 with errno on failure.
int CreateTemporary(const std::string& target, mode_t mode, std::string& path);

// Removes the temporaries "<prefix>*.tmp.<pid>" in `folder` whose writer
// (the pid) is gone; returns how many. Names that are not such temporaries
// are left alone.
int SweepTemporaries(const std::string& folder, const std::string& prefix);

}  // namespace zuvo::safeopen
