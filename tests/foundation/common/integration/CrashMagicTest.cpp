#include <gtest/gtest.h>

#include "CProperty.h"
#include "MachineRootFixture.h"
#include "NCrashMagic.h"
#include "NRegEntries.h"

namespace {

using CrashMagic = zuvo::test::MachineRootTest;

TEST_F(CrashMagic, MarkerSurvivesOnlyARunThatDidNotEndCleanly) {
    EXPECT_FALSE(NCrashMagic::StartRun());  // first run: nothing set
    CProperty marker(NCrashMagic::CRASH_MAGIC_VAL, NRegEntries::APP_PROP_PATH);
    EXPECT_EQ(static_cast<DWORD>(marker), 0x5A5A5A5Au);
    EXPECT_TRUE(NCrashMagic::StartRun());                // that run never ended cleanly
    EXPECT_EQ(static_cast<DWORD>(marker), 0x5A5A5A5Au);  // and this run is marked too
    NCrashMagic::EndRunCleanly();
    EXPECT_EQ(static_cast<DWORD>(marker), 0u);
    EXPECT_FALSE(NCrashMagic::StartRun());
}

}  // namespace
