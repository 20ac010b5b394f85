#include "platform/FileApi.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "ShareLock.h"
#include "platform/Devices.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::fs {

namespace {

constexpr const char kTempPrefix[] = ".~zuvo-";

unsigned AccessBits(DWORD access) {
    unsigned bits = 0;
    if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) bits |= kRead;
    if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= kWrite;
    if (access & (DELETE | GENERIC_ALL)) bits |= kDelete;
    return bits;
}

void SetErrno(int err) { SetLastError(ZuvoErrorFromErrno(err)); }

// Folder part of a host path ("." for a bare name).
std::string FolderOf(const std::string& host) {
    size_t at = host.find_last_of('/');
    if (at == std::string::npos) return ".";
    return at == 0 ? "/" : host.substr(0, at);
}

std::string NameOf(const std::string& host) {
    size_t at = host.find_last_of('/');
    return at == std::string::npos ? host : host.substr(at + 1);
}

// The mode a rewrite gives its file: that of the file it replaces, less any
// right of others (the product's files are for its own group); `fresh` for a
// new file.
mode_t RewriteMode(bool exists, const struct stat& st, mode_t fresh) {
    return exists ? (st.st_mode & 07770) : zuvo::machine::CreationMode(fresh);
}

// A new temporary file beside `target`; -1 with the last error set. Its name
// carries the writer's process id, so that a leftover of a writer that died
// can be told from one being written (SweepTemporaries).
int MakeTemporary(const std::string& target, std::string& tempPath) {
    std::string folder = FolderOf(target);
    SweepTemporaries(folder);
    std::string name = NameOf(target);
    if (name.size() > 170) name.resize(170);
    tempPath = folder + "/" + kTempPrefix + std::to_string(getpid()) + "-" + name + "-XXXXXX";
    int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) SetErrno(errno == ENOENT ? ENOTDIR : errno);
    return fd;
}

bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

DWORD AttributesOf(const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

FILETIME ToFileTime(const timespec& ts) {
    ULONGLONG t = zuvo::timeconv::UnixToFileTime(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Puts a rename in a folder on disk.
void SyncFolderOf(const std::string& path) {
    int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

// One open file. A rewrite (CREATE_ALWAYS, TRUNCATE_EXISTING) writes to a
// temporary file that replaces the target when the handle closes, unless a
// write, truncation or flush through the handle failed: the caller was told
// then, and the half-written temporary is dropped with the target left whole.
class FileObject : public kernel::Object {
public:
    ~FileObject() override {
        if (fd >= 0) {
            if (!tempPath.empty()) {
                if (failed) {
                    unlink(tempPath.c_str());
                } else if (fdatasync(fd) != 0 || rename(tempPath.c_str(), targetPath.c_str()) != 0) {
                    std::fprintf(stderr, "zuvo: rewrite of %s failed (%s); previous content kept\n", targetPath.c_str(),
                                 std::strerror(errno));
                    unlink(tempPath.c_str());
                } else if (writeThrough) {
                    SyncFolderOf(targetPath);
                }
            }
            close(fd);
        }
    }
    // A failed step of a rewrite: the new content is incomplete and must
    // never replace the target.
    void Fail() {
        if (!tempPath.empty()) failed = true;
    }
    DWORD TryAcquire() override { return WAIT_OBJECT_0; }
    bool IsSignalled() override { return true; }

    int fd = -1;
    unsigned access = 0;
    bool isDir = false;
    bool writeThrough = false;  // every write is on disk before WriteFile returns
    std::string tempPath;
    std::string targetPath;
    std::atomic<bool> failed{false};
    ShareLock share;
};

std::shared_ptr<FileObject> FileOf(HANDLE h) {
    auto obj = std::dynamic_pointer_cast<FileObject>(kernel::Lookup(h));
    if (!obj) SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

bool StatPath(LPCWSTR path, std::string& host, struct stat& st) {
    if (!ToHostPath(path, host)) return false;
    if (stat(host.c_str(), &st) != 0) {
        SetErrno(errno);
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            struct stat parent;
            if (stat(FolderOf(host).c_str(), &parent) != 0) SetLastError(ERROR_PATH_NOT_FOUND);
        }
        return false;
    }
    return true;
}

bool CopyBytes(int from, int to) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(to, buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            off += w;
        }
    }
}

}  // namespace

bool IsRewriteTemporary(const char* name) {
    return name && std::strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) == 0;
}

