/*
 * Writes a zip archive into one block of memory by giving minizip file functions that work on that
 * block. Create sets up the State and opens the archive, Add compresses one entry per call, and
 * Finish writes the directory and exposes the bytes. State carries the write position and the
 * sticky failure flags between these calls and the callbacks. After Finish succeeds no entry can
 * be added, and once writing has failed, later calls report the earlier failure.
 */
#include "platform/Zip.h"

#include <sys/mman.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <new>

namespace zuvo::shell {

// The callbacks keep position <= length < capacity. The block is unmapped only if Create mapped
// it; a caller's buffer stays the caller's.
struct MemoryZip::State {
    uint8_t* block = nullptr;
    size_t capacity = 0;
    bool ownBlock = false;
    size_t position = 0;  // where the writer stands
    size_t length = 0;    // bytes written so far (high-water mark)
    bool overflow = false;
    zipFile zip = nullptr;
    bool finished = false;
    bool failed = false;

    ~State() {
        // Closing an unfinished archive still writes through the callbacks, so it must come before
        // the block is unmapped.
        if (zip) zipClose(zip, nullptr);
        if (ownBlock && block) munmap(block, capacity);
    }
};

namespace {

using State = MemoryZip::State;

// The writer's file functions over the memory block; the stream is the state.
voidpf ZCALLBACK Open(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<State*>(stream);
    // At or past the end n is zero, which the writer sees as a short read.
    size_t n = s->position < s->length ? s->length - s->position : 0;
    if (n > size) n = size;
    std::memcpy(buf, s->block + s->position, n);
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK Write(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* s = static_cast<State*>(stream);
    // The archive must stay strictly below the capacity.
    if (size >= s->capacity || s->position >= s->capacity - size) {
        // With capacity 100 and position 90, 9 bytes still fit and 10 are refused. The flag lets
        // Add and Finish tell lack of space from other errors.
        s->overflow = true;
        return 0;
    }
    std::memcpy(s->block + s->position, buf, size);
    s->position += size;
    // minizip seeks back to complete an entry's header after its data, so the end must not follow
    // position downwards.
    if (s->position > s->length) s->length = s->position;
    return size;
}

long ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<long>(static_cast<State*>(stream)->position); }

long ZCALLBACK Seek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* s = static_cast<State*>(stream);
    size_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->length; break;
    default: return -1;
    }
    // base cannot exceed length, so the subtraction does not wrap. Seeking past the written bytes
    // is refused, which leaves no gaps in the archive.
    if (offset > s->length - base) return -1;
    s->position = base + offset;
    return 0;
}

int ZCALLBACK Close(voidpf, voidpf) { return 0; }

int ZCALLBACK TestError(voidpf, voidpf stream) { return static_cast<State*>(stream)->overflow ? 1 : 0; }

tm_zip Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    tm_zip z{};
    z.tm_sec = static_cast<uInt>(local.tm_sec);
    z.tm_min = static_cast<uInt>(local.tm_min);
    z.tm_hour = static_cast<uInt>(local.tm_hour);
    z.tm_mday = static_cast<uInt>(local.tm_mday);
    z.tm_mon = static_cast<uInt>(local.tm_mon);
    // std::tm counts years from 1900, so 124 is passed on as 2024.
    z.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return z;
}

// The entry name as stored: one byte per code unit, '/' as separator.
bool EntryName(std::u16string_view name, std::string& out) {
    if (name.empty()) return false;
    out.clear();
    for (char16_t c : name) {
        // A zero would cut the C string short, and a larger unit does not fit in one byte.
        if (c == 0 || c > 0xFF) return false;
        out += c == u'\\' ? '/' : static_cast<char>(c);
    }
    return true;
}

}  // namespace

MemoryZip::MemoryZip(std::unique_ptr<State> state) : m_state(std::move(state)) {}

MemoryZip::~MemoryZip() = default;

std::unique_ptr<MemoryZip> MemoryZip::Create(void* buffer, size_t capacity) {
    if (capacity == 0) return nullptr;
    std::unique_ptr<State> s(new (std::nothrow) State);
    if (!s) return nullptr;
    s->capacity = capacity;
    if (buffer) {
        s->block = static_cast<uint8_t*>(buffer);
    } else {
        // Pages of an anonymous mapping are committed only when written, so a
        // generous capacity costs nothing until used.
        void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        s->block = static_cast<uint8_t*>(p);
        s->ownBlock = true;
    }
    zlib_filefunc_def io{};
    io.zopen_file = Open;
    io.zread_file = Read;
    io.zwrite_file = Write;
    io.ztell_file = Tell;
    io.zseek_file = Seek;
    io.zclose_file = Close;
    io.zerror_file = TestError;
    // The callbacks keep this raw pointer. Moving the unique_ptr later does not move the State, so
    // it remains valid.
    io.opaque = s.get();
    s->zip = zipOpen2("memory", APPEND_STATUS_CREATE, nullptr, &io);
    if (!s->zip) return nullptr;
    std::unique_ptr<MemoryZip> zip(new (std::nothrow) MemoryZip(std::move(s)));
    return zip;
}

ZipResult MemoryZip::Add(std::u16string_view name, const void* data, size_t length) {
    State& s = *m_state;
    if (s.finished) return ZipResult::Ended;
    if (s.failed) return ZipResult::EarlierFailure;
    std::string entry;
    // Bad arguments are rejected before anything is written and do not set failed, so the archive
    // can still be used. The length limit matches the 32-bit count passed to the writer.
    if (!EntryName(name, entry) || (!data && length) || length > 0xFFFFFFFFu) return ZipResult::BadArguments;
    zip_fileinfo info{};
    info.tmz_date = Now();
    int rc = zipOpenNewFileInZip(s.zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION);
    if (rc == ZIP_OK && length) rc = zipWriteInFileInZip(s.zip, data, static_cast<unsigned>(length));
    // The entry is closed even after a failed write, but the first error is the one kept.
    int closed = zipCloseFileInZip(s.zip);
    if (rc == ZIP_OK) rc = closed;
    if (rc == ZIP_OK && !s.overflow) return ZipResult::Ok;
    // A half-written entry cannot be taken back, so the archive is given up from here on.
    s.failed = true;
    return s.overflow ? ZipResult::MemorySize : ZipResult::WriteFailed;
}

ZipResult MemoryZip::Finish(const uint8_t** data, size_t* length) {
    State& s = *m_state;
    if (!s.finished) {
        if (s.failed) return ZipResult::EarlierFailure;
        int rc = zipClose(s.zip, nullptr);
        // zipClose releases the handle even when it fails; clearing it keeps the destructor from
        // closing it again.
        s.zip = nullptr;
        if (rc != ZIP_OK || s.overflow) {
            s.failed = true;
            return s.overflow ? ZipResult::MemorySize : ZipResult::WriteFailed;
        }
        s.finished = true;
    }
    // Repeated calls after success return the same block and length. A block mapped by Create
    // disappears with this object, so the bytes must be used or copied before then.
    if (data) *data = s.block;
    if (length) *length = s.length;
    return ZipResult::Ok;
}

}  // namespace zuvo::shell
