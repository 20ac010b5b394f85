// ZIP archives built in memory (the published ZIP format: a local header and
// deflated data per entry, the central directory and the end record).
//
// The archive lives in a block of fixed capacity, the caller's or one of
// ours; it must stay strictly smaller than that capacity, so an entry or the
// closing directory that would reach it fails. After a failure the archive
// accepts nothing more. An archive is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zuvo::shell {

enum class ZipResult : uint32_t {
    Ok = 0,
    BadArguments = 1,    // a null or empty argument, or a name with no 8-bit form
    MemorySize = 2,      // the archive would not fit in its capacity
    Ended = 3,           // the archive was already finished
    EarlierFailure = 4,  // an earlier step of this archive failed
    WriteFailed = 5,     // the compressor or writer failed otherwise
};

class MemoryZip {
public:
    // Starts an archive in buffer (capacity bytes, kept by the caller), or
    // with a null buffer in a block of our own that the archive releases.
    // Null for a zero capacity or when no block could be had.
    static std::unique_ptr<MemoryZip> Create(void* buffer, size_t capacity);
    ~MemoryZip();
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    // Adds one entry holding length bytes, deflated. The name's code units
    // become bytes (each must be below 256) and '\' becomes '/'.
    ZipResult Add(std::u16string_view name, const void* data, size_t length);
    // Finishes the archive (once) and gives its start and length; the bytes
    // stay valid until the archive is destroyed.
    ZipResult Finish(const uint8_t** data, size_t* length);

    struct State;

private:
    explicit MemoryZip(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}  // namespace zuvo::shell
