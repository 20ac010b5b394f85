// main of every test binary: a child role runs instead of the tests when the
// binary was started as a second process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ChildProcess.h"

int main(int argc, char** argv) {
    zuvo::test::RunChildRoleIfAsked(argc, argv);
    // A test without a machine root of its own (MachineRootFixture) must not
    // reach the user's real one: outside a fixture the root is a path that
    // cannot exist, so such a test fails instead.
    setenv("ZUVO_ROOT", "/dev/null/no-machine-root-outside-a-test", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
