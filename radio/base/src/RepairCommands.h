// Programs the driver base starts: the address-repair commands, and the other
// Wi-Fi managers' programs when they are restored. Each program is started
// by its path as an argument vector, never through a command interpreter.
#pragma once

#include <string>
#include <vector>

namespace NRepairCommands {

// Starts program with program itself as argv[0] followed by args; with wait,
// waits for it to end (its exit code is not looked at). False when it could
// not be started.
bool Run(const std::u16string& program, const std::vector<std::u16string>& args, bool wait);

// The five cache flushes after an adapter repair, one after the other,
// results ignored: the ARP cache, the name caches and the DNS cache, then the
// DNS registration.
void RunAll();

}  // namespace NRepairCommands
