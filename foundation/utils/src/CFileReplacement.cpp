#include "CFileReplacement.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Sync.h"
#include "platform/Format.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/WinError.h"

namespace {

// A name taken by a replacement that was cut short is skipped; after this
// many taken names the save gives up.
constexpr int kTemporaryAttempts = 16;

std::atomic<unsigned> g_sequence{0};

// A plain copy this old is no longer being parsed by anyone.
constexpr ULONGLONG kPlainCopyAgeTicks = 60ull * 10000000ull;

std::u16string FolderOf(const std::u16string& path) {
    size_t at = path.find_last_of(u"\\/");
    return at == std::u16string::npos ? std::u16string(u".") : path.substr(0, at);
}

// "<anything>.enc-<pid>-<sequence>": the process id, or 0 for another name.
long ReplacementWriter(std::u16string_view name) {
    size_t at = name.rfind(u".enc-");
    if (at == std::u16string_view::npos) return 0;
    std::u16string_view rest = name.substr(at + 5);
    size_t dash = rest.find(u'-');
    if (dash == 0 || dash == std::u16string_view::npos || dash + 1 == rest.size()) return 0;
    long pid = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i == dash) continue;
        if (rest[i] < u'0' || rest[i] > u'9') return 0;
        if (i < dash && pid < 100000000) pid = pid * 10 + (rest[i] - u'0');
    }
    return pid;
}

bool EndsWithNoCase(std::u16string_view name, std::u16string_view end) {
    if (name.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        char16_t a = name[name.size() - end.size() + i], b = end[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

void CFileReplacement::SweepLeftovers(const WCHAR* path, bool plainCopies) {
    if (!path || !*path) return;
    static auto* lock = new std::mutex;  // never destroyed: saves may run during exit
    static auto* swept = new std::set<std::u16string>;
    std::u16string folder = FolderOf(path);
    {
        std::lock_guard<std::mutex> g(*lock);
        if (!swept->insert(folder + (plainCopies ? u"|p" : u"|r")).second) return;
    }
    std::u16string pattern = folder + u"\\*.enc*";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    FILETIME nowFt;
    GetSystemTimeAsFileTime(&nowFt);
    const ULONGLONG now = (static_cast<ULONGLONG>(nowFt.dwHighDateTime) << 32) | nowFt.dwLowDateTime;
    std::vector<std::u16string> stale;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::u16string_view name(data.cFileName);
        long writer = ReplacementWriter(name);
        if (writer > 0 && !zuvo::fs::ProcessAlive(writer)) {
            stale.emplace_back(name);
        } else if (plainCopies && EndsWithNoCase(name, u".inf.enc")) {
            ULONGLONG written = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime;
            if (now > written && now - written > kPlainCopyAgeTicks) stale.emplace_back(name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    DWORD saved = GetLastError();
    for (const auto& name : stale) DeleteFileW((folder + u"\\" + name).c_str());
    SetLastError(saved);
}

CFileReplacement::CFileReplacement(const WCHAR* target, DWORD attributes) : m_handle(INVALID_HANDLE_VALUE) {
    if (!target || !*target) return;
    SweepLeftovers(target, false);
    m_target = target;
    for (int attempt = 0; attempt < kTemporaryAttempts && m_handle == INVALID_HANDLE_VALUE; ++attempt) {
        // Beside the target (one folder, so the move is one step), named
        // after it, this process and a sequence number.
        m_temp = m_target + ZuvoStrFormatW(u".enc-%lu-%lu", GetCurrentProcessId(), static_cast<DWORD>(++g_sequence));
        m_handle = CreateFileW(m_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (m_handle == INVALID_HANDLE_VALUE) m_temp.clear();
}

CFileReplacement::~CFileReplacement() { Abandon(); }

bool CFileReplacement::IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }

bool CFileReplacement::Write(const void* data, size_t length) {
    if (!IsValid() || m_failed) return false;
    const auto* p = static_cast<const BYTE*>(data);
    while (length > 0) {
        DWORD part = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(m_handle, p, part, &written, nullptr) || written != part) {
            m_failed = true;
            return false;
        }
        p += part;
        length -= part;
    }
    return true;
}

bool CFileReplacement::Commit() {
    if (!IsValid() || m_failed) return false;
    bool flushed = FlushFileBuffers(m_handle) != FALSE;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!flushed ||
        !MoveFileExW(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    m_temp.clear();
    return true;
}

void CFileReplacement::Abandon() {
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (!m_temp.empty()) {
        DWORD saved = GetLastError();
        DeleteFileW(m_temp.c_str());
        SetLastError(saved);
        m_temp.clear();
    }
}
