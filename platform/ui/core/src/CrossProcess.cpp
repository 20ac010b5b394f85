// Messages between the user's processes. Each process that owns top-level
// windows (or waits for the answer to a send) listens on three sockets in
// the user's folder of the machine root: "<pid>.req" (datagrams) for sends
// and state changes asked of its windows, "<pid>.rep" (datagrams) for the
// answers to its own sends, and "<pid>.post" (a sequenced-packet listener)
// for posts: each posting thread keeps a connection to the process it posts
// to, whose buffer holds as many records as a window's queue, where a
// datagram socket would hold only a handful before its sender had to wait.
// The listener thread puts posts straight into the window's queue and hands
// the rest to the owner thread of the window, as a send from another thread
// would be.
//
// The user's folder is 0700: another user can neither read the window table
// nor reach the sockets.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "CrossProcess.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/SocketName.h"
#include "platform/Threads.h"
#include "platform/WinError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace zuvo::ui::xproc {

bool StartListener(const std::string& userFolder);
std::string UserFolder();

namespace {

uint32_t MyPid() {
    static const uint32_t pid = static_cast<uint32_t>(getpid());
    return pid;
}

static_assert(std::endian::native == std::endian::little);  // the records are the host's own words

constexpr uint32_t kWireMagic = 0x314D585Au;  // "ZXM1"
enum Kind : uint16_t { kPost = 1, kSend = 2, kNotify = 3, kReply = 4, kCall = 5 };
enum Payload : uint16_t { kNone = 0, kText = 1, kCopyData = 2, kCallArgs = 3 };

struct WireHead {
    uint32_t magic;
    uint16_t kind;
    uint16_t payload;
    uint32_t pid;  // the sender's
    uint32_t seq;  // a send's number, given back by its answer
    uint32_t hwnd;
    uint32_t msg;  // a call's operation; an answer's error
    uint64_t wParam;
    uint64_t lParam;  // a number; an answer's result; WM_COPYDATA's dwData
    uint32_t payloadLen;
    uint32_t reserved;
};
static_assert(sizeof(WireHead) == 48);

// How long (real milliseconds) a record waits for room in a busy receiver's
// socket before the post fails.
constexpr uint64_t kRoomWaitMs = 100;

// The send buffer of a posting connection: room for as many records as a
// window's queue holds (the kernel charges about a kilobyte per record; it
// may give less than asked).
constexpr int kPostBufferBytes = static_cast<int>(ZUVO_POSTED_MESSAGE_LIMIT) * 1024;

// WM_COPYDATA's bytes and a copied text fit one datagram with room to spare.
constexpr size_t kMaxPayload = 64 * 1024;
constexpr size_t kMaxRecord = sizeof(WireHead) + kMaxPayload;

struct CallArgs {
    uint32_t insertAfter;
    int32_t x, y, cx, cy;
    uint32_t flags;
};
static_assert(sizeof(CallArgs) == 24);

// Messages below WM_USER whose parameters carry a pointer: they cannot
// cross into another address space, except the three copied by a send.
constexpr UINT kPointerMessages[] = {
    0x0001 /* WM_CREATE */,
    0x000C /* WM_SETTEXT */,
    0x000D /* WM_GETTEXT */,
    0x001A /* WM_SETTINGCHANGE */,
    0x001B /* WM_DEVMODECHANGE */,
    0x0024 /* WM_GETMINMAXINFO */,
    0x002B /* WM_DRAWITEM */,
    0x002C /* WM_MEASUREITEM */,
    0x002D /* WM_DELETEITEM */,
    0x0039 /* WM_COMPAREITEM */,
    0x0046 /* WM_WINDOWPOSCHANGING */,
    0x0047 /* WM_WINDOWPOSCHANGED */,
    0x004A /* WM_COPYDATA */,
    0x004E /* WM_NOTIFY */,
    0x0053 /* WM_HELP */,
    0x007C /* WM_STYLECHANGING */,
    0x007D /* WM_STYLECHANGED */,
    0x0081 /* WM_NCCREATE */,
    0x0083 /* WM_NCCALCSIZE */,
    0x00B0 /* EM_GETSEL */,
    0x00B2 /* EM_GETRECT */,
    0x00B3 /* EM_SETRECT */,
    0x00B4 /* EM_SETRECTNP */,
    0x00C2 /* EM_REPLACESEL */,
    0x00C4 /* EM_GETLINE */,
    0x0143 /* CB_ADDSTRING */,
    0x0145 /* CB_DIR */,
    0x0148 /* CB_GETLBTEXT */,
    0x014A /* CB_INSERTSTRING */,
    0x014C /* CB_FINDSTRING */,
    0x014D /* CB_SELECTSTRING */,
    0x0152 /* CB_GETDROPPEDCONTROLRECT */,
    0x0158 /* CB_FINDSTRINGEXACT */,
    0x0180 /* LB_ADDSTRING */,
    0x0181 /* LB_INSERTSTRING */,
    0x0189 /* LB_GETTEXT */,
    0x018C /* LB_SELECTSTRING */,
    0x018D /* LB_DIR */,
    0x018F /* LB_FINDSTRING */,
    0x0191 /* LB_GETSELITEMS */,
    0x0192 /* LB_SETTABSTOPS */,
    0x0198 /* LB_GETITEMRECT */,
    0x01A2 /* LB_FINDSTRINGEXACT */,
    0x0213 /* WM_NEXTMENU */,
    0x0214 /* WM_SIZING */,
    0x0216 /* WM_MOVING */,
    0x0220 /* WM_MDICREATE */,
    0x030C /* WM_ASKCBFORMATNAME */,
};

bool CarriesPointer(UINT msg) {
    return msg < WM_USER &&
           std::find(std::begin(kPointerMessages), std::end(kPointerMessages), msg) != std::end(kPointerMessages);
}

// A malformed record is dropped; the first one of the process is reported.
void ReportMalformed(const char* why) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "zuvo: a window message record from another process was dropped (%s)\n", why);
}

