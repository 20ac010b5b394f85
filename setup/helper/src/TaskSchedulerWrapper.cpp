#include "TaskSchedulerWrapper.h"

#include <memory>

#include "platform/Registry.h"
#include "platform/TaskScheduler.h"
#include "platform/UserName.h"

namespace helper {
namespace {

constexpr const WCHAR* kTaskName = u"ZuvoStartup";
constexpr const WCHAR* kProgram = u"ZuvoStartup.exe";
constexpr const WCHAR* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr const WCHAR* kDestFolder = u"DestFolder";
// The user name buffer of the platform's domain\user form.
constexpr ULONG kUserNameChars = 256;

}  // namespace

TaskSchedulerWrapper::TaskSchedulerWrapper() {
    WCHAR name[kUserNameChars] = {};
    ULONG size = kUserNameChars;
    if (GetUserNameExW(NameSamCompatible, name, &size)) m_userName = name;
}

bool TaskSchedulerWrapper::IsStartupTaskExist() { return zuvo::shell::TaskScheduler::Activate(kTaskName); }

void TaskSchedulerWrapper::RemoveStartupTask() { zuvo::shell::TaskScheduler::Delete(kTaskName); }

bool TaskSchedulerWrapper::GetInstallFolder(std::u16string& folder) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    WCHAR buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH * sizeof(WCHAR);
    DWORD type = 0;
    LONG rc = RegQueryValueExW(key, kDestFolder, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
    buffer[size / sizeof(WCHAR)] = 0;
    folder = buffer;
    return !folder.empty();
}

bool TaskSchedulerWrapper::CreateStartupTask() {
    RemoveStartupTask();
    std::unique_ptr<zuvo::shell::ScheduledTask> task;
    if (!zuvo::shell::TaskScheduler::NewWorkItem(kTaskName, task)) return false;
    std::u16string folder;
    // Dropping the unsaved item leaves no task.
    if (!GetInstallFolder(folder)) return false;
    task->SetApplicationName(kProgram);
    task->SetWorkingDirectory(folder);
    task->SetCreator(m_userName);
    if (!task->SetAccountInformation(m_userName, nullptr)) return false;
    task->SetFlags(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
    task->SetMaxRunTime(INFINITE);
    TaskTrigger trigger;
    trigger.beginYear = 1999;
    trigger.beginMonth = 1;
    trigger.beginDay = 1;
    trigger.type = TaskTriggerType::AtLogon;
    if (!task->CreateTrigger(trigger)) return false;
    return task->Save();
}

}  // namespace helper
