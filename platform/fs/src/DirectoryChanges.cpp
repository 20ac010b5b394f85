#include "platform/DirectoryChanges.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/KernelObject.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

// A pending read looks this often whether its folder's handle was closed.
constexpr int kHandleCheckMs = 200;
// Bounds of a subtree watch, so that a huge tree cannot exhaust the watches.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxFolders = 8192;

struct Change {
    DWORD action;
    std::string name;  // relative to the watched folder, '/' separated
    uint32_t cookie = 0;
};

class Watch {
public:
    Watch(std::weak_ptr<zuvo::kernel::Object> owner, bool subtree, DWORD filter)
        : m_owner(std::move(owner)), m_subtree(subtree), m_filter(filter) {}
    ~Watch() {
        if (m_fd >= 0) close(m_fd);
    }

    // Starts watching the folder open on `dirFd`; false with the last error.
    bool Start(int dirFd) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
        char target[PATH_MAX];
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        target[n] = 0;
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        m_root = target;
        struct stat st;
        if (fstat(dirFd, &st) == 0) {
            m_rootDev = st.st_dev;
            m_rootIno = st.st_ino;
        }
        if (!Add("", 0)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }

    bool Expired() const { return m_owner.expired(); }
    std::mutex& Lock() { return m_lock; }
    bool& Pending() { return m_pending; }

    // Waits for changes (or the folder's end) and packs them into `buffer`;
    // returns the Windows error of the read and the bytes filled.
    DWORD Read(BYTE* buffer, DWORD length, DWORD filter, DWORD& filled) {
        filled = 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_filter = filter;
                Collect();
                if (m_overflow) {
                    m_overflow = false;
                    m_queue.clear();
                    return ERROR_NOTIFY_ENUM_DIR;
                }
                if (!m_queue.empty()) return Pack(buffer, length, filled);
                if (m_rootGone || RootRemoved()) return ERROR_ACCESS_DENIED;
            }
            if (Expired()) return ERROR_OPERATION_ABORTED;
            pollfd p{m_fd, POLLIN, 0};
            poll(&p, 1, kHandleCheckMs);
        }
    }

