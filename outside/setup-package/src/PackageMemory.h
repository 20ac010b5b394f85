// Memory for a package's unpacked content: one anonymous mapping, reserved
// at once and filled from its start, whose pages the kernel may back with
// huge pages. On the machines the runner meets (virtual ones among them) the
// first touch of a fresh 4 KiB page costs more than unpacking its bytes, and
// a package is unpacked whole before anything is written; in 2 MiB pages
// that cost is paid once per 512 of them.
#pragma once

#include <cstddef>

namespace zuvo::setup {

class PackageMemory {
public:
    // Reserves `capacity` bytes of address space (nothing is touched yet).
    explicit PackageMemory(size_t capacity);
    ~PackageMemory();
    PackageMemory(const PackageMemory&) = delete;
    PackageMemory& operator=(const PackageMemory&) = delete;

    // `size` bytes of the reservation, uninitialised, or nullptr when the
    // reservation is exhausted (or could not be made).
    char* Take(size_t size);
    // Gives back the end of the last piece taken, `p`, past its first `used`
    // bytes (a piece taken as room for what is not yet known).
    void GiveBack(char* p, size_t used);
    // What may still be taken.
    size_t Left() const { return m_capacity - m_used; }

private:
    char* m_base = nullptr;
    size_t m_capacity = 0;
    size_t m_used = 0;
    size_t m_last = 0;  // where the last piece starts
};

}  // namespace zuvo::setup
