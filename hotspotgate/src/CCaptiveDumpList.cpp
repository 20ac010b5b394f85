#include "CCaptiveDumpList.h"

#include <list>

#include "CCaptiveDump.h"

bool CCaptiveDumpList::Load(std::vector<std::u16string>& bssids) {
    CCaptiveDump file;
    std::list<CZuvoString> names;
    file.Load(&names);
    bssids.clear();
    for (const CZuvoString& name : names) bssids.emplace_back(name.c_str());
    return true;
}

bool CCaptiveDumpList::Save(const std::vector<std::u16string>& bssids) {
    CCaptiveDump file;
    std::list<CZuvoString> names;
    for (const std::u16string& bssid : bssids) names.emplace_back(bssid.c_str());
    file.Save(names);
    return file.IsFileExist();
}

bool CCaptiveDumpList::IsFileExist() {
    CCaptiveDump file;
    return file.IsFileExist();
}
