// The private machine root of a fuzz target's process: made once per
// process under the temporary folder (scripts/fuzz-smoke points it into
// build-fuzz/run), removed at exit, and named in ZUVO_ROOT before the product's
// code first looks (FuzzRoot.cpp, linked into every target, makes it before
// anything else runs).
#pragma once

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
        std::string full = Path() + "/" + name;
        if (FILE* f = std::fopen(full.c_str(), "wb")) {
            if (size) std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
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
