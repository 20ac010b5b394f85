/*
 * Checks that a logon task is stored as a desktop autostart entry and that such an entry can be
 * started. The fixture redirects the configuration folder, builds a task through the scheduler
 * interface and reads back the file it saved. Some tests compare the entry's text; another parses
 * its Exec value and runs the resulting command. Since a task name stays taken until deleted,
 * loops that reuse a name delete it before creating it again. A final test checks the form of the
 * user name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "ScopedEnv.h"
#include "platform/Paths.h"
#include "platform/TaskScheduler.h"
#include "platform/UserName.h"
#include "platform/WinError.h"

namespace {

using zuvo::shell::ScheduledTask;
using zuvo::shell::TaskScheduler;

// Points the user's configuration folder into the test's machine root.
class LogonTask : public zuvo::test::MachineRootTest {
protected:
    // The base class is constructed first, so m_root is ready when this initialiser uses it. Being
    // a member, the setting lasts for the whole test body.
    zuvo::test::ScopedEnv m_config{"XDG_CONFIG_HOME", m_root.Path() + "/xdg"};
    // Yields an empty string when the entry does not exist, so a missing file shows up as a text
    // mismatch.
    std::string Entry(const char* name) {
        std::ifstream in(TaskScheduler::Folder() + "/" + name + ".desktop");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Returns false when naming the task, setting the account, adding the trigger or saving fails.
    // The program and folder setters give no verdict here, so a path that cannot be stored has to
    // surface in one of those checked calls. The trigger must be added before Save, which refuses
    // a task without one.
    bool Create(std::u16string_view name, const char16_t* program, const char16_t* folder) {
        std::unique_ptr<ScheduledTask> task;
        if (!TaskScheduler::NewWorkItem(name, task)) return false;
        task->SetApplicationName(program);
        task->SetWorkingDirectory(folder);
        task->SetCreator(u"HOST\\ann");
        if (!task->SetAccountInformation(u"HOST\\ann", nullptr)) return false;
        task->SetFlags(TASK_FLAG_RUN_ONLY_IF_LOGGED_ON);
        task->SetMaxRunTime(INFINITE);
        TaskTrigger trigger;
        trigger.beginYear = 1999;
        trigger.beginMonth = 1;
        trigger.beginDay = 1;
        trigger.type = TaskTriggerType::AtLogon;
        return task->CreateTrigger(trigger) && task->Save();
    }
};

TEST_F(LogonTask, SavedTaskIsAnAutostartEntryThatRunsTheProgramInItsFolder) {
    EXPECT_EQ(TaskScheduler::Folder(), m_root.Path() + "/xdg/autostart");
    EXPECT_FALSE(TaskScheduler::Activate(u"ZuvoStartup"));
    ASSERT_TRUE(Create(u"ZuvoStartup", u"ZuvoStartup.exe", u"C:\\Program Files\\Zuvo"));
    EXPECT_TRUE(TaskScheduler::Activate(u"ZuvoStartup"));
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
    EXPECT_EQ(Entry("ZuvoStartup"),
              "[Desktop Entry]\nType=Application\nName=ZuvoStartup\nExec=env \"ZUVO_ROOT=" + m_root.Path() + "\" \"" +
                  folder + "/ZuvoStartup.exe\"\nPath=" + folder + "\nTerminal=false\nNoDisplay=true\n");

    // The name is taken until the task is deleted.
    std::unique_ptr<ScheduledTask> again;
    EXPECT_FALSE(TaskScheduler::NewWorkItem(u"ZuvoStartup", again));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(TaskScheduler::Delete(u"ZuvoStartup"));
    EXPECT_FALSE(TaskScheduler::Activate(u"ZuvoStartup"));
    // The first Delete removed the entry, so a second finds nothing and reports that instead of
    // succeeding quietly.
    EXPECT_FALSE(TaskScheduler::Delete(u"ZuvoStartup"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Programs here carry no ".exe": the entry names the file the program start
// would run for the task's program, and the name as given when there is none.
TEST_F(LogonTask, ExecNamesTheFileTheProgramStartWouldRun) {
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
    struct Row {
        const char* file;  // made in the folder first (nullptr: none)
        std::filesystem::perms mode;
        const char16_t* program;
        const char* exec;  // the file the entry runs, in the folder
    };
    const auto runnable = std::filesystem::perms::owner_all;
    const auto plain = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    // The ".exe" is dropped only when a runnable file without it exists. In the fourth row that
    // file lacks the execute permission, so the name stays as given. The third row gives the
    // program as a full path and must lead to the same file as the bare name.
    const Row rows[] = {
        {nullptr, plain, u"ZuvoStartup.exe", "ZuvoStartup.exe"},
        {"ZuvoStartup", runnable, u"ZuvoStartup.exe", "ZuvoStartup"},
        {"ZuvoStartup", runnable, u"C:\\Program Files\\Zuvo\\ZuvoStartup.exe", "ZuvoStartup"},
        {"ZuvoStartup", plain, u"ZuvoStartup.exe", "ZuvoStartup.exe"},
        {"ZuvoStartup.exe", runnable, u"ZuvoStartup.exe", "ZuvoStartup.exe"},
    };
    for (const Row& row : rows) {
        // The rows share one folder, and a file left by an earlier row would change which program
        // is found.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (row.file) {
            std::ofstream(folder + "/" + row.file) << "#!/bin/true\n";
            std::filesystem::permissions(folder + "/" + row.file, row.mode);
        }
        // The result is ignored because the first row has nothing to delete. Without this call,
        // later rows would fail on a name already taken.
        TaskScheduler::Delete(u"ZuvoStartup");
        ASSERT_TRUE(Create(u"ZuvoStartup", row.program, u"C:\\Program Files\\Zuvo"));
        std::string entry = Entry("ZuvoStartup");
        // The line breaks at both ends of the pattern make it match the whole Exec line, so
        // "ZuvoStartup" cannot pass where "ZuvoStartup.exe" was written.
        EXPECT_NE(entry.find("\nExec=env \"ZUVO_ROOT=" + m_root.Path() + "\" \"" + folder + "/" + row.exec + "\"\n"),
                  std::string::npos)
            << (row.file ? row.file : "(no file)") << "\n"
            << entry;
    }
}

TEST_F(LogonTask, ExecQuotesEveryCharacterThatTheEntryWouldReadOtherwise) {
    // Drive Z: stands for the host's root, so the path becomes /opt/a b/$x/%u/q"uote.exe. Quoting
    // puts one backslash before '$' and '"', and the string value's own escaping doubles it: the
    // file holds two backslashes before each. '%' is doubled because a single one would begin a
    // field code.
    ASSERT_TRUE(Create(u"Odd", u"Z:\\opt\\a b\\$x\\%u\\q\"uote.exe", u"Z:\\opt"));
    std::string entry = Entry("Odd");
    EXPECT_NE(entry.find("Exec=env \"ZUVO_ROOT=" + m_root.Path() + "\" \"/opt/a b/\\\\$x/%%u/q\\\\\"uote.exe\"\n"),
              std::string::npos)
        << entry;
}

// The Exec value as a desktop session reads it: the string value's escapes
// first, then the quoting of the Exec key, then "%%" as '%'.
std::vector<std::string> ExecArguments(const std::string& value) {
    // First pass: two backslashes become one, so a stored \\$x leaves \$x for the second pass,
    // which turns it into $x. A lone backslash at the end is kept.
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        char c = value[++i];
        text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    std::vector<std::string> args;
    std::string arg;
    // Tells an empty quoted argument, which counts, from the gap between two spaces, which does
    // not.
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Inside quotes a backslash escapes only these four characters; before another one it
        // stays as text. This test comes before the quote test so that an escaped '"' does not end
        // the argument.
        if (quoted && c == '\\' && i + 1 < text.size() &&
            std::string("\"`$\\").find(text[i + 1]) != std::string::npos) {
            arg += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (c == ' ' && !quoted) {
            if (inArg) args.push_back(arg);
            arg.clear();
            inArg = false;
        } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            arg += text[++i];
            inArg = true;
        } else {
            arg += c;
            inArg = true;
        }
    }
    // The last argument has no space after it to push it.
    if (inArg) args.push_back(arg);
    return args;
}

// At logon nothing in the session names the machine: the entry itself takes
// its program into the root the task was saved in, whatever characters the
// root's path holds. A path `env` would read as a setting is refused.
TEST_F(LogonTask, TheEntryStartsItsProgramInTheRootItWasSavedIn) {
    struct Row {
        const char* root;  // under the test's root
        bool saved;
    };
    // The second root packs in characters with a meaning to the shell, to Exec quoting or to field
    // codes. The third holds '=', and `env` takes a leading operand containing '=' as a variable
    // to set, so the program's path would never be run.
    const Row rows[] = {
        {"plain", true},
        {"a b $x `q` \"d\" 50%u back\\slash", true},
        {"set=ting", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.root);
        const std::string root = m_root.Path() + "/" + row.root;
        // Replaces the machine root for one pass of the loop. The configuration folder stays under
        // the fixture's own root, so the rows share one autostart folder and the previous entry
        // must be deleted.
        zuvo::test::ScopedEnv chosen{"ZUVO_ROOT", root};
        std::string folder;
        ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
        std::filesystem::create_directories(folder);
        // Says which root it was started in.
        std::ofstream(folder + "/ZuvoStartup") << "#!/bin/sh\nprintf '%s' \"$ZUVO_ROOT\"\n";
        // Without the execute permission the entry would name "ZuvoStartup.exe", which does not
        // exist here.
        std::filesystem::permissions(folder + "/ZuvoStartup", std::filesystem::perms::owner_all);
        TaskScheduler::Delete(u"ZuvoStartup");
        if (!row.saved) {
            EXPECT_FALSE(Create(u"ZuvoStartup", u"ZuvoStartup.exe", u"C:\\Program Files\\Zuvo"));
            EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
            // A refused save must not leave a partial entry behind.
            EXPECT_FALSE(std::filesystem::exists(TaskScheduler::Folder() + "/ZuvoStartup.desktop"));
            continue;
        }
        ASSERT_TRUE(Create(u"ZuvoStartup", u"ZuvoStartup.exe", u"C:\\Program Files\\Zuvo"));
        std::string exec;
        std::istringstream lines(Entry("ZuvoStartup"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        // Started as a session would start it: without the root in its
        // environment.
        std::vector<std::string> args{"env", "-u", "ZUVO_ROOT"};
        // The command becomes env -u ZUVO_ROOT env ZUVO_ROOT=<root> <program>. The outer env
        // removes the value set for this row, so the root the script prints can come only from the
        // entry.
        for (const std::string& a : ExecArguments(exec)) args.push_back(a);
        zuvo::test::ProgramResult run = zuvo::test::RunProgram(args);
        EXPECT_EQ(run.exitCode, 0) << exec;
        // The script prints without a line break, so its output can be compared to the root
        // exactly.
        EXPECT_EQ(run.output, root) << exec;
    }
}

TEST_F(LogonTask, RefusesWhatAnEntryCannotHold) {
    std::unique_ptr<ScheduledTask> task;
    // These names are empty, hidden, contain a path separator or would break the entry's Name
    // line.
    for (const char16_t* bad : {u"", u".hidden", u"a/b", u"a\\b", u"x\ny"})
        EXPECT_FALSE(TaskScheduler::NewWorkItem(bad, task));
    // A line break in a path would start a key of its own.
    EXPECT_FALSE(Create(u"T1", u"a\nExec=evil", u"C:\\x"));
    // Relative paths mean nothing to the desktop.
    EXPECT_FALSE(Create(u"T2", u"p.exe", u"relative\\folder"));
    ASSERT_TRUE(TaskScheduler::NewWorkItem(u"T3", task));
    // An account with a password is refused, while Create passes null and is accepted.
    EXPECT_FALSE(task->SetAccountInformation(u"ann", u"secret"));
    TaskTrigger daily{1999, 1, 1, TaskTriggerType::Daily};
    EXPECT_FALSE(task->CreateTrigger(daily));
    task->SetApplicationName(u"p.exe");
    task->SetWorkingDirectory(u"C:\\x");
    // The refused daily trigger must not count, so the task still has none.
    EXPECT_FALSE(task->Save());  // no trigger
    // Drops the unsaved task before checking that none of the three names left an entry.
    task.reset();
    for (const char16_t* name : {u"T1", u"T2", u"T3"}) EXPECT_FALSE(TaskScheduler::Activate(name));
}

TEST(UserName, SamCompatibleNameIsMachineBackslashUser) {
    // A null buffer of size 0 makes the call fail but report the size needed. After the second
    // call, size holds the length without the terminating null, so the resize trims it off.
    ULONG size = 0;
    EXPECT_FALSE(GetUserNameExW(NameSamCompatible, nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    ASSERT_GT(size, 2u);
    std::u16string name(size, u'\0');
    ASSERT_TRUE(GetUserNameExW(NameSamCompatible, name.data(), &size));
    name.resize(size);
    size_t slash = name.find(u'\\');
    ASSERT_NE(slash, std::u16string::npos);
    EXPECT_GT(slash, 0u);
    EXPECT_LT(slash + 1, name.size());
}

}  // namespace
