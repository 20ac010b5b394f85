#include "RoleEnd.h"

#include <mutex>
#include <utility>
#include <vector>

namespace zuvo::test {
namespace {
std::mutex& TidyLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::function<void()>>& Tidies() {
    static std::vector<std::function<void()>> tidies;
    return tidies;
}
}  // namespace

void AtRoleEnd(std::function<void()> tidy) {
    std::lock_guard<std::mutex> hold(TidyLock());
    Tidies().push_back(std::move(tidy));
}

void RunRoleEndTidies() {
    std::vector<std::function<void()>> tidies;
    {
        std::lock_guard<std::mutex> hold(TidyLock());
        tidies.swap(Tidies());
    }
    for (const auto& tidy : tidies) tidy();
}

}  // namespace zuvo::test
