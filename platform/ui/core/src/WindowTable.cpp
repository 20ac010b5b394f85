// The user's table of top-level windows: a file in the user's folder of the
// machine root, mapped by every process of the user that owns or looks for
// windows. A lock on its first byte (an open-file-description lock, let go
// by the host when the holder dies) guards it between processes; a mutex
// guards it between the threads of one process, since such a lock is shared
// by every thread that uses the same descriptor.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unordered_map>

#include "CrossProcess.h"
#include "platform/FileLock.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace zuvo::ui::xproc {

// Defined with the listener: starts it (or points it at a new root); false
// when it cannot listen.
bool StartListener(const std::string& userFolder);
std::string UserFolder();

namespace {

// The table is shared memory of one host only: its fields are the host's
// own little-endian words.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t kMagic = 0x5457555Au;  // "ZUWT"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kCapacity = 2048;  // rows: top-level windows of the user at one time
constexpr uint32_t kFirstHandle = static_cast<uint32_t>(zuvo::msg::kSharedHandleBase);
constexpr uint32_t kLastHandle = 0x7FFFFFFCu;  // handles stay below 2^31
constexpr size_t kClassChars = 128;
constexpr size_t kTitleChars = 255;  // longer titles are stored cut

struct Header {
    uint32_t magic;
    uint32_t version;
    uint32_t capacity;
    uint32_t used;        // rows from 0 to here may be in use
    uint32_t nextHandle;  // the next handle to give out
    uint32_t zClock;      // raised windows take the next value: larger is nearer the top
    uint32_t generation;  // changed by every writer, so readers may keep what they read
    uint32_t reserved;
};
static_assert(sizeof(Header) == 32);

struct Row {
    uint32_t handle;  // 0: free
    uint32_t pid;
    uint32_t thread;
    uint32_t style;
    uint32_t exStyle;
    uint32_t owner;
    int32_t left, top, right, bottom;
    uint32_t z;
    uint32_t classLen;
    uint32_t titleLen;
    uint32_t reserved;
    uint64_t started;  // the owner process's start time, so a reused pid is not taken for it
    char16_t cls[kClassChars];
    char16_t title[kTitleChars + 1];
    uint32_t check;  // of everything above: a row that does not match is damaged
    uint32_t pad;
};
static_assert(sizeof(Row) == 840);

constexpr size_t kFileSize = sizeof(Header) + sizeof(Row) * kCapacity;

uint32_t Checksum(const Row& r) {
    // FNV-1a over the row's bytes before the check field.
    uint32_t h = 2166136261u;
    const auto* p = reinterpret_cast<const unsigned char*>(&r);
    for (size_t i = 0; i < offsetof(Row, check); ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Start time of a process (clock ticks since boot), 0 when it is gone.
uint64_t StartTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks and brackets: fields count from its last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    const char* p = text.c_str() + close + 1;
    for (int field = 3; field < 22 && *p; ++field) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
    }
    return std::strtoull(p, nullptr, 10);
}

uint64_t MyStart() {
    static const uint64_t start = StartTime(getpid());
    return start;
}

bool Alive(uint32_t pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

uint32_t Self() {
    static const uint32_t self = static_cast<uint32_t>(getpid());
    return self;
}

struct Table {
    std::mutex lock;
    std::string key;  // the ZUVO_ROOT the mapping belongs to
    bool tried = false;
    int fd = -1;
    unsigned char* base = nullptr;
    std::unordered_map<uint32_t, uint32_t> mine;  // this process's handles and their rows
    HWND front = nullptr;                         // this process's window last raised to the top
    // The rows as last read, topmost first, and the generation they are of.
    std::shared_ptr<const std::vector<WindowInfo>> snapshot;
    uint32_t snapshotGeneration = 0;
    // A write hold dropped rows that may be a live process's: their owners
    // are told when the hold ends (DroppedRows).
    bool dropped = false;

    Header& head() { return *reinterpret_cast<Header*>(base); }
    Row& row(uint32_t i) { return reinterpret_cast<Row*>(base + sizeof(Header))[i]; }

    void Close() {
        if (base) munmap(base, kFileSize);
        if (fd >= 0) close(fd);
        base = nullptr;
        fd = -1;
        mine.clear();
        front = nullptr;
        snapshot.reset();
    }
};

Table& T() {
    static auto* t = new Table;  // never destroyed: windows may go during exit
    return *t;
}

std::string RootKey() {
    const char* r = std::getenv("ZUVO_ROOT");
    return r ? r : "";
}

// Under T().lock: the mapping of the current root's table, opened on first
// use and again when the root changes; false when there is none.
bool Mapped(bool create) {
    Table& t = T();
    std::string key = RootKey();
    if (t.tried && t.key == key) return t.base != nullptr;
    std::string folder = UserFolder();
    if (folder.empty()) return false;
    std::string path = folder + "/windows";
    int fd = -1;
    if (create) {
        bool created = false;
        fd = zuvo::safeopen::OpenOrCreate(path, O_RDWR, 0600, {zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Self},
                                          created);
    } else {
        fd = zuvo::safeopen::OpenExisting(path, O_RDWR, {zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Self});
    }
    if (fd < 0) return false;  // try again next time: a reader may come before the first window
    struct stat st {};
    if (fstat(fd, &st) != 0 ||
        (static_cast<size_t>(st.st_size) < kFileSize && ftruncate(fd, static_cast<off_t>(kFileSize)) != 0)) {
        close(fd);
        return false;
    }
    void* base = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        close(fd);
        return false;
    }
    t.Close();
    t.key = key;
    t.tried = true;
    t.fd = fd;
    t.base = static_cast<unsigned char*>(base);
    return true;
}

bool RowValid(const Row& r);

// Tells every process of the user that rows went: the table's listeners
// watch the file's attributes and give back the rows they lost (Heal). The
// rows live in shared memory, whose writes the host reports to nobody.
void DroppedRows(int fd) { futimens(fd, nullptr); }

// Holds the table between processes for the scope (and the in-process mutex).
class Hold {
public:
    Hold(bool write, bool create = false) : m_guard(T().lock), m_write(write) {
        if (!Mapped(create)) return;
        if (!zuvo::kernel::LockFileRange(T().fd, write ? F_WRLCK : F_RDLCK, 0, 1, UINT64_MAX)) return;
        m_held = true;
        Header& h = T().head();
        if (h.magic == kMagic && h.version == kVersion && h.capacity == kCapacity && h.used <= kCapacity &&
            h.nextHandle >= kFirstHandle && h.nextHandle <= kLastHandle)
            return;
        if (!write) {
            m_empty = true;  // damaged or new: the next writer rebuilds it
            return;
        }
        // Rebuilt from the rows that are whole; a damaged row's owner writes
        // it again (Heal). Handles still written anywhere are not given out
        // again soon: the count goes on from the largest.
        uint32_t used = 0, maxHandle = 0, maxZ = 0;
        for (uint32_t i = 0; i < kCapacity; ++i) {
            Row& r = T().row(i);
            if (r.handle >= kFirstHandle && r.handle <= kLastHandle) maxHandle = std::max(maxHandle, r.handle);
            if (!RowValid(r)) {
                if (r.handle != 0 || r.check != 0) {
                    std::memset(&r, 0, sizeof r);
                    T().dropped = true;
                }
                continue;
            }
            used = i + 1;
            maxZ = std::max(maxZ, r.z);
        }
        std::memset(&h, 0, sizeof h);
        h.magic = kMagic;
        h.version = kVersion;
        h.capacity = kCapacity;
        h.used = used;
        h.nextHandle = maxHandle == 0 || maxHandle >= kLastHandle ? kFirstHandle : maxHandle + 4;
        h.zClock = maxZ;
        T().mine.clear();
        T().snapshot.reset();
    }
    ~Hold() {
        if (!m_held) return;
        if (m_write) std::atomic_ref<uint32_t>(T().head().generation).fetch_add(1, std::memory_order_release);
        zuvo::kernel::UnlockFileRange(T().fd, 0, 1);
        if (T().dropped) {
            T().dropped = false;
            DroppedRows(T().fd);
        }
    }
    bool ok() const { return m_held; }
    uint32_t used() const { return m_empty ? 0 : T().head().used; }

private:
    std::lock_guard<std::mutex> m_guard;
    bool m_write;
    bool m_held = false;
    bool m_empty = false;
};

bool RowValid(const Row& r) { return r.handle != 0 && r.check == Checksum(r); }

// What a reader checks of a row (the whole check is the writers' sweep):
// fields that could make it read outside the row or name no window.
bool RowPlausible(const Row& r) {
    return r.handle >= kFirstHandle && r.handle <= kLastHandle && r.pid != 0 && r.classLen <= kClassChars &&
           r.titleLen <= kTitleChars;
}

void Clear(Row& r) { std::memset(&r, 0, sizeof r); }

// Under a write hold: drops damaged rows and rows of processes that are gone
// (or whose pid now runs another program), and trims the used count.
void Sweep() {
    Table& t = T();
    Header& h = t.head();
    std::unordered_map<uint32_t, bool> live;
    for (uint32_t i = 0; i < h.used; ++i) {
        Row& r = t.row(i);
        if (r.handle == 0) continue;
        if (!RowValid(r)) {
            Clear(r);
            t.dropped = true;
            continue;
        }
        if (r.pid == Self()) continue;
        auto it = live.find(r.pid);
        if (it == live.end())
            it = live.emplace(r.pid, Alive(r.pid) && StartTime(static_cast<pid_t>(r.pid)) == r.started).first;
        if (!it->second) Clear(r);
    }
    while (h.used > 0 && t.row(h.used - 1).handle == 0) --h.used;
}

// Under a hold: the row of a handle, or null.
Row* FindRow(uint32_t handle, uint32_t used) {
    Table& t = T();
    auto it = t.mine.find(handle);
    if (it != t.mine.end() && it->second < used && t.row(it->second).handle == handle) return &t.row(it->second);
    for (uint32_t i = 0; i < used; ++i)
        if (t.row(i).handle == handle && RowValid(t.row(i))) return &t.row(i);
    return nullptr;
}

uint32_t HandleValue(HWND h) {
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    return v >= kFirstHandle && v <= kLastHandle ? static_cast<uint32_t>(v) : 0;
}

void CopyText(char16_t* dst, uint32_t& len, const std::u16string& src, size_t max) {
    len = static_cast<uint32_t>(std::min(src.size(), max));
    std::copy_n(src.data(), len, dst);
    std::fill(dst + len, dst + max, u'\0');
}

WindowInfo InfoOf(const Row& r) {
    WindowInfo i;
    i.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.handle));
    i.pid = r.pid;
    i.thread = r.thread;
    i.style = r.style;
    i.exStyle = r.exStyle;
    i.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.owner));
    i.rect = RECT{r.left, r.top, r.right, r.bottom};
    i.cls.assign(r.cls, std::min<size_t>(r.classLen, kClassChars));
    i.title.assign(r.title, std::min<size_t>(r.titleLen, kTitleChars));
    return i;
}

}  // namespace

