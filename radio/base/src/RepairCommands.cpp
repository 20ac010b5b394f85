#include "RepairCommands.h"

#include "platform/Processes.h"
#include "platform/Sync.h"
#include "platform/WinError.h"

namespace {
constexpr unsigned FILE_ID = 385;
}
#include "RadioTrace.h"

namespace {

constexpr unsigned MSG_START_FAILED = 3870;
constexpr unsigned MSG_NOT_ENDED = 3871;

// A repair command that has not ended by then is left running.
constexpr DWORD COMMAND_LIMIT_MS = 60000;

// One argument of a command line, quoted when it holds a space, a tab or a
// quote, so the program's own splitting gives it back unchanged.
void AppendArgument(std::u16string& line, const std::u16string& argument) {
    if (!line.empty()) line += u' ';
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
        line += argument;
        return;
    }
    line += u'"';
    const size_t n = argument.size();
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < n && argument[i] == u'\\') {
            ++i;
            ++backslashes;
        }
        if (i == n) {
            // Doubled before the closing quote.
            line.append(backslashes * 2, u'\\');
            break;
        }
        if (argument[i] == u'"') {
            line.append(backslashes * 2 + 1, u'\\');
        } else {
            line.append(backslashes, u'\\');
        }
        line += argument[i];
    }
    line += u'"';
}

}  // namespace

namespace NRepairCommands {

bool Run(const std::u16string& program, const std::vector<std::u16string>& args, bool wait) {
    std::u16string line;
    AppendArgument(line, program);
    for (const std::u16string& argument : args) AppendArgument(line, argument);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The program is named on its own; the command line only carries the
    // arguments, with the program as argv[0].
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_START_FAILED, "%ls|%lu|", program.c_str(), GetLastError());
        return false;
    }
    if (wait && WaitForSingleObject(process.hProcess, COMMAND_LIMIT_MS) != WAIT_OBJECT_0)
        RB_TRACE(LOG_LEVEL_WARNING, MSG_NOT_ENDED, "%ls|", program.c_str());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void RunAll() {
    Run(u"arp.exe", {u"-d", u"*"}, true);
    Run(u"nbtstat.exe", {u"-R"}, true);
    Run(u"nbtstat.exe", {u"-RR"}, true);
    Run(u"ipconfig.exe", {u"/flushdns"}, true);
    Run(u"ipconfig.exe", {u"/registerdns"}, true);
}

}  // namespace NRepairCommands