std::string SocketPath(const std::string& folder, uint32_t pid, const char* kind) {
    return folder + "/" + std::to_string(pid) + "." + kind;
}

// The process's socket for sending (never bound: answers come to its ".rep").
int SendSocket() {
    static const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd;
}

// Sends one record; the error to report when it cannot go (0 when it went).
// A full receiver gives ERROR_NOT_ENOUGH_QUOTA at once, unless a deadline
// allows waiting for room.
DWORD SendRecordTo(const std::string& path, const void* data, size_t size, uint64_t deadline = 0) {
    zuvo::net::SocketName a(path);
    if (!a.Ok()) return ERROR_INVALID_WINDOW_HANDLE;
    for (;;) {
        ssize_t n = sendto(SendSocket(), data, size, MSG_NOSIGNAL, a.Address(), a.Size());
        if (n == static_cast<ssize_t>(size)) return 0;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == ENOBUFS) {
            if (deadline == 0 || zuvo::kernel::MonotonicMs() >= deadline) return ERROR_NOT_ENOUGH_QUOTA;
            usleep(1000);
            continue;
        }
        // Nobody listens there: the process is gone.
        return ERROR_INVALID_WINDOW_HANDLE;
    }
}

struct Listener {
    std::mutex lock;
    std::string folder;
    int requests = -1;
    int replies = -1;
    int posts = -1;  // the listening socket of posting connections
    int wake = -1;
    // inotify on the machine's folder, for its power events, and on the
    // user's window table, for rows it lost
    int notify = -1;
    int powerWatch = -1;
    int tableWatch = -1;
    std::string powerFile;
    uint64_t powerSeq = 0;
    std::vector<int> retired;  // closed by the thread once its poll has let go of them
    bool running = false;
};

Listener& L() {
    static auto* l = new Listener;  // never destroyed: its thread runs until the process ends
    return *l;
}

}  // namespace

// A send waiting for its answer.
struct PendingSend {
    std::shared_ptr<detail::SendRecord> record;
    std::shared_ptr<detail::ThreadUi> me;
    uint32_t pid = 0;
    uint32_t seq = 0;
};

