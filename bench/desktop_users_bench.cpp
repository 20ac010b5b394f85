// Speed goal of the community page's refresh:
// - CUsersView::UpdateUsers over N community users (the model's rebuild,
//   the list's rows and captions, the hidden graphic list's groups), the
//   list painted once, against the same model rebuild
//   (PrepareGuiUserInfoList and GetGuiUserInfoList) followed by a plain
//   owner-drawn list box emptied and filled with the same N rows as item
//   data in their final order and painted once by the same row drawing:
//   the first fill of an empty list (goal at most 2 times) and a steady
//   refresh after every user's distance changed (goal at most 1.5 times),
//   at N = 5,000; N = 500 is shown beside it. Beside them, a refresh in
//   which all but one of 5,000 listed users leave, against the plain list
//   emptied and given the one row left.
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CBaseBitmap.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "CUsersListBox.h"
#include "CUsersView.h"
#include "NGuiGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "SGuiUserInfo.h"
#include "SpotDrawing.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CListBox.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT;
constexpr unsigned kOwnUserId = 7;
constexpr unsigned kFirstUserId = 1000;
// Miles per degree of latitude as the model computes distances.
constexpr double kMilesPerDegree = 69.0434;
constexpr int kWidth = 320;
constexpr int kHeight = 420;

BenchFolder& Root() {
    static BenchFolder root;
    static bool once = [] {
        NRegEntries::SetPropUserId(u"Software\\Telvora\\Zuvo\\Users\\Bench");
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
        CUserPrefs::GetInstance().SetUserID(kOwnUserId);
        CConductorDatabase::GetInstance().SetMaxDist(100000);
        return true;
    }();
    (void)once;
    return root;
}

void PutUser(unsigned id, int kind, bool online, bool mapped, double miles, double eastMiles) {
    auto* entry = new CUsersDataLocationInfo;
    entry->m_info.m_userId = id;
    const std::string nick = "user " + std::to_string(id);
    std::strncpy(entry->m_info.m_nickName, nick.c_str(), sizeof entry->m_info.m_nickName - 1);
    std::strncpy(entry->m_info.m_tagLine, "null", sizeof entry->m_info.m_tagLine - 1);
    entry->m_info.m_relation = kind;
    entry->m_info.m_presence = online ? 1 : 0;
    entry->m_info.m_location = mapped ? 1 : 0;
    entry->m_info.m_latitude = miles / kMilesPerDegree;
    entry->m_info.m_longitude = eastMiles / kMilesPerDegree;
    entry->m_info.m_extra1 = 4;
    entry->m_info.m_extra2 = id % 4;
    std::memcpy(entry->m_info.m_ssid, "Cafe", 4);
    CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
    auto [at, added] = map.emplace(id, entry);
    if (!added) {
        delete at->second;
        at->second = entry;
    }
}

// The own user at (0, 0) and N users of every kind around, most of them
// online and mapped, at distances that change with the round.
void PutUsers(int n, int round) {
    PutUser(kOwnUserId, 0, true, true, 0, 0);
    for (int i = 0; i < n; ++i) {
        const unsigned id = kFirstUserId + static_cast<unsigned>(i);
        const double miles = 0.5 + ((i * 37 + round * 11) % 997) / 3.0;
        PutUser(id, i % 4, i % 9 != 0, i % 7 != 0, miles, ((i * 13) % 50) / 10.0 - 2.5);
    }
}

void OwnUserOnly() {
    CUsersMan::GetInstance().Clear();
    PutUser(kOwnUserId, 0, true, true, 0, 0);
}

// The host window and the users view in it, placed as the main window does.
struct Page {
    Page() {
        host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
        view.Create(&host, CRect(0, 0, kWidth, kHeight));
        view.ShowWindow(SW_SHOW);
        view.SendMessage(WM_PAINT);
        zuvo::ui::headless::DispatchPending();
    }
    ~Page() {
        view.DestroyWindow();
        host.DestroyWindow();
        CUsersMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().PrepareGuiUserInfoList();
    }
    void Refresh() {
        view.UpdateUsers();
        view.List().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        zuvo::ui::headless::DispatchPending();
    }
    CWnd host;
    CUsersView view;
};

