// The login-state predicates over the model and the current user profile.
#include <gtest/gtest.h>

#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "MachineRootFixture.h"
#include "NConductorGlobals.h"

// Sets the inputs of a login predicate on the shared CConductorDatabase and CUserPrefs instances,
// asks NConductorGlobals for the verdict and compares it with a table row. Both instances outlive
// a test, so TearDown puts fixed values back; otherwise the last row of one table would be the
// starting state of the next test.
class LoginState : public zuvo::test::MachineRootTest {
protected:
    void TearDown() override {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetCAPConnected(false);
        model.SetLoginNewUser(false);
        model.SetLoggingIn(true);
        CUserPrefs::GetInstance().SetUserName(u"");
    }
};

TEST_F(LoginState, AUserIsLoggedInOnlyWithTheCommunityUpAndAProfileOtherThanTheGuests) {
    struct Case {
        bool capConnected;
        const char16_t* user;
        bool loggedIn;
    };
    // The rows are the whole truth table of two conditions, and one pairing alone gives true.
    const Case cases[] = {
        {false, u"ann@mail.example", false},
        {true, u"ann@mail.example", true},
        {true, CUserPrefs::GUEST_USER_NAME, false},
        {false, CUserPrefs::GUEST_USER_NAME, false},
    };
    for (const Case& c : cases) {
        CConductorDatabase::GetInstance().SetCAPConnected(c.capConnected);
        CUserPrefs::GetInstance().SetUserName(c.user);
        EXPECT_EQ(NConductorGlobals::IsUserLogin(), c.loggedIn) << c.capConnected;
    }
}

TEST_F(LoginState, ANewUsersLoginIsPendingOnlyWhileNoLoginRuns) {
    struct Case {
        bool newUser;
        bool loggingIn;
        bool pending;
    };
    // With a new user and a login running the answer is still false, so the new-user flag alone
    // does not decide.
    const Case cases[] = {{false, false, false}, {false, true, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        CConductorDatabase::GetInstance().SetLoginNewUser(c.newUser);
        CConductorDatabase::GetInstance().SetLoggingIn(c.loggingIn);
        EXPECT_EQ(NConductorGlobals::IsLoginNewUserReqAndNotLogginInState(), c.pending)
            << c.newUser << " " << c.loggingIn;
    }
}
