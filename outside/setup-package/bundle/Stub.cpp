// The one-file set-up program "ZuvoSetup.exe": a stub that checks itself
// and the payload appended to it against the publisher key built into it,
// unpacks it (the wizard's folder) into a fresh folder of its own, runs the
// wizard there (also as its current folder, where it logs) under its own
// file name with its own arguments, and removes the folder afterwards. It links only the C library, OpenSSL's crypto
// and libarchive: it runs from folders where no library of ours lies.
//
// Exit codes: the wizard's; 128 plus the signal that ended it; 6 when the
// file fails its check or cannot be unpacked (nothing is left behind).
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <ftw.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltInKey.h"
#include "Bundle.h"

extern char** environ;

namespace {

constexpr int kFailed = 6;  // the wizard's "package failed"
constexpr uint64_t kMaxUnpacked = 1ull << 30;
constexpr uint64_t kMaxSignature = 4096;
// The stub is a small program; a trailer that puts the payload further in
// describes some other file.
constexpr uint64_t kMaxStub = 64ull << 20;
constexpr const char* kWizard = "SetupWizard";

volatile sig_atomic_t g_child = 0;

void PassOn(int sig) {
    if (g_child > 0) kill(static_cast<pid_t>(g_child), sig);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "ZuvoSetup: %s\n", why.c_str());
    return kFailed;
}

bool ReadAt(int fd, void* buf, size_t n, uint64_t at) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return true;
}

// The payload's private copy: what was verified cannot change under the
// unpacking, as a mapping of the file could. Anonymous memory on huge pages
// where the kernel gives them: a few faults instead of one per 4 KiB page,
// which cost more than the read itself.
class PayloadCopy {
public:
    explicit PayloadCopy(size_t size) : m_size(size) {
        constexpr size_t kHuge = 2u << 20;
        m_mapped = (size + kHuge - 1) / kHuge * kHuge + kHuge;
        void* at = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) {
            m_mapped = 0;
            return;
        }
        m_base = static_cast<char*>(at);
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(m_base) + kHuge - 1) / kHuge * kHuge;
        m_data = reinterpret_cast<char*>(aligned);
        madvise(m_data, m_mapped - (m_data - m_base), MADV_HUGEPAGE);
    }
    ~PayloadCopy() { Release(); }
    PayloadCopy(const PayloadCopy&) = delete;
    PayloadCopy& operator=(const PayloadCopy&) = delete;
    void Release() {
        if (m_base) munmap(m_base, m_mapped);
        m_base = m_data = nullptr;
    }
    char* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    size_t m_size, m_mapped = 0;
    char* m_base = nullptr;
    char* m_data = nullptr;
};

// The signature covers the whole program up to it: the stub (this program's
// own code and its version record) and the payload, as a download's
// signature covers the whole file. `stub` is this program's own copy of
// its first bytes.
bool Verified(const std::string& stub, const PayloadCopy& payload, const std::string& signature) {
    BIO* bio = BIO_new_mem_buf(zuvo::setup::kBuiltInPublisherKey, -1);
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerifyUpdate(ctx, stub.data(), stub.size()) == 1 &&
                    EVP_DigestVerifyUpdate(ctx, payload.data(), payload.size()) == 1 &&
                    EVP_DigestVerifyFinal(ctx, reinterpret_cast<const unsigned char*>(signature.data()),
                                          signature.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path) == 0 ? 0 : 0; }

