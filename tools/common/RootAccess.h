// Whether the person running a tool may read the machine root it works on.
// A root this user may not read would otherwise look like an empty one: the
// machine's state cannot be opened, and an empty machine is what a missing
// state means. The tool says "permission denied" with the root's owner
// instead, and stops.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/MachineRoot.h"

namespace zuvo::tools {

namespace detail {

inline std::string UserName(uid_t uid) {
    if (const passwd* p = getpwuid(uid)) return p->pw_name;
    return "user " + std::to_string(uid);
}

inline std::string GroupName(gid_t gid) {
    if (const group* g = getgrgid(gid)) return g->gr_name;
    return "group " + std::to_string(gid);
}

}  // namespace detail

// True when the root is usable and this user may read it and its machine
// folder; otherwise one line on standard error, beginning with `tool`, the
// refusal told as `refusal` (the tools of the system's own calls say it as
// those calls do, "access denied (error 5)").
inline bool RootReadable(const char* tool, const char* refusal = "permission denied") {
    const std::string root = zuvo::machine::RootPath();
    if (root.empty()) {
        std::fprintf(stderr, "%s: the machine root cannot be used: %s\n", tool, zuvo::machine::RootError().c_str());
        return false;
    }
    for (const std::string& path : {root, root + "/machine"}) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) continue;  // a machine not loaded yet
            std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path.c_str(), std::strerror(errno));
            return false;
        }
        if (access(path.c_str(), R_OK | X_OK) != 0) {
            std::fprintf(stderr,
                         "%s: %s: %s belongs to %s (group %s, mode %04o); %s is neither its owner "
                         "nor a member of its group\n",
                         tool, refusal, path.c_str(), detail::UserName(st.st_uid).c_str(),
                         detail::GroupName(st.st_gid).c_str(), static_cast<unsigned>(st.st_mode & 07777),
                         detail::UserName(geteuid()).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace zuvo::tools
