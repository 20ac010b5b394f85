#include "RepairCommands.h"

namespace NRepairCommands {

bool Run(const std::u16string&, const std::vector<std::u16string>&, bool) { return false; }

void RunAll() {
    Run(u"arp.exe", {u"-d", u"*"}, true);
    Run(u"nbtstat.exe", {u"-R"}, true);
    Run(u"nbtstat.exe", {u"-RR"}, true);
    Run(u"ipconfig.exe", {u"/flushdns"}, true);
    Run(u"ipconfig.exe", {u"/registerdns"}, true);
}

}  // namespace NRepairCommands
