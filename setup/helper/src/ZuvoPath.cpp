// Adding the program folder to the machine's PATH and taking it out again,
// then telling the top-level windows that the environment changed.
#include "ZuvoPath.h"

#include "HelperExports.h"
#include "SetupLog.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace helper {

size_t FindPathEntry(std::u16string_view path, std::u16string_view folder) {
    size_t start = 0;
    for (;;) {
        size_t end = path.find(u';', start);
        std::u16string_view entry = path.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (zuvo::text::EqualsNoCase(entry, folder)) return start;
        if (end == std::u16string_view::npos) return std::u16string_view::npos;
        start = end + 1;
    }
}

bool AddPathEntry(std::u16string_view path, std::u16string_view folder, std::u16string& changed) {
    if (FindPathEntry(path, folder) != std::u16string_view::npos) return false;
    changed = std::u16string(path) + u";" + std::u16string(folder);
    return true;
}

bool RemovePathEntry(std::u16string_view path, std::u16string_view folder, std::u16string& changed) {
    const size_t at = FindPathEntry(path, folder);
    if (at == std::u16string_view::npos) return false;
    size_t keep = at;
    // The separator before the entry goes with it, unless it is the value's
    // very first character.
    if (at > 1 && path[at - 1] == u';') --keep;
    changed = std::u16string(path.substr(0, keep)) + std::u16string(path.substr(at + folder.size()));
    return true;
}

namespace {

constexpr const WCHAR* kEnvironmentKey = u"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const WCHAR* kPathValue = u"Path";
constexpr const WCHAR* kFolderFallback = u"C:\\Program Files\\Zuvo";
// The value is read into a buffer of this many characters, terminator
// included: a longer PATH is left as it is.
constexpr DWORD kPathChars = 2048;
constexpr UINT kBroadcastWaitMs = 2500;

std::u16string ProgramFolder() {
    WCHAR folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return kFolderFallback;
    return std::u16string(folder) + u"\\Zuvo";
}

class EnvironmentKey {
public:
    ~EnvironmentKey() {
        if (m_key) RegCloseKey(m_key);
    }
    // Opens the key and reads "Path"; false (logged) when either fails.
    bool Read(std::u16string& path) {
        LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_READ | KEY_WRITE, &m_key);
        if (rc != ERROR_SUCCESS) {
            m_key = nullptr;
            Log(u"The machine environment key cannot be opened (%d)", static_cast<int>(rc));
            return false;
        }
        WCHAR buffer[kPathChars] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        rc = RegQueryValueExW(m_key, kPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            Log(u"The machine PATH cannot be read (%d): left as it is", static_cast<int>(rc));
            return false;
        }
        size_t chars = size / sizeof(WCHAR);
        while (chars > 0 && buffer[chars - 1] == 0) --chars;
        path.assign(buffer, chars);
        return true;
    }
    void Write(const std::u16string& path) {
        const DWORD bytes = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
        LONG rc = RegSetValueExW(m_key, kPathValue, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 bytes);
        if (rc != ERROR_SUCCESS) Log(u"The machine PATH cannot be written (%d)", static_cast<int>(rc));
    }

private:
    HKEY m_key = nullptr;
};

void BroadcastEnvironmentChange() {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"Environment"), SMTO_BLOCK,
                             kBroadcastWaitMs, &result))
        Log(u"Failed to broadcast system message. Error code: [0x%x]", GetLastError());
}

}  // namespace
}  // namespace helper

extern "C" {

int RegisterZuvoPath() {
    const std::u16string folder = helper::ProgramFolder();
    helper::EnvironmentKey key;
    std::u16string path, changed;
    if (key.Read(path) && helper::AddPathEntry(path, folder, changed)) key.Write(changed);
    helper::BroadcastEnvironmentChange();
    return 0;
}

int UnRegisterZuvoPath() {
    const std::u16string folder = helper::ProgramFolder();
    helper::EnvironmentKey key;
    std::u16string path, changed;
    if (key.Read(path) && helper::RemovePathEntry(path, folder, changed)) key.Write(changed);
    helper::BroadcastEnvironmentChange();
    return 0;
}

}  // extern "C"