uintptr_t Reserve() {
    std::string folder;
    {
        Hold hold(true, true);
        if (!hold.ok()) return 0;
        Table& t = T();
        Header& h = t.head();
        Sweep();
        uint32_t slot = kCapacity;
        for (uint32_t i = 0; i < kCapacity; ++i)
            if (t.row(i).handle == 0) {
                slot = i;
                break;
            }
        if (slot == kCapacity) return 0;  // full: the window stays this process's own
        // The next handle not in use; a handle comes round again only after
        // the whole shared range (2^28 handles) has been given out.
        uint32_t value = h.nextHandle;
        for (;;) {
            bool used = false;
            for (uint32_t i = 0; i < h.used && !used; ++i) used = t.row(i).handle == value;
            if (!used) break;
            value = value >= kLastHandle ? kFirstHandle : value + 4;
        }
        h.nextHandle = value >= kLastHandle ? kFirstHandle : value + 4;
        Row& r = t.row(slot);
        Clear(r);
        r.handle = value;
        r.pid = Self();
        r.thread = GetCurrentThreadId();
        r.started = MyStart();
        r.z = ++h.zClock;
        r.check = Checksum(r);
        if (slot >= h.used) h.used = slot + 1;
        t.mine[value] = slot;
        folder = UserFolder();
        if (!StartListener(folder)) {
            // Nobody could reach it: keep the window to this process.
            Clear(r);
            t.mine.erase(value);
            return 0;
        }
        return value;
    }
}

