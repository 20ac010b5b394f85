// Removing a package installed by the older installer: its uninstaller,
// run silently with a response file that answers its two dialogs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "HelperExports.h"
#include "ProgramRun.h"
#include "SetupLog.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

// The older package's product code.
constexpr const char* kOldProductCode = "{5B3E1C2A-7D4F-4E8B-9A61-2C0F3D8E4B17}";
constexpr const char* kResponseFiles[] = {"c:\\windows\\setup.iss", "d:\\windows\\setup.iss"};

std::u16string OldUninstaller() {
    return u"C:\\Program Files\\InstallShield Installation Information\\" + zuvo::text::FromUtf8(kOldProductCode) +
           u"\\setup.exe";
}

std::string ResponseLines() {
    const std::string code = kOldProductCode;
    const std::string lines[] = {"[InstallShield Silent]",
                                 "Version=v7.00",
                                 "File=Response File",
                                 "[File Transfer]",
                                 "OverwrittenReadOnly=NoToAll",
                                 "[" + code + "-DlgOrder]",
                                 "Dlg0=" + code + "-MessageBox-0",
                                 "Count=2",
                                 "Dlg1=" + code + "-SdFinishReboot-0",
                                 "[" + code + "-MessageBox-0]",
                                 "Result=6",
                                 "[" + code + "-SdFinishReboot-0]",
                                 "Result=1",
                                 "BootOption=0"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Writes the response file as a new file (an existing one, a link among
// them, is replaced, never followed); false when it cannot be made.
bool WriteResponseFile(const char* windowsPath) {
    std::string host;
    if (!zuvo::fs::ToHostPath(zuvo::text::FromUtf8(windowsPath).c_str(), host)) return false;
    ::unlink(host.c_str());
    const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = ResponseLines();
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && done == text.size();
    if (!ok) ::unlink(host.c_str());
    return ok;
}

}  // namespace

extern "C" {

int RemoveZuvoInstallShield() {
    const std::u16string uninstaller = OldUninstaller();
    HANDLE probe = CreateFileW(uninstaller.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        helper::Log(
            u"RemoveZuvoInstallShield() failed to open install shield information file ... assuming Zuvo is not "
            u"installed");
        return 0;
    }
    CloseHandle(probe);
    const char* response = nullptr;
    for (const char* candidate : kResponseFiles) {
        if (WriteResponseFile(candidate)) {
            response = candidate;
            break;
        }
    }
    if (!response) {
        helper::Log(u"RemoveZuvoInstallShield() failed to create setup.iss file ... skipping");
        return 0;
    }
    helper::Log(u"RemoveZuvoInstallShield() creating setup.iss file");
    // The switches as arguments; the last one joined to the response file's path.
    DWORD error = 0;
    switch (
        helper::RunProgramAndWait(uninstaller, {u"-uninst", u"-s", u"-f1" + zuvo::text::FromUtf8(response)}, error)) {
    case helper::ProgramRunResult::kEnded:
        helper::Log(
            u"RemoveZuvoInstallShield() create process succeeded ... waiting for install shield to complete "
            u"removal of Zuvo");
        break;
    case helper::ProgramRunResult::kTimedOut:
        helper::Log(
            u"RemoveZuvoInstallShield() create process succeeded ... waiting for install shield to complete "
            u"removal of Zuvo");
        helper::Log(u"RemoveZuvoInstallShield() the uninstaller did not end within 10 minutes and was ended");
        break;
    case helper::ProgramRunResult::kNotStarted:
        helper::Log(u"RemoveZuvoInstallShield() cannot start the uninstaller, error code [0x%x]", error);
        break;
    }
    helper::Log(u"RemoveZuvoInstallShield() removing install shield files");
    DeleteFileW(zuvo::text::FromUtf8(response).c_str());
    DeleteFileW(uninstaller.c_str());
    helper::Log(u"RemoveZuvoInstallShield() completed");
    return 0;
}

}  // extern "C"