namespace {

std::mutex g_pendingLock;
std::unordered_map<uint32_t, std::shared_ptr<PendingSend>>& Pending() {
    static auto* m = new std::unordered_map<uint32_t, std::shared_ptr<PendingSend>>;
    return *m;
}
std::atomic<uint32_t> g_seq{0};

void Answer(uint32_t pid, uint32_t seq, LRESULT result, DWORD error) {
    WireHead h{};
    h.magic = kWireMagic;
    h.kind = kReply;
    h.pid = MyPid();
    h.seq = seq;
    h.msg = error;
    h.lParam = static_cast<uint64_t>(result);
    std::string folder;
    {
        std::lock_guard<std::mutex> g(L().lock);
        folder = L().folder;
    }
    // The sender's listener reads at once; a burst of answers waits for it.
    SendRecordTo(SocketPath(folder, pid, "rep"), &h, sizeof h, zuvo::kernel::MonotonicMs() + 2000);
}

void Answered(const WireHead& h) {
    std::shared_ptr<PendingSend> p;
    {
        std::lock_guard<std::mutex> g(g_pendingLock);
        auto it = Pending().find(h.seq);
        if (it == Pending().end() || it->second->pid != h.pid) return;  // given up already
        p = it->second;
    }
    {
        std::lock_guard<std::mutex> g(p->me->lock);
        p->record->result = static_cast<LRESULT>(h.lParam);
        p->record->error = h.msg;
        p->record->done = true;
    }
    p->me->wake.Wake();
}

HWND HwndOf(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

// A send or a notification from another process, run on the window's thread.
void Received(const WireHead& h, const unsigned char* payload) {
    const HWND hwnd = HwndOf(h.hwnd);
    // The copied parameters live until the window procedure has returned.
    auto text = std::make_shared<std::u16string>();
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    auto copy = std::make_shared<COPYDATASTRUCT>();
    LPARAM lParam = static_cast<LPARAM>(h.lParam);
    if (h.payload == kText) {
        text->resize(h.payloadLen / 2);
        std::memcpy(text->data(), payload, h.payloadLen);
        lParam = reinterpret_cast<LPARAM>(text->c_str());
    } else if (h.payload == kCopyData) {
        bytes->assign(payload, payload + h.payloadLen);
        copy->dwData = static_cast<ULONG_PTR>(h.lParam);
        copy->cbData = h.payloadLen;
        copy->lpData = bytes->empty() ? nullptr : bytes->data();
        lParam = reinterpret_cast<LPARAM>(copy.get());
    }
    const bool reply = h.kind == kSend;
    const uint32_t pid = h.pid, seq = h.seq;
    const UINT msg = h.msg;
    const WPARAM wParam = static_cast<WPARAM>(h.wParam);
    bool queued = detail::RunOnOwnerLater(hwnd, [=] {
        LRESULT r = SendMessageW(hwnd, msg, wParam, lParam);
        (void)text, (void)bytes, (void)copy;
        if (reply) Answer(pid, seq, r, 0);
        return r;
    });
    if (!queued && reply) Answer(pid, seq, 0, ERROR_INVALID_WINDOW_HANDLE);
}

void Called(const WireHead& h, const unsigned char* payload) {
    CallArgs a{};
    std::memcpy(&a, payload, sizeof a);
    const HWND hwnd = HwndOf(h.hwnd);
    const Op op = static_cast<Op>(h.msg);
    detail::RunOnOwnerLater(hwnd, [hwnd, op, a] {
        switch (op) {
        case Op::SetWindowPos:
            // The places in the z-order are small negative numbers.
            return LRESULT{
                SetWindowPos(hwnd, reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(a.insertAfter))),
                             a.x, a.y, a.cx, a.cy, a.flags)};
        case Op::ShowWindow: return LRESULT{ShowWindow(hwnd, a.x)};
        case Op::SetForegroundWindow: return LRESULT{SetForegroundWindow(hwnd)};
        case Op::DestroyWindow: return LRESULT{DestroyWindow(hwnd)};
        case Op::SetFocus: return LRESULT{SetFocus(hwnd) != nullptr || GetFocus() == hwnd};
        }
        return LRESULT{0};
    });
}

