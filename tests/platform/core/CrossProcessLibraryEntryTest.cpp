// A library's entry point: called once at load with a module handle of its
// own and once at unload, and a refusal that ends the process with exit code
// 1. Each case loads the test library in a child process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "platform/Module.h"

namespace {

std::string ReadEntryLog(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string EntryLogPath(const char* name) {
    return (std::filesystem::temp_directory_path() / ("zuvo-entry-" + std::to_string(getpid()) + "-" + name + ".log"))
        .string();
}

}  // namespace

ZUVO_CHILD_ROLE(load_entry_library) {
    void* lib = dlopen(ZUVO_TEST_ENTRY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 10;
    // Loaded libraries of ours are found by name only while they are loaded.
    if (!zuvo::modules::AttachedLibrary(u"ZuvoEntry.dll")) return 11;
    dlclose(lib);
    return zuvo::modules::AttachedLibrary(u"ZuvoEntry.dll") ? 12 : 0;
}

TEST(LibraryEntry, IsCalledAtLoadWithItsOwnHandleAndAtUnload) {
    const std::string log = EntryLogPath("load");
    std::filesystem::remove(log);
    zuvo::test::ChildProcess child("load_entry_library", {}, {"ZUVO_ENTRY_LOG=" + log});
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ReadEntryLog(log),
              "attach with a handle\nthe name finds the handle\nexports found\ndetach with its handle\n");
    std::filesystem::remove(log);
}

TEST(LibraryEntry, ARefusedStartEndsTheProcessWithExitCodeOneAndNoUnload) {
    const std::string log = EntryLogPath("refuse");
    std::filesystem::remove(log);
    zuvo::test::ChildProcess child("load_entry_library", {}, {"ZUVO_ENTRY_LOG=" + log, "ZUVO_ENTRY_REFUSE=1"});
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_EQ(ReadEntryLog(log), "attach with a handle\nthe name finds the handle\nexports found\n");
    std::filesystem::remove(log);
}