private:
    // The host tells a watch that its folder went only once the last open
    // descriptor of it is closed (the folder's handle holds one), so the
    // folder's name is looked at as well.
    bool RootRemoved() const {
        struct stat st;
        if (stat(m_root.c_str(), &st) != 0) return true;
        return m_rootIno != 0 && (st.st_ino != m_rootIno || st.st_dev != m_rootDev);
    }

    uint32_t Mask() const {
        uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                        IN_MODIFY | IN_ATTRIB | IN_EXCL_UNLINK | IN_ONLYDIR;
        if (m_filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
        return mask;
    }

    // Watches a folder (relative name) and, for a subtree watch, the folders below it.
    bool Add(const std::string& rel, int depth) {
        if (m_folders.size() >= kMaxFolders) return false;
        std::string path = rel.empty() ? m_root : m_root + "/" + rel;
        int wd = inotify_add_watch(m_fd, path.c_str(), Mask());
        if (wd < 0) return false;
        if (rel.empty()) m_rootWd = wd;
        m_folders[wd] = rel;
        if (!m_subtree || depth >= kMaxDepth) return true;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                if (e->d_type != DT_DIR || !std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
                Add(rel.empty() ? e->d_name : rel + "/" + e->d_name, depth + 1);
            }
            closedir(d);
        }
        return true;
    }

    void Push(DWORD action, const std::string& name, uint32_t cookie = 0) {
        // Repeated writes to one file are one change, as Windows reports them.
        if (action == FILE_ACTION_MODIFIED && !m_queue.empty() && m_queue.back().action == action &&
            m_queue.back().name == name)
            return;
        m_queue.push_back({action, name, cookie});
    }

    // Moves the pending inotify events into the queue of changes.
    void Collect() {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0) break;
            for (char* p = buf; p < buf + n;) {
                auto* ev = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + ev->len;
                Translate(*ev);
            }
        }
    }

    void Translate(const inotify_event& ev) {
        if (ev.mask & IN_Q_OVERFLOW) {
            m_overflow = true;
            return;
        }
        auto folder = m_folders.find(ev.wd);
        if (folder == m_folders.end()) return;
        if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            if (ev.wd == m_rootWd && (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) m_rootGone = true;
            if (ev.mask & IN_IGNORED) m_folders.erase(folder);
            return;
        }
        if (!ev.len) return;
        std::string name = folder->second.empty() ? std::string(ev.name) : folder->second + "/" + ev.name;
        bool isDir = (ev.mask & IN_ISDIR) != 0;
        bool nameChanges = (m_filter & (isDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
        if (ev.mask & IN_CREATE) {
            if (isDir && m_subtree) Add(name, Depth(name));
            if (nameChanges) Push(FILE_ACTION_ADDED, name);
        } else if (ev.mask & IN_DELETE) {
            if (nameChanges) Push(FILE_ACTION_REMOVED, name);
        } else if (ev.mask & IN_MOVED_FROM) {
            if (nameChanges) Push(FILE_ACTION_RENAMED_OLD_NAME, name, ev.cookie);
            m_lastMoveFrom = name;
            m_lastCookie = ev.cookie;
        } else if (ev.mask & IN_MOVED_TO) {
            bool paired = m_lastCookie != 0 && m_lastCookie == ev.cookie;
            if (isDir && m_subtree) {
                if (paired) Rename(m_lastMoveFrom, name);
                else Add(name, Depth(name));
            }
            if (nameChanges) Push(paired ? FILE_ACTION_RENAMED_NEW_NAME : FILE_ACTION_ADDED, name);
            m_lastCookie = 0;
        } else if (ev.mask & IN_MODIFY) {
            if (m_filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) Push(FILE_ACTION_MODIFIED, name);
        } else if (ev.mask & IN_ATTRIB) {
            if (m_filter &
                (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_LAST_WRITE))
                Push(FILE_ACTION_MODIFIED, name);
        } else if (ev.mask & IN_ACCESS) {
            if (m_filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) Push(FILE_ACTION_MODIFIED, name);
        }
    }

    static int Depth(const std::string& rel) {
        int depth = 1;
        for (char c : rel) depth += c == '/';
        return depth;
    }

    // A watched folder moved within the tree keeps its watches under the new name.
    void Rename(const std::string& from, const std::string& to) {
        for (auto& [wd, rel] : m_folders)
            if (rel == from || rel.compare(0, from.size() + 1, from + "/") == 0) rel = to + rel.substr(from.size());
    }

    // Packs queued changes into records: as many as fit; the rest stay
    // queued for the next read. A buffer too small for the first one loses
    // the queue (ERROR_NOTIFY_ENUM_DIR: the caller lists the folder again).
    DWORD Pack(BYTE* buffer, DWORD length, DWORD& filled) {
        // A rename whose new name never came (moved out of the tree) is a removal.
        for (size_t i = 0; i < m_queue.size(); ++i)
            if (m_queue[i].action == FILE_ACTION_RENAMED_OLD_NAME &&
                (i + 1 == m_queue.size() || m_queue[i + 1].action != FILE_ACTION_RENAMED_NEW_NAME) &&
                m_lastCookie != m_queue[i].cookie)
                m_queue[i].action = FILE_ACTION_REMOVED;
        DWORD at = 0;
        FILE_NOTIFY_INFORMATION* last = nullptr;
        while (!m_queue.empty()) {
            const Change& c = m_queue.front();
            std::u16string name = zuvo::text::FromUtf8(c.name);
            for (auto& ch : name)
                if (ch == u'/') ch = u'\\';
            size_t bytes = name.size() * sizeof(WCHAR);
            size_t record = (offsetof(FILE_NOTIFY_INFORMATION, FileName) + bytes + 3) & ~size_t{3};
            if (at + record > length) break;
            auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(buffer + at);
            info->NextEntryOffset = 0;
            info->Action = c.action;
            info->FileNameLength = static_cast<DWORD>(bytes);
            std::memcpy(info->FileName, name.data(), bytes);
            if (last)
                last->NextEntryOffset = static_cast<DWORD>(reinterpret_cast<BYTE*>(info) -
                                                           reinterpret_cast<BYTE*>(last));
            last = info;
            at += static_cast<DWORD>(record);
            m_queue.pop_front();
        }
        if (!last) {
            m_queue.clear();
            return ERROR_NOTIFY_ENUM_DIR;
        }
        filled = at;
        return ERROR_SUCCESS;
    }

    std::weak_ptr<zuvo::kernel::Object> m_owner;
    bool m_subtree;
    DWORD m_filter;
    int m_fd = -1;
    std::string m_root;
    int m_rootWd = -1;
    dev_t m_rootDev = 0;
    ino_t m_rootIno = 0;
    std::map<int, std::string> m_folders;  // watch descriptor -> relative name
    std::deque<Change> m_queue;
    std::string m_lastMoveFrom;
    uint32_t m_lastCookie = 0;
    bool m_overflow = false;
    bool m_rootGone = false;
    bool m_pending = false;
    std::mutex m_lock;
};

// The watches of open folder handles, by their object.
std::mutex g_watchesLock;
std::map<zuvo::kernel::Object*, std::shared_ptr<Watch>> g_watches;

std::shared_ptr<Watch> WatchOf(HANDLE folder, BOOL subtree, DWORD filter) {
    int fd = zuvo::fs::DirectoryFd(folder);
    if (fd < 0) return nullptr;
    zuvo::kernel::ObjectPtr object = zuvo::kernel::Lookup(folder);
    if (!object) return nullptr;
    std::lock_guard<std::mutex> guard(g_watchesLock);
    for (auto it = g_watches.begin(); it != g_watches.end();)
        it = it->second->Expired() ? g_watches.erase(it) : std::next(it);
    auto& watch = g_watches[object.get()];
    if (!watch) {
        auto fresh = std::make_shared<Watch>(object, subtree != FALSE, filter);
        if (!fresh->Start(fd)) {
            g_watches.erase(object.get());
            return nullptr;
        }
        watch = fresh;
    }
    return watch;
}

}  // namespace

