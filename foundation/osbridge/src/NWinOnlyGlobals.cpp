#include "NWinOnlyGlobals.h"

#include <string>

#include "NFileOpers.h"
#include "NWinOnlySharedGlobals.h"
#include "platform/Clipboard.h"
#include "platform/FileApi.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace {

// Folders below a driver store deeper than this are not walked: a link that
// loops back would otherwise never end.
constexpr int kMaxStoreDepth = 32;

std::u16string Join(const std::u16string& folder, const WCHAR* name) {
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    return path + name;
}

bool IsDots(const WCHAR* name) {
    std::u16string_view n(name);
    return n == u"." || n == u"..";
}

template <typename Fn>
void ForEachEntry(const std::u16string& folder, Fn fn) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Join(folder, u"*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (!IsDots(data.cFileName)) fn(data);
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

// The process's current folder is never changed: the walk uses full paths,
// so it may run beside code that depends on the current folder.
void WalkStore(const std::u16string& folder, std::vector<CZuvoString>& list, int depth) {
    list.emplace_back(folder.c_str());
    if (depth >= kMaxStoreDepth) return;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
        std::u16string path = Join(folder, data.cFileName);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) WalkStore(path, list, depth + 1);
        else list.emplace_back(path.c_str());
    });
}

std::u16string Replace(std::u16string s, char16_t from, char16_t to) {
    for (char16_t& c : s)
        if (c == from) c = to;
    return s;
}

}  // namespace

namespace NWinOnlyGlobals {

CZuvoString PostToReportFolder(const WCHAR* path) {
    if (!path) return CZuvoString();
    std::u16string reports = NFileOpers::GetFullPath(u"Reports");
    NFileOpers::CreateFolder(reports.c_str());

    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    WCHAR date[128] = {};
    WCHAR time[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);

    std::u16string folder, name;
    zuvo::fs::SplitLast(path, folder, name);
    size_t dot = name.rfind(u'.');
    std::u16string base = dot == std::u16string::npos ? name : name.substr(0, dot);
    std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
    std::u16string newName = base + u" " + Replace(date, u'/', u'.') + u" " + Replace(time, u':', u'.') + extension;

    CZuvoString target(NFileOpers::CombinePath(reports.c_str(), newName.c_str()));
    NFileOpers::RenameFile(path, target);
    return target;
}

void CollectDriverDump(std::vector<CZuvoString>& list) {
    WCHAR windows[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows) != S_OK) return;
    std::u16string folder = Join(windows, u"MiniDump");
    ForEachEntry(folder,
                 [&](const WIN32_FIND_DATAW& data) { list.emplace_back(Join(folder, data.cFileName).c_str()); });
}

void CollectDrvStore(const WCHAR* folder, std::vector<CZuvoString>& list) {
    if (!folder || !*folder) return;
    WalkStore(folder, list, 0);
}

}  // namespace NWinOnlyGlobals

namespace NWinOnlySharedGlobals {

void CopyTextToClipBoard(const WCHAR* text) {
    if (!text) return;
    // No application object owns a main window here: the clipboard is opened
    // for no window.
    if (!OpenClipboard(nullptr)) return;
    if (EmptyClipboard()) {
        size_t chars = zuvo::text::WLen(text) + 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, chars * sizeof(WCHAR));
        if (block) {
            if (auto* p = static_cast<WCHAR*>(GlobalLock(block))) {
                std::char_traits<char16_t>::copy(p, text, chars);
                GlobalUnlock(block);
                if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
            } else {
                GlobalFree(block);
            }
        }
    }
    CloseClipboard();
}

}  // namespace NWinOnlySharedGlobals
