// Named events: a FIFO in the run folder carries the signal, so that any
// process of the machine root can set it and wait on it with poll(). The
// event is signalled while the FIFO holds at least one byte. Beside it, the
// object's presence file records whether it resets by itself.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "NamedObject.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/WinError.h"

namespace zuvo::kernel {

namespace {

constexpr char kManualFlag = 'M';
constexpr char kAutoFlag = 'A';

class NamedEventObject : public EventLike {
public:
    NamedEventObject(int presenceFd, int fifoFd, bool manual, std::string presencePath, std::string fifoPath)
        : m_presence(presenceFd),
          m_fifo(fifoFd),
          m_manual(manual),
          m_presencePath(std::move(presencePath)),
          m_fifoPath(std::move(fifoPath)) {}
    ~NamedEventObject() override {
        close(m_fifo);
        named::ClosePresence(m_presence, m_presencePath, {&m_fifoPath});
    }

    int WaitFd() const override { return m_fifo; }

    void Set() override {
        // A byte per set; a full FIFO is already signalled, so a set that
        // finds no room is not lost. The waiter drains every byte at once,
        // so sets made before a wait merge into one signal.
        char one = 1;
        ssize_t r = write(m_fifo, &one, 1);
        (void)r;
    }

    void Reset() override { Drain(); }