void Publish(HWND hwnd) {
    uint32_t value = HandleValue(hwnd);
    if (!value) return;
    WindowInfo w;
    bool front = false;
    {
        using namespace zuvo::ui::detail;
        Guard g(S().lock);
        Wnd* wnd = Find(hwnd);
        if (!wnd || wnd->parent || wnd->messageOnly) return;
        w.thread = wnd->thread;
        w.style = wnd->style;
        w.exStyle = wnd->exStyle;
        w.owner = wnd->owner;
        w.rect = ScreenRect(*wnd);
        w.cls = wnd->cls ? wnd->cls->name : u"";
        w.title = wnd->text;
        front = !S().topLevel.empty() && S().topLevel.front() == hwnd;
    }
    Hold hold(true);
    if (!hold.ok()) return;
    Table& t = T();
    Row* r = FindRow(value, hold.used());
    if (r && r->pid != Self()) return;  // the handle is another's now: this window stays unseen
    if (!r) {
        // The row went with a damaged table: the window takes it again.
        Header& h = t.head();
        for (uint32_t i = 0; i < kCapacity && !r; ++i)
            if (t.row(i).handle == 0) {
                r = &t.row(i);
                Clear(*r);
                r->handle = value;
                r->pid = Self();
                r->started = MyStart();
                r->z = ++h.zClock;
                if (i >= h.used) h.used = i + 1;
                t.mine[value] = i;
            }
        if (!r) return;
    }
    r->thread = w.thread;
    r->style = w.style;
    r->exStyle = w.exStyle;
    r->owner = HandleValue(w.owner);
    r->left = w.rect.left, r->top = w.rect.top, r->right = w.rect.right, r->bottom = w.rect.bottom;
    CopyText(r->cls, r->classLen, w.cls, kClassChars);
    CopyText(r->title, r->titleLen, w.title, kTitleChars);
    if (front && t.front != hwnd) {
        r->z = ++t.head().zClock;
        t.front = hwnd;
    }
    r->check = Checksum(*r);
}

