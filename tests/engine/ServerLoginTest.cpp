// The Server Resource's debug values.
#include <gtest/gtest.h>

#include "CServerResource.h"

namespace server_login_test {

TEST(ServerLogin, TopologyFrequencyIsSecondsWithATenSecondFloor) {
    struct SCase {
        int seconds;
        DWORD ms;
    };
    const SCase cases[] = {{0, 0}, {-3, 0}, {1, 10000}, {5, 10000}, {9, 10000}, {10, 10000}, {30, 30000}};
    for (const SCase& c : cases) EXPECT_EQ(CServerResource::TopologyPeriodFromSeconds(c.seconds), c.ms) << c.seconds;
}

}  // namespace server_login_test
