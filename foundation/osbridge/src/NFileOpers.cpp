#include "NFileOpers.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "CBinaryFile.h"
#include "CRegProp.h"
#include "NPlatformGlobals.h"
#include "NStrOpers.h"
#include "NTimeMan.h"
#include "platform/FileApi.h"
#include "platform/MachineRoot.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace NPlatformGlobals {
WCHAR APP_PATH[MAX_PATH] = {};
WCHAR EXE_PATH[MAX_PATH] = {};
WCHAR INST_PATH[MAX_PATH] = {};
const WCHAR APP_NAME[] = u"Zuvo";
}  // namespace NPlatformGlobals

namespace {

// The data folder's name inside the common application-data folder.
constexpr const WCHAR* kDataFolder = u"Zuvo";
// The web browser's registry fallback.
constexpr const WCHAR* kBrowserKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

// The result buffers are per thread: callers on different threads cannot
// overwrite each other's text before it is copied.
thread_local WCHAR t_fullPath[MAX_PATH];
thread_local WCHAR t_fullExePath[MAX_PATH];
thread_local WCHAR t_userPath[MAX_PATH];
thread_local WCHAR t_combined[MAX_PATH];
thread_local WCHAR t_browser[MAX_PATH];

size_t Len(const WCHAR* s) { return zuvo::text::WLen(s); }

bool IsFolder(const WCHAR* path) {
    DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

WCHAR* CopyName(const WCHAR* name) {
    size_t n = Len(name);
    WCHAR* copy = new (std::nothrow) WCHAR[n + 1];
    if (copy) std::char_traits<char16_t>::copy(copy, name, n + 1);
    return copy;
}

// The names of the folder's entries that match (pattern joined to folder).
bool List(const std::u16string& pattern, std::vector<WIN32_FIND_DATAW>& found) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    do found.push_back(data);
    while (FindNextFileW(h, &data));
    FindClose(h);
    return true;
}

}  // namespace

