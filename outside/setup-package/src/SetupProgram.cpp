#include "SetupProgram.h"

#include <cstdio>

namespace zuvo::setup {
namespace {

std::string Dotted(uint64_t v) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(v >> 48),
                  static_cast<unsigned>((v >> 32) & 0xFFFF), static_cast<unsigned>((v >> 16) & 0xFFFF),
                  static_cast<unsigned>(v & 0xFFFF));
    return text;
}

// The record's description as plain text for the reason; a description
// that is not terminated within its field reads as none.
std::u16string Description(const ZuvoVersionRecord& r) {
    const size_t chars = sizeof r.fileDescription / sizeof r.fileDescription[0];
    std::u16string text;
    for (size_t i = 0; i < chars; ++i) {
        if (!r.fileDescription[i]) return text;
        text.push_back(r.fileDescription[i]);
    }
    return {};
}

std::string Printable(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    return out;
}

}  // namespace

uint64_t DottedVersion(const char* dotted) {
    uint64_t v = 0;
    unsigned parts[4] = {};
    int used = 0;
    if (!dotted || std::sscanf(dotted, "%u.%u.%u.%u%n", &parts[0], &parts[1], &parts[2], &parts[3], &used) != 4 ||
        dotted[used] != '\0')
        return 0;
    for (unsigned p : parts) {
        if (p > 0xFFFF) return 0;
        v = (v << 16) | p;
    }
    return v;
}

uint64_t RecordVersion(const ZuvoVersionRecord& record) {
    return (uint64_t{record.fixed.dwFileVersionMS} << 32) | record.fixed.dwFileVersionLS;
}

bool IsNewerSetupProgram(const ZuvoVersionRecord* record, uint64_t installed, std::string& why) {
    if (!record) {
        why = "it carries no version record, so it is not the set-up program";
        return false;
    }
    const std::u16string description = Description(*record);
    if (description != kSetupProgramDescription || record->fixed.dwFileType != VFT_APP) {
        why = "it is \"" + Printable(description) + "\", not the set-up program";
        return false;
    }
    const uint64_t offered = RecordVersion(*record);
    if (offered <= installed) {
        why = "it is the set-up program of " + Dotted(offered) + ", not newer than the installed " + Dotted(installed);
        return false;
    }
    return true;
}

}  // namespace zuvo::setup
