// Unpacking a ZIP archive from outside (a downloaded extension) into a
// folder, as the shell's folder objects do, with the safe-input rules:
//
// - The whole central directory is checked before anything is written:
//   every count, offset and size against the bytes present, each entry's
//   local header against its directory entry, and the stated sizes against
//   the limits. A refused archive writes nothing.
// - A name that is absolute ("/x", "\x", "C:x"), holds a ".." component or
//   a control character, or is empty, is refused; names never become paths
//   outside the target folder: folders are made and files created relative
//   to the target's own descriptor, never following a link that lies in the
//   target already.
// - Link entries (a Unix symbolic link) are refused, not followed.
// - Stored and deflated entries only; no encryption, no ZIP64 (a stated
//   size of 4 GiB or more is refused). Each entry must inflate to exactly
//   its stated size with its stated CRC-32; the sum of the stated sizes is
//   capped.
// - Files are written to temporary names beside their targets and renamed
//   only once every entry was read whole; on any failure the temporaries
//   and the folders made for them are removed: no partial file is left.
//   An existing file of the same name is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zuvo::shell {

enum class UnpackResult : uint32_t {
    Ok = 0,
    CannotRead = 1,    // the archive file cannot be opened or read
    NotAnArchive = 2,  // no end-of-directory record
    Damaged = 3,       // cut, inconsistent, or an entry that lies about its size or CRC
    UnsafeName = 4,    // an absolute name, "..", a control character, an empty name
    LinkEntry = 5,     // a symbolic link
    TooLarge = 6,      // over the limits, or a ZIP64 size
    Unsupported = 7,   // an encrypted entry or a compression method other than stored and deflated
    WriteFailed = 8,   // the target folder or a file in it could not be written
};

struct ZipLimits {
    uint64_t maxTotalBytes = uint64_t{1} << 30;  // the sum of the entries' sizes
    uint32_t maxEntries = 65535;
};

// One entry of an archive's directory, as checked.
struct ZipEntryInfo {
    std::string name;  // UTF-8, '/' separated, without a trailing '/'
    bool folder = false;
    uint64_t size = 0;
};

// An archive held in memory (its bytes are the caller's or a mapping of a file).
class ZipArchive {
public:
    // Checks the directory of an archive in memory; the bytes must outlive
    // the archive. Null with the reason on refusal.
    static std::unique_ptr<ZipArchive> FromMemory(const uint8_t* data, size_t size, const ZipLimits& limits,
                                                  UnpackResult& why);
    // Maps and checks an archive file (a host path).
    static std::unique_ptr<ZipArchive> FromFile(const std::string& hostPath, const ZipLimits& limits,
                                                UnpackResult& why);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<ZipEntryInfo>& Entries() const;
    // The distinct first components of the entries' names (the archive's
    // top-level items), in the order they first appear.
    std::vector<std::string> TopLevelNames() const;
    // Unpacks every entry into an existing host folder, all or nothing.
    UnpackResult UnpackTo(const std::string& hostFolder) const;

    struct State;

private:
    explicit ZipArchive(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// A short English text for a result, for logs and errors.
const char* UnpackResultText(UnpackResult result);

}  // namespace zuvo::shell