CBaseBitmap& Picture(UINT id) {
    static std::map<UINT, CBaseBitmap> pictures;
    auto at = pictures.find(id);
    if (at != pictures.end()) return at->second;
    CBaseBitmap& made = pictures[id];
    made.LoadBitmapW(id);
    return made;
}

HICON Icon(UINT id) {
    static std::map<UINT, HICON> icons;
    auto at = icons.find(id);
    if (at != icons.end()) return at->second;
    return icons[id] = NResMan::LoadResIcon(id);
}

// The baseline's list: the users list's drawing of a row that is not
// selected (direction icon, marker, name, location text, rank), rows as
// record keys.
class PlainUserList : public CListBox {
public:
    PlainUserList() {
        m_RowFont.CreateFontW(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              static_cast<BYTE>(NGuiGlobals::GetFontQuality()), DEFAULT_PITCH, u"Tahoma");
    }
    void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = CInfoListBox::ROW_HEIGHT; }
    void DrawItem(LPDRAWITEMSTRUCT item) override {
        if (!item || static_cast<int>(item->itemID) < 0) return;
        CRefCountPtr<SGuiUserInfo> user = CConductorDatabase::GetInstance().GetUserByPointer(
            static_cast<LONG>(item->itemData));
        if (!user) return;
        CDC* dc = CDC::FromHandle(item->hDC);
        CRect row(item->rcItem);
        dc->FillSolidRect(&row, 0xFFFFFF);
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        CFont* oldFont = dc->SelectObject(&m_RowFont);
        const SUserLocation location = DescribeUserLocation(*user, 0);
        if (HICON icon = Icon(location.icon))
            ::DrawIconEx(dc->GetSafeHdc(), row.left + 5, row.top + 3, icon, 16, 16, 0, nullptr, DI_NORMAL);
        CBaseBitmap& marker = Picture(IDB_384);
        CBaseBitmap& rankPicture = Picture(IDB_297);
        const int nameX = row.left + 5 + rankPicture.Width() + 7;
        const int distanceX = row.right - 5 - 80;
        const int markerX = distanceX - marker.Width() - 5;
        const int rankX = markerX - rankPicture.Width() - 5;
        if (user->m_relationCode == 2 || user->m_relationCode == 4) marker.Draw(dc, markerX, row.top + 4);
        const CString name = DisplayText(CString(user->m_nickName.c_str()));
        dc->TextOut(
            nameX, row.top + 2,
            NGuiGlobals::GetCutText(name.GetString(), name.GetLength(), dc, std::max(0, rankX - 5 - nameX), true));
        dc->TextOut(distanceX, row.top + 2,
                    NGuiGlobals::GetCutText(location.text.GetString(), location.text.GetLength(), dc, 80, true));
        const DWORD rank = user->m_extraValue2;
        if (rank >= 1 && rank <= 3) Picture(IDB_295 + (rank - 1)).Draw(dc, rankX, row.top + 2);
        if (oldFont) dc->SelectObject(oldFont);
        dc->SetBkMode(oldMode);
    }

private:
    CFont m_RowFont;
};

struct PlainPage {
    PlainPage() {
        host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
        HWND hwnd = CreateWindowExW(0, u"ListBox", u"", kListStyle, 2, 66, kWidth - 4, kHeight - 66, host.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100)), nullptr, nullptr);
        ok = hwnd && list.SubclassWindow(hwnd);
    }
    ~PlainPage() {
        host.DestroyWindow();
        CUsersMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().PrepareGuiUserInfoList();
    }
    // The model rebuilt, the box emptied and filled with the rows in their
    // final order, and painted.
    void Refresh(const std::vector<size_t>& order) {
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.PrepareGuiUserInfoList();
        std::vector<CRefCountPtr<SGuiUserInfo>> users;
        model.GetGuiUserInfoList(users);
        list.SendMessage(WM_SETREDRAW, FALSE);
        list.ResetContent();
        for (size_t at : order)
            if (at < users.size())
                list.AddString(reinterpret_cast<LPCWSTR>(static_cast<DWORD_PTR>(users[at]->GetKey())));
        list.SendMessage(WM_SETREDRAW, TRUE);
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        zuvo::ui::headless::DispatchPending();
    }
    CWnd host;
    PlainUserList list;
    bool ok = false;
};

