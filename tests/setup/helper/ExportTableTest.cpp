// The library's entry points: the script's 29 functions by name, and no
// other symbol of the library reachable from outside.
#include <algorithm>
#include <sstream>
#include <vector>

#include "HelperLoader.h"
#include "RunProgram.h"

namespace zuvo::test {
namespace {

const std::vector<std::string> kScriptFunctions = {
    "AddStartupTask",
    "CloseZuvoBrutally",
    "CloseZuvoGracefully",
    "DownloadSetupExe",
    "ExecuteProcess",
    "ExecuteProcessEx",
    "ExecuteProcessRepair",
    "FinishPreinstaller",
    "HidePreinstaller",
    "IsConnectedToInternet",
    "IsLastProcessFinished",
    "IsWindowsVista",
    "LaunchURLifConnected",
    "ParseFileName",
    "ReadCookies",
    "RefreshDesktop",
    "RegisterZuvoPath",
    "RemoveStartupTask",
    "RemoveZuvoInstallShield",
    "RemoveZuvoItems",
    "RestoreWzcOptions",
    "RunZuvo",
    "SendUinstallHit",
    "SendUrl",
    "SendUrlAfterDownload",
    "SendUrlBeforeDownload",
    "StartZuvoService",
    "StopZuvoService",
    "UnRegisterZuvoPath",
};

using ExportTable = HelperLibraryTest;

TEST_F(ExportTable, EveryScriptFunctionIsFoundByItsName) {
    ASSERT_EQ(kScriptFunctions.size(), 29u);
    for (const std::string& name : kScriptFunctions)
        EXPECT_NE(GetProcAddress(m_library, name.c_str()), nullptr) << name;
    // C names, not C++ ones: a mangled name is not what the script asks for.
    EXPECT_EQ(GetProcAddress(m_library, "_Z14ExecuteProcessPKcS0_i"), nullptr);
}

TEST_F(ExportTable, TheLibraryDefinesNoOtherDynamicSymbol) {
    ProgramResult nm = RunProgram({"nm", "-D", "--defined-only", ZUVO_HELPER_LIBRARY});
    ASSERT_EQ(nm.exitCode, 0) << nm.output;
    std::vector<std::string> defined;
    std::istringstream lines(nm.output);
    std::string line;
    while (std::getline(lines, line)) {
        // "<address> <type> <name>"
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        EXPECT_EQ(type, "T") << line;
        defined.push_back(name);
    }
    std::sort(defined.begin(), defined.end());
    std::vector<std::string> expected = kScriptFunctions;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(defined, expected);
}

}  // namespace
}  // namespace zuvo::test
