// main of every test binary: a child role runs instead of the tests when the
// binary was started as a second process.
#include <gtest/gtest.h>

#include "ChildProcess.h"

int main(int argc, char** argv) {
    zuvo::test::RunChildRoleIfAsked(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