void Heal() {
    using namespace zuvo::ui::detail;
    std::vector<HWND> mine;
    {
        Guard g(S().lock);
        for (HWND h : S().topLevel)
            if (HandleValue(h)) mine.push_back(h);
    }
    if (mine.empty()) return;
    std::vector<HWND> missing;
    {
        Hold hold(false);
        if (!hold.ok()) return;
        for (HWND h : mine) {
            Row* r = FindRow(HandleValue(h), hold.used());
            if (!r || r->pid != Self() || !RowValid(*r)) missing.push_back(h);
        }
    }
    for (HWND h : missing) Publish(h);
}

void Remove(HWND hwnd) {
    uint32_t value = HandleValue(hwnd);
    if (!value) return;
    Hold hold(true);
    if (!hold.ok()) return;
    Table& t = T();
    Row* r = FindRow(value, hold.used());
    if (r && r->pid == Self()) Clear(*r);
    t.mine.erase(value);
    if (t.front == hwnd) t.front = nullptr;
    Header& h = t.head();
    while (h.used > 0 && t.row(h.used - 1).handle == 0) --h.used;
}

bool Lookup(HWND hwnd, WindowInfo* out) {
    uint32_t value = HandleValue(hwnd);
    if (!value) return false;
    Row copy{};
    {
        Hold hold(false);
        if (!hold.ok()) return false;
        Row* r = FindRow(value, hold.used());
        if (!r) return false;
        copy = *r;
    }
    if (copy.pid == Self() || !Alive(copy.pid)) return false;
    if (out) *out = InfoOf(copy);
    return true;
}