bool ProcessAlive(long pid) {
    if (pid <= 0) return false;
    if (pid == getpid()) return true;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

bool IsStaleTemporary(const std::string& folder, const char* name) {
    if (!IsRewriteTemporary(name)) return false;
    const char* p = name + sizeof kTempPrefix - 1;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
    if (p != digits && *p == '-') return !ProcessAlive(pid);
    // No writer's id: an earlier version's temporary, stale once it is old.
    constexpr time_t kOldAgeSeconds = 3600;
    struct stat st {};
    std::string path = folder + "/" + name;
    return lstat(path.c_str(), &st) == 0 && time(nullptr) - st.st_mtime > kOldAgeSeconds;
}

void SweepTemporaries(const std::string& hostFolder, bool force) {
    static auto* lock = new std::mutex;  // never destroyed: rewrites may run during exit
    static auto* swept = new std::set<std::string>;
    {
        std::lock_guard<std::mutex> g(*lock);
        if (!swept->insert(hostFolder).second && !force) return;
    }
    DIR* d = opendir(hostFolder.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
        if (IsStaleTemporary(hostFolder, e->d_name)) stale.push_back(e->d_name);
    }
    closedir(d);
    for (const auto& name : stale) {
        std::string path = hostFolder + "/" + name;
        struct stat st {};
        // Only plain files of ours: never follow a link planted in its place.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
}

bool ReplaceFileContent(const std::string& hostPath, const std::string& bytes, unsigned mode) {
    struct stat st;
    bool exists = stat(hostPath.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode) || IsReadOnly(st)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (!MayAccess(hostPath, kWrite | kDelete)) return false;
    }
    std::string temp;
    int fd = MakeTemporary(hostPath, temp);
    if (fd < 0) return false;
    bool ok = fchmod(fd, RewriteMode(exists, st, mode)) == 0;
    for (size_t off = 0; ok && off < bytes.size();) {
        ssize_t w = write(fd, bytes.data() + off, bytes.size() - off);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) ok = false;
        else off += static_cast<size_t>(w);
    }
    if (ok) ok = fdatasync(fd) == 0;
    int err = errno;
    close(fd);
    if (ok && rename(temp.c_str(), hostPath.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        SetErrno(err);
    }
    return ok;
}

}  // namespace zuvo::fs

