#include "TesterSupport.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/Text.h"

namespace zuvo::tester {

namespace {
std::mutex g_lock;
// Owners beyond the first, per shared record.
std::unordered_map<const void*, int>& Extra() {
    static auto* extra = new std::unordered_map<const void*, int>;
    return *extra;
}
}  // namespace

void Print(const CZuvoString& message) {
    std::string utf8 = text::ToUtf8(std::u16string_view(message.c_str(), static_cast<size_t>(message.Length())));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
}

void Share(const void* record) {
    if (!record) return;
    std::lock_guard<std::mutex> lock(g_lock);
    ++Extra()[record];
}

bool Unshare(const void* record) {
    if (!record) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Extra().find(record);
    if (it == Extra().end()) return true;
    if (--it->second == 0) Extra().erase(it);
    return false;
}

}  // namespace zuvo::tester
