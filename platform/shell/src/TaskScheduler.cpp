#include "platform/TaskScheduler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/FileApi.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::shell {

namespace {

// A task name becomes a file name: letters, digits, '.', '_', '-' and blanks,
// not starting with a dot.
bool SafeName(std::u16string_view name) {
    if (name.empty() || name.size() > 200 || name[0] == u'.') return false;
    for (char16_t c : name) {
        bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                  c == u'_' || c == u'-' || c == u' ';
        if (!ok) return false;
    }
    return true;
}

std::string EntryPath(std::u16string_view name) {
    return TaskScheduler::Folder() + "/" + text::ToUtf8(name) + ".desktop";
}

bool MakeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            SetLastError(ZuvoErrorFromErrno(errno));
            return false;
        }
    }
    return true;
}

// Control characters would end the entry's line and start another key.
bool HasControl(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// A string value of the entry: backslashes doubled.
std::string EscapeValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

// One argument of the Exec key: quoted, with the quoting escapes of the Exec
// key, '%' doubled (a field code otherwise), then escaped as a string value.
std::string ExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return EscapeValue(quoted);
}

}  // namespace

bool ScheduledTask::SetAccountInformation(std::u16string_view account, const char16_t* password) {
    if (password && *password) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    m_account = account;
    return true;
}

bool ScheduledTask::CreateTrigger(const TaskTrigger& trigger) {
    if (trigger.type != TaskTriggerType::AtLogon || trigger.beginMonth < 1 || trigger.beginMonth > 12 ||
        trigger.beginDay < 1 || trigger.beginDay > 31 || trigger.beginYear < 1601) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    m_hasTrigger = true;
    return true;
}

bool ScheduledTask::Save() {
    if (m_program.empty() || m_folder.empty() || !m_hasTrigger) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string folder;
    if (!fs::ToHostPath(m_folder.c_str(), folder)) return false;
    std::string program;
    bool bare = m_program.find_first_of(u"\\/:") == std::u16string::npos;
    // The desktop starts the file itself: a program named "ZuvoStartup.exe"
    // is the file `ZuvoStartup` here, the one the program start would run.
    std::string found;
    if (fs::FindProgram(bare ? m_folder + u"\\" + m_program : m_program, found) == 0 && !found.empty() &&
        found[0] == '/') {
        program = found;
    } else if (bare) {
        program = folder + "/" + text::ToUtf8(m_program);
    } else if (!fs::ToHostPath(m_program.c_str(), program)) {
        return false;
    }
    // The desktop starts the entry from nowhere in particular: only full
    // paths mean what the task means.
    if (folder.empty() || folder[0] != '/' || program.empty() || program[0] != '/' || HasControl(folder) ||
        HasControl(program)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    // At logon nothing tells the program which machine it belongs to: it
    // would find the default root, not the one this task was made in. `env`
    // gives it (and all it starts) this root. `env` takes every argument
    // holding a '=' for a setting, so a program whose path holds one would
    // never run: refused rather than written as an entry that does nothing.
    std::string exec = ExecArgument(program);
    if (std::string root = machine::RootPath(); !root.empty()) {
        if (HasControl(root) || program.find('=') != std::string::npos) {
            SetLastError(ERROR_BAD_PATHNAME);
            return false;
        }
        exec = "env " + ExecArgument("ZUVO_ROOT=" + root) + " " + exec;
    }
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        text::ToUtf8(m_name) +
        "\n"
        "Exec=" +
        exec +
        "\n"
        "Path=" +
        EscapeValue(folder) +
        "\n"
        "Terminal=false\n"
        "NoDisplay=true\n";
    std::string dir = TaskScheduler::Folder();
    if (!MakeFolders(dir)) return false;
    return fs::ReplaceFileContent(EntryPath(m_name), entry, 0644);
}

std::string TaskScheduler::Folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.config/autostart";
}

bool TaskScheduler::NewWorkItem(std::u16string_view name, std::unique_ptr<ScheduledTask>& item) {
    item.reset();
    if (!SafeName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    struct stat st;
    if (stat(EntryPath(name).c_str(), &st) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    item.reset(new ScheduledTask(std::u16string(name)));
    return true;
}

bool TaskScheduler::Activate(std::u16string_view name) {
    if (!SafeName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::ifstream in(EntryPath(name));
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    bool header = false;
    bool exec = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line == "[Desktop Entry]") header = true;
        else if (header && line.compare(0, 5, "Exec=") == 0 && line.size() > 5) exec = true;
    }
    if (!header || !exec) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

bool TaskScheduler::Delete(std::u16string_view name) {
    if (!SafeName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (unlink(EntryPath(name).c_str()) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ZuvoErrorFromErrno(errno));
        return false;
    }
    return true;
}

}  // namespace zuvo::shell
