// Starting programs for the script: the show command the started program
// gets, the refusals, and the last process of ExecuteProcessEx.
#include "HelperLoader.h"
#include "SetupChildren.h"
#include "platform/Paths.h"

namespace zuvo::test {
namespace {

class StartingPrograms : public HelperLibraryTest {
protected:
    // The probe's parameters: its role, the record it writes and, for a
    // probe that runs until released, the release file.
    std::string ProbeParameters(const std::filesystem::path& record, const std::filesystem::path& release = {}) {
        std::string text = "--zuvo-child-role=setup_probe \"" + record.string() + "\"";
        if (!release.empty()) text += " \"" + release.string() + "\"";
        return text;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// The script's modes: 0 shown, 1 maximised, 2 hidden, anything else shown.
TEST_F(StartingPrograms, TheStartedProgramGetsTheShowCommandOfTheMode) {
    struct Row {
        int mode;
        int show;
    };
    const Row rows[] = {{0, 5}, {1, 3}, {2, 0}, {7, 5}, {-1, 5}};
    for (const Row& row : rows) {
        for (const char* name : {"ExecuteProcess", "ExecuteProcessEx"}) {
            const auto record = m_work / (std::string(name) + std::to_string(row.mode));
            const std::string parameters = ProbeParameters(record);
            EXPECT_EQ(Export<HelperStartFn>(name)(SelfProgram().c_str(), parameters.c_str(), row.mode), 0);
            ASSERT_TRUE(PollUntil([&] { return FileExists(record); })) << name << " mode " << row.mode;
            EXPECT_EQ(Read(record), "show=" + std::to_string(row.show) + "\narg=" + record.string() + "\n")
                << name << " mode " << row.mode;
        }
    }
}

// A cut path could name another program: a text over 259 characters starts
// nothing and says so.
TEST_F(StartingPrograms, TooLongTextsAndMissingProgramsStartNothing) {
    const auto log = MakeWizardLog();
    const auto record = m_work / "record";
    const std::string parameters = ProbeParameters(record);
    const std::string longFolder = "/" + std::string(299, 'a');
    const std::string longParameters = parameters + " " + std::string(259, 'p');
    auto start = Export<HelperStartFn>("ExecuteProcess");
    EXPECT_EQ(start(longFolder.c_str(), parameters.c_str(), 0), 0);
    EXPECT_EQ(start(SelfProgram().c_str(), longParameters.c_str(), 0), 0);
    EXPECT_EQ(start((m_work / "missing.exe").c_str(), parameters.c_str(), 0), 0);
    auto startEx = Export<HelperStartFn>("ExecuteProcessEx");
    EXPECT_EQ(startEx(longFolder.c_str(), parameters.c_str(), 0), 0);
    EXPECT_EQ(startEx((m_work / "missing.exe").c_str(), parameters.c_str(), 0), 0);
    EXPECT_EQ(CallInt("IsLastProcessFinished"), 1);
    EXPECT_FALSE(FileExists(record));
    const std::vector<std::string> expected = {
        "ExecuteProcess: file or parameters longer than 259 characters, nothing started",
        "ExecuteProcess: file or parameters longer than 259 characters, nothing started",
        "ExecuteProcessEx: file or parameters longer than 259 characters, nothing started",
    };
    EXPECT_EQ(LogLines(log), expected);
}

TEST_F(StartingPrograms, IsLastProcessFinishedFollowsTheLatestExecuteProcessEx) {
    // Nothing started yet.
    EXPECT_EQ(CallInt("IsLastProcessFinished"), 1);
    const auto record = m_work / "record";
    const auto release = m_work / "release";
    const std::string parameters = ProbeParameters(record, release);
    Export<HelperStartFn>("ExecuteProcessEx")(SelfProgram().c_str(), parameters.c_str(), 2);
    ASSERT_TRUE(PollUntil([&] { return FileExists(record); }));
    EXPECT_EQ(CallInt("IsLastProcessFinished"), 0);
    EXPECT_EQ(CallInt("IsLastProcessFinished"), 0);
    std::ofstream(release).flush();
    EXPECT_TRUE(PollUntil([&] { return CallInt("IsLastProcessFinished") == 1; }));
    // A failed start leaves no last process behind.
    const auto second = m_work / "second";
    const std::string again = ProbeParameters(second, release.string() + ".later");
    Export<HelperStartFn>("ExecuteProcessEx")(SelfProgram().c_str(), again.c_str(), 0);
    ASSERT_TRUE(PollUntil([&] { return FileExists(second); }));
    EXPECT_EQ(CallInt("IsLastProcessFinished"), 0);
    Export<HelperStartFn>("ExecuteProcessEx")((m_work / "missing.exe").c_str(), "", 0);
    EXPECT_EQ(CallInt("IsLastProcessFinished"), 1);
    std::ofstream(release.string() + ".later").flush();
}

TEST_F(StartingPrograms, IsWindowsVistaReadsTheMachinesOperatingSystemVersion) {
    const auto profile = std::filesystem::path(m_root.Path()) / "machine" / "profile.ini";
    std::filesystem::create_directories(profile.parent_path());
    struct Row {
        const char* major;  // nullptr: no profile value (Windows 7)
        int vista;
    };
    for (const Row& row : {Row{nullptr, 1}, Row{"5", 0}, Row{"6", 1}, Row{"10", 1}}) {
        std::ofstream out(profile);
        out << "[Identity]\n";
        if (row.major) out << "MajorVersion=" << row.major << "\n";
        out.close();
        EXPECT_EQ(CallInt("IsWindowsVista"), row.vista) << (row.major ? row.major : "(none)");
    }
}

}  // namespace
}  // namespace zuvo::test

namespace zuvo::test {
namespace {

// The desktop program of the Program Files folder, "Zuvo.exe" being the
// file `Zuvo` here.
TEST_F(StartingPrograms, RunZuvoStartsTheInstalledDesktopProgram) {
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
    std::filesystem::create_directories(folder);
    const std::string ran = folder + "/ran";
    {
        std::ofstream program(folder + "/Zuvo");
        program << "#!/bin/sh\n: > \"" << ran << "\"\n";
    }
    std::filesystem::permissions(folder + "/Zuvo", std::filesystem::perms::owner_all);
    CallVoid("RunZuvo");
    EXPECT_TRUE(PollUntil([&] { return FileExists(ran); }));
}

}  // namespace
}  // namespace zuvo::test
