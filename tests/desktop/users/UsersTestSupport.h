// Shared by the community page's tests: users put into the community users
// manager (as the server's answers leave them), and the users view placed
// in a host window, refreshed from them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "CUsersView.h"
#include "HeaderTestSupport.h"
#include "SGuiUserInfo.h"

namespace users_test {

namespace hl = zuvo::ui::headless;

// OwnUser() and SetUp both use this id, which is how the view tells the own user from the others.
// The ids given to other users must differ from it.
constexpr unsigned kOwnUserId = 7;
// Miles per degree of latitude as the model computes distances.
constexpr double kMilesPerDegree = 69.0434;

// One user as the server describes it; north of the own position (0, 0)
// by `miles`.
struct UserSpec {
    unsigned id = 0;
    // Only borrowed: the text must live until PutUser has copied it.
    const char* nick = "";
    int kind = 0;
    bool online = true;
    bool mapped = true;
    double miles = 1;
    unsigned rank = 0;
    // The four letters of the word, not a null pointer; PutUser copies from it and needs a real
    // string.
    const char* tagLine = "null";
};

// The map owns the entry made here. Putting an id a second time replaces the first user.
inline void PutUser(const UserSpec& spec) {
    auto* entry = new CUsersDataLocationInfo;
    entry->m_info.m_userId = spec.id;
    std::strncpy(entry->m_info.m_nickName, spec.nick, sizeof entry->m_info.m_nickName - 1);
    std::strncpy(entry->m_info.m_tagLine, spec.tagLine, sizeof entry->m_info.m_tagLine - 1);
    entry->m_info.m_relation = spec.kind;
    entry->m_info.m_presence = spec.online ? 1 : 0;
    entry->m_info.m_location = spec.mapped ? 1 : 0;
    // With longitude 0 the distance lies wholly along the meridian: 30 miles become about 0.4345
    // degrees, which the model turns back into 30. A nan passes through the division and stays
    // nan.
    entry->m_info.m_latitude = spec.miles / kMilesPerDegree;
    entry->m_info.m_longitude = 0;
    entry->m_info.m_extra1 = 4;
    entry->m_info.m_extra2 = spec.rank;
    std::memcpy(entry->m_info.m_ssid, "Cafe", 4);
    CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
    auto [at, added] = map.emplace(spec.id, entry);
    // emplace leaves an existing pair untouched, so the old entry is freed and the new pointer
    // stored by hand.
    if (!added) {
        delete at->second;
        at->second = entry;
    }
}

// Changes the manager only; the view keeps showing the user until its next update. An unknown id
// is ignored.
inline void DropUser(unsigned id) {
    CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
    auto at = map.find(id);
    if (at == map.end()) return;
    delete at->second;
    map.erase(at);
}

// The own user at (0, 0), rank 2 with 4 mapped spots.
inline UserSpec OwnUser() { return UserSpec{kOwnUserId, "me", 0, true, true, 0, 2}; }

class UsersViewTest : public header_test::HeaderTest {
protected:
    void SetUp() override {
        HeaderTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so it has to be checked
        // before its host window is used.
        if (HasFatalFailure()) return;
        CUsersMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().SetMaxDist(100000);
        CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
        CUserPrefs::GetInstance().SetUserID(kOwnUserId);
        m_host.SetWindowPos(nullptr, 20, 20, 320, 420, SWP_NOZORDER);
        Place(view);
    }
    // The view goes first, while the users it shows still exist, and the base comes last because
    // it owns the host. The window check covers a SetUp that stopped early.
    void TearDown() override {
        if (view.m_hWnd) view.DestroyWindow();
        CUsersMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().PrepareGuiUserInfoList();
        HeaderTest::TearDown();
    }
    // The manager holds these users (and the own user), and the view refreshes.
    void Refresh(const std::vector<UserSpec>& users, bool withOwn = true) {
        // Clearing first makes each call a complete answer: whoever is not passed has left.
        CUsersMan::GetInstance().Clear();
        if (withOwn) PutUser(OwnUser());
        for (const UserSpec& user : users) PutUser(user);
        view.UpdateUsers();
        view.UpdateWindow();
        hl::DispatchPending();
    }
    // The rows' names, captions as "[269]", "[26]" or "[279]".
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        CUsersListBox& list = view.List();
        // Captions are named by position, not by content: the first row with key 0 is "[269]", the
        // second "[26]", and a fourth would read "[?]".
        int caption = 0;
        const char* const captions[] = {"[269]", "[26]", "[279]"};
        for (int row = 0; row < list.GetCount(); ++row) {
            const LONG key = list.GetRowKey(row);
            if (key == 0) {
                out.push_back(caption < 3 ? captions[caption++] : "[?]");
                continue;
            }
            CRefCountPtr<SGuiUserInfo> user = CConductorDatabase::GetInstance().GetUserByPointer(key);
            out.push_back(user ? header_test::Narrow(user->m_nickName.c_str()) : std::string("(gone)"));
        }
        return out;
    }
    // The index counts caption rows too, so it can be passed straight to the list box. -1 means
    // not listed.
    int RowOf(const char* name) {
        const std::vector<std::string> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == name) return static_cast<int>(i);
        return -1;
    }
    // Searches the database and not the rows, so it also finds users without a row. The result is
    // empty for an unknown name.
    CRefCountPtr<SGuiUserInfo> UserOf(const char* name) {
        std::vector<CRefCountPtr<SGuiUserInfo>> users;
        CConductorDatabase::GetInstance().GetGuiUserInfoList(users);
        for (const auto& user : users)
            if (header_test::Narrow(user->m_nickName.c_str()) == name) return user;
        return {};
    }
    void Select(const char* name) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        view.List().SetCurSel(row);
        // Setting the selection from code sends no change notice, so the handler is called
        // directly to open the row.
        view.List().OnSelChange();
        view.UpdateWindow();
        hl::DispatchPending();
    }

    CUsersView view;
};

}  // namespace users_test
