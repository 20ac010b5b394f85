// The older package's silent removal: its uninstaller (a recording
// stand-in at the fixed path) run with the response file's path, and the
// two files removed afterwards.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "HelperLoader.h"
#include "SetupChildren.h"
#include "platform/Paths.h"

namespace zuvo::test {
namespace {

namespace fsys = std::filesystem;

constexpr const char* kOldCode = "{5B3E1C2A-7D4F-4E8B-9A61-2C0F3D8E4B17}";

std::string OldPackageRead(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class OldPackage : public HelperLibraryTest {
public:
    std::string Host(const std::string& windows) const {
        std::string host;
        EXPECT_TRUE(zuvo::fs::ToHostPath(zuvo::text::FromUtf8(windows).c_str(), host));
        return host;
    }
    std::string Uninstaller() const {
        return Host(std::string("C:\\Program Files\\InstallShield Installation Information\\") + kOldCode +
                    "\\setup.exe");
    }
    // The stand-in: records its arguments and the response file it was
    // pointed at, then runs `then`.
    void StandIn(const std::string& then) const {
        fsys::create_directories(fsys::path(Uninstaller()).parent_path());
        const std::string record = (m_work / "uninstaller.txt").string();
        std::ofstream(Uninstaller()) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << record << "'\n"
                                     << "file=\"${3#-f1}\"\ncase \"$file\" in c:*) dir='" << Host("C:\\")
                                     << "';; d:*) dir='" << Host("D:\\") << "';; esac\n"
                                     << "cp \"$dir/windows/setup.iss\" '" << record << ".iss'\n"
                                     << then << "\n";
        fsys::permissions(Uninstaller(), fsys::perms::owner_all);
    }
    void Run(int timeScale) {
        const fsys::path host = m_work / "host";
        fsys::create_directories(host);
        if (!fsys::exists(host / "Setup")) fsys::create_hard_link(SelfProgram(), host / "Setup");
        ChildProcess child("setup_call",
                           {(m_work / "results.txt").string(), ZUVO_HELPER_LIBRARY, "RemoveZuvoInstallShield"},
                           {"ZUVO_TIME_SCALE=" + std::to_string(timeScale)}, (host / "Setup").string());
        EXPECT_EQ(child.Wait(), 0);
    }
};

TEST_F(OldPackage, TheUninstallerRunsWithTheResponseFileAndBothGoAfterwards) {
    std::string iss;
    for (const char* line : {"[InstallShield Silent]", "Version=v7.00", "File=Response File", "[File Transfer]",
                             "OverwrittenReadOnly=NoToAll"})
        iss += std::string(line) + "\r\n";
    const std::string code = kOldCode;
    iss += "[" + code + "-DlgOrder]\r\nDlg0=" + code + "-MessageBox-0\r\nCount=2\r\nDlg1=" + code +
           "-SdFinishReboot-0\r\n[" + code + "-MessageBox-0]\r\nResult=6\r\n[" + code +
           "-SdFinishReboot-0]\r\nResult=1\r\nBootOption=0\r\n";
    const std::string cWindows = Host("C:\\windows"), dWindows = Host("D:\\windows");
    struct Case {
        const char* what;
        const char* standIn;  // null: no old uninstaller
        bool cBlocked, dBlocked;
        int timeScale;
        std::string arguments;  // the stand-in's, "" when it did not run
        const char* line;       // among the log's lines
    } cases[] = {
        {"no old package", nullptr, false, false, 20, "",
         "RemoveZuvoInstallShield() failed to open install shield information file ... assuming Zuvo is not installed"},
        {"the old package", "exit 0", false, false, 20, "-uninst|-s|-f1c:\\windows\\setup.iss|",
         "RemoveZuvoInstallShield() completed"},
        {"c:\\windows unwritable", "exit 0", true, false, 20, "-uninst|-s|-f1d:\\windows\\setup.iss|",
         "RemoveZuvoInstallShield() completed"},
        {"both unwritable", "exit 0", true, true, 20, "",
         "RemoveZuvoInstallShield() failed to create setup.iss file ... skipping"},
        {"an uninstaller that never ends", "exec sleep 600", false, false, 2000,
         "-uninst|-s|-f1c:\\windows\\setup.iss|",
         "RemoveZuvoInstallShield() the uninstaller did not end within 10 minutes and was ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto log = MakeWizardLog();
        std::error_code ec;
        for (const std::string& f : {cWindows, dWindows, Uninstaller(), (m_work / "uninstaller.txt").string(),
                                     (m_work / "uninstaller.txt.iss").string()})
            fsys::remove_all(f, ec);
        // A file where the folder should be: nothing can be made in it.
        if (c.cBlocked) std::ofstream(cWindows) << "in the way";
        else fsys::create_directories(cWindows);
        if (c.dBlocked) std::ofstream(dWindows) << "in the way";
        else fsys::create_directories(dWindows);
        if (c.standIn) StandIn(c.standIn);
        Run(c.timeScale);
        EXPECT_EQ(OldPackageRead(m_work / "uninstaller.txt"), c.arguments);
        if (!c.arguments.empty()) {
            EXPECT_EQ(OldPackageRead(m_work / "uninstaller.txt.iss"), iss);
            EXPECT_FALSE(fsys::exists(Uninstaller()));
        }
        EXPECT_FALSE(fsys::exists(cWindows + "/setup.iss"));
        EXPECT_FALSE(fsys::exists(dWindows + "/setup.iss"));
        EXPECT_TRUE(HasLine(log, c.line)) << LogText(log);
    }
}

}  // namespace
}  // namespace zuvo::test
