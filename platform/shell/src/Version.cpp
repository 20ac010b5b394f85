/*
 * Answers the Windows version-information calls from a fixed-size record stored in an ELF section,
 * or from a built-in module's registration. LoadRecord picks the source and fills a
 * ZuvoVersionRecord; GetFileVersionInfoSizeW reports that record's size and GetFileVersionInfoW
 * copies it into the caller's block. VerQueryValueW then works on the block alone and returns
 * pointers into it. FindRecord does the ELF search through a read callback, which lets
 * ReadVersionRecord run the same search over an image in memory.
 */
#include "platform/Version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VersionRecord.h"
#include "platform/WinError.h"

namespace {

constexpr char kSection[] = ".zuvo_version";
// Seven letters and the terminating zero fill the eight bytes, and comparisons cover all eight.
constexpr char kVersionMagic[8] = "ZUVOVER";
// Headers and section tables beyond this are not ours to trust.
constexpr uint64_t kMaxSectionHeaders = 4096;

bool ReadAt(int fd, uint64_t offset, void* out, size_t size, uint64_t fileSize) {
    // Comparing with the remaining space avoids an overflowing sum: at offset 90 of 100 bytes, a
    // read of 20 is refused because only 10 remain.
    if (offset > fileSize || size > fileSize - offset) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, static_cast<char*>(out) + done, size - done, static_cast<off_t>(offset + done));
        // pread may deliver less than asked, hence the loop. Zero here means the file ended before
        // the size measured earlier, and that fails too.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Finds our record in a 64-bit little-endian ELF image of `size` bytes that
// `read(offset, out, n)` reads; every offset and count is checked against
// the size before it is read.
template <class Read>
bool FindRecord(const Read& read, uint64_t size, ZuvoVersionRecord& rec) {
    Elf64_Ehdr eh{};
    // The count must be 1 to 4095, which bounds the table allocated below, and the name table's
    // index must lie inside it because it is used as a subscript.
    if (!read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum >= kMaxSectionHeaders ||
        eh.e_shstrndx >= eh.e_shnum)
        return false;
    // The product is formed in 64 bits and compared with the space after e_shoff, so neither side
    // can wrap.
    if (eh.e_shoff > size || uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr) > size - eh.e_shoff) return false;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    if (!read(eh.e_shoff, sh.data(), sh.size() * sizeof(Elf64_Shdr))) return false;
    const Elf64_Shdr& names = sh[eh.e_shstrndx];
    for (const Elf64_Shdr& s : sh) {
        char name[sizeof kSection] = {};
        // Size and type are tested first since they need no read; most sections drop out here
        // without touching the name table.
        if (s.sh_size != sizeof rec || s.sh_type != SHT_PROGBITS) continue;
        // The name with its terminating zero takes 14 bytes. Comparing the zero as well keeps a
        // longer name with the same beginning from matching.
        if (s.sh_name >= names.sh_size || names.sh_size - s.sh_name < sizeof kSection) continue;
        if (names.sh_offset > UINT64_MAX - s.sh_name) continue;
        if (!read(names.sh_offset + s.sh_name, name, sizeof name)) continue;
        if (std::memcmp(name, kSection, sizeof kSection) != 0) continue;
        // A section with the right name but wrong content does not end the search. It may have
        // overwritten rec, so rec means something only when the result is true.
        if (read(s.sh_offset, &rec, sizeof rec) && std::memcmp(rec.magic, kVersionMagic, sizeof kVersionMagic) == 0 &&
            rec.fixed.dwSignature == VS_FFI_SIGNATURE)
            return true;
    }
    return false;
}

// Finds our record in a 64-bit little-endian ELF file.
bool LoadRecord(LPCWSTR file, ZuvoVersionRecord& rec) {
    // A library our platform provides in-process, named without a folder,
    // carries its version in its registration.
    if (const zuvo::modules::BuiltIn* lib = zuvo::modules::FindBuiltIn(file)) {
        DWORD ms = 0, ls = 0;
        // A built-in library without a version fails here; the disk is not searched for a file of
        // the same name.
        if (!lib->version || !lib->version(ms, ls)) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return false;
        }
        // Clearing the record leaves its text fields empty, so VerQueryValueW finds the fixed data
        // and the translation but refuses the strings. Magic and signature are filled in to give
        // the block the same shape as one read from a file.
        rec = ZuvoVersionRecord{};
        std::memcpy(rec.magic, kVersionMagic, sizeof kVersionMagic);
        rec.fixed.dwSignature = VS_FFI_SIGNATURE;
        rec.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
        rec.fixed.dwFileVersionMS = rec.fixed.dwProductVersionMS = ms;
        rec.fixed.dwFileVersionLS = rec.fixed.dwProductVersionLS = ls;
        rec.fixed.dwFileOS = VOS_NT_WINDOWS32;
        rec.fixed.dwFileType = VFT_DLL;
        // With these two values, VerQueryValueW expects the string table to be named 040904e4.
        rec.language = 0x0409;
        rec.codePage = 1252;
        return true;
    }
    std::string host;
    if (!file || !zuvo::fs::ToHostPath(file, host)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat st {};
    bool found = false;
    // Only regular files have a size that bounds the reads; directories and devices end as files
    // without a record.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        found = FindRecord([&](uint64_t at, void* out, size_t n) { return ReadAt(fd, at, out, n, size); }, size, rec);
    }
    close(fd);
    // A file without our record has no version resource at all.
    if (!found) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return found;
}

