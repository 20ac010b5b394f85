#include "platform/MachineRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/SafeOpen.h"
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
    // A folder checked before that is still there is neither made nor
    // checked again (looking costs less than a refused mkdir).
    if (struct stat st{}; Trusted().count(path) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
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

// Whether `gid` is this process's group, effective or supplementary.
bool InGroup(gid_t gid) {
    if (gid == getegid() || gid == getgid()) return true;
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    n = getgroups(n, groups.data());
    return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Whether `uid` is a system user's (below the first ordinary user's id that
// the login settings give, 1000 without them), as a service's user is.
bool SystemUser(uid_t uid) {
    static const uid_t first = [] {
        uid_t value = 1000;
        std::ifstream defs("/etc/login.defs");
        std::string key;
        while (defs >> key) {
            if (key == "UID_MIN") {
                unsigned long v = 0;
                if (defs >> v && v > 0) value = static_cast<uid_t>(v);
                break;
            }
            defs.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
        return value;
    }();
    return uid < first;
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
    // The machine's users: its owner (root or the service's system user),
    // root, and the members of the group that owns it, whoever its owner is.
    const bool admitted = st.st_uid == getuid() || st.st_uid == geteuid() || st.st_uid == 0 ||
                          (geteuid() == 0 && SystemUser(st.st_uid)) || InGroup(st.st_gid);
    if (!admitted) {
        why = "refusing the folder " + path + " of the machine root: it belongs to user " + std::to_string(st.st_uid) +
              " and group " + std::to_string(st.st_gid) + ", neither this user (" + std::to_string(getuid()) +
              "), root nor a group of this user";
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

namespace {

// The root's path as the environment names it, neither made nor checked;
// empty without a home folder to keep the default root in.
std::string RootName(bool& chosen) {
    std::string root;
    chosen = std::getenv("ZUVO_ROOT") && *std::getenv("ZUVO_ROOT");
    if (const char* r = std::getenv("ZUVO_ROOT"); r && *r) {
        root = r;
    } else if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) {
        root = std::string(x) + "/zuvo";
    } else {
        std::string home = HomeFolder();
        if (home.empty()) return {};
        root = home + "/.local/state/zuvo";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace

std::string RootPath() {
    bool chosen = false;
    std::string root = RootName(chosen);
    std::lock_guard<std::mutex> g(Lock());
    if (root.empty()) {
        Report("no machine root: set ZUVO_ROOT (no home folder to keep it in)");
        return {};
    }
    if (root[0] != '/') {
        Report("the machine root " + root + " is not an absolute path");
        return {};
    }
    struct stat st {};
    const bool missing = stat(root.c_str(), &st) != 0;
    if (missing) MakeParents(root);
    // The root found and checked before is still a folder: nothing to make.
    const bool known = !missing && S_ISDIR(st.st_mode) && Trusted().count(root);
    if (!known && !MakeAndCheck(root, kRootMode)) return {};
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

std::string ExistingRootPath() {
    bool chosen = false;
    const std::string root = RootName(chosen);
    struct stat st {};
    if (root.empty() || root[0] != '/' || stat(root.c_str(), &st) != 0) return {};
    return RootPath();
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

namespace {

std::string UserName(uid_t uid);
std::string What(const struct stat& st);

// The caller's logon session: the folder of its named objects without
// "Global\\", which no other user can write (root aside). Root and the
// root's owner, who run the services, share `<root>/session`, where only
// they make names; each member has `users/<uid>/session` inside its own
// private folder. A member can therefore neither take a name of another
// user's session first nor see it. Empty when the folder is refused (the
// reason on standard error once).
std::string SessionFolder() {
    const uid_t me = geteuid();
    const uid_t owner = safeopen::RootOwner();
    const bool service = me == 0 || me == owner;
    std::string base = service ? RootPath() : UserFolder();
    if (base.empty()) return {};
    const std::string folder = base + "/session";
    std::lock_guard<std::mutex> g(Lock());
    struct stat st {};
    if (Trusted().count(folder) && lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
    if (mkdir(folder.c_str(), 0700) == 0) {
        chmod(folder.c_str(), 0700);
        // Made by root in a root a service's user owns: that user's too.
        if (me == 0 && owner != 0) (void)lchown(folder.c_str(), owner, static_cast<gid_t>(-1));
    } else if (errno != EEXIST) {
        Report("cannot make the folder " + folder + ": " + std::strerror(errno));
        return {};
    }
    if (lstat(folder.c_str(), &st) != 0) {
        Report("cannot read the folder " + folder + ": " + std::strerror(errno));
        return {};
    }
    const bool whose = st.st_uid == me || st.st_uid == 0 || (service && st.st_uid == owner);
    if (!S_ISDIR(st.st_mode) || !whose || (st.st_mode & 077)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        Report("refusing the folder " + folder + " of this user's named objects: it is " + What(st) + " of " +
               UserName(st.st_uid) + " with mode " + mode + ", not a private folder of this user's; remove it (rm -r " +
               folder + ")");
        return {};
    }
    Trusted().insert(folder);
    return folder;
}

// The run folder's file for an object name; with `sessionNames`, in the
// caller's logon session (see NamedObjectPath).
std::string ObjectPath(const char* kind, const char16_t* name, bool sessionNames) {
    std::u16string n = name ? name : u"";
    bool global = false;
    for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
        if (n.size() >= prefix.size() && text::EqualsNoCase(std::u16string_view(n).substr(0, prefix.size()), prefix)) {
            global = prefix[0] == u'G';
            n.erase(0, prefix.size());
            break;
        }
    }
    // Names without "Global\\" are the caller's session's alone, so that each
    // user runs the programs that keep to one instance (the desktop's "Zuvo
    // Running") for itself, and nobody else's file there can refuse them.
    const std::string folder = sessionNames && !global ? SessionFolder() : RunPath();
    if (folder.empty()) return {};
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
    return folder + "/" + kind + "." + safe;
}

}  // namespace

std::string SessionPath() { return SessionFolder(); }

std::string RunObjectPath(const char* kind, const char16_t* name) { return ObjectPath(kind, name, false); }

std::string NamedObjectPath(const char* kind, const char16_t* name) { return ObjectPath(kind, name, true); }

namespace {

// "name (uid)" of a user, or "user uid" when the user database has none.
std::string UserName(uid_t uid) {
    struct passwd pw {
    }, *found = nullptr;
    char buf[4096];
    if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return std::string(found->pw_name) + " (" + std::to_string(uid) + ")";
    return "user " + std::to_string(uid);
}

// Root and the machine root's owner own `users/`: in the sticky folder they
// may rename what any member put there.
bool MayMoveAside() {
    uid_t me = geteuid();
    return me == 0 || me == safeopen::RootOwner();
}

// Whether an entry of `users/` is what it must be: a real folder, named by
// the uid of the user who owns it.
bool ProperUserFolder(const std::string& name, const struct stat& st) {
    if (!S_ISDIR(st.st_mode) || name.empty() || name.size() > 10) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return name == std::to_string(st.st_uid);
}

std::string What(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    return "a special file";
}

std::mutex& UserFolderLock() {
    static auto* m = new std::mutex;
    return *m;
}

// Under UserFolderLock(): the last folder made and the root it was made in,
// the roots already swept, and the last refusal.
struct UserFolderState {
    std::string root, folder, refusal;
    std::set<std::string> swept;
};
UserFolderState& UserState() {
    static auto* s = new UserFolderState;
    return *s;
}

// Twelve letters and digits from the kernel's random source.
std::string RandomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix.push_back(kChars[b % (sizeof kChars - 1)]);
    return suffix;
}

int SweepIn(const std::string& users) {
    int dfd = open(users.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* d = fdopendir(dfd);
    if (!d) {
        close(dfd);
        return 0;
    }
    int moved = 0;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // Names beginning with a dot are what was moved aside before.
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || ProperUserFolder(name, st)) continue;
        // A name made here, at random as mkdtemp makes one: a member cannot
        // take every name the sweep would try first.
        const std::string base = ".moved-" + name.substr(0, 64) + "-by-" + std::to_string(st.st_uid) + "-";
        bool done = false;
        int err = EEXIST;
        for (int attempt = 0; attempt < 100 && !done && err == EEXIST; ++attempt) {
            const std::string aside = base + RandomSuffix();
            done = renameat2(dfd, name.c_str(), dfd, aside.c_str(), RENAME_NOREPLACE) == 0;
            err = done ? 0 : errno;
            if (done) {
                std::fprintf(
                    stderr, "zuvo: moved %s/%s (%s of %s) aside to %s: only its user's own folder may have that name\n",
                    users.c_str(), name.c_str(), What(st).c_str(), UserName(st.st_uid).c_str(), aside.c_str());
                ++moved;
            }
        }
        if (!done)
            std::fprintf(stderr, "zuvo: cannot move %s/%s (%s of %s) aside: %s\n", users.c_str(), name.c_str(),
                         What(st).c_str(), UserName(st.st_uid).c_str(), std::strerror(err));
    }
    closedir(d);
    return moved;
}

}  // namespace

int SweepUserFolders() {
    if (!MayMoveAside()) return 0;
    std::string root = RootPath();
    if (root.empty()) return 0;
    return SweepIn(root + "/users");
}

std::string UserFolder() {
    std::string root = RootPath();
    std::lock_guard<std::mutex> g(UserFolderLock());
    UserFolderState& state = UserState();
    if (root.empty()) {
        state.refusal = RootError();
        return {};
    }
    if (root == state.root && !state.folder.empty()) return state.folder;
    const std::string users = root + "/users";
    // Every member of the product's group makes a folder of its own there.
    if (!MakeTrustedFolder(users, 03770)) {
        std::lock_guard<std::mutex> l(Lock());
        state.refusal = LastRefusal();
        return {};
    }
    const bool mayMove = MayMoveAside();
    if (mayMove && state.swept.insert(root).second) SweepIn(users);
    const uid_t me = geteuid();
    const std::string mine = users + "/" + std::to_string(me);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mkdir(mine.c_str(), 0700) == 0) chmod(mine.c_str(), 0700);
        else if (errno != EEXIST) {
            state.refusal = "cannot make the folder " + mine + ": " + std::strerror(errno);
            return {};
        }
        struct stat st {};
        if (lstat(mine.c_str(), &st) != 0) {
            state.refusal = "cannot read the folder " + mine + ": " + std::strerror(errno);
            return {};
        }
        if (S_ISDIR(st.st_mode) && st.st_uid == me) {
            // Nobody else may rename or replace it (the folder is sticky):
            // what was checked stays.
            if ((st.st_mode & 0777) != 0700 && chmod(mine.c_str(), 0700) != 0) {
                state.refusal = "cannot make the folder " + mine + " private: " + std::strerror(errno);
                return {};
            }
            state.root = root;
            state.folder = mine;
            state.refusal.clear();
            return mine;
        }
        if (mayMove && attempt == 0 && SweepIn(users) > 0) continue;
        state.refusal = "refusing " + mine + ": it is " + What(st) + " made by " + UserName(st.st_uid) +
                        ", not this user's own folder; root or the machine root's owner moves it aside at their next "
                        "use of the machine, or remove it (rm -r " +
                        mine + ")";
        break;
    }
    static auto* reported = new std::set<std::string>;
    if (reported->insert(state.refusal).second) std::fprintf(stderr, "zuvo: %s\n", state.refusal.c_str());
    return {};
}

std::string UserFolderError() {
    std::string folder = UserFolder();
    std::lock_guard<std::mutex> g(UserFolderLock());
    return folder.empty() ? UserState().refusal : std::string();
}

}  // namespace zuvo::machine
