// The toolbar's extension id names a folder the desktop creates and the
// installer looks for ("{*" entries): it must be a braced GUID in the one
// text form the platform writes, so both sides spell it alike.
#include <gtest/gtest.h>

#include <string>

#include "ZuvoToolbarIdentity.h"
#include "platform/Com.h"
#include "platform/Text.h"
#include "platform/Wlan.h"

namespace toolbar_identity_test {

TEST(ToolbarIdentity, TheExtensionIdIsABracedGuidInItsWrittenForm) {
    const std::u16string id = NZuvoToolbar::EXTENSION_ID;
    ASSERT_EQ(id.size(), 38u);
    GUID guid{};
    ASSERT_TRUE(zuvo::sim::ParseGuid(zuvo::text::ToUtf8(id), guid));
    WCHAR written[39];
    ASSERT_EQ(StringFromGUID2(guid, written, 39), 39);
    EXPECT_EQ(std::u16string(written), id);
}

}  // namespace toolbar_identity_test