// Tells whether a fixed-size text field contains a zero within its bounds, which must hold before
// WLen may scan it.
bool Terminated(const char16_t* field, size_t chars) {
    for (size_t i = 0; i < chars; ++i)
        if (!field[i]) return true;
    return false;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    ZuvoVersionRecord rec;
    // Zero is the failure result; LoadRecord has already set the last error.
    return LoadRecord(file, rec) ? static_cast<DWORD>(sizeof rec) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, LPVOID data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ZuvoVersionRecord rec;
    if (!LoadRecord(file, rec)) return FALSE;
    // A smaller buffer receives only the beginning of the record, and the call still succeeds.
    std::memcpy(data, &rec, size < sizeof rec ? size : sizeof rec);
    return TRUE;
}

// The returned pointers lead into the caller's block, so they live only as long as it does. The
// last error is set ahead of the lookups and stays set after a success, so callers must go by the
// return value.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!block || !subBlock || !buffer || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every refusal below is a block the resource does not hold.
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    auto* rec = static_cast<const ZuvoVersionRecord*>(block);
    if (std::memcmp(rec->magic, kVersionMagic, sizeof kVersionMagic) != 0) return FALSE;
    std::u16string sub(subBlock);
    using zuvo::text::EqualsNoCase;
    if (sub == u"\\" || sub.empty()) {
        *buffer = const_cast<VS_FIXEDFILEINFO*>(&rec->fixed);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (EqualsNoCase(sub, u"\\VarFileInfo\\Translation")) {
        // language and code page lie next to each other as the one DWORD.
        *buffer = const_cast<uint16_t*>(&rec->language);
        *length = 4;
        return TRUE;
    }
    const std::u16string prefix = u"\\StringFileInfo\\";
    // The 9 stands for eight hex digits and a backslash. This length check is what makes the later
    // index at prefix.size() + 8 valid.
    if (sub.size() < prefix.size() + 9 || !EqualsNoCase(sub.substr(0, prefix.size()), prefix)) return FALSE;
    char table[16];
    std::snprintf(table, sizeof table, "%04x%04x", rec->language, rec->codePage);
    if (!EqualsNoCase(sub.substr(prefix.size(), 8), zuvo::text::Widen(table)) || sub[prefix.size() + 8] != u'\\')
        return FALSE;
    std::u16string name = sub.substr(prefix.size() + 9);
    struct Text {
        const char16_t* name;
        const char16_t* field;
        size_t chars;
    } texts[] = {
        {u"CompanyName", rec->companyName, 64},       {u"FileDescription", rec->fileDescription, 128},
        {u"ProductName", rec->productName, 64},       {u"FileVersion", rec->fileVersion, 32},
        {u"ProductVersion", rec->productVersion, 32}, {u"LegalCopyright", rec->legalCopyright, 96},
    };
    for (const Text& t : texts) {
        if (!EqualsNoCase(name, t.name)) continue;
        // An empty field is treated as absent, as is one without a terminator.
        if (!Terminated(t.field, t.chars) || !t.field[0]) return FALSE;
        *buffer = const_cast<char16_t*>(t.field);
        *length = static_cast<UINT>(zuvo::text::WLen(t.field) + 1);
        // String lengths count characters including the terminator, so 1.2 gives 4, unlike the
        // byte counts returned for the fixed data and the translation.
        return TRUE;
    }
    return FALSE;
}

namespace zuvo::shell {

bool ReadVersionRecord(const void* image, size_t size, ZuvoVersionRecord& rec) {
    if (!image) return false;
    const auto* bytes = static_cast<const unsigned char*>(image);
    return FindRecord(
        [&](uint64_t at, void* out, size_t n) {
            // FindRecord passes section offsets straight from the headers, so the bounds must be
            // checked on each read.
            if (at > size || n > size - at) return false;
            std::memcpy(out, bytes + at, n);
            return true;
        },
        size, rec);
}

}  // namespace zuvo::shell