// Where in the model's list each of the users list's rows stands, in the
// order the list shows them (the order does not change with the round: the
// same list's positions).
std::vector<size_t> ListedOrder(int n) {
    std::vector<size_t> order;
    Page page;
    CUsersMan::GetInstance().Clear();
    PutUsers(n, 0);
    page.Refresh();
    std::vector<CRefCountPtr<SGuiUserInfo>> users;
    CConductorDatabase::GetInstance().GetGuiUserInfoList(users);
    std::map<LONG, size_t> position;
    for (size_t i = 0; i < users.size(); ++i) position[users[i]->GetKey()] = i;
    for (int row = 0; row < page.view.List().GetCount(); ++row)
        if (LONG key = page.view.List().GetRowKey(row)) order.push_back(position[key]);
    return order;
}

void BM_UpdateUsersFirstFill(benchmark::State& state) {
    Root();
    const int n = static_cast<int>(state.range(0));
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        OwnUserOnly();
        page.Refresh();
        PutUsers(n, 0);
        state.ResumeTiming();
        page.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Baseline_RebuildAndPlainListFill(benchmark::State& state) {
    Root();
    const int n = static_cast<int>(state.range(0));
    const std::vector<size_t> order = ListedOrder(n);
    PlainPage page;
    if (!page.ok) return state.SkipWithError("no list");
    for (auto _ : state) {
        state.PauseTiming();
        OwnUserOnly();
        page.Refresh({});
        PutUsers(n, 0);
        state.ResumeTiming();
        page.Refresh(order);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_UpdateUsersSteady(benchmark::State& state) {
    Root();
    const int n = static_cast<int>(state.range(0));
    Page page;
    CUsersMan::GetInstance().Clear();
    PutUsers(n, 0);
    page.Refresh();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PutUsers(n, ++round);
        state.ResumeTiming();
        page.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Baseline_RebuildAndPlainListRefill(benchmark::State& state) {
    Root();
    const int n = static_cast<int>(state.range(0));
    const std::vector<size_t> order = ListedOrder(n);
    PlainPage page;
    if (!page.ok) return state.SkipWithError("no list");
    CUsersMan::GetInstance().Clear();
    PutUsers(n, 0);
    page.Refresh(order);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PutUsers(n, ++round);
        state.ResumeTiming();
        page.Refresh(order);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Every listed user but one leaves in one refresh (the server's next answer
// names only the own user and one other).
void OwnUserAndOneOther() {
    OwnUserOnly();
    PutUser(kFirstUserId + 1, 1, true, true, 2, 0);
}

void BM_UpdateUsersMostLeave(benchmark::State& state) {
    Root();
    const int n = static_cast<int>(state.range(0));
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        CUsersMan::GetInstance().Clear();
        PutUsers(n, 0);
        page.Refresh();
        OwnUserAndOneOther();
        state.ResumeTiming();
        page.Refresh();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Baseline_RebuildAndPlainListEmptied(benchmark::State& state) {
    Root();
    const int n = static_cast<int>(state.range(0));
    const std::vector<size_t> order = ListedOrder(n);
    PlainPage page;
    if (!page.ok) return state.SkipWithError("no list");
    for (auto _ : state) {
        state.PauseTiming();
        CUsersMan::GetInstance().Clear();
        PutUsers(n, 0);
        page.Refresh(order);
        OwnUserAndOneOther();
        state.ResumeTiming();
        page.Refresh({0, 1});
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_UpdateUsersFirstFill)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_RebuildAndPlainListFill)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateUsersSteady)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_RebuildAndPlainListRefill)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateUsersMostLeave)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_RebuildAndPlainListEmptied)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
