// The internal account and state operations on a running engine without a
// Wi-Fi adapter (no server answers, so the pending login request stays as
// the operation wrote it): the login request's fields, the login state, the
// update offer, the engine-control flags and the access-point records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CA2CLoginReq.h"
#include "CClientPrefs.h"
#include "CDatabaseManager.h"
#include "CRuntimeDatabase.h"
#include "CSoftwareUpdateParams.h"
#include "CUserPrefs.h"
#include "EngineScenario.h"
#include "NucleusEngine.h"
#include "ServiceScenario.h"
#include "TraceWatch.h"

namespace internal_account_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;
using zuvo::test::TraceKey;

ze::CUserInfo Login(const std::string& key, const std::string& email, const std::string& password) {
    ze::CUserInfo in;
    in.SetIntKey(key);
    in.SetEmail(email);
    in.SetPassword(password);
    return in;
}

std::string Field(const char* field, size_t size) { return std::string(field, size); }

std::string Padded(const std::string& text, size_t size) {
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

TEST(InternalAccountOperations, LoginRequestStateUpdateAndRecords) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kNoWifiAdapter);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    const uint32_t load = engine.Start() & 0xFFFF;
    ASSERT_TRUE(load == 0u || load == 2u) << load;
    ze::CZuvoEngInt& core = sc::Core();
    const std::string pub = sc::OpenSession("sdk-client", false);
    const std::string own = sc::OpenInternalSession();

    // The pending login request: the user's bytes cut after 64, the
    // password's after 13, the rest zero; the flag 1 and the number 0.
    {
        struct SLoginCase {
            std::string email;
            std::string password;
        };
        const SLoginCase cases[] = {{std::string(70, 'u'), "abcdefghijklmnopqrst"},
                                    {"ann@example.org", "short"},
                                    {std::string(64, 'e'), std::string(13, 'p')}};
        for (const SLoginCase& c : cases) {
            SCOPED_TRACE(c.email.size());
            ze::CErrorCode out;
            ASSERT_TRUE(core.IntLogin(Login(own, c.email, c.password), &out));
            const CA2CLoginReq request = CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo();
            EXPECT_EQ(Field(request.m_user, CA2CLoginReq::USER_SIZE), Padded(c.email, CA2CLoginReq::USER_SIZE));
            EXPECT_EQ(Field(request.m_password, CA2CLoginReq::PASSWORD_SIZE),
                      Padded(c.password, CA2CLoginReq::PASSWORD_SIZE));
            EXPECT_EQ(request.m_passwordEnd, 0);
            EXPECT_TRUE(request.m_loginFlag);
            EXPECT_EQ(request.m_number, 0);
        }
        // A public session changes nothing.
        ze::CErrorCode refused;
        EXPECT_FALSE(core.IntLogin(Login(pub, "mallory@example.org", "other"), &refused));
        EXPECT_EQ(refused.GetErrorCode(), ze::ERROR_CODE_KEY_NOT_VALID);
        const CA2CLoginReq kept = CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo();
        EXPECT_EQ(Field(kept.m_user, CA2CLoginReq::USER_SIZE), Padded(std::string(64, 'e'), CA2CLoginReq::USER_SIZE));
        EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 220, 805, std::vector<std::string>{"IntLogin"}}));

        // A guest login takes the machine's guest password, which members
        // do not read, whatever the caller sent.
        HKEY app = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &app, nullptr),
                  ERROR_SUCCESS);
        const char16_t machineGuest[] = u"guestMachine1";
        ASSERT_EQ(RegSetValueExW(app, u"GuestPassword", 0, REG_SZ, reinterpret_cast<const BYTE*>(machineGuest),
                                 sizeof machineGuest),
                  ERROR_SUCCESS);
        RegCloseKey(app);
        ze::CErrorCode guestOut;
        ASSERT_TRUE(core.IntLogin(Login(own, "guest@guest.zuvo.example", "pinkorchards"), &guestOut));
        const CA2CLoginReq guest = CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo();
        EXPECT_EQ(Field(guest.m_password, CA2CLoginReq::PASSWORD_SIZE),
                  Padded("guestMachine1", CA2CLoginReq::PASSWORD_SIZE));
    }

    // The login state from the last login's status and the last user name.
    {
        struct SStateCase {
            bool guest;
            WORD status;
            ze::ELOGIN_STATE state;
        };
        const SStateCase cases[] = {{true, 0, ze::LOGIN_STATE_LOGGING_IN_AS_GUEST},
                                    {false, 0, ze::LOGIN_STATE_LOGGING_IN_AS_USER},
                                    {true, 18, ze::LOGIN_STATE_LOGGED_OUT_AS_GUEST},
                                    {false, 18, ze::LOGIN_STATE_LOGGED_OUT_AS_USER}};
        for (const SStateCase& c : cases) {
            SCOPED_TRACE(c.status);
            ::CClientPrefs::GetInstance().SetLastUserName(c.guest ? CUserPrefs::GUEST_USER_NAME : u"ann@example.org");
            CRuntimeDatabase::GetInstance().SetLoginStatus(c.status);
            ze::CLoginState state;
            ASSERT_TRUE(core.IntGetLoginState(sc::Key(own), &state));
            EXPECT_EQ(state.GetLoginState(), c.state);
            EXPECT_EQ(state.GetStatus(), static_cast<int32_t>(c.status));
        }
        CRuntimeDatabase::GetInstance().SetRetPassStatus(18);
        ze::CStatus retrieval;
        ASSERT_TRUE(core.IntGetRetrievePasswordStatus(sc::Key(own), &retrieval));
        EXPECT_EQ(retrieval.GetStatus(), 18);
        ze::CErrorCode out;
        EXPECT_TRUE(core.IntRetrievePassword(Login(own, "ann@example.org", ""), &out));
        EXPECT_STREQ(CRuntimeDatabase::GetInstance().GetReqPassUserName(), "ann@example.org");
    }

    // The update offer, first rule wins.
    {
        struct SUpdateCase {
            int32_t kind;
            ze::ECLIENT_VERSION_UPDATE answer;
        };
        const SUpdateCase cases[] = {{CSoftwareUpdateParams::UPDATE_CRITICAL, ze::CLIENT_VERSION_UPDATE_CRITICAL},
                                     {CSoftwareUpdateParams::UPDATE_OPTIONAL, ze::CLIENT_VERSION_UPDATE_OPTIONAL},
                                     {CSoftwareUpdateParams::UPDATE_SILENT, ze::CLIENT_VERSION_UPDATE_SILENT},
                                     {CSoftwareUpdateParams::UPDATE_NONE, ze::CLIENT_VERSION_UPDATE_NO_UPDATE}};
        for (const SUpdateCase& c : cases) {
            SCOPED_TRACE(c.kind);
            zuvo_data_layer::SVerUpdateParams params;
            params.updateKind = c.kind;
            CSoftwareUpdateParams::GetInstance().SetData(params);
            ze::CClientVersionUpdate update;
            ASSERT_TRUE(core.IntGetClientVersionUpdate(sc::Key(own), &update));
            EXPECT_EQ(update.GetClientVersionUpdate(), c.answer);
            EXPECT_FALSE(update.GetIsInstallerReady());  // nothing downloaded
            EXPECT_EQ(update.GetInstallerPath(), "");
        }
    }

    // Engine control: a false restart leaves the ignore flag, a true one sets it.
    {
        ze::CState restart;
        restart.SetIntKey(own);
        restart.SetState(false);
        ze::CErrorCode out;
        EXPECT_TRUE(core.IntRestartDriver(restart, &out));
        EXPECT_FALSE(CRuntimeDatabase::GetInstance().GetIgnoreOtherWifiManager());
        restart.SetState(true);
        EXPECT_TRUE(core.IntRestartDriver(restart, &out));
        EXPECT_TRUE(CRuntimeDatabase::GetInstance().GetIgnoreOtherWifiManager());
        restart.SetState(false);
        EXPECT_TRUE(core.IntRestartDriver(restart, &out));
        EXPECT_TRUE(CRuntimeDatabase::GetInstance().GetIgnoreOtherWifiManager());
        EXPECT_TRUE(core.IntLogout(sc::Key(own), &out));
        EXPECT_TRUE(core.IntSetCaptureHtmlEvent(sc::Key(own), &out));
    }

    // Records: no access points without Wi-Fi; outputs that hold only the code.
    {
        ze::CApInfoExtVec list;
        ASSERT_TRUE(core.IntGetApList(sc::Key(own), &list));
        EXPECT_TRUE(list.IsExistApInfoExtVec());
        EXPECT_TRUE(list.GetApInfoExtVec().empty());
        EXPECT_TRUE(list.IsExistLatestPartitionSize());
        ze::CApInfoExt connected;
        EXPECT_FALSE(core.IntGetConnectedAp(sc::Key(own), &connected));
        EXPECT_EQ(connected.GetErrorCode(), ze::ERROR_CODE_NONE);
        EXPECT_TRUE(engine.Traces().Seen(TraceKey{0, 220, 814, std::nullopt}));
        ze::CUserInfo user;
        EXPECT_TRUE(core.IntGetUserInfo(sc::Key(own), &user));
        EXPECT_FALSE(user.IsExistEmail());
        ze::CPartitionInfo partition;
        EXPECT_TRUE(core.IntGetPartitionInfo(sc::Key(own), &partition));
        EXPECT_FALSE(partition.IsExistPid());
    }
    EXPECT_TRUE(engine.Stop());
}

}  // namespace internal_account_test
