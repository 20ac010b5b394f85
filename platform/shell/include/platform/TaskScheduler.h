// Scheduled tasks that start a program when the current user logs on.
//
// A saved task is an XDG autostart entry of the user's desktop session:
// "<name>.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart when
// the variable is unset or not absolute). The desktop starts it at the
// user's next logon, in the task's working folder, with the machine root the
// task was saved in (`env ZUVO_ROOT=...`); other users' sessions never see
// it. Only the at-logon trigger can be kept this way; no password is ever
// stored.
//
// The sequence is the platform's: make a new work item under a name that is
// not taken, set its program, folder and account, give it a trigger, save
// it. An item that is dropped without being saved leaves no task.
#pragma once

#include <memory>
#include <string>

#include "platform/WinTypes.h"

#define TASK_FLAG_RUN_ONLY_IF_LOGGED_ON 0x2000u

enum class TaskTriggerType : int32_t {
    Once = 0,
    Daily = 1,
    Weekly = 2,
    MonthlyDate = 3,
    MonthlyDayOfWeek = 4,
    OnIdle = 5,
    AtSystemStart = 6,
    AtLogon = 7,
};

struct TaskTrigger {
    WORD beginYear = 0;
    WORD beginMonth = 0;
    WORD beginDay = 0;
    TaskTriggerType type = TaskTriggerType::Once;
};

namespace zuvo::shell {

class ScheduledTask {
public:
    // The program: a file name (looked up in the working folder) or a full
    // path of the product.
    void SetApplicationName(std::u16string_view program) { m_program = program; }
    void SetWorkingDirectory(std::u16string_view folder) { m_folder = folder; }
    void SetCreator(std::u16string_view creator) { m_creator = creator; }
    // The account the task runs as; false when a password is given, since
    // the entry runs in the user's own session and keeps no secret.
    bool SetAccountInformation(std::u16string_view account, const char16_t* password);
    void SetFlags(DWORD flags) { m_flags = flags; }
    void SetMaxRunTime(DWORD ms) { m_maxRunMs = ms; }
    // False for a trigger other than at-logon or a begin date that is no date.
    bool CreateTrigger(const TaskTrigger& trigger);
    // Writes the entry (replacing the file atomically); false without a
    // program, folder or trigger, for a path that cannot be written into an
    // entry (or that `env` would take for a setting: one holding '='), or
    // when writing fails.
    bool Save();

private:
    friend class TaskScheduler;
    explicit ScheduledTask(std::u16string name) : m_name(std::move(name)) {}
    std::u16string m_name;
    std::u16string m_program;
    std::u16string m_folder;
    std::u16string m_creator;
    std::u16string m_account;
    DWORD m_flags = 0;
    DWORD m_maxRunMs = 0;
    bool m_hasTrigger = false;
};

class TaskScheduler {
public:
    // A new item; false when the name is not a safe file name or a task of
    // that name exists (ERROR_FILE_EXISTS).
    static bool NewWorkItem(std::u16string_view name, std::unique_ptr<ScheduledTask>& item);
    // Whether a task of that name exists and is a readable entry.
    static bool Activate(std::u16string_view name);
    // Deletes the task; false (ERROR_FILE_NOT_FOUND) when there is none.
    static bool Delete(std::u16string_view name);
    // The host folder that holds the entries.
    static std::string Folder();
};

}  // namespace zuvo::shell