// Checks a record's shape; the reason it is malformed, or null.
const char* Malformed(const unsigned char* data, size_t size) {
    if (size < sizeof(WireHead)) return "too short";
    WireHead h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != kWireMagic) return "not a window message record";
    if (h.payloadLen != size - sizeof h || h.payloadLen > kMaxPayload) return "wrong length";
    if (h.kind < kPost || h.kind > kCall) return "unknown kind";
    if (h.payload > kCallArgs) return "unknown parameter form";
    if (h.payload == kText && h.payloadLen % 2 != 0) return "odd text length";
    if ((h.payload == kCallArgs) != (h.kind == kCall)) return "call without its arguments";
    if (h.payload == kCallArgs && h.payloadLen != sizeof(CallArgs)) return "wrong call arguments";
    if (h.payload == kNone && h.payloadLen != 0) return "unexpected parameters";
    if (h.kind == kPost && h.payload != kNone) return "a post with copied parameters";
    return nullptr;
}

// Posts waiting for room in a full queue, in their order; while any wait,
// the listener reads no further requests, so that the senders' sockets fill
// and their posts fail with ERROR_NOT_ENOUGH_QUOTA.
struct Parked {
    std::deque<WireHead> posts;
    bool waiting() const { return !posts.empty(); }
};

// Delivers what waits, in order, until a queue is full; true when all went.
bool Deliver(Parked& parked) {
    while (!parked.posts.empty()) {
        const WireHead& h = parked.posts.front();
        if (!PostMessageW(HwndOf(h.hwnd), h.msg, static_cast<WPARAM>(h.wParam), static_cast<LPARAM>(h.lParam)) &&
            GetLastError() == ERROR_NOT_ENOUGH_QUOTA)
            return false;
        parked.posts.pop_front();  // delivered, or its window is gone
    }
    return true;
}

uint64_t ReadPowerFile(const std::string& path, std::vector<UINT>* events) {
    int fd = zuvo::safeopen::OpenExisting(path, O_RDONLY, {zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Trusted});
    if (fd < 0) return 0;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    char* p = buf;
    uint64_t seq = std::strtoull(p, &p, 10);
    while (events && *p) {
        while (*p == ' ' || *p == ',') ++p;
        if (*p < '0' || *p > '9') break;
        events->push_back(static_cast<UINT>(std::strtoul(p, &p, 10)));
    }
    return seq;
}

// The watches' events on `fd`, whose watches are `powerWatch` and
// `tableWatch` (as the listener held them when it polled).
void Notices(Listener& l, int fd, int powerWatch, int tableWatch) {
    alignas(inotify_event) char buf[4096];
    bool power = false, table = false;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->wd == powerWatch && ev->len && std::strcmp(ev->name, "power") == 0) power = true;
            if (ev->wd == tableWatch) table = true;
            p += sizeof(inotify_event) + ev->len;
        }
    }
    // A writer dropped rows, or the file was written from outside.
    if (table) Heal();
    if (!power) return;
    std::vector<UINT> events;
    uint64_t seq = ReadPowerFile(l.powerFile, &events);
    if (seq <= l.powerSeq) return;
    l.powerSeq = seq;
    for (UINT e : events) NotifyPowerEvent(e);
}

// Datagrams taken with one call.
constexpr unsigned kBatch = 32;

