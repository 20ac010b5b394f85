// The machine root: one folder holding everything a machine keeps (known
// folders, registry database, run folder of named objects). Every process of
// one machine uses the same root: ZUVO_ROOT, else $XDG_STATE_HOME/zuvo, else
// ~/.local/state/zuvo (the home folder from the environment, else from the
// user database; never a shared temporary folder).
//
// Who may reach it: the root is made 0750 with the set-group-id bit, so that
// everything made inside belongs to the root's group (the product's group);
// files are 0640, secrets 0600, the run folder 03770 (sticky, so that a
// member's names there stay its own) and the files every member of the group
// writes 0660. A root that another user (not the caller, not
// root) owns, or that others may write, is refused.
#pragma once

#include <sys/types.h>

#include <string>

namespace zuvo::machine {

// Host path of the root (created on first use). Read from the environment at
// every call, so that a test can point a process at a fresh root. Empty when
// the root is refused (RootError says why; the reason is also written to
// standard error once): every path under it then fails.
std::string RootPath();
// The same root when it already exists, else empty, and nothing is made: for
// a lookup that only compares a path with the root's (no path lies under a
// root not made yet), so that a program that merely looks makes no root.
std::string ExistingRootPath();
// Why the current root is refused; empty when it is usable.
std::string RootError();
// For a program a person runs (the tools): when this process makes the
// default root (ZUVO_ROOT unset), one line on standard error says where,
// beginning with `program`. The product's own processes stay silent.
void SayWhereTheDefaultRootIsMade(const char* program);
// The run folder (named objects, sockets, service status); created with no
// access for others, since only the service's user and group may open it.
// Empty when the root or the folder is refused.
std::string RunPath();
// A host file name safe inside the run folder for an object name: "Global\"
// or "Local\" is dropped and every other character is escaped; a name whose
// escaped form is too long for a host file name ends in a hash of itself.
// Empty when the run folder is refused.
std::string RunObjectPath(const char* kind, const char16_t* name);
// The same for a named kernel object (mutex, event, section), whose names,
// as a logon session's, are the caller's own unless they begin with
// "Global\\": those are in a folder no other user can write, each member's
// `users/<uid>/session`, and `<root>/session` for root and the root's owner,
// who run the services and share it. "Global\\" names are the machine's, in
// the run folder. Empty when the folder is refused.
std::string NamedObjectPath(const char* kind, const char16_t* name);
// The folder of the caller's session's named objects (see NamedObjectPath),
// made on first use; empty when refused.
std::string SessionPath();

// The mode to give a new file or folder of the root: `wanted` less what the
// process's umask takes away, except that the group's write right survives a
// umask that leaves the group its read right (the usual 022), since the
// members of the product's group share these files. A umask that denies the
// group reading (077) denies it everything.
mode_t CreationMode(mode_t wanted);

// Whether a folder of the root may be trusted: owned by the caller or by
// root, and not writable by others. False with a reason otherwise.
bool FolderTrusted(const std::string& path, std::string& why);

// Makes a folder inside the root when missing, with CreationMode(mode), and
// checks it (FolderTrusted); false with the reason on standard error once.
bool MakeTrustedFolder(const std::string& path, mode_t mode);

// The calling user's own folder, <root>/users/<uid>: every per-user file (the
// user's registry hive, window table, browser data) lives there. The folder
// is made and checked here and nowhere else: a real folder (never a link),
// owned by this user, 0700. `users/` is writable by every member (sticky), so
// a member may have put something under another user's name first: root and
// the machine root's owner move any such name aside (see SweepUserFolders);
// anyone else is refused with a message naming who made it and what to
// remove (UserFolderError). Empty when refused or without a root.
std::string UserFolder();
// Why UserFolder() is refused; empty when it is usable.
std::string UserFolderError();
// Moves aside every name in <root>/users/ that is not a real folder owned by
// the user its name gives: a link, a file, a folder another member made under
// someone's uid. Only root and the machine root's owner can (the folder is
// theirs and sticky); for anyone else it does nothing. Each name is renamed to
// ".moved-<name>-by-<uid>[-<n>]" and reported on standard error. Returns how
// many names were moved.
int SweepUserFolders();

}  // namespace zuvo::machine
