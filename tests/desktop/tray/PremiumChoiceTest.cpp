// The user's standing answer to the premium-spot question: kept in the
// user's hive by every process, in the machine hive only by one that may
// write it, and read the user's first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "CMachineProperty.h"
#include "CProperty.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NRegEntries.h"
#include "PremiumNotices.h"
#include "SecondUsersFixture.h"
#include "platform/Time.h"

namespace {

DWORD MachineAnswer() {
    return CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH);
}
UINT64 MachineAnswerEnd() {
    return CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Get64();
}
DWORD UserAnswer() { return CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH); }

// The current user's settings key, as a logged-in user has one.
class PremiumChoice : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override { NRegEntries::SetPropUserId(u"Software\\Telvora\\Zuvo\\Users\\ann"); }
    void TearDown() override { NRegEntries::SetPropUserId(u""); }
};

TEST_F(PremiumChoice, EachAnswerIsKeptAndTellsWhatANewPremiumSpotGets) {
    struct SCase {
        DWORD value;
        int returned;
        EPremiumStanding standing;
    };
    const SCase cases[] = {
        {1, -1, EPremiumStanding::Connect},
        {2, 0, EPremiumStanding::Decline},
        {3, 1, EPremiumStanding::Ask},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        const UINT64 before = static_cast<UINT64>(_time64(nullptr));
        EXPECT_EQ(SetAlwaysConnectToPremium(c.value), c.returned);
        EXPECT_EQ(UserAnswer(), c.value);
        EXPECT_EQ(GetAlwaysConnectToPremium(), c.value);
        EXPECT_EQ(GetPremiumStanding(), c.standing);
        if (c.value == 2) {
            // "Not now" lasts 12 hours unless the user's settings say otherwise.
            const UINT64 end =
                CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH).Get64();
            EXPECT_GE(end, before + 43200);
            EXPECT_LE(end, static_cast<UINT64>(_time64(nullptr)) + 43200);
        }
    }
    // The test's process owns its machine root: the machine's copy is written.
    EXPECT_EQ(MachineAnswer(), 3u);

    // "Not now" whose time has passed asks again; a shorter time of the user's own.
    CProperty(u"DoNotConnectToPremiumTimeout", 60, true, u"");
    SetAlwaysConnectToPremium(2);
    EXPECT_LE(MachineAnswerEnd(), static_cast<UINT64>(_time64(nullptr)) + 60);
    CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME, NRegEntries::APP_PROP_PATH)
        .Set64(static_cast<UINT64>(_time64(nullptr)) - 1);
    EXPECT_EQ(GetPremiumStanding(), EPremiumStanding::Ask);
}

// A member answers: its own hive keeps it, the machine's stays the owner's.
// Exit codes: 0 as expected, 10 the user could not be become, 11 the answer
// or its standing, 12 the machine's value changed, 13 the machine's value
// never read as `expectMachine`.
ZUVO_CHILD_ROLE(tray_premium_as_member) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 10;
    const DWORD expectMachine = static_cast<DWORD>(std::stoul(args.at(1)));
    // The members' view of the machine hive may lag its writer a little.
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        seen = MachineAnswer() == expectMachine;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!seen) return 13;
    // With no answer of its own, the member reads the machine's.
    if (GetAlwaysConnectToPremium() != expectMachine) return 11;
    SetAlwaysConnectToPremium(1);
    if (GetAlwaysConnectToPremium() != 1 || GetPremiumStanding() != EPremiumStanding::Connect) return 11;
    if (MachineAnswer() != expectMachine) return 12;
    return 0;
}

class PremiumChoiceOfMembers : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(PremiumChoiceOfMembers, AMembersAnswerCountsForItAndLeavesTheMachinesToTheOwner) {
    // Root answers "not now" for the machine; the member then says "always" for itself.
    EXPECT_EQ(SetAlwaysConnectToPremium(2), 0);
    EXPECT_EQ(MachineAnswer(), 2u);
    EXPECT_GT(MachineAnswerEnd(), static_cast<UINT64>(_time64(nullptr)));
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("tray_premium_as_member", {member, "2"}), 0);
    }
    EXPECT_EQ(MachineAnswer(), 2u);
}

}  // namespace
