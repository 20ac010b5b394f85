// A small program image for the update path's tests: a 64-bit ELF file
// whose only sections are our version record (platform/VersionRecord.h),
// with the description and version a test gives, and its section names,
// padded to a size. What the version calls read; nothing runs it.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/VersionRecord.h"

namespace zuvo::test {

// The description the one-file set-up program's record gives.
inline constexpr char16_t kSetupProgramDescription[] = u"Zuvo Setup";

inline std::string ProgramImage(const std::u16string& description, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                size_t padding = 0) {
    ZuvoVersionRecord rec{};
    std::memcpy(rec.magic, "ZUVOVER", 8);
    rec.fixed.dwSignature = VS_FFI_SIGNATURE;
    rec.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    rec.fixed.dwFileVersionMS = rec.fixed.dwProductVersionMS = (uint32_t{a} << 16) | b;
    rec.fixed.dwFileVersionLS = rec.fixed.dwProductVersionLS = (uint32_t{c} << 16) | d;
    rec.fixed.dwFileOS = VOS_NT_WINDOWS32;
    rec.fixed.dwFileType = VFT_APP;
    rec.language = 0x0409;
    rec.codePage = 1252;
    for (size_t i = 0; i < description.size() && i + 1 < 128; ++i) rec.fileDescription[i] = description[i];
    const char names[] = "\0.zuvo_version\0.shstrtab";
    const uint64_t recordAt = sizeof(Elf64_Ehdr), namesAt = recordAt + sizeof rec,
                   headersAt = (namesAt + sizeof names + 7) / 8 * 8;
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof eh;
    eh.e_shoff = headersAt;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    eh.e_shstrndx = 2;
    Elf64_Shdr sh[3] = {};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_PROGBITS;
    sh[1].sh_flags = SHF_ALLOC;
    sh[1].sh_offset = recordAt;
    sh[1].sh_size = sizeof rec;
    sh[2].sh_name = 15;
    sh[2].sh_type = SHT_STRTAB;
    sh[2].sh_offset = namesAt;
    sh[2].sh_size = sizeof names;
    std::string image(reinterpret_cast<const char*>(&eh), sizeof eh);
    image.append(reinterpret_cast<const char*>(&rec), sizeof rec);
    image.append(names, sizeof names);
    image.resize(headersAt, '\0');
    image.append(reinterpret_cast<const char*>(sh), sizeof sh);
    image.append(padding, 'z');
    return image;
}

// The set-up program of a version past the build's (the version every
// binary of the build carries is lower).
inline std::string NewerSetupProgramImage(size_t padding = 0) {
    return ProgramImage(kSetupProgramDescription, 99, 0, 0, 0, padding);
}

}  // namespace zuvo::test
