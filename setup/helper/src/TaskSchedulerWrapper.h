// The logon task "ZuvoStartup" that starts "ZuvoStartup.exe" from the
// installation folder whenever the current user logs on. The installation
// folder is the string "DestFolder" of the user's "Software\Telvora\Zuvo"
// key, recorded at installation. The caller initialises COM. No operation
// throws.
#pragma once

#include <string>

namespace helper {

class TaskSchedulerWrapper {
public:
    // Reads the current user's name (domain\user).
    TaskSchedulerWrapper();

    // Whether the task exists and can be activated.
    bool IsStartupTaskExist();
    // Replaces any earlier task with a new one; false (and no task left)
    // when the installation folder is not recorded or a step fails.
    bool CreateStartupTask();
    // Deletes the task; nothing happens when there is none.
    void RemoveStartupTask();

private:
    bool GetInstallFolder(std::u16string& folder);

    std::u16string m_userName;
};

}  // namespace helper