namespace NFileOpers {

SFileNameList::SFileNameList(SFileNameList& other) : names(other.names), count(other.count) {
    other.names = nullptr;
    other.count = 0;
}

SFileNameList& SFileNameList::operator=(SFileNameList& other) {
    // The names are handed over, so that no name is deleted twice.
    if (this != &other) {
        Clear();
        names = other.names;
        count = other.count;
        other.names = nullptr;
        other.count = 0;
    }
    return *this;
}

SFileNameList::~SFileNameList() { Clear(); }

void SFileNameList::Clear() {
    if (names) {
        for (int i = 0; i < count; ++i) delete[] names[i];
        delete[] names;
    }
    names = nullptr;
    count = 0;
}

const WCHAR* GetInstallPath() {
    static std::once_flag once;
    std::call_once(once, [] {
        WCHAR common[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
        NStrOpers::StrCpySec(NPlatformGlobals::INST_PATH, MAX_PATH, common);
        AddPath(NPlatformGlobals::INST_PATH, kDataFolder);
    });
    // Checked at every call, not only the first: the folder lies in the
    // machine root, which a test may change, and may have been removed.
    if (!IsFolder(NPlatformGlobals::INST_PATH)) {
        // The known folder above it may be missing as well (a new machine root).
        WCHAR common[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, common);
        CreateDirectoryW(NPlatformGlobals::INST_PATH, nullptr);
    }
    return NPlatformGlobals::INST_PATH;
}

const WCHAR* GetInstallExecutablePath() {
    static std::once_flag once;
    std::call_once(once, [] {
        WCHAR path[MAX_PATH] = {};
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return;
        NStrOpers::StrCpySec(NPlatformGlobals::APP_PATH, MAX_PATH, path);
        std::u16string folder, name;
        zuvo::fs::SplitLast(path, folder, name);
        NStrOpers::StrCpySec(NPlatformGlobals::EXE_PATH, MAX_PATH, folder.c_str());
    });
    return NPlatformGlobals::EXE_PATH;
}

const WCHAR* GetFullPath(const WCHAR* name) {
    NStrOpers::StrCpySec(t_fullPath, MAX_PATH, GetInstallPath());
    AddPath(t_fullPath, name);
    return t_fullPath;
}

const WCHAR* GetUserFullPath(const WCHAR* name) {
    t_userPath[0] = 0;
    std::u16string_view relative = name ? std::u16string_view(name) : std::u16string_view();
    // Only names inside the folder: no drive, no leading separator, no "..".
    bool inside = relative.find(u':') == relative.npos &&
                  (relative.empty() || (relative[0] != u'\\' && relative[0] != u'/'));
    for (size_t start = 0; inside && start <= relative.size();) {
        size_t end = relative.find_first_of(u"\\/", start);
        if (end == relative.npos) end = relative.size();
        if (relative.substr(start, end - start) == u"..") inside = false;
        start = end + 1;
    }
    if (!inside) {
        SetLastError(ERROR_INVALID_NAME);
        return t_userPath;
    }
    // Made and checked by the one helper of the machine root, which reports
    // a refusal itself.
    std::string folder = zuvo::machine::UserFolder();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return t_userPath;
    }
    std::u16string path = zuvo::fs::ToWindowsPath(folder);
    if (!relative.empty()) {
        path += u'\\';
        path += relative;
    }
    if (path.size() + 1 > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return t_userPath;
    }
    std::char_traits<char16_t>::copy(t_userPath, path.c_str(), path.size() + 1);
    return t_userPath;
}

const WCHAR* GetFullExecutablePath(const WCHAR* name) {
    NStrOpers::StrCpySec(t_fullExePath, MAX_PATH, GetInstallExecutablePath());
    AddPath(t_fullExePath, name);
    return t_fullExePath;
}

const WCHAR* CombinePath(const WCHAR* folder, const WCHAR* file) {
    if (!PathCombineW(t_combined, folder, file)) t_combined[0] = 0;
    return t_combined;
}

void AddPath(WCHAR* path, const WCHAR* more) {
    if (!path || !more) return;
    size_t have = Len(path);
    bool endsWithSep = have && (path[have - 1] == u'\\' || path[have - 1] == u'/');
    bool startsWithSep = *more == u'\\' || *more == u'/';
    std::u16string joined(path, have);
    if (have && !endsWithSep && !startsWithSep) joined += u'\\';
    joined += (endsWithSep && startsWithSep) ? more + 1 : more;
    if (joined.size() + 1 > MAX_PATH) return;  // does not fit: left as it was
    std::char_traits<char16_t>::copy(path, joined.c_str(), joined.size() + 1);
}

void AddBackslash(WCHAR* path) {
    if (!path) return;
    size_t have = Len(path);
    if (have && path[have - 1] == u'\\') return;
    if (have + 2 > MAX_PATH) return;
    path[have] = u'\\';
    path[have + 1] = 0;
}

bool FileExists(const WCHAR* path) { return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool EraseFile(const WCHAR* path) {
    if (!FileExists(path)) return true;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path) != FALSE;
}

bool RenameFile(const WCHAR* from, const WCHAR* to) {
    if (!FileExists(from) || !to) return false;
    return MoveFileW(from, to) != FALSE;
}

bool CopyFileAndDelete(const WCHAR* from, const WCHAR* to) {
    if (!from || !to) return false;
    EraseFile(to);
    return MoveFileW(from, to) != FALSE;
}

bool CloneFile(const WCHAR* from, const WCHAR* to) {
    if (!from || !to) return false;
    return CopyFileW(from, to, FALSE) != FALSE;
}

bool CreateFolder(const WCHAR* path) {
    if (!path) return false;
    if (IsFolder(path)) return true;
    return CreateDirectoryW(path, nullptr) != FALSE;
}

bool FileExistsByMatch(const WCHAR* pattern, WCHAR** name) {
    if (!name || !pattern) return false;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    *name = CopyName(data.cFileName);
    return *name != nullptr;
}

int GetFolderFilesNum(const WCHAR* folder) {
    if (!folder) return 0;
    std::vector<WIN32_FIND_DATAW> found;
    std::u16string pattern = folder;
    pattern += u"\\*";
    if (!List(pattern, found)) return 0;
    int n = 0;
    for (const auto& f : found)
        if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    return n;
}

bool GetFolderFiles(const WCHAR* folder, SFileNameList* list) {
    if (!list || !folder) return false;
    std::vector<WIN32_FIND_DATAW> found;
    std::u16string pattern = folder;
    pattern += u"\\*";
    if (!List(pattern, found)) return false;
    int capacity = GetFolderFilesNum(folder);
    list->Clear();
    if (capacity <= 0) return false;
    list->names = new (std::nothrow) WCHAR*[static_cast<size_t>(capacity)]();
    if (!list->names) return false;
    for (const auto& f : found) {
        if (list->count >= capacity) break;
        if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (WCHAR* copy = CopyName(f.cFileName)) list->names[list->count++] = copy;
    }
    return list->count > 0;
}

bool GetFileData(const WCHAR* path, BYTE** data, DWORD* length) {
    if (!data || !length) return false;
    CBinaryFile file;
    if (!file.Create(path, EAccessRead, EOpenExisting, false)) return false;
    DWORD size = file.GetSize();
    BYTE* buffer = new (std::nothrow) BYTE[size ? size : 1];
    if (!buffer) return false;
    DWORD read = size ? file.Read(buffer, size) : 0;
    if (read != size) {
        delete[] buffer;
        return false;
    }
    *data = buffer;
    *length = read;
    return true;
}

bool GetFileSize(const WCHAR* path, DWORD* length) {
    if (!length) return false;
    CBinaryFile file;
    if (!file.Create(path, EAccessRead, EOpenExisting, false)) return false;
    *length = file.GetSize();
    return true;
}

bool GetFileDate(const WCHAR* path, WCHAR* buffer) {
    if (!buffer || !path) return false;
    SSysTime t;
    if (!NTimeMan::GetFileTime(path, t)) return false;
    // Fixed-width fields, so that no two times give one stamp (1/11 and 11/1).
    WCHAR text[64];
    ZuvoFormatW(text, 64, u"%02u%02u%04u%02u%02u%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
    std::char_traits<char16_t>::assign(buffer, 128, 0);
    size_t n = std::min<size_t>(Len(text), 128);
    std::char_traits<char16_t>::copy(buffer, text, n);
    return true;
}

bool DeleteFilesByMatch(const WCHAR* folder, const WCHAR* pattern) {
    if (!folder || !pattern) return false;
    std::u16string base = folder;
    if (base.empty() || base.back() != u'\\') base += u'\\';
    std::vector<WIN32_FIND_DATAW> found;
    if (!List(base + pattern, found)) return false;
    std::vector<std::u16string> paths;
    for (const auto& f : found) paths.push_back(base + f.cFileName);
    for (const auto& p : paths) DeleteFileW(p.c_str());
    return true;
}

const WCHAR* GetDefaultWebBrowser() {
    std::u16string probe = GetInstallPath();
    probe += u"/TestBrowser.html";
    if (!FileExists(probe.c_str())) {
        HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    WCHAR program[MAX_PATH] = {};
    if (reinterpret_cast<intptr_t>(FindExecutableW(probe.c_str(), nullptr, program)) > 32) {
        NStrOpers::StrCpySec(t_browser, MAX_PATH, program);
        return t_browser;
    }
    CRegProp machine(true);
    WCHAR fallback[MAX_PATH];
    if (machine.ReadS(kBrowserKey, nullptr, fallback, MAX_PATH, nullptr))
        NStrOpers::StrCpySec(t_browser, MAX_PATH, fallback);
    return t_browser;
}

namespace {

// The real path of an existing host path; empty when it cannot be had.
std::string RealPath(const std::string& host) {
    char resolved[PATH_MAX];
    return ::realpath(host.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A regular file inside the program's own folder, reached without a link:
// the one kind of file the browser is handed (the help pages shipped beside
// the program). "." and ".." are resolved before the folder is compared.
bool IsOwnProgramFile(const WCHAR* path, std::string& host) {
    std::string folder;
    if (!zuvo::fs::ToHostPath(path, host) || !zuvo::fs::ToHostPath(GetInstallExecutablePath(), folder)) return false;
    if (host.front() != '/' || host.size() <= folder.size() + 1 || host.compare(0, folder.size(), folder) != 0 ||
        host[folder.size()] != '/')
        return false;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // No link on the way either: the real path is the same file by the same
    // components below the folder's real path.
    const std::string realFolder = RealPath(folder);
    return !realFolder.empty() && RealPath(host) == realFolder + host.substr(folder.size());
}

}  // namespace

void RunLink(const WCHAR* url) {
    if (!url || !*url) return;
    if (!zuvo::fs::IsOpenableUrl(url)) {
        std::string host;
        if (std::u16string_view(url).find(u"://") != std::u16string_view::npos || !IsOwnProgramFile(url, host)) return;
        std::shared_ptr<zuvo::process::ChildProcess> opener;
        zuvo::fs::OpenFileWithOpener(zuvo::fs::ToWindowsPath(host).c_str(), nullptr, opener);
        return;
    }
    std::u16string browser = GetDefaultWebBrowser();
    std::u16string parameters = u"\"";
    parameters += url;
    parameters += u"\"";
    // The shell opens only http and https addresses, through an argument vector.
    ShellExecuteW(nullptr, u"", browser.c_str(), parameters.c_str(), u"", SW_SHOWNORMAL);
}

}  // namespace NFileOpers