    bool IsSignalled() override {
        pollfd p{m_fifo, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

    DWORD TryAcquire() override {
        if (m_manual) return IsSignalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        return Drain() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    void Undo() override {
        if (!m_manual) Set();
    }

    DWORD AcquireUntil(uint64_t deadlineMs) override {
        for (;;) {
            DWORD r = TryAcquire();
            if (r != WAIT_TIMEOUT) return r;
            if (!WaitFdUntil(m_fifo, deadlineMs)) return TryAcquire();
        }
    }

private:
    // Empties the FIFO; true when it held anything.
    bool Drain() {
        char buf[256];
        bool any = false;
        for (;;) {
            ssize_t n = read(m_fifo, buf, sizeof buf);
            if (n > 0) {
                any = true;
                if (static_cast<size_t>(n) < sizeof buf) return true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return any;
        }
    }

    int m_presence;
    int m_fifo;
    bool m_manual;
    std::string m_presencePath;
    std::string m_fifoPath;
};

// Makes an event's files `user`'s alone (and root's): a process of root gives
// them to that user, one of that user's own keeps them to itself. A service
// of another user cannot give a member a file; the member's own process made
// them as narrow as that service allows (see CreatePrivateEventW).
void KeepFor(int presence, int fifo, uid_t user) {
    const uid_t me = geteuid();
    if (me == 0) {
        (void)fchown(presence, user, static_cast<gid_t>(-1));
        (void)fchown(fifo, user, static_cast<gid_t>(-1));
    } else if (me != user) {
        return;
    }
    (void)fchmod(presence, 0600);
    (void)fchmod(fifo, 0600);
}

ObjectPtr Open(const WCHAR* name, bool create, bool manualReset, bool initiallySet, bool& existed,
               const named::Rules& given = named::Rules{}, uid_t giveTo = safeopen::kNoUser) {
    existed = false;
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!named::NameFits(name)) return nullptr;
    const std::string presencePath = machine::NamedObjectPath("event", name);
    const std::string fifoPath = machine::NamedObjectPath("eventfifo", name);
    named::Rules rules = given;
    rules.mode = named::ModeFor(presencePath, given.mode);
    int fifo = -1;
    bool manual = manualReset;
    int presence = named::OpenPresence(
        presencePath, create, existed,
        [&](int fd, bool fresh) {
            if (fresh) {
                if (mkfifo(fifoPath.c_str(), rules.mode) != 0 && errno != EEXIST) {
                    SetLastError(ZuvoErrorFromErrno(errno));
                    return false;
                }
            }
            // Never a link or another kind of file a member put in its place.
            // Whose it may be, as the presence file.
            fifo = safeopen::OpenExisting(fifoPath, O_RDWR | O_NONBLOCK,
                                          {safeopen::Kind::Fifo, rules.owner, rules.alsoUser});
            if (fifo < 0) {
                SetLastError(ZuvoErrorFromErrno(errno));
                return false;
            }
            if (fresh) {
                // The presence file's rights, whatever the process's umask.
                (void)fchmod(fifo, rules.mode);
                // Nobody held the object, so whatever the FIFO of an earlier life
                // held is not this event's state; set it up before anyone else
                // can open it.
                char buf[256];
                while (read(fifo, buf, sizeof buf) > 0) {
                }
                char one = 1;
                char flag = manualReset ? kManualFlag : kAutoFlag;
                if ((initiallySet && write(fifo, &one, 1) != 1) || pwrite(fd, &flag, 1, 0) != 1) {
                    SetLastError(ZuvoErrorFromErrno(errno));
                    close(fifo);
                    fifo = -1;
                    return false;
                }
            } else {
                char flag = 0;
                if (pread(fd, &flag, 1, 0) != 1 || (flag != kManualFlag && flag != kAutoFlag)) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    close(fifo);
                    fifo = -1;
                    return false;
                }
                manual = flag == kManualFlag;
            }
            if (giveTo != safeopen::kNoUser) KeepFor(fd, fifo, giveTo);
            return true;
        },
        rules);
    if (presence < 0) return nullptr;
    return std::make_shared<NamedEventObject>(presence, fifo, manual, presencePath, fifoPath);
}

}  // namespace

ObjectPtr CreateNamedEvent(bool manualReset, bool initiallySet, const WCHAR* name, bool& existed) {
    return Open(name, true, manualReset, initiallySet, existed);
}

ObjectPtr CreateNamedEventFor(bool manualReset, bool initiallySet, const WCHAR* name, uint32_t user, bool& existed) {
    named::Rules rules;
    rules.owner = named::OwnerRule();
    rules.alsoUser = static_cast<uid_t>(user);
    // Only a process of root or of the root's owner makes another user's
    // events theirs alone; a member's is as CreateEventW.
    const uid_t giveTo = rules.owner == safeopen::Owner::Trusted ? static_cast<uid_t>(user) : safeopen::kNoUser;
    // Made narrow from the start when it can be kept so: nobody opens it
    // between its making and its handing over.
    if (giveTo != safeopen::kNoUser && (geteuid() == 0 || geteuid() == giveTo)) rules.mode = 0600;
    return Open(name, true, manualReset, initiallySet, existed, rules, giveTo);
}

ObjectPtr CreatePrivateNamedEvent(bool manualReset, bool initiallySet, const WCHAR* name, bool& existed) {
    named::Rules rules;
    // Never another member's event: it would carry that member's signals.
    rules.owner = safeopen::Owner::Trusted;
    // 0600 when the service can still open it: it runs as root (a root that
    // root owns), or as this very user. A service of a system user that owns
    // the root needs the group's rights to a member's event.
    const uid_t owner = safeopen::RootOwner();
    rules.mode = owner == 0 || owner == geteuid() ? 0600 : 0660;
    return Open(name, true, manualReset, initiallySet, existed, rules);
}

ObjectPtr OpenNamedEvent(const WCHAR* name) {
    bool existed = false;
    return Open(name, false, false, false, existed);
}

namespace {

// Removes the files of the events `names` of the folder `run` that no process holds.
size_t SweepIn(const std::string& run, const std::vector<std::string>& names) {
    size_t removed = 0;
    for (const std::string& name : names) {
        const std::string presencePath = run + "/" + name;
        const std::string fifoPath = run + "/eventfifo." + name.substr(6);
        // Any member may have made it; never a link or another kind of file.
        const int fd = safeopen::OpenExisting(presencePath, O_RDWR, {safeopen::Kind::File, safeopen::Owner::Anyone});
        if (fd < 0) continue;
        // What the last holder's close does: the files go only when no
        // handle of any process holds the event, nor is one being made.
        named::ClosePresence(fd, presencePath, {&fifoPath});
        if (access(presencePath.c_str(), F_OK) != 0) ++removed;
    }
    return removed;
}

}  // namespace

size_t SweepLeftoverEvents() {
    size_t removed = 0;
    // The machine's names and those of the caller's own session.
    for (const std::string& run : {machine::RunPath(), machine::SessionPath()}) {
        if (run.empty()) continue;
        std::vector<std::string> names;
        if (DIR* dir = opendir(run.c_str())) {
            while (dirent* e = readdir(dir))
                if (std::string_view(e->d_name).starts_with("event.")) names.emplace_back(e->d_name);
            closedir(dir);
        }
        removed += SweepIn(run, names);
    }
    return removed;
}

}  // namespace zuvo::kernel