void RemoveTree(const std::string& folder) { nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// A relative name of the payload without "." or ".." parts, leading "./" dropped.
bool CleanName(const char* raw, std::string& name) {
    std::string n = raw ? raw : "";
    while (n.rfind("./", 0) == 0) n.erase(0, 2);
    while (!n.empty() && n.back() == '/') n.pop_back();
    if (n.empty() || n == ".") {
        name.clear();
        return true;
    }
    if (n[0] == '/') return false;
    size_t at = 0;
    while (at <= n.size()) {
        const size_t slash = n.find('/', at);
        const std::string part = n.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    name = n;
    return true;
}

// Unpacks with the runner's entry rules into `folder`; false with `why`.
bool Unpack(const PayloadCopy& payload, const std::string& folder, std::string& why) {
    archive* a = archive_read_new();
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    if (archive_read_open_memory(a, payload.data(), payload.size()) != ARCHIVE_OK) {
        why = "the payload is not a gzip tar";
        archive_read_free(a);
        return false;
    }
    uint64_t total = 0;
    bool ok = true;
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        std::string name;
        if (!CleanName(archive_entry_pathname(e), name)) {
            why = std::string("the payload names ") + (archive_entry_pathname(e) ? archive_entry_pathname(e) : "?");
            ok = false;
            break;
        }
        const mode_t type = archive_entry_filetype(e);
        if (archive_entry_hardlink(e) || (type != AE_IFREG && type != AE_IFDIR)) {
            why = "the payload holds " + name + ", which is neither a file nor a folder";
            ok = false;
            break;
        }
        if (name.empty()) continue;
        const std::string path = folder + "/" + name;
        if (type == AE_IFDIR) {
            struct stat st {};
            if (mkdir(path.c_str(), 0755) != 0 &&
                !(errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
                why = "the folder " + name + " cannot be made";
                ok = false;
                break;
            }
            continue;
        }
        const int64_t size = archive_entry_size(e);
        if (size < 0 || total + static_cast<uint64_t>(size) > kMaxUnpacked) {
            why = "the payload is larger than 1 GiB";
            ok = false;
            break;
        }
        const mode_t mode = (archive_entry_perm(e) & 0111) ? 0755 : 0644;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            why = "the file " + name + " cannot be made: " + std::strerror(errno);
            ok = false;
            break;
        }
        uint64_t written = 0;
        const void* block = nullptr;
        size_t n = 0;
        la_int64_t offset = 0;
        int r;
        while ((r = archive_read_data_block(a, &block, &n, &offset)) == ARCHIVE_OK) {
            if (static_cast<uint64_t>(offset) != written || written + n > static_cast<uint64_t>(size)) {
                r = ARCHIVE_FATAL;
                break;
            }
            const char* p = static_cast<const char*>(block);
            size_t left = n;
            while (left > 0) {
                const ssize_t w = write(fd, p, left);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    r = ARCHIVE_FATAL;
                    break;
                }
                p += w;
                left -= static_cast<size_t>(w);
            }
            if (r == ARCHIVE_FATAL) break;
            written += n;
        }
        fchmod(fd, mode);
        const bool closed = close(fd) == 0;
        if (r != ARCHIVE_EOF || written != static_cast<uint64_t>(size) || !closed) {
            why = "the file " + name + " is not as the payload announces it, or cannot be written";
            ok = false;
            break;
        }
        total += written;
    }
    if (ok && rc != ARCHIVE_EOF) {
        why = std::string("the payload cannot be read: ") + (archive_error_string(a) ? archive_error_string(a) : "");
        ok = false;
    }
    archive_read_free(a);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // One descriptor of this very file: what is checked is what is unpacked.
    const int self = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (self < 0 || fstat(self, &st) != 0) return Fail("this program cannot read itself");
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    zuvo::bundle::Trailer t{};
    if (fileSize < sizeof t || !ReadAt(self, &t, sizeof t, fileSize - sizeof t) ||
        std::memcmp(t.magic, zuvo::bundle::kMagic, sizeof t.magic) != 0) {
        // The bare stub (no payload: the build's zuvo-setup-stub) tells what it
        // is; with a payload every argument is the wizard's.
        if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
            std::fputs(
                "usage: ZuvoSetup.exe [wizard switches...]\n"
                "The one-file set-up program's stub: the build appends the wizard's folder to it\n"
                "(zuvo-bundle-join); this copy carries none, so it only prints this.\n",
                stdout);
            return 0;
        }
        return Fail("this program carries no payload");
    }
    const uint64_t end = fileSize - sizeof t;
    if (t.signatureSize == 0 || t.signatureSize > kMaxSignature || t.payloadSize == 0 || t.payloadSize > kMaxUnpacked ||
        t.payloadOffset == 0 || t.payloadOffset > end || t.payloadSize > end - t.payloadOffset ||
        t.payloadOffset + t.payloadSize + t.signatureSize != end)
        return Fail("this program's trailer does not fit the file");
    PayloadCopy payload(static_cast<size_t>(t.payloadSize));
    std::string signature(t.signatureSize, '\0');
    if (t.payloadOffset > kMaxStub) return Fail("this program's trailer does not fit the file");
    std::string stub(static_cast<size_t>(t.payloadOffset), '\0');
    if (!payload.data()) return Fail("no memory for the payload");
    if (!ReadAt(self, stub.data(), stub.size(), 0) || !ReadAt(self, payload.data(), payload.size(), t.payloadOffset) ||
        !ReadAt(self, signature.data(), signature.size(), t.payloadOffset + t.payloadSize))
        return Fail("this program cannot read its payload");
    close(self);
    // Only the key built in: a key file beside a downloaded program is no trust.
    if (!Verified(stub, payload, signature)) return Fail("this program fails its signature check");

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zuvo-setup-XXXXXX";
    if (!mkdtemp(folder.data()))
        return Fail("no folder can be made in the temporary folder: " + std::string(std::strerror(errno)));
    // Nobody else writes or lists it; a web host that dropped its rights can
    // still read the local pages by name.
    chmod(folder.c_str(), 0711);
    std::string why;
    if (!Unpack(payload, folder, why)) {
        RemoveTree(folder);
        return Fail(why);
    }
    payload.Release();
    // The wizard reads its campaign tags from its own file name: it runs
    // under this program's name.
    char own[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
    std::string name = n > 0 ? std::string(own, static_cast<size_t>(n)) : std::string(kWizard);
    name = name.substr(name.rfind('/') + 1);
    std::string wizard = folder + "/" + kWizard;
    if (name != kWizard) {
        const std::string named = folder + "/" + name;
        if (link(wizard.c_str(), named.c_str()) != 0) {
            RemoveTree(folder);
            return Fail("the wizard cannot be named " + name);
        }
        wizard = named;
    }
    std::vector<char*> args{wizard.data()};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    struct sigaction pass {};
    pass.sa_handler = PassOn;
    sigemptyset(&pass.sa_mask);
    sigaction(SIGINT, &pass, nullptr);
    sigaction(SIGTERM, &pass, nullptr);
    // In its own folder: the wizard's log (and the plug-in's lines in it)
    // goes with the folder, and nothing is left where this program was run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int started = posix_spawn(&pid, wizard.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        RemoveTree(folder);
        return Fail("the wizard cannot be started");
    }
    g_child = pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RemoveTree(folder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
