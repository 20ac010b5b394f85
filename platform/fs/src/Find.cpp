// FindFirstFileW/FindNextFileW: a snapshot of the matching entries, taken
// when the search starts, in ASCII-case-insensitive name order.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileApi.h"
#include "platform/KernelObject.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

using zuvo::text::FoldLower;

// Only the latest '*' is remembered: on a mismatch it swallows one more character and matching
// resumes just after it. With "a*bc" and "abbc" the star first takes nothing, 'c' fails against
// the second 'b', and the retry from index 2 succeeds.
bool Match(std::u16string_view pattern, std::u16string_view name) {
    // Iterative wildcard match with one back-tracking point for '*'.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldLower(pattern[p]) == FoldLower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Pattern left over here still needs a character, so "a?" does not match "a".
    return p == pattern.size();
}

// Match alone would refuse "*.*" for a name without a dot, hence the shortcut; "makefile.*"
// against "makefile" fails at first and is then retried as "makefile".
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*" || pattern == u"*.*") return true;
    if (Match(pattern, name)) return true;
    // "x.*" also names "x", which has no extension at all.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" && name.find(u'.') == name.npos)
        return Match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

class FindObject : public zuvo::kernel::Object {
public:
    DWORD TryAcquire() override { return WAIT_OBJECT_0; }
    bool IsSignalled() override { return true; }
    std::vector<WIN32_FIND_DATAW> entries;
    // Index of the entry FindNextFileW returns next; FindFirstFileW sets it to 1 because it hands
    // out entry 0 itself.
    size_t next = 0;
};

FILETIME FoundFileTime(const timespec& ts) {
    ULONGLONG t = zuvo::timeconv::UnixToFileTime(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

}  // namespace

// Wildcards count only in the last path component; the folder part is mapped as an ordinary path.
// The folder is read to its end and closed before a handle is made, so FindNextFileW needs no open
// directory.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string folder, namePattern;
    zuvo::fs::SplitLast(pattern, folder, namePattern);
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "C:" alone is the drive's root; an empty folder the working folder.
    if (folder.size() == 2 && folder[1] == u':') folder += u'\\';
    std::string host;
    if (!zuvo::fs::ToHostPath(folder.empty() ? u"." : folder.c_str(), host)) return INVALID_HANDLE_VALUE;
    DIR* d = opendir(host.c_str());
    if (!d) {
        SetLastError(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND : ZuvoErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    while (dirent* e = readdir(d)) {
        // A rewrite being written is not yet a file of the folder; a
        // leftover whose writer died is listed, so that it can be removed.
        if (zuvo::fs::IsRewriteTemporary(e->d_name) && !zuvo::fs::IsStaleTemporary(host, e->d_name)) continue;
        std::u16string name = zuvo::text::FromUtf8(e->d_name);
        // The bound leaves room for the terminator copied into cFileName: at most MAX_PATH - 1
        // units plus one.
        if (name.size() >= MAX_PATH || !MatchesPattern(namePattern, name)) continue;
        struct stat st;
        std::string full = host + "/" + e->d_name;
        // stat follows links, so a link shows its target's attributes and size; a dangling link,
        // or an entry deleted since readdir, is left out.
        if (stat(full.c_str(), &st) != 0) continue;
        WIN32_FIND_DATAW w{};
        w.dwFileAttributes = S_ISDIR(st.st_mode)      ? FILE_ATTRIBUTE_DIRECTORY
                             : (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL
                                                      : FILE_ATTRIBUTE_READONLY;
        // No birth time is read; the earlier of the change and modification times stands in,
        // compared by whole seconds.
        w.ftCreationTime = FoundFileTime(st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim);
        w.ftLastAccessTime = FoundFileTime(st.st_atim);
        w.ftLastWriteTime = FoundFileTime(st.st_mtim);
        ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
        // A size of 5 GiB, 0x140000000, becomes high 1 and low 0x40000000.
        w.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        w.nFileSizeLow = static_cast<DWORD>(size);
        std::char_traits<char16_t>::copy(w.cFileName, name.c_str(), name.size() + 1);
        find->entries.push_back(w);
    }
    closedir(d);
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Order: ASCII-case-insensitive by name, then by exact code units.
    std::sort(find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        int c = zuvo::text::CompareNoCase(a.cFileName, b.cFileName);
        // Names differing only in case can coexist in a host folder; this tie-break keeps their
        // order independent of readdir.
        return c != 0 ? c < 0 : std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
    });
    *data = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return zuvo::kernel::Insert(std::move(find));
}

// Works on the snapshot alone, so later changes to the folder do not appear. At the end `data` is
// left untouched and further calls keep failing the same way.
BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) {
    auto find = std::dynamic_pointer_cast<FindObject>(zuvo::kernel::Lookup(h));
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

// The type check keeps this call from closing a handle to some other kind of object.
BOOL FindClose(HANDLE h) {
    auto find = std::dynamic_pointer_cast<FindObject>(zuvo::kernel::Lookup(h));
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(h);
}
