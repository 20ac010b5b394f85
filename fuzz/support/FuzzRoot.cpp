// Linked into every fuzz target: the process's private machine root exists
// before any code of the product looks for one, so no target ever writes into
// the user's own root, whatever it drives.
#include "FuzzRoot.h"

namespace {

// Runs before the target's own static objects and its first input.
__attribute__((constructor(101))) void MakeRootFirst() { zuvo::fuzz::FuzzRoot::Path(); }

}  // namespace
