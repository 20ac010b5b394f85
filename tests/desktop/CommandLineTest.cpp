// The desktop's command line: "sync" and "BringToFocus" as the framework
// hands the arguments out (one leading '-' or '/' already removed).
#include <gtest/gtest.h>

#include "CCheckCommandLineInfo.h"

namespace {

// Runs a table of single arguments through ParseParam and compares both resulting flags with the
// row's, so each row also shows which flag must stay unset.
TEST(DesktopCommandLine, SetsTheFlagsOfItsTwoWordsOnly) {
    struct Case {
        const char* name;
        const char16_t* param;  // as the framework passes it
        // TRUE when the framework cut a leading '-' or '/'; "sync" is expected to count either
        // way.
        BOOL flag;
        bool sync;
        bool bringToFocus;
    };
    // Words match whole and in any case, with dashes separating them: "sync-BringToFocus" sets
    // both flags, "syncing" neither.
    const Case cases[] = {
        {"sync", u"sync", FALSE, true, false},
        {"-sync after the framework's cut", u"sync", TRUE, true, false},
        {"/sync after the framework's cut", u"sync", TRUE, true, false},
        {"--SYNC", u"-SYNC", TRUE, true, false},
        {"blanks around", u" sync ", FALSE, true, false},
        {"both joined by a dash", u"sync-BringToFocus", FALSE, true, true},
        {"lower case", u"bringtofocus", FALSE, false, true},
        {"another word", u"other", FALSE, false, false},
        {"a word that only begins with sync", u"syncing", TRUE, false, false},
        {"empty", u"", TRUE, false, false},
        {"dashes only", u"--", TRUE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per row, so a flag set by one row cannot carry into the next.
        CCheckCommandLineInfo info;
        info.ParseParam(c.param, c.flag, TRUE);
        EXPECT_EQ(info.m_bSync, c.sync);
        EXPECT_EQ(info.m_bBringToFocus, c.bringToFocus);
    }
}

}  // namespace
