// The process's user by name (GetUserNameW) and the run time's
// invalid-parameter handler, which is kept but never called.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "RunProgram.h"
#include "platform/CrtStrings.h"
#include "platform/InvalidParameter.h"
#include "platform/ProcessUser.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace process_user_test {

// What GetUserNameW answers in a child process that runs as `uid` (its
// effective user; the real one stays), or "" when it failed.
std::string NameAs(uid_t uid) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setresuid(static_cast<uid_t>(-1), uid, static_cast<uid_t>(-1)) != 0) _exit(2);
        WCHAR buffer[UNLEN + 1];
        DWORD size = UNLEN + 1;
        if (!GetUserNameW(buffer, &size)) _exit(3);
        const std::string name = zuvo::text::ToUtf8(std::u16string(buffer, size - 1));
        _exit(write(fds[1], name.data(), name.size()) == static_cast<ssize_t>(name.size()) ? 0 : 4);
    }
    close(fds[1]);
    std::string out;
    char piece[256];
    ssize_t n;
    while ((n = read(fds[0], piece, sizeof piece)) > 0) out.append(piece, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

// The login name as the system's own tool gives it (run with an argument
// vector, no shell).
std::string IdName() {
    std::string name = zuvo::test::RunProgram({"id", "-un"}).output;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

TEST(UserName, TheProbeTellsTheSizeAndTheCallWritesTheLoginName) {
    const std::u16string expected = zuvo::text::FromUtf8(IdName());
    ASSERT_FALSE(expected.empty());
    const DWORD needed = static_cast<DWORD>(expected.size() + 1);

    // The size probe: no buffer, or one character short; nothing is written.
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
    std::u16string buffer(needed, u'#');
    size = needed - 1;
    EXPECT_FALSE(GetUserNameW(buffer.data(), &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(buffer, std::u16string(needed, u'#'));

    // The size on return counts the terminator.
    size = needed;
    ASSERT_TRUE(GetUserNameW(buffer.data(), &size));
    EXPECT_EQ(size, needed);
    EXPECT_EQ(std::u16string(buffer.c_str()), expected);

    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(buffer.data(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(UserName, AProcessAnswersItsEffectiveUserAndAnUnknownUserByNumber) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a child as another user";
    struct {
        uid_t uid;
        const char* name;
    } const cases[] = {
        {65534, "nobody"}, {54321, "54321"},  // in no user database
    };
    for (const auto& c : cases) EXPECT_EQ(NameAs(c.uid), c.name) << c.uid;
}

int g_calls = 0;
void CountingHandler(const WCHAR*, const WCHAR*, const WCHAR*, unsigned int, uintptr_t) { ++g_calls; }
void OtherHandler(const WCHAR*, const WCHAR*, const WCHAR*, unsigned int, uintptr_t) {}

int Format(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = vswprintf_s(buffer, count, format, args);
    va_end(args);
    return n;
}

TEST(InvalidParameterHandler, IsKeptAndGivenBackButOurRunTimeCallsNeverCallIt) {
    _invalid_parameter_handler before = _set_invalid_parameter_handler(&CountingHandler);
    EXPECT_EQ(_set_invalid_parameter_handler(&OtherHandler), &CountingHandler);
    EXPECT_EQ(_set_invalid_parameter_handler(&CountingHandler), &OtherHandler);

    // Bad arguments of run-time calls report through their results.
    WCHAR small[4];
    errno = 0;
    EXPECT_EQ(Format(nullptr, 4, u"x"), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(Format(small, 4, nullptr), -1);
    EXPECT_EQ(Format(small, 4, u"%s", u"too long"), -1);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(_wcsicmp(nullptr, u"a"), 0x7fffffff);
    EXPECT_EQ(g_calls, 0);

    EXPECT_EQ(_set_invalid_parameter_handler(before), &CountingHandler);
}

}  // namespace process_user_test
