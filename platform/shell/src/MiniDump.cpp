/*
 * Writes a crash dump of the calling process as a header and a run of tagged, length-prefixed
 * streams padded to 8 bytes, and reads such a dump back. MiniDumpWriteDump gathers the module list
 * first, then sends everything through one Writer, whose failure it looks at only after the last
 * flush. Stack bytes are copied with a system call that reports unreadable memory instead of
 * faulting. ParseDump walks the same layout with bounds checks and shares the magic, version,
 * stream types and limits with the writer, so both sides must change together.
 */
#include "platform/MiniDump.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "platform/FileApi.h"
#include "platform/Memory.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

constexpr char kDumpMagic[8] = "ZUVODMP";
constexpr uint32_t kVersion = 1;
constexpr uint32_t kException = 1, kContext = 2, kStack = 3, kModules = 4, kEnd = 0xFFFF;
constexpr size_t kMaxStack = 64 * 1024;
constexpr uint32_t kMaxModules = 1024;
constexpr size_t kMaxPath = 511;
// Exact payload sizes. Exception: 24 bytes of fields plus 15 parameters of 8 = 144. Context: 17
// registers of 8 plus four 32-bit words = 136 + 16 = 152. A field added to either stream changes
// its constant and the offsets in ParseDump.
constexpr size_t kExceptionSize = 144, kContextSize = 152;

// Writes through a buffer on the stack; remembers the first failure.
class Writer {
public:
    explicit Writer(HANDLE file) : m_file(file) {}
    // Copies in pieces as large as the free part of the buffer, so size may exceed the buffer.
    // After a failure it does nothing, which lets callers write on without checking each call.
    void Bytes(const void* data, size_t size) {
        auto* p = static_cast<const uint8_t*>(data);
        while (size > 0 && m_ok) {
            size_t n = std::min(size, sizeof m_buf - m_used);
            std::memcpy(m_buf + m_used, p, n);
            m_used += n;
            p += n;
            size -= n;
            m_total += n;
            if (m_used == sizeof m_buf) Flush();
        }
    }
    void U32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Pad() {
        static const uint8_t zeros[8] = {};
        // Counts from the first byte written, not from the payload's start. This works because the
        // header is 32 bytes and each stream header 8, so payloads start on a multiple of 8. A
        // total of 45 gets 3 zeros.
        if (m_total % 8) Bytes(zeros, 8 - m_total % 8);
    }
    bool Flush() {
        if (m_ok && m_used > 0) {
            DWORD written = 0;
            m_ok = WriteFile(m_file, m_buf, static_cast<DWORD>(m_used), &written, nullptr) && written == m_used;
            if (!m_ok) m_error = GetLastError();
        }
        m_used = 0;
        return m_ok;
    }
    uint64_t Total() const { return m_total; }
    bool Ok() const { return m_ok; }
    DWORD Error() const { return m_error; }

private:
    HANDLE m_file;
    uint8_t m_buf[8192];
    size_t m_used = 0;
    uint64_t m_total = 0;
    bool m_ok = true;
    DWORD m_error = 0;
};

// Modules: each file mapped from its start (a program or library), from its
// first mapping to the end of its last one. Gathered without allocation.
struct ModuleList {
    uint32_t count = 0;
    struct Entry {
        uint64_t base, end;
        uint64_t inode;
        char path[kMaxPath + 1];
    } entries[kMaxModules];
};

bool VisitMapping(const zuvo::memory::Mapping& m, void* context) {
    auto* list = static_cast<ModuleList*>(context);
    // Mappings with no inode or no absolute path are passed over and do not break a run. Only the
    // last entry is compared below, so a file's mappings are joined when no other listed file came
    // between them.
    if (m.inode == 0 || m.path[0] != '/') return true;
    if (list->count > 0) {
        ModuleList::Entry& last = list->entries[list->count - 1];
        if (last.inode == m.inode && std::strncmp(last.path, m.path, kMaxPath) == 0) {
            last.end = m.end;
            return true;
        }
    }
    // A new entry begins only at file offset 0. Once the list is full, later files are left out,
    // though the last entry can still grow through the test above.
    if (m.offset != 0 || list->count == kMaxModules) return true;
    ModuleList::Entry& e = list->entries[list->count++];
    e.base = m.start;
    e.end = m.end;
    e.inode = m.inode;
    size_t length = strnlen(m.path, kMaxPath);
    std::memcpy(e.path, m.path, length);
    e.path[length] = 0;
    return true;
}

