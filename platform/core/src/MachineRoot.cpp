#include "platform/MachineRoot.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "platform/Text.h"

namespace zuvo::machine {

namespace {
void MakeDirs(const std::string& path, mode_t mode) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            mkdir(part.c_str(), mode);
        }
    }
}
}  // namespace

std::string RootPath() {
    std::string root;
    if (const char* r = std::getenv("ZUVO_ROOT"); r && *r) {
        root = r;
    } else if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
        root = std::string(x) + "/zuvo";
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home && *home ? home : "/tmp") + "/.local/state/zuvo";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    MakeDirs(root, 0755);
    return root;
}

std::string RunPath() {
    std::string run = RootPath() + "/run";
    // Only the service's user and group may reach the named objects; the
    // mode is set explicitly since the umask would take the group's write
    // right away.
    if (mkdir(run.c_str(), 0770) == 0) chmod(run.c_str(), 0770);
    return run;
}

std::string RunObjectPath(const char* kind, const char16_t* name) {
    std::u16string n = name ? name : u"";
    for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
        if (n.size() >= prefix.size() && text::EqualsNoCase(std::u16string_view(n).substr(0, prefix.size()), prefix)) {
            n.erase(0, prefix.size());
            break;
        }
    }
    std::string utf8 = text::ToUtf8(n);
    std::string safe;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.') {
            safe.push_back(static_cast<char>(c));
        } else {
            safe.push_back('%');
            safe.push_back(hex[c >> 4]);
            safe.push_back(hex[c & 15]);
        }
    }
    if (safe == "." || safe == "..") safe = "%2E" + safe.substr(1);
    // Escaping can make a name of MAX_PATH characters far longer than a host
    // file name may be: a long one keeps its start and ends with a hash of
    // the whole name.
    constexpr size_t kKeep = 160, kMax = 180;
    if (safe.size() > kMax) {
        uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : utf8) {
            h ^= c;
            h *= 1099511628211ull;
        }
        safe.resize(kKeep);
        safe.push_back('~');
        for (int shift = 60; shift >= 0; shift -= 4) safe.push_back(hex[(h >> shift) & 15]);
    }
    return RunPath() + "/" + kind + "." + safe;
}

}  // namespace zuvo::machine