BOOL ReadDirectoryChangesW(HANDLE folder, LPVOID buffer, DWORD length, BOOL subtree, DWORD filter, LPDWORD returned,
                           LPOVERLAPPED overlapped, LPOVERLAPPED_COMPLETION_ROUTINE completion) {
    if (!buffer || length == 0 || filter == 0 || completion || (!overlapped && !returned)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (reinterpret_cast<uintptr_t>(buffer) % alignof(DWORD) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Watch> watch = WatchOf(folder, subtree, filter);
    if (!watch) return FALSE;
    auto* bytes = static_cast<BYTE*>(buffer);
    if (!overlapped) {
        DWORD filled = 0;
        DWORD error = watch->Read(bytes, length, filter, filled);
        *returned = filled;
        if (error == ERROR_SUCCESS) return TRUE;
        SetLastError(error);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(watch->Lock());
        if (watch->Pending()) {
            SetLastError(ERROR_INVALID_PARAMETER);  // one read at a time per folder handle
            return FALSE;
        }
        watch->Pending() = true;
    }
    if (returned) *returned = 0;
    overlapped->InternalHigh = 0;
    __atomic_store_n(&overlapped->Internal, ULONG_PTR{STATUS_PENDING}, __ATOMIC_RELEASE);
    HANDLE event = overlapped->hEvent;
    if (event) ResetEvent(event);
    std::thread([watch, bytes, length, filter, overlapped, event] {
        DWORD filled = 0;
        DWORD error = watch->Read(bytes, length, filter, filled);
        if (error == ERROR_NOTIFY_ENUM_DIR) error = ERROR_SUCCESS;  // completes with 0 bytes
        {
            std::lock_guard<std::mutex> guard(watch->Lock());
            watch->Pending() = false;
        }
        overlapped->InternalHigh = filled;
        __atomic_store_n(&overlapped->Internal, ULONG_PTR{error}, __ATOMIC_RELEASE);
        if (event) SetEvent(event);
    }).detach();
    return TRUE;
}
