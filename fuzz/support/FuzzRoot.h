// The private machine root of a fuzz target's process: made once per
// process under the temporary folder (scripts/fuzz-smoke points it into
// build-fuzz/run), removed at exit, and named in ZUVO_ROOT before the product's
// code first looks (FuzzRoot.cpp, linked into every target, makes it before
// anything else runs).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zuvo::fuzz {

class FuzzRoot {
public:
    static const std::string& Path() {
        static FuzzRoot root;
        return root.m_path;
    }
    // A host path in the root as the product's wide text.
    static std::u16string Wide(const std::string& name) {
        std::string full = Path() + "/" + name;
        return std::u16string(full.begin(), full.end());
    }
    static void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
        WriteHostFile(Path() + "/" + name, data, size);
    }
    // Replaces a file's content in place: written over, then cut to its
    // size. A file emptied first ("wb") and closed makes ext4 write it back
    // at once, which had each input wait for the disk (targets that wrote a
    // file ran at a few hundred inputs a second of wall time).
    static void WriteHostFile(const std::string& full, const uint8_t* data, size_t size) {
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(done));
        ::close(fd);
    }

private:
    FuzzRoot() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zuvo-fuzz-XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
        setenv("ZUVO_ROOT", m_path.c_str(), 1);
    }
    ~FuzzRoot() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    std::string m_path;
};

// Damage a valid buffer as the input says: the input's bytes taken in
// fours are (offset, offset, xor, command); command 0 ends the damage, 1
// cuts the buffer at the offset, anything else flips the byte at the offset.
// Returns the input bytes used.
inline size_t Damage(std::vector<uint8_t>& buffer, const uint8_t* data, size_t size, size_t maxSteps = 8) {
    size_t used = 0;
    for (size_t step = 0; step < maxSteps && used + 4 <= size; ++step, used += 4) {
        const uint8_t* d = data + used;
        if (d[3] == 0 || buffer.empty()) return used + 4;
        size_t offset = (static_cast<size_t>(d[0]) << 8 | d[1]) % buffer.size();
        if (d[3] == 1) buffer.resize(offset);
        else buffer[offset] ^= d[2] ? d[2] : 0x80;
    }
    return used;
}

}  // namespace zuvo::fuzz
