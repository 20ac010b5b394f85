#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "NamedObject.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"

namespace {

constexpr uint64_t kViewAlignment = 65536;  // the allocation granularity callers align offsets to

// A section: a file of the run folder (named) or an anonymous memory file.
// The descriptor carries the presence lock of a named section, so the
// section lives while this object does.
class SectionObject : public zuvo::kernel::Object {
public:
    SectionObject(int fd, uint64_t size, DWORD protect, std::string path = {})
        : m_fd(fd), m_size(size), m_protect(protect), m_path(std::move(path)) {}
    ~SectionObject() override { zuvo::kernel::named::ClosePresence(m_fd, m_path); }
    // A section is not a thing to wait on.
    DWORD TryAcquire() override {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    bool IsSignalled() override { return false; }

    int Fd() const { return m_fd; }
    uint64_t Size() const { return m_size; }
    DWORD Protect() const { return m_protect; }

private:
    int m_fd;
    uint64_t m_size;
    DWORD m_protect;
    std::string m_path;
};

struct View {
    size_t length;
    std::shared_ptr<SectionObject> section;
};

std::mutex g_viewsLock;
std::map<const void*, View>& Views() {
    static auto* views = new std::map<const void*, View>;  // never destroyed: views may outlive static teardown
    return *views;
}

bool ProtectionOk(DWORD protect) {
    DWORD page = protect & 0xFFu;
    return page == PAGE_READONLY || page == PAGE_READWRITE || page == PAGE_WRITECOPY;
}

std::shared_ptr<SectionObject> OpenNamed(LPCWSTR name, bool create, uint64_t size, DWORD protect, bool& existed) {
    if (!zuvo::kernel::named::NameFits(name)) return nullptr;
    std::string path = zuvo::machine::NamedObjectPath("section", name);
    uint64_t actual = size;
    // Only its maker (and root) may write a section's file, so nobody else
    // can cut it short under a view (a view past the end of its file kills
    // the process); others map it read-only. A member's section is never
    // mapped by root or the root's owner, nor by another member.
    zuvo::kernel::named::Rules rules;
    rules.owner = zuvo::safeopen::Owner::Trusted;
    rules.mode = 0640;
    rules.readOnlyFallback = true;
    int fd = zuvo::kernel::named::OpenPresence(
        path, create, existed,
        [&](int fd, bool fresh) {
            if (fresh) {
                // A leftover file of an earlier life holds nothing of this one:
                // cutting it to nothing and growing it again zero-fills it.
                if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
                    SetLastError(errno == EFBIG || errno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY
                                                                   : ZuvoErrorFromErrno(errno));
                    return false;
                }
                return true;
            }
            struct stat st {};
            if (fstat(fd, &st) != 0) {
                SetLastError(ZuvoErrorFromErrno(errno));
                return false;
            }
            actual = static_cast<uint64_t>(st.st_size);
            return true;
        },
        rules);
    if (fd < 0) return nullptr;
    if ((protect & 0xFFu) == PAGE_READWRITE && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        // Another user's section: this process may only read it.
        zuvo::kernel::named::ClosePresence(fd, path);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return std::make_shared<SectionObject>(fd, actual, protect, path);
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maxSizeHigh, DWORD maxSizeLow,
                          LPCWSTR name) {
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    uint64_t size = (static_cast<uint64_t>(maxSizeHigh) << 32) | maxSizeLow;
    if (!ProtectionOk(protect) || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<SectionObject> section;
    bool existed = false;
    if (name && *name) {
        section = OpenNamed(name, true, size, protect, existed);
        if (!section) return nullptr;
    } else {
        int fd = memfd_create("zuvo-section", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            DWORD err = errno == EFBIG || errno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY : ZuvoErrorFromErrno(errno);
            if (fd >= 0) close(fd);
            SetLastError(err);
            return nullptr;
        }
        section = std::make_shared<SectionObject>(fd, size, protect);
    }
    HANDLE h = zuvo::kernel::Insert(std::move(section));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenFileMappingW(DWORD access, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle's rights follow the access asked for: a read-only opener
    // cannot map a writable view.
    bool write = (access & FILE_MAP_WRITE) != 0;
    DWORD protect = write ? PAGE_READWRITE : ((access & FILE_MAP_COPY) ? PAGE_WRITECOPY : PAGE_READONLY);
    bool existed = false;
    auto section = OpenNamed(name, false, 0, protect, existed);
    if (!section) return nullptr;
    SetLastError(ERROR_SUCCESS);
    return zuvo::kernel::Insert(std::move(section));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    auto section = std::dynamic_pointer_cast<SectionObject>(zuvo::kernel::Lookup(mapping));
    if (!section) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const bool copy = (access & FILE_MAP_COPY) != 0 && (access & FILE_MAP_WRITE) == 0;
    const bool write = (access & FILE_MAP_WRITE) != 0;
    const DWORD page = section->Protect() & 0xFFu;
    if ((write && page != PAGE_READWRITE) || (copy && page == PAGE_READONLY) ||
        (access & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY)) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % kViewAlignment != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset >= section->Size() || (bytes != 0 && bytes > section->Size() - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = bytes != 0 ? bytes : static_cast<size_t>(section->Size() - offset);
    int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
    void* base = mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED, section->Fd(),
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ZuvoErrorFromErrno(errno));
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_viewsLock);
    Views()[base] = View{length, std::move(section)};
    return base;
}

BOOL UnmapViewOfFile(LPCVOID base) {
    View view;
    {
        std::lock_guard<std::mutex> g(g_viewsLock);
        auto it = Views().find(base);
        if (it == Views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(it->second);
        Views().erase(it);
    }
    munmap(const_cast<void*>(base), view.length);
    return TRUE;  // the section goes with the view when nothing else holds it
}
