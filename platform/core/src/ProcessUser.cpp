#include "platform/ProcessUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::process {

std::string UserLoginName() {
    const uid_t uid = geteuid();
    // A user's name is looked up once per process, as a logon session keeps
    // the name it began with: each look-up reads the password database
    // again. Only names found are kept; a user made later is looked up.
    static std::mutex& lock = *new std::mutex;
    static std::unordered_map<uid_t, std::string>& known = *new std::unordered_map<uid_t, std::string>;
    {
        std::lock_guard<std::mutex> g(lock);
        if (auto it = known.find(uid); it != known.end()) return it->second;
    }
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 4096);
    for (;;) {
        struct passwd pw {};
        struct passwd* found = nullptr;
        const int rc = getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc == 0 && found && found->pw_name && *found->pw_name) {
            std::lock_guard<std::mutex> g(lock);
            return known.emplace(uid, found->pw_name).first->second;
        }
        return std::to_string(uid);
    }
}

}  // namespace zuvo::process

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string name = zuvo::text::FromUtf8(zuvo::process::UserLoginName());
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::char_traits<char16_t>::copy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}
