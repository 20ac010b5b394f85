// The machine root: one folder holding everything a machine keeps (known
// folders, registry database, run folder of named objects). Every process of
// one machine uses the same root: ZUVO_ROOT, else $XDG_STATE_HOME/zuvo, else
// ~/.local/state/zuvo.
#pragma once

#include <string>

namespace zuvo::machine {

// Host path of the root (created on first use). Read from the environment at
// every call, so that a test can point a process at a fresh root.
std::string RootPath();
// The run folder (named objects, sockets, service status); created with no
// access for others, since only the service's user and group may open it.
std::string RunPath();
// A host file name safe inside the run folder for an object name: "Global\"
// or "Local\" is dropped and every other character is escaped; a name whose
// escaped form is too long for a host file name ends in a hash of itself.
std::string RunObjectPath(const char* kind, const char16_t* name);

}  // namespace zuvo::machine
