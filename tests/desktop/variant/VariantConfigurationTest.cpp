// The variant Configuration in a desktop binary: the banner, branding and
// categories switches answer the other way from the build's options, the
// other switches as they are, and the process holds one Configuration
// library, the variant's, which every library of the process shares.
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

#include "CConfiguration.h"

namespace variant_test {

// Every loaded object whose file is named "libConfiguration.so".
std::vector<std::string> LoadedConfigurations() {
    std::vector<std::string> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            const std::string leaf = path.substr(path.find_last_of('/') + 1);
            if (leaf == "libConfiguration.so") static_cast<std::vector<std::string>*>(data)->push_back(path);
            return 0;
        },
        &found);
    return found;
}

TEST(VariantConfiguration, TheWindowsSwitchesAnswerTheOtherWayAndTheRestAsBuilt) {
    EXPECT_EQ(CConfiguration::GetDisplayBanner(), ZUVO_OPTION_DISPLAY_BANNER == 0);
    EXPECT_EQ(CConfiguration::GetDisplayBranding(), ZUVO_OPTION_DISPLAY_BRANDING == 0);
    EXPECT_EQ(CConfiguration::GetUseCategories(), ZUVO_OPTION_USE_CATEGORIES == 0);
    EXPECT_EQ(CConfiguration::GetDefAutoConnectToOther(), ZUVO_OPTION_DEF_AUTO_CONNECT_TO_OTHER != 0);
    EXPECT_EQ(CConfiguration::GetDefAutoConnectToAccept(), ZUVO_OPTION_DEF_AUTO_CONNECT_TO_ACCEPT != 0);
    EXPECT_EQ(CConfiguration::GetDefAutoConnectToCredentials(), ZUVO_OPTION_DEF_AUTO_CONNECT_TO_CREDENTIALS != 0);
    EXPECT_EQ(CConfiguration::GetDefAutoDetectAccept(), ZUVO_OPTION_DEF_AUTO_DETECT_ACCEPT != 0);
    EXPECT_EQ(CConfiguration::GetDefAutoDetectCredentials(), ZUVO_OPTION_DEF_AUTO_DETECT_CREDENTIALS != 0);
    EXPECT_EQ(CConfiguration::GetSDKVersion(), ZUVO_OPTION_SDK_VERSION != 0);
}

TEST(VariantConfiguration, TheProcessLoadsTheVariantAloneFromItsFolder) {
    const std::vector<std::string> loaded = LoadedConfigurations();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_NE(loaded.front().find("/configuration-variant/"), std::string::npos) << loaded.front();
}

}  // namespace variant_test
