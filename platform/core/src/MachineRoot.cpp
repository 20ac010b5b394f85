#include "platform/MachineRoot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

#include "platform/Text.h"

namespace zuvo::machine {

namespace {

constexpr mode_t kRootMode = 02750;  // the group reads; set-group-id passes the group on
// Every member of the group makes named objects; the sticky bit keeps each
// member's names its own: nobody but their maker (and the folder's owner)
// may remove or replace them.
constexpr mode_t kRunMode = 03770;

// The umask, read without changing it (other threads may be creating files).
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    // No proc: the usual one.
    return 022;
}

std::mutex& Lock() {
    static auto* m = new std::mutex;  // never destroyed: paths are mapped during exit
    return *m;
}

// Folders found trusted in this process, and refusals already reported.
std::set<std::string>& Trusted() {
    static auto* s = new std::set<std::string>;
    return *s;
}
std::set<std::string>& Reported() {
    static auto* s = new std::set<std::string>;
    return *s;
}
std::string& LastRefusal() {
    static auto* s = new std::string;
    return *s;
}

void Report(const std::string& why) {
    // Under Lock().
    LastRefusal() = why;
    if (Reported().insert(why).second) std::fprintf(stderr, "zuvo: %s\n", why.c_str());
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd pw {
    }, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return {};
}

// Parents of the root are ordinary folders of the user (~/.local/state).
void MakeParents(const std::string& path) {
    for (size_t pos = 1; pos < path.size(); ++pos) {
        if (path[pos] == '/') mkdir(path.substr(0, pos).c_str(), 0755);
    }
}

// Under Lock(): makes and checks one folder.
bool MakeAndCheck(const std::string& path, mode_t mode) {
    bool made = mkdir(path.c_str(), 0700) == 0;
    // Checked once per process, and again when it had to be made anew.
    if (!made && errno == EEXIST && Trusted().count(path)) return true;
    if (made) {
        // Made here: the final mode is set explicitly, since mkdir takes
        // neither the set-group-id bit nor a group write right through a
        // 022 umask.
        chmod(path.c_str(), CreationMode(mode));
    } else if (errno != EEXIST) {
        Report("cannot make the folder " + path + ": " + std::strerror(errno));
        return false;
    }
    std::string why;
    if (!FolderTrusted(path, why)) {
        Report(why);
        return false;
    }
    Trusted().insert(path);
    return true;
}

}  // namespace

mode_t CreationMode(mode_t wanted) {
    // Read at every call: files are made seldom, and a process may tighten
    // its umask at any time.
    mode_t m = ProcessUmask() & 0777;
    if (m & S_IRGRP) m |= S_IRWXG;  // no reading for the group: nothing for it
    else m &= ~static_cast<mode_t>(S_IWGRP);
    return wanted & ~m;
}

bool FolderTrusted(const std::string& path, std::string& why) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        why = "cannot read the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
        why = "cannot follow the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "the machine root's path " + path + " is not a folder";
        return false;
    }
    if (st.st_uid != getuid() && st.st_uid != geteuid() && st.st_uid != 0) {
        why = "refusing the folder " + path + " of the machine root: it belongs to user " + std::to_string(st.st_uid) +
              ", neither this user (" + std::to_string(getuid()) + ") nor root";
        return false;
    }
    if (st.st_mode & S_IWOTH) {
        why = "refusing the folder " + path + " of the machine root: every user may write it";
        return false;
    }
    return true;
}

bool MakeTrustedFolder(const std::string& path, mode_t mode) {
    std::lock_guard<std::mutex> g(Lock());
    return MakeAndCheck(path, mode);
}

namespace {
// The program that says where it made the default root; null: nobody.
std::atomic<const char*> g_rootAnnouncer{nullptr};
}  // namespace

void SayWhereTheDefaultRootIsMade(const char* program) { g_rootAnnouncer.store(program); }

std::string RootPath() {
    std::string root;
    const bool chosen = std::getenv("ZUVO_ROOT") && *std::getenv("ZUVO_ROOT");
    if (const char* r = std::getenv("ZUVO_ROOT"); r && *r) {
        root = r;
    } else if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
        root = std::string(x) + "/zuvo";
    } else {
        std::string home = HomeFolder();
        std::lock_guard<std::mutex> g(Lock());
        if (home.empty()) {
            Report("no machine root: set ZUVO_ROOT (no home folder to keep it in)");
            return {};
        }
        root = home + "/.local/state/zuvo";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::lock_guard<std::mutex> g(Lock());
    if (root.empty() || root[0] != '/') {
        Report("the machine root " + root + " is not an absolute path");
        return {};
    }
    struct stat st {};
    const bool missing = stat(root.c_str(), &st) != 0;
    if (missing) MakeParents(root);
    if (!MakeAndCheck(root, kRootMode)) return {};
    LastRefusal().clear();
    // Made here, where nobody named it: the person running the tool learns
    // where its machine now lives.
    if (missing && !chosen) {
        if (const char* program = g_rootAnnouncer.load())
            std::fprintf(stderr, "%s: made the machine root %s (ZUVO_ROOT is not set; set it to use another)\n",
                         program, root.c_str());
    }
    return root;
}

std::string RootError() {
    std::string root = RootPath();
    std::lock_guard<std::mutex> g(Lock());
    return root.empty() ? LastRefusal() : std::string();
}

std::string RunPath() {
    std::string root = RootPath();
    if (root.empty()) return {};
    std::string run = root + "/run";
    // Only the service's user and group may reach the named objects.
    if (!MakeTrustedFolder(run, kRunMode)) return {};
    // A run folder made before it was sticky becomes so at its owner's first use.
    struct stat st {};
    if (lstat(run.c_str(), &st) == 0 && !(st.st_mode & S_ISVTX) && st.st_uid == geteuid())
        chmod(run.c_str(), (st.st_mode & 07777) | S_ISVTX);
    return run;
}

std::string RunObjectPath(const char* kind, const char16_t* name) {
    std::string run = RunPath();
    if (run.empty()) return {};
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
    return run + "/" + kind + "." + safe;
}

}  // namespace zuvo::machine
