#include "platform/TlsTrust.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/Paths.h"
#include "platform/Registry.h"

namespace zuvo::net {

namespace {
// Longer than any path: a value past it is no file name of ours.
constexpr DWORD kMaxValueBytes = 64 * 1024;
}  // namespace

std::string ExtraAuthorityFile() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kExtraAuthorityKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    DWORD type = 0;
    DWORD size = 0;
    bool ok = RegQueryValueExW(key, kExtraAuthorityValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size <= kMaxValueBytes;
    std::u16string text;
    if (ok) {
        text.resize(size / sizeof(char16_t));
        ok = RegQueryValueExW(key, kExtraAuthorityValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
             ERROR_SUCCESS;
        text.resize(size / sizeof(char16_t));
    }
    RegCloseKey(key);
    if (!ok) return {};
    if (const size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    std::string host;
    if (text.empty() || !zuvo::fs::ToHostPath(text.c_str(), host)) return {};
    if (::access(host.c_str(), R_OK) != 0) {
        // Every https check then fails on the certificate: said once per
        // path, not at every request.
        const int error = errno;
        static std::mutex reportedLock;
        static auto* reported = new std::set<std::string>;
        std::lock_guard<std::mutex> hold(reportedLock);
        if (reported->insert(host).second)
            std::fprintf(stderr, "zuvo: the extra authority file \"%s\" (Captive CA File) cannot be read: %s\n",
                         host.c_str(), std::strerror(error));
    }
    return host;
}

void RequireVerifiedPeer(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The file is an addition: the system's authorities stay trusted
    // through the folder of authorities libcurl was built with.
    const std::string extra = ExtraAuthorityFile();
    if (!extra.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, extra.c_str());
}

}  // namespace zuvo::net
