// Tests with other users: two members of a group made for the suite (one by
// primary group, one by a supplementary group), and `nobody`. They run as
// root only (making users and becoming them needs it) and are skipped with a
// message otherwise. The test's machine root belongs to the group, 02750, as
// a shared root does; a system user of the group's is there to own a root.
#pragma once

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "RunProgram.h"
#include "platform/MachineRoot.h"

namespace zuvo::test {

// Becomes the user `name` ("nobody" without any group of the product): its
// primary group and every group the group database gives it.
inline bool BecomeUser(const std::string& name) {
    constexpr uid_t kNobodyId = 65534;
    if (name == "nobody") return setgroups(0, nullptr) == 0 && setgid(kNobodyId) == 0 && setuid(kNobodyId) == 0;
    struct passwd* pw = getpwnam(name.c_str());
    if (!pw) return false;
    uid_t uid = pw->pw_uid;
    gid_t gid = pw->pw_gid;
    return initgroups(name.c_str(), gid) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

// The uid of a user by name; -1 when there is none.
inline uid_t UidOf(const std::string& name) {
    struct passwd* pw = getpwnam(name.c_str());
    return pw ? pw->pw_uid : static_cast<uid_t>(-1);
}

// Runs a child role and gives its exit code; one still running after a
// generous bound is killed and reported as hanging (-2).
inline int RunRoleBounded(const std::string& role, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}) {
    ChildProcess child(role, args, env);
    for (int i = 0; i < 6000; ++i) {
        if (child.HasExited()) return child.Wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    child.Kill(SIGKILL);
    child.Wait();
    return -2;
}

template <typename Base>
class SecondUsersOf : public Base {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0) return;
        std::string tag = std::to_string(getpid());
        s_group = "zuvot" + tag;
        s_primary = "zuvot" + tag + "p";
        s_supplementary = "zuvot" + tag + "s";
        s_systemOwner = "zuvot" + tag + "o";
        s_made = Tool({"groupadd", s_group}) &&
                 Tool({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", "-g", s_group, s_primary}) &&
                 Tool({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", "-G", s_group, s_supplementary}) &&
                 Tool({"useradd", "-r", "-M", "-N", "-s", "/usr/sbin/nologin", "-g", s_group, s_systemOwner});
    }
    static void TearDownTestSuite() {
        if (geteuid() != 0) return;
        Tool({"userdel", s_primary});
        Tool({"userdel", s_supplementary});
        Tool({"userdel", s_systemOwner});
        Tool({"groupdel", s_group});
    }

    void SetUp() override {
        Base::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root to make test users and run processes as them";
        ASSERT_TRUE(s_made) << "could not make the test users";
        struct group* g = getgrnam(s_group.c_str());
        ASSERT_NE(g, nullptr);
        // The test's root belongs to the product's group, as a shared root does.
        ASSERT_EQ(chown(this->m_root.Path().c_str(), 0, g->gr_gid), 0);
        ASSERT_EQ(chmod(this->m_root.Path().c_str(), 02750), 0);
        // The run folder, as the first process of the machine makes it.
        ASSERT_FALSE(zuvo::machine::RunPath().empty());
    }

    // useradd and its kin refuse while another process edits the user
    // database: a few tries.
    static bool Tool(const std::vector<std::string>& args) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (RunProgram(args).exitCode == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static std::vector<std::string> Members() { return {s_primary, s_supplementary}; }

    // Gives the test's root to the system user made for the suite (a
    // service's user, not a member), as an installer's shared root is.
    void GiveRootToSystemOwner() {
        struct group* g = getgrnam(s_group.c_str());
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(chown(this->m_root.Path().c_str(), UidOf(s_systemOwner), g->gr_gid), 0);
        ASSERT_EQ(chmod(this->m_root.Path().c_str(), 02750), 0);
    }

    // `s_systemOwner`: a system user of the group's, not a member of it by
    // any other way, for roots a service's user owns.
    static inline std::string s_group, s_primary, s_supplementary, s_systemOwner;
    static inline bool s_made = false;
};

}  // namespace zuvo::test