using namespace zuvo::fs;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // "\\.\<name>" opens a device of a simulated driver, not a file.
    if (std::u16string device; zuvo::kernel::IsDevicePath(path, device)) return zuvo::kernel::OpenDevice(device);
    std::string host;
    if (!ToHostPath(path, host)) return INVALID_HANDLE_VALUE;
    unsigned bits = AccessBits(access);
    bool rewrite = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    bool ownerOnly = (flagsAndAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0;
    if (disposition == TRUNCATE_EXISTING && !(bits & kWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    struct stat st;
    bool exists = stat(host.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        SetErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && S_ISDIR(st.st_mode) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
        struct stat parent;
        SetLastError(stat(FolderOf(host).c_str(), &parent) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (exists && (bits & kWrite || rewrite) && IsReadOnly(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    // A component starting to write in a folder (the log writer opening its
    // log, a store its file) first clears what crashed writers left there.
    if (bits & kWrite) SweepTemporaries(FolderOf(host));
    auto file = std::make_shared<FileObject>();
    file->access = bits;
    file->isDir = exists && S_ISDIR(st.st_mode);
    file->writeThrough = (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) != 0;
    if (rewrite) {
        // The target's handles are checked (and held off) through its own
        // inode; the new content goes to a temporary file.
        if (exists && !file->share.Acquire(-1, host, bits | kWrite, share)) return INVALID_HANDLE_VALUE;
        file->fd = MakeTemporary(host, file->tempPath);
        if (file->fd < 0) {
            file->tempPath.clear();
            return INVALID_HANDLE_VALUE;
        }
        file->targetPath = host;
        fchmod(file->fd, ownerOnly ? 0600 : RewriteMode(exists, st, 0640));
    } else {
        int flags = O_CLOEXEC | O_NOCTTY;
        if (file->isDir) flags |= O_RDONLY | O_DIRECTORY;
        else if ((bits & (kRead | kWrite)) == (kRead | kWrite)) flags |= O_RDWR;
        else if (bits & kWrite) flags |= O_WRONLY;
        else flags |= O_RDONLY;
        if (disposition == OPEN_ALWAYS || disposition == CREATE_NEW) flags |= O_CREAT;
        if (disposition == CREATE_NEW) flags |= O_EXCL;
        int fd = open(host.c_str(), flags, ownerOnly ? 0600 : 0640);
        if (fd < 0) {
            int err = errno;
            SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ZuvoErrorFromErrno(err == ENOENT ? ENOTDIR : err));
            if (err == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        file->fd = fd;
        if (!file->share.Acquire(fd, host, bits, share)) {
            if (!exists) unlink(host.c_str());
            return INVALID_HANDLE_VALUE;
        }
    }
    HANDLE h = zuvo::kernel::Insert(std::move(file));
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
    return h;
}

int zuvo::fs::DirectoryFd(HANDLE h) {
    auto file = FileOf(h);
    if (!file) return -1;
    if (!file->isDir) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return file->fd;
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, OVERLAPPED*) {
    if (read) *read = 0;
    auto file = FileOf(h);
    if (!file) return FALSE;
    if (!(file->access & kRead) || file->isDir) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && toRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toRead) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetErrno(errno);
            if (read) *read = done;
            return FALSE;
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, OVERLAPPED*) {
    if (written) *written = 0;
    auto file = FileOf(h);
    if (!file) return FALSE;
    if (!(file->access & kWrite) || file->isDir) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!buffer && toWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetErrno(errno);
            file->Fail();
            if (written) *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (file->writeThrough && done > 0 && fdatasync(file->fd) != 0) {
        SetErrno(errno);
        file->Fail();
        if (written) *written = done;
        return FALSE;
    }
    if (written) *written = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) {
    auto file = FileOf(h);
    if (!file) return FALSE;
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t base = 0;
    if (whence == SEEK_CUR) base = lseek(file->fd, 0, SEEK_CUR);
    if (whence == SEEK_END) {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) {
        SetErrno(errno);
        return FALSE;
    }
    if (distance.QuadPart < -static_cast<LONGLONG>(base)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    off_t pos = lseek(file->fd, base + distance.QuadPart, SEEK_SET);
    if (pos < 0) {
        SetErrno(errno);
        return FALSE;
    }
    if (newPosition) newPosition->QuadPart = pos;
    return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method) {
    LARGE_INTEGER d, out;
    if (distanceHigh)
        d.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                           static_cast<DWORD>(distance));
    else d.QuadPart = distance;
    if (!SetFilePointerEx(h, d, &out, method)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = static_cast<LONG>(out.QuadPart >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(out.QuadPart);
}

BOOL GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) {
    auto file = FileOf(h);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    if (size) size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL SetEndOfFile(HANDLE h) {
    auto file = FileOf(h);
    if (!file) return FALSE;
    if (!(file->access & kWrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t pos = lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(file->fd, pos) != 0) {
        SetErrno(errno);
        file->Fail();
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
    auto file = FileOf(h);
    if (!file) return FALSE;
    if (fsync(file->fd) != 0) {
        SetErrno(errno);
        file->Fail();
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
    auto file = FileOf(h);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    if (creation) *creation = ToFileTime(st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim);
    if (lastAccess) *lastAccess = ToFileTime(st.st_atim);
    if (lastWrite) *lastWrite = ToFileTime(st.st_mtim);
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    std::string host;
    struct stat st;
    if (!StatPath(path, host, st)) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(st);
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    if (level != GetFileExInfoStandard || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    struct stat st;
    if (!StatPath(path, host, st)) return FALSE;
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    data->dwFileAttributes = AttributesOf(st);
    data->ftCreationTime = ToFileTime(st.st_ctim.tv_sec < st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim);
    data->ftLastAccessTime = ToFileTime(st.st_atim);
    data->ftLastWriteTime = ToFileTime(st.st_mtim);
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    std::string host;
    struct stat st;
    if (!StatPath(path, host, st)) return FALSE;
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    if (chmod(host.c_str(), mode) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    std::string host;
    if (!ToHostPath(path, host)) return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && IsReadOnly(st))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!MayAccess(host, kDelete)) return FALSE;
    if (unlink(host.c_str()) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    std::string src, dst;
    if (!ToHostPath(from, src) || !ToHostPath(to, dst)) return FALSE;
    HANDLE in = CreateFileW(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return FALSE;
    auto source = FileOf(in);
    struct stat sst, dstSt;
    fstat(source->fd, &sst);
    bool dstExists = stat(dst.c_str(), &dstSt) == 0;
    DWORD err = ERROR_SUCCESS;
    if (dstExists && failIfExists) err = ERROR_FILE_EXISTS;
    else if (dstExists && (S_ISDIR(dstSt.st_mode) || IsReadOnly(dstSt))) err = ERROR_ACCESS_DENIED;
    else if (dstExists && !MayAccess(dst, kWrite | kDelete)) err = ERROR_SHARING_VIOLATION;
    std::string temp;
    int out = -1;
    if (err == ERROR_SUCCESS) {
        out = MakeTemporary(dst, temp);
        if (out < 0) err = GetLastError();
    }
    if (err == ERROR_SUCCESS) {
        lseek(source->fd, 0, SEEK_SET);
        if (!CopyBytes(source->fd, out) || fchmod(out, sst.st_mode & 07770) != 0 || fdatasync(out) != 0) {
            err = ZuvoErrorFromErrno(errno);
        } else {
            // The copy keeps the source's last-write time, as on Windows.
            timespec times[2] = {sst.st_atim, sst.st_mtim};
            futimens(out, times);
        }
    }
    if (out >= 0) close(out);
    if (err == ERROR_SUCCESS) {
        int r = failIfExists ? renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE)
                             : rename(temp.c_str(), dst.c_str());
        if (r != 0) err = errno == EEXIST ? ERROR_FILE_EXISTS : ZuvoErrorFromErrno(errno);
    }
    if (err != ERROR_SUCCESS && !temp.empty()) unlink(temp.c_str());
    CloseHandle(in);
    if (err != ERROR_SUCCESS) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    std::string src, dst;
    if (!ToHostPath(from, src) || !ToHostPath(to, dst)) return FALSE;
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    if (!MayAccess(src, kDelete)) return FALSE;
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
    int err = errno;
    if (err == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (err == EXDEV && S_ISREG(st.st_mode)) {
        if (!CopyFileW(from, to, TRUE)) return FALSE;
        if (unlink(src.c_str()) != 0) {
            SetErrno(errno);
            return FALSE;
        }
        return TRUE;
    }
    SetLastError(err == EXDEV ? ERROR_NOT_SAME_DEVICE : ZuvoErrorFromErrno(err == ENOENT ? ENOTDIR : err));
    if (err == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
        if (!MoveFileW(from, to)) return FALSE;
    } else {
        std::string src, dst;
        if (!ToHostPath(from, src) || !ToHostPath(to, dst)) return FALSE;
        struct stat st, dstSt;
        if (lstat(src.c_str(), &st) != 0) {
            SetErrno(errno);
            return FALSE;
        }
        if (!MayAccess(src, kDelete)) return FALSE;
        if (stat(dst.c_str(), &dstSt) == 0) {
            // As on Windows, a folder or a read-only file is never replaced.
            if (S_ISDIR(dstSt.st_mode) || IsReadOnly(dstSt) || S_ISDIR(st.st_mode)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            // Replacing deletes the old file's name, as on Windows: open
            // handles must share deletion, not writing.
            if (!MayAccess(dst, kDelete)) return FALSE;
        }
        if (rename(src.c_str(), dst.c_str()) != 0) {
            int err = errno;
            SetLastError(err == EXDEV    ? ERROR_NOT_SAME_DEVICE
                         : err == ENOENT ? ERROR_PATH_NOT_FOUND
                                         : ZuvoErrorFromErrno(err));
            return FALSE;
        }
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // The move itself is an entry of the target's folder.
        std::string dst;
        ToHostPath(to, dst);
        int dir = open(FolderOf(dst).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES*) {
    std::string host;
    if (!ToHostPath(path, host)) return FALSE;
    if (mkdir(host.c_str(), 0750) != 0) {
        int err = errno;
        SetLastError(err == EEXIST   ? ERROR_ALREADY_EXISTS
                     : err == ENOENT ? ERROR_PATH_NOT_FOUND
                                     : ZuvoErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    std::string host;
    if (!ToHostPath(path, host)) return FALSE;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        SetErrno(errno);
        return FALSE;
    }
    // A link is not its target's folder: it is never followed.
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(host.c_str()) != 0) {
        const int err = errno;
        SetLastError(err == ENOTEMPTY || err == EEXIST ? ERROR_DIR_NOT_EMPTY : ZuvoErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        SetErrno(errno);
        return 0;
    }
    exe[n] = 0;
    std::u16string path = ToWindowsPath(exe);
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() + 1 > size) {
        // Cut to the buffer and terminated, as the later systems do.
        std::char_traits<char16_t>::copy(buffer, path.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::char_traits<char16_t>::copy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
