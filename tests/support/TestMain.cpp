// main of every test binary: a child role runs instead of the tests when the
// binary was started as a second process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ChildProcess.h"

namespace {

// The machine root of the process's exit (see main), removed last.
std::string& ExitRoot() {
    static auto* path = new std::string;
    return *path;
}

void RemoveExitRoot() {
    std::error_code ignored;
    if (!ExitRoot().empty()) std::filesystem::remove_all(ExitRoot(), ignored);
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::test::RunChildRoleIfAsked(argc, argv);
    // Registered before any test makes a singleton, so it runs after their
    // destructors (exit runs them in reverse order).
    std::atexit(RemoveExitRoot);
    // A test without a machine root of its own (MachineRootFixture) must not
    // reach the user's real one: outside a fixture the root is a path that
    // cannot exist, so such a test fails instead.
    setenv("ZUVO_ROOT", "/dev/null/no-machine-root-outside-a-test", 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The product's stores that save at exit (the credential files) save
    // into a machine root of the exit's own, never seen by a test, instead
    // of failing loudly on the path above after every test passed.
    std::string root = (std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    root += "/zuvo-test-exit-XXXXXX";
    if (mkdtemp(root.data())) {
        ExitRoot() = root;
        setenv("ZUVO_ROOT", root.c_str(), 1);
    }
    return result;
}
