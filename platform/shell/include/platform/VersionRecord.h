// The version record attached to each of our binaries at build time: a
// fixed-size record in the ELF section ".zuvo_version", which the version
// calls (platform/Version.h) read as the binary's version resource.
#pragma once

#include <cstdint>

// The fixed part of a version resource, in its Windows field order.
struct VS_FIXEDFILEINFO {
    uint32_t dwSignature;  // 0xFEEF04BD
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x3Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x1u
#define VFT_DLL 0x2u

// Every text is UTF-16 and NUL-terminated within its field.
struct ZuvoVersionRecord {
    char magic[8];  // "ZUVOVER", NUL
    VS_FIXEDFILEINFO fixed;
    uint16_t language;  // the one translation's language (0x0409)
    // and code page: 1252, the table "040904e4" that the product queries
    // (the texts are UTF-16 all the same).
    uint16_t codePage;
    char16_t companyName[64];
    char16_t fileDescription[128];
    char16_t productName[64];
    char16_t fileVersion[32];
    char16_t productVersion[32];
    char16_t legalCopyright[96];
};
static_assert(sizeof(ZuvoVersionRecord) == 8 + 52 + 4 + 2 * (64 + 128 + 64 + 32 + 32 + 96));
