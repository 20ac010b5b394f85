// A child role (ChildProcess.h) ends its process at once, without static
// destructors: the product's singletons are not ended in a child. What test
// support makes outside the test's own folders, and removes in a destructor,
// is also given here, and removed when the role ends.
#pragma once

#include <functional>

namespace zuvo::test {

void AtRoleEnd(std::function<void()> tidy);
// Runs (once) what was given to AtRoleEnd; the role's end calls it.
void RunRoleEndTidies();

}  // namespace zuvo::test