bool IsForeign(HWND hwnd) { return Lookup(hwnd, nullptr); }

namespace {

// The rows, topmost first (the larger z was raised later; ties, none in a
// sound table, keep the rows' order), read again only when a writer has
// changed the table since.
std::shared_ptr<const std::vector<WindowInfo>> Snapshot() {
    {
        // A writer changes the generation last, as it lets go of the table:
        // while it is unchanged, the rows kept are the table's.
        std::lock_guard<std::mutex> g(T().lock);
        Table& t = T();
        if (t.snapshot && t.tried && t.key == RootKey() && t.base &&
            std::atomic_ref<uint32_t>(t.head().generation).load(std::memory_order_acquire) == t.snapshotGeneration)
            return t.snapshot;
    }
    Hold hold(false);
    if (!hold.ok()) return nullptr;
    Table& t = T();
    const uint32_t generation = t.head().generation;
    if (t.snapshot && t.snapshotGeneration == generation && hold.used() != 0) return t.snapshot;
    std::vector<std::pair<uint32_t, uint32_t>> order;  // z, row
    for (uint32_t i = 0; i < hold.used(); ++i)
        if (RowPlausible(t.row(i))) order.emplace_back(t.row(i).z, i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto rows = std::make_shared<std::vector<WindowInfo>>();
    rows->reserve(order.size());
    for (auto& [z, i] : order) rows->push_back(InfoOf(t.row(i)));
    t.snapshot = rows;
    t.snapshotGeneration = generation;
    return rows;
}

}  // namespace

void ForEachTop(const std::function<bool(const WindowInfo&)>& visit) {
    using namespace zuvo::ui::detail;
    auto rows = Snapshot();
    std::vector<WindowInfo> local;
    {
        Guard g(S().lock);
        for (HWND h : S().topLevel) {
            Wnd* w = Find(h);
            if (!w || w->messageOnly) continue;
            WindowInfo i;
            i.hwnd = h;
            i.pid = Self();
            i.thread = w->thread;
            i.style = w->style;
            i.exStyle = w->exStyle;
            i.owner = w->owner;
            i.rect = ScreenRect(*w);
            i.cls = w->cls ? w->cls->name : u"";
            i.title = w->text;
            local.push_back(std::move(i));
        }
    }
    size_t nextLocal = 0;
    if (rows) {
        for (const WindowInfo& r : *rows) {
            if (r.pid == Self()) {
                // This process's windows take the places of its rows, in its own order.
                if (nextLocal < local.size() && !visit(local[nextLocal++])) return;
                continue;
            }
            if (!visit(r)) return;
        }
    }
    for (; nextLocal < local.size(); ++nextLocal)
        if (!visit(local[nextLocal])) return;
}

std::vector<WindowInfo> TopLevel() {
    std::vector<WindowInfo> out;
    // Each other process is asked once whether it still runs.
    std::unordered_map<uint32_t, bool> live;
    ForEachTop([&](const WindowInfo& w) {
        if (w.pid != Self()) {
            auto it = live.find(w.pid);
            if (it == live.end()) it = live.emplace(w.pid, Alive(w.pid)).first;
            if (!it->second) return true;
        }
        out.push_back(w);
        return true;
    });
    return out;
}

bool Runs(DWORD pid) { return pid == Self() || Alive(pid); }

bool PostTarget(HWND hwnd, DWORD* pid) {
    uint32_t value = HandleValue(hwnd);
    if (!value) return false;
    auto rows = Snapshot();
    if (!rows) return false;
    for (const WindowInfo& r : *rows)
        if (r.hwnd == hwnd) {
            if (r.pid == Self()) return false;
            *pid = r.pid;
            return true;
        }
    return false;
}

}  // namespace zuvo::ui::xproc