// Copies from sp to the end of its region, 64 KiB at most. If the query finds no committed memory,
// end stays at sp and an empty stream is still written, since the caller has already counted it in
// the header.
void WriteStack(Writer& w, uint64_t sp) {
    MEMORY_BASIC_INFORMATION info{};
    uint64_t end = sp;
    if (VirtualQuery(reinterpret_cast<LPCVOID>(sp), &info, sizeof info) && info.State == MEM_COMMIT)
        end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    if (end - sp > kMaxStack) end = sp + kMaxStack;
    // Read first (as far as it is readable), then write the stream.
    static thread_local uint8_t bytes[kMaxStack];
    size_t have = 0;
    // A read may return fewer bytes than asked; the loop goes on from there and ends at the first
    // error or empty read, keeping what was copied so far.
    while (sp + have < end) {
        iovec local{bytes + have, static_cast<size_t>(end - sp - have)};
        iovec remote{reinterpret_cast<void*>(sp + have), local.iov_len};
        ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    w.U32(kStack);
    w.U32(static_cast<uint32_t>(8 + have));
    w.U64(sp);
    w.Bytes(bytes, have);
    w.Pad();
}

}  // namespace

BOOL MiniDumpWriteDump(HANDLE, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                       PMINIDUMP_EXCEPTION_INFORMATION exception, PVOID userStreams, PVOID callback) {
    if (!file || file == INVALID_HANDLE_VALUE || type != MiniDumpNormal || userStreams || callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (processId != GetCurrentProcessId() || (exception && exception->ClientPointers)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    static ModuleList modules;  // large: kept off the crash thread's stack
    modules.count = 0;
    zuvo::memory::ForEachMapping(0, VisitMapping, &modules);

    const EXCEPTION_RECORD* record = exception && exception->ExceptionPointers
                                         ? exception->ExceptionPointers->ExceptionRecord
                                         : nullptr;
    const CONTEXT* context = exception && exception->ExceptionPointers ? exception->ExceptionPointers->ContextRecord
                                                                       : nullptr;
    // Modules and end are always written, and a context brings its stack stream with it, so a
    // record and a context together make 5. ParseDump reads exactly this many streams; one added
    // below must be counted here.
    uint32_t streams = 2 + (record ? 1 : 0) + (context ? 2 : 0);

    Writer w(file);
    w.Bytes(kDumpMagic, sizeof kDumpMagic);
    w.U32(kVersion);
    w.U32(processId);
    w.U32(exception ? exception->ThreadId : GetCurrentThreadId());
    w.U32(zuvo::crash::FaultingThreadId());
    w.U32(streams);
    w.U32(0);
    if (record) {
        w.U32(kException);
        w.U32(kExceptionSize);
        w.U32(record->ExceptionCode);
        w.U32(record->ExceptionFlags);
        w.U64(reinterpret_cast<uintptr_t>(record->ExceptionAddress));
        DWORD count = std::min<DWORD>(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
        w.U32(count);
        w.U32(0);
        // Unused slots are written as zeros to keep the payload at kExceptionSize whatever the
        // count.
        for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) w.U64(i < count ? record->ExceptionInformation[i] : 0);
    }
    if (context) {
        w.U32(kContext);
        w.U32(kContextSize);
        // ParseDump stores the registers by position, so this order is part of the format.
        const ULONG_PTR regs[17] = {context->Eax, context->Ebx, context->Ecx, context->Edx, context->Esi, context->Edi,
                                    context->Ebp, context->Esp, context->Eip, context->R8,  context->R9,  context->R10,
                                    context->R11, context->R12, context->R13, context->R14, context->R15};
        for (ULONG_PTR r : regs) w.U64(r);
        w.U32(context->EFlags);
        w.U32(context->SegCs);
        w.U32(context->SegSs);
        w.U32(0);
        WriteStack(w, context->Esp);
    }
    // The length goes out before the entries, so it is worked out ahead with the padding the loop
    // below will add: 8 for the count and its filler, then a 9-byte path takes 20 + 9 = 29,
    // rounded up to 32.
    uint64_t modulesSize = 8;
    for (uint32_t i = 0; i < modules.count; ++i)
        modulesSize += (20 + std::strlen(modules.entries[i].path) + 7) & ~uint64_t{7};
    w.U32(kModules);
    w.U32(static_cast<uint32_t>(modulesSize));
    w.U32(modules.count);
    w.U32(0);
    for (uint32_t i = 0; i < modules.count; ++i) {
        const ModuleList::Entry& e = modules.entries[i];
        size_t length = std::strlen(e.path);
        w.U64(e.base);
        w.U64(e.end - e.base);
        w.U32(static_cast<uint32_t>(length));
        w.Bytes(e.path, length);
        w.Pad();
    }
    // The end stream carries its own offset from the dump's start, which lets the reader notice a
    // shifted dump.
    uint64_t before = w.Total();
    w.U32(kEnd);
    w.U32(8);
    w.U64(before);
    if (!w.Flush()) {
        SetLastError(w.Error());
        return FALSE;
    }
    return TRUE;
}

namespace zuvo::shell {

namespace {
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }
}  // namespace

// On failure why is set, and dump may hold what was read up to then.
bool ParseDump(const uint8_t* data, size_t size, Dump& dump, std::string& why) {
    dump = Dump{};
    if (size < 32 || std::memcmp(data, kDumpMagic, sizeof kDumpMagic) != 0) return why = "not a dump", false;
    if (Le32(data + 8) != kVersion) return why = "unknown version", false;
    dump.processId = Le32(data + 12);
    dump.threadId = Le32(data + 16);
    dump.faultingThreadId = Le32(data + 20);
    uint32_t streams = Le32(data + 24);
    size_t at = 32;
    bool ended = false;
    for (uint32_t i = 0; i < streams; ++i) {
        if (ended) return why = "stream after the end", false;
        // at never passes size, so the subtraction cannot wrap; the checks of length and padding
        // below keep it so.
        if (size - at < 8) return why = "cut stream header", false;
        uint32_t type = Le32(data + at), length = Le32(data + at + 4);
        at += 8;
        if (length > size - at) return why = "cut stream", false;
        const uint8_t* p = data + at;
        switch (type) {
        case kException: {
            if (length != kExceptionSize) return why = "bad exception stream", false;
            dump.hasException = true;
            dump.code = Le32(p);
            dump.flags = Le32(p + 4);
            dump.address = Le64(p + 8);
            uint32_t count = Le32(p + 16);
            if (count > EXCEPTION_MAXIMUM_PARAMETERS) return why = "too many parameters", false;
            for (uint32_t k = 0; k < count; ++k) dump.parameters.push_back(Le64(p + 24 + 8 * k));
            break;
        }
        case kContext:
            if (length != kContextSize) return why = "bad context stream", false;
            dump.hasContext = true;
            for (int k = 0; k < 17; ++k) dump.registers[k] = Le64(p + 8 * k);
            dump.eflags = Le32(p + 136);
            dump.cs = Le32(p + 140);
            dump.ss = Le32(p + 144);
            break;
        case kStack:
            if (length < 8 || length - 8 > kMaxStack) return why = "bad stack stream", false;
            dump.stackAddress = Le64(p);
            dump.stack.assign(reinterpret_cast<const char*>(p + 8), length - 8);
            break;
        case kModules: {
            if (length < 8) return why = "bad module stream", false;
            uint32_t count = Le32(p);
            if (count > kMaxModules) return why = "too many modules", false;
            size_t m = 8;
            for (uint32_t k = 0; k < count; ++k) {
                if (length - m < 20) return why = "cut module", false;
                DumpModule mod;
                mod.base = Le64(p + m);
                mod.size = Le64(p + m + 8);
                uint32_t pathLength = Le32(p + m + 16);
                if (pathLength > kMaxPath || length - m - 20 < pathLength) return why = "bad module path", false;
                mod.path.assign(reinterpret_cast<const char*>(p + m + 20), pathLength);
                m += (20 + pathLength + 7) & ~size_t{7};
                // An entry's padding must lie within the stream as well; without this test length
                // - m could wrap on the next entry.
                if (m > length) return why = "cut module padding", false;
                dump.modules.push_back(std::move(mod));
            }
            if (m != length) return why = "module stream size", false;
            break;
        }
        case kEnd:
            // at already stands past the 8-byte stream header, so at - 8 is where the end stream
            // began, the value the writer took as before.
            if (length != 8 || Le64(p) != at - 8) return why = "bad end", false;
            ended = true;
            break;
        default: return why = "unknown stream", false;
        }
        // Padding is not part of length: 13 bytes of payload occupy 16.
        size_t padded = (length + 7) & ~size_t{7};
        if (padded > size - at) return why = "cut padding", false;
        at += padded;
    }
    if (!ended) return why = "no end stream", false;
    if (at != size) return why = "bytes after the end", false;
    return true;
}

}  // namespace zuvo::shell