// Reads the records waiting on `fd` (the request socket, or a posting
// connection when `postsOnly`) and handles them; false when the connection
// has ended.
bool ReadRecords(int fd, bool postsOnly, Parked& parked, std::vector<unsigned char>& buf) {
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    for (int round = 0; round < 8; ++round) {
        if (parked.waiting()) return true;
        for (unsigned i = 0; i < kBatch; ++i) {
            iov[i] = iovec{buf.data() + i * (kMaxRecord + 1), kMaxRecord + 1};
            msgs[i] = mmsghdr{};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int got = recvmmsg(fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
        if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        for (int i = 0; i < got; ++i) {
            const unsigned char* data = buf.data() + static_cast<size_t>(i) * (kMaxRecord + 1);
            size_t n = msgs[i].msg_len;
            // An empty record on a connection is its end.
            if (postsOnly && n == 0) return false;
            if (const char* why = Malformed(data, n)) {
                ReportMalformed(why);
                continue;
            }
            WireHead h;
            std::memcpy(&h, data, sizeof h);
            const unsigned char* payload = data + sizeof h;
            if (postsOnly && h.kind != kPost) {
                ReportMalformed("not a post on a posting connection");
                continue;
            }
            switch (h.kind) {
            case kPost:
                // Behind any that wait: posts keep their order.
                parked.posts.push_back(h);
                Deliver(parked);
                break;
            case kSend:
            case kNotify: Received(h, payload); break;
            case kCall: Called(h, payload); break;
            default: ReportMalformed("an answer on the request socket"); break;
            }
        }
        if (got == 0) return !postsOnly;
        if (static_cast<unsigned>(got) < kBatch) return true;
    }
    return true;
}

void Run() {
    Listener& l = L();
    // Room for a whole record in each slot; only what arrives is touched.
    std::vector<unsigned char> buf(kBatch * (kMaxRecord + 1));
    mmsghdr msgs[kBatch];
    iovec iov[kBatch];
    Parked parked;
    // The posting connections, served by this thread alone.
    std::vector<int> links;
    std::vector<pollfd> fds;
    // Named so that a look at the process tells it among the others.
    pthread_setname_np(pthread_self(), "zuvo-xproc");
    for (;;) {
        fds.clear();
        int powerWatch = -1, tableWatch = -1;
        {
            std::lock_guard<std::mutex> g(l.lock);
            powerWatch = l.powerWatch;
            tableWatch = l.tableWatch;
            for (int fd : l.retired) close(fd);
            l.retired.clear();
            fds.push_back(pollfd{parked.waiting() ? -1 : l.requests, POLLIN, 0});
            fds.push_back(pollfd{l.replies, POLLIN, 0});
            fds.push_back(pollfd{l.wake, POLLIN, 0});
            fds.push_back(pollfd{l.notify, POLLIN, 0});
            fds.push_back(pollfd{l.posts, POLLIN, 0});
        }
        constexpr size_t kFirstLink = 5;
        // While posts wait for room, the connections are not read: their
        // senders' buffers fill and their posts fail.
        for (int fd : links) fds.push_back(pollfd{parked.waiting() ? -1 : fd, POLLIN, 0});
        // While posts wait for room, look again every millisecond. Rows the
        // table lost come back when its watch tells of them; without the
        // watch, look for them every second.
        const bool watched = tableWatch >= 0;
        if (poll(fds.data(), fds.size(),
                 parked.waiting() ? 1
                 : watched        ? -1
                                  : 1000) == 0 &&
            !parked.waiting() && !watched)
            Heal();
        Deliver(parked);
        if (fds[2].revents & POLLIN) {
            uint64_t v;
            while (read(l.wake, &v, sizeof v) == sizeof v) {
            }
            continue;  // the sockets may have changed
        }
        if (fds[3].fd >= 0 && (fds[3].revents & POLLIN)) Notices(l, fds[3].fd, powerWatch, tableWatch);
        if (fds[4].fd >= 0 && (fds[4].revents & POLLIN)) {
            for (int fd; (fd = accept4(fds[4].fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
                links.push_back(fd);
        }
        std::vector<int> ended;
        for (size_t i = kFirstLink; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            // A hang-up after the last records: read what is left first.
            if (!ReadRecords(fds[i].fd, true, parked, buf) || (!(fds[i].revents & POLLIN) && !parked.waiting()))
                ended.push_back(fds[i].fd);
        }
        for (int fd : ended) {
            close(fd);
            links.erase(std::find(links.begin(), links.end(), fd));
        }
        if (fds[1].revents & POLLIN) {
            for (int round = 0; round < 8; ++round) {
                for (unsigned i = 0; i < kBatch; ++i) {
                    iov[i] = iovec{buf.data() + i * (kMaxRecord + 1), kMaxRecord + 1};
                    msgs[i] = mmsghdr{};
                    msgs[i].msg_hdr.msg_iov = &iov[i];
                    msgs[i].msg_hdr.msg_iovlen = 1;
                }
                int got = recvmmsg(fds[1].fd, msgs, kBatch, MSG_DONTWAIT, nullptr);
                if (got <= 0) break;
                for (int i = 0; i < got; ++i) {
                    const unsigned char* data = buf.data() + static_cast<size_t>(i) * (kMaxRecord + 1);
                    if (const char* why = Malformed(data, msgs[i].msg_len)) {
                        ReportMalformed(why);
                        continue;
                    }
                    WireHead h;
                    std::memcpy(&h, data, sizeof h);
                    if (h.kind == kReply) Answered(h);
                }
                if (static_cast<unsigned>(got) < kBatch) break;
            }
        }
        if (fds[0].fd >= 0 && (fds[0].revents & POLLIN)) ReadRecords(fds[0].fd, false, parked, buf);
    }
}

int Bind(const std::string& path) {
    zuvo::net::SocketName a(path);
    if (!a.Ok()) return -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    unlink(path.c_str());  // an earlier process with this pid left it (the folder is ours alone)
    if (bind(fd, a.Address(), a.Size()) != 0) {
        close(fd);
        return -1;
    }
    // Room for a burst of posts before senders see a full queue.
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return fd;
}

// The listening socket of posting connections.
int Listen(const std::string& path) {
    zuvo::net::SocketName a(path);
    if (!a.Ok()) return -1;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    unlink(path.c_str());  // an earlier process with this pid left it (the folder is ours alone)
    if (bind(fd, a.Address(), a.Size()) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Every process of the user removes its sockets as it ends normally (at its
// exit, or at the session's end, which leaves without exit work); a crashed
// one's are replaced by the next process with its pid.
void RemoveSockets() {
    Listener& l = L();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.folder.empty()) return;
    for (const char* kind : {"req", "rep", "post"})
        unlink(SocketPath(l.folder, static_cast<uint32_t>(getpid()), kind).c_str());
}

std::string UserFolder() {
    // One helper makes and checks every user's folder (a real folder of this
    // user, 0700), the same for the registry and the browser's data.
    return zuvo::machine::UserFolder();
}

bool StartListener(const std::string& folder) {
    if (folder.empty()) return false;
    Listener& l = L();
    std::lock_guard<std::mutex> g(l.lock);
    if (l.running && l.folder == folder) return true;
    const uint32_t pid = static_cast<uint32_t>(getpid());
    int req = Bind(SocketPath(folder, pid, "req"));
    int rep = req >= 0 ? Bind(SocketPath(folder, pid, "rep")) : -1;
    int posts = rep >= 0 ? Listen(SocketPath(folder, pid, "post")) : -1;
    if (posts < 0) {
        if (req >= 0) close(req);
        if (rep >= 0) close(rep);
        return false;
    }
    if (l.wake < 0) l.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (l.requests >= 0) l.retired.push_back(l.requests);
    if (l.replies >= 0) l.retired.push_back(l.replies);
    if (l.posts >= 0) l.retired.push_back(l.posts);
    if (l.notify >= 0) l.retired.push_back(l.notify);
    if (!l.folder.empty()) {
        for (const char* kind : {"req", "rep", "post"}) unlink(SocketPath(l.folder, pid, kind).c_str());
    }
    l.requests = req;
    l.replies = rep;
    l.posts = posts;
    l.folder = folder;
    // The machine's power events: a file its control tool replaces in the
    // machine's folder, which wakes every watcher of that folder.
    std::string machine = zuvo::machine::RootPath() + "/machine";
    mkdir(machine.c_str(), 0750);
    l.notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    l.powerWatch = l.tableWatch = -1;
    if (l.notify >= 0) {
        l.powerWatch = inotify_add_watch(l.notify, machine.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        // The table's writers touch it when they drop rows (its rows change
        // in shared memory, which raises no event).
        l.tableWatch = inotify_add_watch(l.notify, (folder + "/windows").c_str(), IN_ATTRIB | IN_MODIFY);
        if (l.powerWatch < 0 && l.tableWatch < 0) {
            close(l.notify);
            l.notify = -1;
        }
    }
    l.powerFile = machine + "/power";
    l.powerSeq = ReadPowerFile(l.powerFile, nullptr);
    if (!l.running) {
        l.running = true;
        std::thread(Run).detach();
        WatchSleep();
        std::atexit(RemoveSockets);
    } else {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(l.wake, &one, sizeof one);
    }
    return true;
}

BOOL Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD pid = 0;
    if (!PostTarget(hwnd, &pid)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (CarriesPointer(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    WireHead h{};
    h.magic = kWireMagic;
    h.kind = kPost;
    h.pid = MyPid();
    h.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    h.msg = msg;
    h.wParam = static_cast<uint64_t>(wParam);
    h.lParam = static_cast<uint64_t>(lParam);
    // Each thread keeps a connection to the last process it posted to, so
    // that a run of posts neither looks the address up nor connects again.
    struct Connected {
        int fd = -1;
        DWORD pid = 0;
        std::string folder;
        void Drop() {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        ~Connected() { Drop(); }
    };
    thread_local Connected c;
    // The user's folder is found again only when the settings that choose
    // the machine root change: finding it checks folders on disk.
    thread_local std::string rootKey, folder;
    std::string key;
    for (const char* name : {"ZUVO_ROOT", "XDG_STATE_HOME", "HOME"}) {
        const char* v = std::getenv(name);
        key += v ? v : "";
        key += '\n';
    }
    if (folder.empty() || key != rootKey) {
        folder = UserFolder();
        rootKey = std::move(key);
    }
    // A connection to an earlier process of the same pid is made again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (c.fd < 0 || c.pid != pid || c.folder != folder) {
            c.Drop();
            c.fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            zuvo::net::SocketName a(SocketPath(folder, pid, "post"));
            if (c.fd >= 0) setsockopt(c.fd, SOL_SOCKET, SO_SNDBUF, &kPostBufferBytes, sizeof kPostBufferBytes);
            if (c.fd < 0 || !a.Ok() || connect(c.fd, a.Address(), a.Size()) != 0) {
                // A listener whose backlog is full is busy; nobody listening is a process gone.
                const bool busy = c.fd >= 0 && errno == EAGAIN;
                c.Drop();
                SetLastError(busy ? ERROR_NOT_ENOUGH_QUOTA : ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            c.pid = pid;
            c.folder = folder;
            attempt = 1;  // a fresh connection is not made again
        }
        // A receiver that has not read its connection for a while fills its
        // buffer: the post waits a moment for room, then fails.
        uint64_t deadline = 0;
        for (;;) {
            if (send(c.fd, &h, sizeof h, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof h)) return TRUE;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == ENOBUFS) {
                uint64_t now = zuvo::kernel::MonotonicMs();
                if (deadline == 0) deadline = now + kRoomWaitMs;
                pollfd p{c.fd, POLLOUT, 0};
                if (now < deadline && poll(&p, 1, static_cast<int>(deadline - now)) >= 0) continue;
                SetLastError(ERROR_NOT_ENOUGH_QUOTA);
                return FALSE;
            }
            break;
        }
        c.Drop();
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

std::shared_ptr<PendingSend> Start(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool reply) {
    WindowInfo info;
    if (!Lookup(hwnd, &info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<unsigned char> record(sizeof(WireHead));
    WireHead h{};
    h.magic = kWireMagic;
    h.kind = reply ? kSend : kNotify;
    h.pid = MyPid();
    h.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    h.msg = msg;
    h.wParam = static_cast<uint64_t>(wParam);
    h.lParam = static_cast<uint64_t>(lParam);
    if ((msg == WM_SETTEXT || msg == WM_SETTINGCHANGE) && lParam) {
        const auto* s = reinterpret_cast<const char16_t*>(lParam);
        size_t n = std::char_traits<char16_t>::length(s);
        if ((n + 1) * 2 > kMaxPayload) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        h.payload = kText;
        h.lParam = 0;
        record.resize(sizeof h + (n + 1) * 2);
        std::memcpy(record.data() + sizeof h, s, (n + 1) * 2);
    } else if (msg == WM_COPYDATA && lParam) {
        const auto* c = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (c->cbData > kMaxPayload || (c->cbData && !c->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        h.payload = kCopyData;
        h.lParam = static_cast<uint64_t>(c->dwData);
        record.resize(sizeof h + c->cbData);
        if (c->cbData) std::memcpy(record.data() + sizeof h, c->lpData, c->cbData);
    } else if (CarriesPointer(msg) && !(msg == WM_SETTINGCHANGE || msg == WM_SETTEXT || msg == WM_COPYDATA)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return nullptr;
    }
    h.payloadLen = static_cast<uint32_t>(record.size() - sizeof h);
    auto p = std::make_shared<PendingSend>();
    p->pid = info.pid;
    if (reply) {
        // The answer comes to this process's own listener.
        if (!StartListener(UserFolder())) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        p->me = detail::MeShared();
        p->record = std::make_shared<detail::SendRecord>();
        p->record->sender = p->me.get();
        p->record->senderKeep = p->me;
        p->seq = h.seq = ++g_seq;
        std::lock_guard<std::mutex> g(g_pendingLock);
        Pending()[p->seq] = p;
    }
    std::memcpy(record.data(), &h, sizeof h);
    // A send may wait a little for room in a busy receiver's socket.
    DWORD err = SendRecordTo(SocketPath(UserFolder(), info.pid, "req"), record.data(), record.size(),
                             zuvo::kernel::MonotonicMs() + 1000);
    if (err) {
        if (reply) {
            std::lock_guard<std::mutex> g(g_pendingLock);
            Pending().erase(p->seq);
        }
        SetLastError(err);
        return nullptr;
    }
    return p;
}

bool Finish(const std::shared_ptr<PendingSend>& p, uint64_t deadline, bool block, LRESULT* result) {
    if (!p || !p->record) return p != nullptr;
    bool ok = false;
    DWORD err = 0;
    for (;;) {
        // An endless wait still notices an owner process that has gone.
        uint64_t now = zuvo::kernel::MonotonicMs();
        uint64_t until = deadline == UINT64_MAX ? now + 500 : deadline;
        if (detail::AwaitAnswer(p->me, *p->record, until, block)) {
            ok = true;
            break;
        }
        err = GetLastError();
        if (err != ERROR_TIMEOUT || deadline != UINT64_MAX) break;
        if (kill(static_cast<pid_t>(p->pid), 0) != 0 && errno == ESRCH) {
            err = ERROR_INVALID_WINDOW_HANDLE;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> g(g_pendingLock);
        Pending().erase(p->seq);
    }
    if (!ok) {
        SetLastError(err);
        return false;
    }
    if (result) *result = p->record->result;
    return true;
}

BOOL Call(HWND hwnd, Op op, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowInfo info;
    if (!Lookup(hwnd, &info)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    unsigned char record[sizeof(WireHead) + sizeof(CallArgs)];
    WireHead h{};
    h.magic = kWireMagic;
    h.kind = kCall;
    h.payload = kCallArgs;
    h.pid = MyPid();
    h.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    h.msg = static_cast<uint32_t>(op);
    h.payloadLen = sizeof(CallArgs);
    CallArgs a{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(insertAfter)), x, y, cx, cy, flags};
    std::memcpy(record, &h, sizeof h);
    std::memcpy(record + sizeof h, &a, sizeof a);
    DWORD err = SendRecordTo(SocketPath(UserFolder(), info.pid, "req"), record, sizeof record,
                             zuvo::kernel::MonotonicMs() + 1000);
    if (err) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}

void NotifyPowerEvent(UINT event) {
    for (const WindowInfo& w : TopLevel())
        if (w.pid == static_cast<DWORD>(getpid())) SendNotifyMessageW(w.hwnd, WM_POWERBROADCAST, event, 0);
}

}  // namespace zuvo::ui::xproc
