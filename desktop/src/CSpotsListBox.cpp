/*
 * Shows the wireless spots as rows under collapsible captions and turns clicks, menu commands and
 * dialogs into connect requests. Each row is an SRow owned by m_Rows and found by its record's
 * key; the caption lists and the box's item data hold only its address, so a row has to leave both
 * before it is freed. A refresh runs between BeginRefresh and EndRefresh: AddOrUpdateSpot and
 * PurgeVanishedSpots change rows and mark captions, and RedrawChangedCaptions sorts and rebuilds.
 * Record fields are read under the database's Hold, and values needed later are copied out before
 * a dialog opens. The mouse handlers share the hover row, hot area and pressed button with the
 * painting.
 */
#include "CSpotsListBox.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "CBaseMsgBox.h"
#include "CClientPrefs.h"
#include "CConductorDatabase.h"
#include "CConfiguration.h"
#include "CGUIToCore.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CZuvoApp.h"
#include "NGuiGlobals.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "SUtilityGui.h"
#include "SpotDrawing.h"
#include "platform/Registry.h"
#include "platform/ShellStrings.h"
#include "platform/Text.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CWinThread.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr COLORREF kSelectedFill = 0xFFF8F0;  // RGB(240, 248, 255)
constexpr COLORREF kSelectedBand = 0xC3C3C3;  // RGB(195, 195, 195)
constexpr COLORREF kDisabledText = 0x808080;  // RGB(128, 128, 128)
// The selected row's name: dark on the grey band, where white would not read.
constexpr COLORREF kSelectedNameText = 0x202020;
// Measured from the top of the row. Both button rectangles are laid out around this line, so it
// falls inside the part that exists when the row is open.
constexpr int kButtonCentreY = 63;

// ConnectToSpot puts the network's name in place of %s, so the text must keep exactly one such
// mark.
const WCHAR* const kConnectQuestion =
    u"Connect to %s?\n\nThis will disable Auto-Connect. When you want to switch it back on, click the Auto-Connect "
    u"button.";

// The list constructed last. The destructor clears it only if it still points at the list being
// destroyed, so an older list that goes away does not hide a newer one.
CSpotsListBox* s_pInstance = nullptr;

// The list's own pictures, loaded on first use.
CBaseBitmap& Picture(UINT id) {
    // A std::map keeps its elements in place as it grows, so a reference returned earlier stays
    // valid when another picture is added. The entry is made before the load, so each id is loaded
    // once, whatever the load's result.
    static std::map<UINT, CBaseBitmap> pictures;
    auto at = pictures.find(id);
    if (at != pictures.end()) return at->second;
    CBaseBitmap& made = pictures[id];
    made.LoadBitmapW(id);
    return made;
}

// Null both when there is no main window and when the frame is of another class, since
// dynamic_cast gives null in either case. PrepareContextMenu then leaves the icons out.
CODMenu* AppMenu() {
    auto* main = dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg);
    return main ? &main->Menu() : nullptr;
}

CMainDlg* MainDlg() { return dynamic_cast<CMainDlg*>(NGuiGlobals::p_gFrameDlg); }

// The main window's dialogs and connect operation.
class CMainWindowHost : public ISpotListHost {
public:
    // Without a main window the request is dropped without a message. The other methods of this
    // host go to static functions and need no window.
    void ConnectSpot(const CRefCountPtr<SGuiAPInfo>& ap) override {
        if (CMainDlg* main = MainDlg()) main->ConnectSpot(ap);
    }
    int AskNetworkKey(CWnd* parent, const CRect& place, bool keyStored, CString& key, bool& changed) override {
        return CMainDlg::AskNetworkKey(parent, place, keyStored, key, changed);
    }
    bool ConfirmConnection(const std::string& bssid, const CSsid& name) override {
        return CMainDlg::ConfirmSpotConnection(bssid, name);
    }
    bool WasConfirmed(const CSsid& name) override { return CMainDlg::WasSpotConfirmed(name); }
    bool EditStoredCredentials(const CRefCountPtr<SGuiAPInfo>& ap) override {
        return CMainDlg::EditSpotCredentials(ap);
    }
    bool AskNewCredentials(const CRefCountPtr<SGuiAPInfo>& ap) override { return CMainDlg::AskSpotCredentials(ap); }
    void RemoveStoredCredentials(const CRefCountPtr<SGuiAPInfo>& ap) override { CMainDlg::RemoveSpotCredentials(ap); }
};

// The host that CSpotsListBox::Host falls back on when none was set. It holds no state, so one
// shared object serves every list.
CMainWindowHost& MainWindowHost() {
    static CMainWindowHost host;
    return host;
}

// A DWORD of the user's application key; false when it has none.
bool UserAppValue(const WCHAR* name, DWORD& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, NRegEntries::APP_PROP_PATH, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof(value);
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or longer than four bytes counts as absent. `value` may have been
    // written to even when the answer is false, so a caller has to set it again in that case, as
    // NeedsConfirmation does.
    return status == ERROR_SUCCESS && type == REG_DWORD;
}

}  // namespace

// ---- Order ----

UINT GetCaptionForType(int apType, bool useCategories) {
    // With categories on, every path returns inside this block, so types 4 to 8 have a caption
    // only with categories off and types 1 to 3 only with them on. InitList passes just the types
    // that have a case here; 0 means no caption.
    if (useCategories) {
        switch (apType) {
        case 1: return IDS_270;
        case 2: return IDS_267;
        case 3: return IDS_271;
        default: return 0;
        }
    }
    switch (apType) {
    case 4: return IDS_263;
    case 6: return IDS_264;
    case 7: return IDS_265;
    case 5: return IDS_699;
    case 8: return IDS_272;
    default: return 0;
    }
}

// Negative when `a` goes above `b`, 0 when no test tells them apart. The first test that differs
// decides. For example, with categories off, availability 6 goes above availability 2: the
// stored-key test comes before the available test, which 2 alone would pass.
int CompareSpotGroups(const SSpotOrderKeys& a, const SSpotOrderKeys& b, bool useCategories) {
    if (useCategories) {
        if ((a.category != 0) != (b.category != 0)) return a.category != 0 ? -1 : 1;
        if ((a.cost == 0) != (b.cost == 0)) return a.cost == 0 ? -1 : 1;
    }
    const auto keyStored = [](const SSpotOrderKeys& k) { return k.availability == 4 || k.availability == 6; };
    if (keyStored(a) != keyStored(b)) return keyStored(a) ? -1 : 1;
    const auto available = [](const SSpotOrderKeys& k) {
        return k.availability == 2 || k.availability == 4 || k.availability == 7;
    };
    if (available(a) != available(b)) return available(a) ? -1 : 1;
    if ((a.availability == 5) != (b.availability == 5)) return a.availability == 5 ? -1 : 1;
    // The signs are reversed here: this test sends a spot down the list, while the other tests
    // lift one up.
    if ((a.availability == 3) != (b.availability == 3)) return a.availability == 3 ? 1 : -1;
    if ((a.loginType == 1) != (b.loginType == 1)) return a.loginType == 1 ? -1 : 1;
    return 0;
}

unsigned SpotGroupRank(const SSpotOrderKeys& k, bool useCategories) {
    // One bit a test of CompareSpotGroups, the first test the highest bit;
    // a set bit goes after.
    unsigned rank = 0;
    // Each call moves the earlier bits up by one, so the calls must stay in the order of
    // CompareSpotGroups' tests. With categories off and loginType 0, availability 4 gives binary
    // 0000101 = 5, availability 2 gives 0010101 = 21 and availability 3 gives 0011111 = 31, so
    // they are listed in that order.
    const auto then = [&rank](bool after) { rank = rank << 1 | (after ? 1u : 0u); };
    // Without categories this bit and the next are 0 for every spot. They then have no influence,
    // just as CompareSpotGroups skips its first two tests.
    then(useCategories && k.category == 0);
    then(useCategories && k.cost != 0);
    then(!(k.availability == 4 || k.availability == 6));
    then(!(k.availability == 2 || k.availability == 4 || k.availability == 7));
    then(k.availability != 5);
    then(k.availability == 3);
    then(k.loginType != 1);
    return rank;
}

// Inside a group, sort mode 1 orders by name and any other mode puts the stronger signal first.
// For equal signals the answer is -1 whichever spot is passed first, so in signal mode a result of
// 0 does not occur.
int CompareSpotRows(const SSpotOrderKeys& a, const SSpotOrderKeys& b, bool useCategories, int sortMode) {
    const int groups = CompareSpotGroups(a, b, useCategories);
    if (groups != 0) return groups;
    if (sortMode == 1) return StrCmpW(a.name.GetString(), b.name.GetString());
    return b.signal <= a.signal ? -1 : 1;
}

// ---- The list ----

BEGIN_MESSAGE_MAP(CSpotsListBox, CBaseSpotsList)
    ON_COMMAND_RANGE(CSpotsListBox::CMD_CONNECT, CSpotsListBox::CMD_FORGET, &CSpotsListBox::OnMenuCommand)
END_MESSAGE_MAP()

void CBaseSpotsList::LoadSkinBitmaps() {
    CInfoListBox::LoadSkinBitmaps();
    LoadSpotPictures();
}

CSpotsListBox::CSpotsListBox() {
    s_pInstance = this;
    m_nContextMenuId = CONTEXT_MENU_ID;
}

// The instance pointer goes first, so GetInstance no longer returns this list while its rows are
// being freed.
CSpotsListBox::~CSpotsListBox() {
    if (s_pInstance == this) s_pInstance = nullptr;
    ReleaseMem();
}

CSpotsListBox* CSpotsListBox::GetInstance() { return s_pInstance; }

// Asked anew for each action, so a host set later takes effect from the next action on.
ISpotListHost& CSpotsListBox::Host() { return m_pHost ? *m_pHost : MainWindowHost(); }

void CSpotsListBox::PreSubclassWindow() {
    CBaseSpotsList::PreSubclassWindow();
    const int bar = SignalBarWidth();
    // Apart from the icon's, the rectangles below count x from the row's right edge, hence the
    // negative values, and y from its top; users shift them by (right, top) of the row. With bars
    // 3 pixels wide e is 20, the signal area spans -25 to -5, and a status picture 16 pixels wide
    // starts at -67.
    const int e = 5 * bar + 5;
    const auto at = [](CBaseBitmap& b) { return CSize(b.Width(), b.Height()); };
    m_IconRect = CRect(5, 3, 21, 19);
    const CSize connect = at(Picture(IDB_308));
    m_ConnectRect = CRect(-connect.cx - 8, kButtonCentreY - connect.cy / 2, -8, kButtonCentreY + connect.cy / 2);
    const CSize page = at(Picture(IDB_305));
    // Placed from the Connect button's left edge with a gap of 16 pixels, so m_ConnectRect has to
    // be computed before this one.
    m_SpotPageRect = CRect(m_ConnectRect.left - 16 - page.cx, kButtonCentreY - page.cy / 2, m_ConnectRect.left - 16,
                           kButtonCentreY + page.cy / 2);
    m_SignalRect = CRect(-e - 5, 5, -5, SignalBarHeight() + 5);
    const CSize status = at(Picture(IDB_416));
    // The rectangle is 26 pixels wider than the picture and reaches to the signal bars.
    // OnLButtonDown accepts a click on all of it, while GetTipText counts just the picture's own
    // width.
    m_StatusRect = CRect(-status.cx - e - 31, 6, -e - 5, status.cy + 6);
    const CSize failure = at(Picture(IDB_399));
    m_FailureRect = CRect(-failure.cx - e - 31, 7, -e - 5, failure.cy + 7);
    const CSize connected = at(Picture(IDB_398));
    m_ConnectedRect = CRect(-connected.cx - e - 31, 7, -e - 5, connected.cy + 7);
}

void CSpotsListBox::InitList() {
    CBaseSpotsList::InitList();
    // The captions are added once, even if the list is initialised again. The category mode is
    // read at the same moment and then stays, because the captions and each row's group rank
    // depend on it.
    if (!m_bCaptionsAdded) {
        m_bCaptionsAdded = true;
        m_bUseCategories = CConfiguration::GetUseCategories();
        const std::vector<int> types = m_bUseCategories ? std::vector<int>{1, 2, 3} : std::vector<int>{4, 6, 7, 5, 8};
        for (int type : types) {
            AddCaption(GetCaptionForType(type, m_bUseCategories));
            // Must stay in step with AddCaption: CaptionOf uses the position of a type in this
            // vector as the index into m_Captions.
            m_CaptionTypes.push_back(type);
        }
    }
    // Mode 1 sorts by name; every other value sorts by signal.
    m_nSortMode = static_cast<int>(static_cast<DWORD>(CProperty(NRegEntries::PROP_OPT_SORT_VAL, u"")));
}

void CSpotsListBox::ReloadSortOrder() {
    m_nSortMode = static_cast<int>(static_cast<DWORD>(CProperty(NRegEntries::PROP_OPT_SORT_VAL, u"")));
    Redraw(false);
    if (m_hWnd) Invalidate();
}

// Null for a type that has no caption in the current mode. AddOrUpdateSpot takes that as "not
// listed".
SCaptionListItem* CSpotsListBox::CaptionOf(int apType) {
    for (size_t i = 0; i < m_CaptionTypes.size(); ++i)
        if (m_CaptionTypes[i] == apType) return &m_Captions[i];
    return nullptr;
}

// Rows keep a key and not the record itself, so callers fetch the record through here each time
// and must be ready for an empty pointer: key 0 gives one, and a spot may have left the database.
CRefCountPtr<SGuiAPInfo> CSpotsListBox::Record(LONG key) const {
    if (key == 0) return CRefCountPtr<SGuiAPInfo>();
    return CConductorDatabase::GetInstance().GetAPByPointer(key);
}

// Gives 0 for whatever is not a spot's row: no window, an index out of range (including the -1 of
// an empty selection), a caption, or missing item data. Callers can therefore pass a row index
// unchecked.
LONG CSpotsListBox::GetRowKey(int row) const {
    if (!m_hWnd || row < 0 || row >= GetCount()) return 0;
    const DWORD_PTR data = GetItemData(row);
    // Item data is either a caption or an SRow. The caption test has to come before the cast
    // below, which would otherwise read a caption as a row.
    if (IsCaption(data) || data == 0 || data == static_cast<DWORD_PTR>(LB_ERR)) return 0;
    return reinterpret_cast<const SRow*>(data)->key;
}

LONG CSpotsListBox::SelectedKey() const {
    if (!m_hWnd) return 0;
    return GetRowKey(GetCurSel());
}

// Negative when the key has no row. A row that exists may also be missing from the box, so callers
// test the result before they use it as an index.
int CSpotsListBox::FindRow(LONG key) {
    auto at = m_Rows.find(key);
    return at == m_Rows.end() ? -1 : GetItemPos(at->second.get());
}

void CSpotsListBox::CollectAllSpots(std::vector<LONG>& out) const {
    const size_t from = out.size();
    for (const auto& [key, row] : m_Rows) out.push_back(key);
    // Only the keys appended here are sorted; what the caller already had in `out` keeps its place
    // in front.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}

// Copies the record's sort values into the row and answers true if none of them changed. The
// caller must have the database's hold. On an update AddOrUpdateSpot uses the answer to decide
// whether the caption has to be rebuilt.
bool CSpotsListBox::ReadOrderKeys(const SGuiAPInfo& ap, SRow& row) {
    SSpotOrderKeys& keys = row.order;
    bool same = true;
    // The name's text is made only for new bytes: most refreshes change
    // the signal alone.
    if (keys.name.IsEmpty() || !(row.ssid == ap.m_ssid)) {
        const CString name = SsidText(ap.m_ssid);
        same = name == keys.name;
        keys.name = name;
        row.ssid = ap.m_ssid;
    }
    // The clamped value is both compared and stored, so a change of the raw signal that the
    // clamping removes does not cause a rebuild.
    const float signal = ClampSignal(ap.m_normalRssi);
    same = same && signal == keys.signal && ap.m_availability == keys.availability && ap.m_category == keys.category &&
           ap.m_cost == keys.cost && ap.m_loginType == keys.loginType && ap.m_apType == keys.apType;
    keys.signal = signal;
    keys.availability = ap.m_availability;
    keys.category = ap.m_category;
    keys.cost = ap.m_cost;
    keys.loginType = ap.m_loginType;
    keys.apType = ap.m_apType;
    // Made again at each read, because CompareCond and CompareItem look at this rank alone and not
    // at the fields behind it. Changing one of those fields elsewhere would leave the row in its
    // old group.
    row.groupRank = SpotGroupRank(keys, m_bUseCategories);
    return same;
}

// True only if both paths match and the owner already carries a loaded SUtilityGui. A record with
// nothing attached gives false even when its paths are equal, so its pictures get loaded.
bool CSpotsListBox::SamePictures(const SGuiAPInfo& ap, const SRow& row) {
    return ap.m_owner.m_firstPicturePath == row.iconPath && ap.m_owner.m_secondPicturePath == row.largePath &&
           dynamic_cast<SUtilityGui*>(ap.m_owner.m_attached.get()) != nullptr;
}

// Brings the row of one record up to date, or makes it. True means the spot is listed afterwards;
// a null record or a type without a caption gives false. The box itself is rebuilt later by
// RedrawChangedCaptions, for the captions marked here.
bool CSpotsListBox::AddOrUpdateSpot(const CRefCountPtr<SGuiAPInfo>& ap) {
    if (!ap) return false;
    const LONG key = ap->GetKey();
    auto at = m_Rows.find(key);
    if (at != m_Rows.end()) {
        SRow& row = *at->second;
        bool changed = false, samePictures = false;
        // While the user holds the list the row keeps its place: its order
        // keys stay those it was placed by (the row still draws the record's
        // values), and a later refresh finds the change.
        const SSpotOrderKeys heldOrder = m_bHoldOrder ? row.order : SSpotOrderKeys{};
        const CSsid heldSsid = m_bHoldOrder ? row.ssid : CSsid{};
        const unsigned heldRank = row.groupRank;
        {
            auto hold = CConductorDatabase::GetInstance().Hold();
            // ReadOrderKeys has to stand on the left: it updates the row as well as comparing, and
            // behind a true m_changed the || would skip it.
            changed = !ReadOrderKeys(*ap, row) || ap->m_changed;
            samePictures = SamePictures(*ap, row);
        }
        // The three go back together: the rank is derived from the order keys, and the stored ssid
        // decides whether the name's text is made again. Restoring the type as well keeps the row
        // under its caption for now.
        if (m_bHoldOrder) {
            row.order = heldOrder;
            row.ssid = heldSsid;
            row.groupRank = heldRank;
        }
        const SSpotOrderKeys& keys = row.order;
        SCaptionListItem* oldCaption = row.caption;
        SCaptionListItem* newCaption = CaptionOf(keys.apType);
        if (changed) SetCaptionReqUpdate(oldCaption, true);
        // A changed type means another caption. Both captions are marked, since one loses the row
        // and the other gains it.
        if (oldCaption != newCaption) {
            SetCaptionReqUpdate(oldCaption, true);
            SetCaptionReqUpdate(newCaption, true);
            if (newCaption) MoveItemBetweenLists(&row, &newCaption->m_InfoList, GetCaptionInfoVector(oldCaption));
            else RemoveInfoFromList(GetCaptionInfoVector(oldCaption), &row);
            row.caption = newCaption;
        }
        RefreshSpotPictures(ap, row, samePictures);
        if (!newCaption) {
            m_Rows.erase(at);
            return false;
        }
        return true;
    }
    // The row is built completely before it is registered, so returning early for a type without a
    // caption leaves no trace in the map or the lists.
    auto made = std::make_unique<SRow>();
    made->key = key;
    made->useCategories = m_bUseCategories;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        ReadOrderKeys(*ap, *made);
    }
    SCaptionListItem* caption = CaptionOf(made->order.apType);
    // A type without a caption in this mode is not listed.
    if (!caption) return false;
    SRow& row = *made;
    // The map takes over the row, but the object stays at its address on the heap. The reference
    // `row` and the bare pointer given to the caption's list therefore remain valid as the map
    // grows.
    m_Rows.emplace(key, std::move(made));
    AddToInfoList(&caption->m_InfoList, &row);
    row.caption = caption;
    SetCaptionReqUpdate(caption, true);
    // A new row has no stored paths to compare, so `false` makes the pictures load.
    RefreshSpotPictures(ap, row, false);
    return true;
}

// Works in three steps: copy the paths under the hold, read the files without it, then attach the
// result under the hold. DrawItemRow uses a bare pointer to the attached pictures while it has the
// hold, so the replacement must not happen outside it.
void CSpotsListBox::RefreshSpotPictures(const CRefCountPtr<SGuiAPInfo>& ap, SRow& row, bool same) {
    if (same) return;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        row.iconPath = ap->m_owner.m_firstPicturePath;
        row.largePath = ap->m_owner.m_secondPicturePath;
    }
    // The files are read only when the owner's pictures are new or changed,
    // and outside the hold.
    auto holder = std::make_unique<SUtilityGui>(CString(row.iconPath.c_str()), CString(row.largePath.c_str()));
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        ap->m_owner.m_attached = std::move(holder);
    }
    // The caption is null when AddOrUpdateSpot has just found that the spot's new type has none.
    if (row.caption) SetCaptionReqUpdate(row.caption, true);
}

// Takes one row out of the caption lists, then out of the box, and frees it last. Nothing happens
// for a key without a row.
void CSpotsListBox::RemoveSpot(LONG key) {
    auto at = m_Rows.find(key);
    if (at == m_Rows.end()) return;
    SRow* row = at->second.get();
    // Every caption is searched, not just row->caption, and only those that did hold the row are
    // marked for a rebuild.
    for (unsigned i = 0; i < m_CaptionCount && i < m_CaptionTypes.size(); ++i)
        if (RemoveInfoFromList(&m_Captions[i].m_InfoList, row)) m_Captions[i].m_UpdateRequired = true;
    // Its row goes at the next rebuild; until then it must not point at a freed object.
    const int shown = GetItemPos(row);
    if (shown >= 0) {
        if (m_nExpandedRow == shown) m_nExpandedRow = -1;
        Delete(shown);
    }
    m_Rows.erase(at);
}

// Fetches the database's present records and compares the rows with them. A caller that already
// has the records passes them to the other overload and saves the second fetch.
void CSpotsListBox::PurgeVanishedSpots() {
    std::vector<CRefCountPtr<SGuiAPInfo>> records;
    CConductorDatabase::GetInstance().GetGuiApInfoList(records);
    PurgeVanishedSpots(records);
}

void CSpotsListBox::PurgeVanishedSpots(const std::vector<CRefCountPtr<SGuiAPInfo>>& records) {
    // The model's keys are distinct: when each row's key is among them no
    // row has vanished, and the rows need not be walked.
    size_t listed = 0;
    // With rows 1, 2, 3 and records 1, 2, 3, 4 this counts 3, the number of rows, and the method
    // ends. With records 2, 3, 4 it counts 2, so a row has vanished and the full search follows.
    // Null records are passed over.
    for (const auto& ap : records)
        if (ap && m_Rows.count(ap->GetKey())) ++listed;
    if (listed == m_Rows.size()) return;
    std::unordered_set<LONG> present;
    present.reserve(records.size());
    for (const auto& ap : records)
        if (ap) present.insert(ap->GetKey());
    std::vector<LONG> gone;
    // The same rows as in `gone`, by address: the caption lists and the box know rows by address,
    // and the map knows them by key.
    std::set<const void*> goneRows;
    for (const auto& [key, row] : m_Rows)
        if (!present.count(key)) {
            gone.push_back(key);
            goneRows.insert(row.get());
        }
    if (gone.empty()) return;
    for (unsigned i = 0; i < m_CaptionCount && i < m_CaptionTypes.size(); ++i) {
        std::vector<void*>& list = m_Captions[i].m_InfoList;
        const size_t before = list.size();
        // remove_if keeps the remaining rows in their order, so the list stays as sorted as it
        // was.
        list.erase(std::remove_if(list.begin(), list.end(), [&](void* row) { return goneRows.count(row) != 0; }),
                   list.end());
        if (list.size() != before) m_Captions[i].m_UpdateRequired = true;
    }
    // Their rows go now, in one pass over the box (many may go at once):
    // none may point at a freed object until the next rebuild.
    for (int shown = m_hWnd ? GetCount() - 1 : -1; shown >= 0; --shown) {
        // The walk goes from the last row up to the first, because Delete moves the rows below it
        // and would shift the indexes still to be visited.
        if (!goneRows.count(GetItemDataPtr(shown))) continue;
        if (m_nExpandedRow == shown) m_nExpandedRow = -1;
        Delete(shown);
    }
    // Only now are the rows freed: the caption lists and the box were searched for their addresses
    // above.
    for (LONG key : gone) m_Rows.erase(key);
}

// The address is only compared and not followed, so one that belongs to no row is simply not
// found. The loop ends at the erase, which makes the iterator invalid.
void CSpotsListBox::ReleaseMem(const void* item) {
    for (auto at = m_Rows.begin(); at != m_Rows.end(); ++at)
        if (at->second.get() == item) {
            m_Rows.erase(at);
            return;
        }
}

void CSpotsListBox::ReleaseMem() {
    // The lists hold addresses of the rows freed by the next line, so they are emptied first. The
    // box is not touched here.
    for (unsigned i = 0; i < m_CaptionCount; ++i) m_Captions[i].m_InfoList.clear();
    m_Rows.clear();
}

bool CSpotsListBox::IsUserHolding() const {
    // Without a window the answer is false; with a button down or the list busy it is true
    // wherever the pointer is. The pointer's position is looked at only when neither holds.
    if (!m_hWnd || m_bButtonDown || m_bBusy) return m_hWnd && (m_bButtonDown || m_bBusy);
    POINT cursor{};
    if (!::GetCursorPos(&cursor)) return false;
    CRect own;
    GetWindowRect(&own);
    // The rectangle alone is not enough: another window may cover the list at that point, and then
    // the user is not on the list.
    return own.PtInRect(CPoint(cursor.x, cursor.y)) && ::WindowFromPoint(cursor) == m_hWnd;
}

// Call before the records are applied, and EndRefresh after the rebuild. While the user holds the
// list, AddOrUpdateSpot keeps the order keys as they are, and the row under the pointer is
// remembered with its height in the window so that it can be put back there.
void CSpotsListBox::BeginRefresh() {
    m_bHoldOrder = IsUserHolding();
    m_PlaceKey = 0;
    // Not held, the list keeps its first shown row's index, as rows that
    // stay may go far in the new order.
    if (!m_bHoldOrder || !m_hWnd || GetCount() == 0) return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    int row = RowAt(CPoint(cursor.x, cursor.y));
    // A caption or no row under the pointer: the first record row shown.
    if (GetRowKey(row) == 0) {
        const int count = GetCount();
        row = GetTopIndex();
        while (row < count && GetRowKey(row) == 0) ++row;
    }
    CRect rect;
    // If no spot's row was found, m_PlaceKey stays 0 and EndRefresh leaves the scroll position
    // alone.
    if (GetRowKey(row) == 0 || GetItemRect(row, &rect) == LB_ERR) return;
    m_PlaceKey = GetRowKey(row);
    m_nPlaceY = rect.top;
}

void CSpotsListBox::EndRefresh() {
    // The key is taken out and both marks are cleared before any return, so a refresh cannot leave
    // the order held for the next one.
    const LONG key = m_PlaceKey;
    m_PlaceKey = 0;
    m_bHoldOrder = false;
    if (key == 0 || !m_hWnd) return;
    // Searched by key, since the rebuild may have given the row another index. If the spot has
    // gone, nothing is scrolled.
    const int row = FindRow(key);
    if (row >= 0) ScrollRowTo(row, m_nPlaceY);
}

void CSpotsListBox::ScrollRowTo(int row, int y) {
    // The top whose rows above `row` are as high as `y`; the box keeps its
    // last row at the bottom by itself.
    int best = GetTopIndex(), bestGap = -1, above = 0;
    // A list box scrolls by whole rows, so the nearest fit is sought. With rows 22 pixels high,
    // row 10 and y = 50, tops 10, 9, 8 and 7 put the row at 0, 22, 44 and 66; the gaps are 50, 28,
    // 6 and 16, and row 8 becomes the top.
    for (int top = row; top >= 0; --top) {
        if (top < row) above += GetItemHeight(top);
        const int gap = std::abs(above - y);
        if (bestGap < 0 || gap < bestGap) {
            bestGap = gap;
            best = top;
        }
        // The height above only grows from here on, so every further top would fit worse.
        if (above > y) break;
    }
    if (best != GetTopIndex()) SetTopIndex(best);
}

bool CSpotsListBox::RedrawChangedCaptions() {
    const bool any = AreCaptionsReqUpdate();
    if (any) {
        // The rows are placed one by one, each after the last that does not
        // go after it: with the items already in that order (a stable sort
        // gives the same rows) each place is the end, and nothing is moved.
        for (unsigned i = 0; i < m_CaptionCount; ++i) {
            std::vector<void*>& items = m_Captions[i].m_InfoList;
            // A caption is sorted only if it is marked and each of its rows compares consistently.
            // Otherwise its order is left as it is, for the rebuild to place the rows one by one.
            if (!m_Captions[i].m_UpdateRequired || !std::all_of(items.begin(), items.end(), [this](void* row) {
                    return row && CSpotsListBox::IsOrderConsistent(row);
                }))
                continue;
            // The arguments are swapped and tested with > 0 on purpose. For two equal signals
            // CompareCond gives -1 both ways, so "CompareCond(a, b) < 0" would put each before the
            // other, which std::stable_sort does not allow. This form gives false both ways, and
            // equal rows keep their order.
            std::stable_sort(items.begin(), items.end(),
                             [this](void* a, void* b) { return CSpotsListBox::CompareCond(b, a) > 0; });
        }
        Redraw(true);
        SetAllCaptionsReqUpdate(false);
    }
    return any;
}

// Both arguments must be SRow addresses, not captions. In signal mode the result is -1 or 1 and
// not 0, even for equal signals, which callers have to allow for.
int CSpotsListBox::CompareCond(void* a, void* b) {
    const auto* ra = static_cast<const SRow*>(a);
    const auto* rb = static_cast<const SRow*>(b);
    // As CompareSpotRows, with the groups' rank made at the row's update.
    if (ra->groupRank != rb->groupRank) return ra->groupRank < rb->groupRank ? -1 : 1;
    if (m_nSortMode == 1) {
        const int order = StrCmpW(ra->order.name.GetString(), rb->order.name.GetString());
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    return rb->order.signal <= ra->order.signal ? -1 : 1;
}

// Every comparison with NaN is false, so CompareCond would answer 1 for such a row in both
// directions and the sort's order would contradict itself. By name the signal is not read, so any
// row will do.
bool CSpotsListBox::IsOrderConsistent(void* item) {
    return m_nSortMode == 1 || !std::isnan(static_cast<const SRow*>(item)->order.signal);
}

int CSpotsListBox::CompareItem(LPCOMPAREITEMSTRUCT item) {
    bool decided = false;
    // The captions are settled first, because the item data may be a caption. The casts to SRow
    // below are right only when CompareCaptions has left the pair undecided.
    const int captions = CompareCaptions(item, decided);
    if (decided) return captions;
    const auto* a = reinterpret_cast<const SRow*>(item->itemData1);
    const auto* b = reinterpret_cast<const SRow*>(item->itemData2);
    if (!a || !b) return 0;
    if (a->groupRank != b->groupRank) return a->groupRank < b->groupRank ? -1 : 1;
    if (m_nSortMode == 1) return StrCmpW(a->order.name.GetString(), b->order.name.GetString());
    // In signal mode rows of different types are kept apart before the signals are compared.
    // CompareCond has no such step, as it sorts within a single caption's list.
    if (a->order.apType != b->order.apType) return a->order.apType < b->order.apType ? -1 : 1;
    return b->order.signal <= a->order.signal ? -1 : 1;
}

// ---- Drawing ----

void CSpotsListBox::DrawItemRow(LPDRAWITEMSTRUCT item) {
    if (m_IgnoreRepaint || !item) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    const CRect row(item->rcItem);
    const int index = static_cast<int>(item->itemID);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool enabled = IsWindowEnabled() != FALSE;
    dc->FillSolidRect(&row, BACK_COLOR);
    // The item data is read as an SRow, so the caller must not pass a caption's row here.
    const LONG key = item->itemData ? reinterpret_cast<const SRow*>(item->itemData)->key : 0;
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    // The spot may have left the database while its row is still in the box. The row then shows
    // just the background filled above.
    if (!ap) return;
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    const bool internet = db.GetIsInternet();
    const bool disconnectedMode = db.IsDisconnectedMode();
    // Held until the painting ends, because the record's fields and the owner's attached pictures
    // are used down to the last lines.
    auto hold = db.Hold();

    COLORREF textColour = enabled ? 0 : kDisabledText;
    COLORREF textBack = BACK_COLOR;
    if (selected) {
        dc->FillSolidRect(&row, kSelectedFill);
        if (enabled) textBack = kSelectedBand;
        if (row.Height() > ROW_HEIGHT)
            dc->FillSolidRect(row.left + 1, row.top + 1, row.Width() - 2, ROW_HEIGHT - 2, textBack);
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(textColour);
    CFont* oldFont = dc->SelectObject(&m_Font);

    const int state = ap->m_connectionState;
    DrawSpotIcon(dc, row.left + 2, row.top + 2, ap.Get(), state == 5);

    // The status icon.
    ap->m_displayFlag3 = false;
    int statusWidth = 0;
    // Besides drawing, this notes where the picture begins and how wide it is; the width is then
    // taken off the room for the name. Without a status picture it stays 0 and the name gets the
    // whole room.
    const auto drawAt = [&](UINT id, const CRect& place, int& x) {
        CBaseBitmap& b = Picture(id);
        x = row.right + place.left;
        b.Draw(dc, x, row.top + place.top);
        statusWidth = b.Width();
    };
    const bool info = !disconnectedMode || (state != 4 && state != 5);
    // The first match wins. State 4 reached from state 3, on a spot that is premium or has
    // availability 5, shows the information picture instead of the failure one. States 1 to 3 show
    // their progress, except in disconnected mode, where they fall through to the last case.
    if (state == 4 && ap->m_previousState == 3 && (ap->m_availability == 5 || ap->m_premium)) {
        drawAt(ap->m_premium ? IDB_96 : IDB_95, m_StatusRect, m_nStatusX);
        // Tells the other methods that the information picture is the one on screen: OnLButtonDown
        // then connects on a click there, and GetTipText gives its tip. It is cleared at each
        // paint, so it follows what was drawn last.
        ap->m_displayFlag3 = true;
    } else if (state == 4) {
        drawAt(IDB_399, m_FailureRect, m_nFailureX);
    } else if (state == 5) {
        drawAt(internet ? IDB_398 : IDB_391, m_ConnectedRect, m_nConnectedX);
    } else if (state >= 1 && state <= 3 && !disconnectedMode) {
        drawAt(state == 1 ? IDB_416 : state == 2 ? IDB_417 : IDB_418, m_StatusRect, m_nStatusX);
    } else if (info && (ap->m_premium || ap->m_availability == 5)) {
        drawAt(ap->m_premium ? IDB_96 : IDB_95, m_StatusRect, m_nStatusX);
        ap->m_displayFlag3 = true;
    }

    const int bar = SignalBarWidth();
    DrawSignalBars(dc, row.right + m_SignalRect.left, row.top + 5, ap->m_normalRssi);

    // The name, cut to its room.
    const int signalTextX = row.right - 5 * bar - 31;
    // Example: a row from 0 to 300 with bars 3 pixels wide puts the signal text at 254. With a
    // status picture of 16 pixels the name gets 254 - 31 - 16 - 8 = 199. In a very narrow list the
    // result is held at 0.
    const int nameWidth = std::max(0, signalTextX - (row.left + 31) - statusWidth - 8);
    const CString name = SsidText(ap->m_ssid);
    if (selected) {
        // The font goes into the DC before the name is cut, because the cut depends on how wide
        // the letters are in the font that will draw them.
        dc->SelectObject(&m_NameFont);
        dc->SetTextColor(enabled ? kSelectedNameText : kDisabledText);
    }
    const CString cut = NGuiGlobals::GetCutText(name.GetString(), name.GetLength(), dc, nameWidth, true);
    dc->TextOut(row.left + 31, row.top + 5, cut);
    if (selected) dc->TextOut(signalTextX, row.top + 5, FormatSignal(ap->m_normalRssi));

    if (selected && row.Height() > ROW_HEIGHT) {
        // The frame and its bottom strip first: the strip lies under the
        // owner's picture and the buttons, which reach into its height.
        DrawExpandedFrame(dc, row, kSelectedBand);
        dc->SelectObject(&m_Font);
        dc->SetTextColor(textColour);
        const CRect picture(row.left + 5, row.top + 26, row.left + 55, row.top + 76);
        auto* holder = dynamic_cast<SUtilityGui*>(ap->m_owner.m_attached.get());
        if (holder && holder->m_Large.IsValid()) {
            holder->m_Large.Draw(dc, picture);
            const bool hoverRow = m_nHoverRow == index;
            if (ap->m_cnrId != 0) {
                CRect page(m_SpotPageRect);
                page.OffsetRect(row.right, row.top);
                // A pressed picture comes before the hover one, and that before the plain one.
                // PressedImage gives 0 when this button of this spot is not pressed.
                const UINT image = PressedImage(key, AREA_SPOT_PAGE);
                Picture(image ? image : m_bSpotPageHover && hoverRow ? IDB_306 : IDB_305).Draw(dc, page.left, page.top);
            }
            CRect connect(m_ConnectRect);
            connect.OffsetRect(row.right, row.top);
            // The button stands for disconnecting as soon as a connection is being made, not just
            // once it is up. OnClickSelectedRow uses the same test, so picture and action agree.
            const bool on = state == 5 || IsConnecting(*ap);
            const bool hover = m_bConnectHover && hoverRow;
            const UINT image = PressedImage(key, AREA_CONNECT);
            Picture(image ? image
                    : on  ? (hover ? IDB_317 : IDB_316)
                          : (hover ? IDB_309 : IDB_308))
                .Draw(dc, connect.left, connect.top);
        } else if (holder) {
            s_DefaultPicture.Draw(dc, picture);
        }
        CString text = DisplayText(CString(ap->m_owner.m_tagLine.c_str()));
        if (text == u"null") text.Empty();
        // The limit is passed on as an unsigned number. Without the max a row narrower than 65
        // would turn into a huge one.
        const int chars = std::max(0, row.Width() - 65);
        dc->TextOut(row.left + 60, row.top + 27, NGuiGlobals::CutStr(text.GetString(), static_cast<UINT>(chars)));
    }
    // The DC belongs to the caller, so font, colour and background mode go back to what they were
    // at the start.
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}

// ---- Mouse ----

CRect CSpotsListBox::GetSpotPageButtonRect(int row) {
    CRect rect;
    // Only an open row has buttons. For a closed one the rectangle is empty and contains no point,
    // so HitTestRowArea needs no test of its own.
    if (row < 0 || GetItemRect(row, &rect) == LB_ERR || rect.Height() <= ROW_HEIGHT) return CRect();
    CRect out(m_SpotPageRect);
    out.OffsetRect(rect.right, rect.top);
    return out;
}

CRect CSpotsListBox::GetConnectButtonRect(int row) {
    CRect rect;
    if (row < 0 || GetItemRect(row, &rect) == LB_ERR || rect.Height() <= ROW_HEIGHT) return CRect();
    CRect out(m_ConnectRect);
    out.OffsetRect(rect.right, rect.top);
    return out;
}

// Gives the area of the row under the point, 0 for none, a caption or no row. The spot page area
// is reported even if the spot has no page, so callers check m_cnrId themselves.
int CSpotsListBox::HitTestRowArea(int row, CPoint point) {
    CRect rect;
    if (row < 0 || IsPosCaption(row) || GetItemRect(row, &rect) == LB_ERR) return 0;
    CRect icon(m_IconRect);
    icon.OffsetRect(rect.left, rect.top);
    if (icon.PtInRect(point)) return AREA_ICON;
    if (GetSpotPageButtonRect(row).PtInRect(point)) return AREA_SPOT_PAGE;
    if (GetConnectButtonRect(row).PtInRect(point)) return AREA_CONNECT;
    return 0;
}

void CSpotsListBox::DrawButtonImage(int row, int area, UINT bitmap) {
    // A pressed picture stays until the button comes up (the row's paint
    // draws it); any other picture of that button ends it.
    const bool pressed = bitmap == IDB_307 || bitmap == IDB_310 || bitmap == IDB_318;
    // Nothing is painted directly: this notes or clears the pressed state and invalidates the
    // button, and DrawItemRow chooses the picture. The state is kept by the spot's key, so it
    // follows the spot if its row moves. OnLButtonUp passes bitmap 0 just to end it.
    if (pressed) {
        m_PressedKey = GetRowKey(row);
        m_nPressedArea = area;
        m_nPressedImage = bitmap;
    } else if (m_nPressedArea == area) {
        m_PressedKey = 0;
        m_nPressedArea = 0;
        m_nPressedImage = 0;
    }
    const CRect rect = area == AREA_SPOT_PAGE ? GetSpotPageButtonRect(row) : GetConnectButtonRect(row);
    if (rect.IsRectEmpty()) return;
    InvalidateRect(&rect, FALSE);
    // Shown at once: the click's action (a connection, the spot's page)
    // runs before the list paints again.
    if (pressed) UpdateWindow();
}

UINT CSpotsListBox::PressedImage(LONG key, int area) const {
    // The test for key 0 is needed because m_PressedKey is also 0 when nothing is pressed.
    return m_nPressedArea == area && key != 0 && m_PressedKey == key ? m_nPressedImage : 0;
}

void CSpotsListBox::OnHoverAreas() {
    if (!m_hWnd) return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const CPoint point(cursor.x, cursor.y);
    const int row = RowAt(point);
    // Stored even when the row is not selected: ConnectToSpot(false) acts on this row, and the
    // tips read the hot area.
    m_nHoverRow = row;
    m_nHotArea = HitTestRowArea(row, point);
    const int selected = GetCurSel();
    if (row < 0 || IsPosCaption(row) || selected < 0 || selected != row) {
        // Off the selected row both buttons go back to plain, once: the flags are cleared, so
        // further moves cause no more repainting. With no selection there is no button to repaint.
        if (m_bSpotPageHover || m_bConnectHover) {
            m_bSpotPageHover = m_bConnectHover = false;
            if (selected >= 0) {
                DrawButtonImage(selected, AREA_SPOT_PAGE, IDB_305);
                DrawButtonImage(selected, AREA_CONNECT, IDB_308);
            }
        }
        return;
    }
    CRefCountPtr<SGuiAPInfo> ap = Record(GetRowKey(row));
    if (!ap) return;
    bool hasPage = false;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        hasPage = ap->m_cnrId != 0;
    }
    const bool pageHover = m_nHotArea == AREA_SPOT_PAGE && hasPage;
    // Repainted only when the state changes, not at each move of the mouse. As the new picture is
    // not a pressed one, this also ends a pressed state of the button.
    if (pageHover != m_bSpotPageHover) {
        m_bSpotPageHover = pageHover;
        DrawButtonImage(row, AREA_SPOT_PAGE, pageHover ? IDB_306 : IDB_305);
    }
    const bool connectHover = m_nHotArea == AREA_CONNECT;
    if (connectHover != m_bConnectHover) {
        m_bConnectHover = connectHover;
        DrawButtonImage(row, AREA_CONNECT, connectHover ? IDB_309 : IDB_308);
    }
}

// Runs the button under the click in the selected row. `handled` stays false if the click hit no
// button, or the page button of a spot without a page, and the caller then closes the row.
void CSpotsListBox::OnClickSelectedRow(int row, int area, bool& handled) {
    handled = false;
    const LONG key = GetRowKey(row);
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    if (!ap) return;
    bool hasPage = false, on = false;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        hasPage = ap->m_cnrId != 0;
        on = ap->m_connectionState == 5 || IsConnecting(*ap);
    }
    if (area == AREA_SPOT_PAGE && hasPage) {
        handled = true;
        DrawButtonImage(row, area, IDB_307);
        OpenSpotPage(key);
    } else if (area == AREA_CONNECT) {
        // The connect action works on m_nHoverRow, which OnLButtonDown has set to this row before
        // the call.
        handled = true;
        DrawButtonImage(row, area, on ? IDB_318 : IDB_310);
        if (on) OnMenuCommand(CMD_DISCONNECT);
        else ConnectToSpot(false);
    }
}

void CSpotsListBox::OnLButtonDown(UINT flags, CPoint point) {
    const int row = RowAt(point);
    m_nHoverRow = row;
    m_nHotArea = HitTestRowArea(row, point);
    // Kept for OnDblClk, which finds the spot by this key even if the first press of the double
    // click moved the rows.
    m_ClickedKey = GetRowKey(row);
    if (row < 0) return;
    // The order of the cases matters: a caption opens or closes, then the information picture
    // connects directly, and only after that does a click count for the selected row or select
    // another one.
    if (SCaptionListItem* caption = GetCaption(row)) {
        caption->m_Expanded = !caption->m_Expanded;
        if (caption->m_Expanded) DrawCaptionInfoList(caption);
        else UndrawCaptionInfoList(caption);
        Invalidate();
        return;
    }
    const LONG key = GetRowKey(row);
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    bool infoShown = false;
    if (ap) {
        auto hold = CConductorDatabase::GetInstance().Hold();
        // Set by the last paint, so a click counts only where the picture was really shown.
        infoShown = ap->m_displayFlag3;
    }
    CRect rect;
    GetItemRect(row, &rect);
    CRect status(m_StatusRect);
    status.OffsetRect(rect.right, rect.top);
    if (infoShown && status.PtInRect(point)) {
        Select(row, TRUE);
        Invalidate();
        ConnectToSpot(false);
        return;
    }
    if (row == GetCurSel()) {
        bool handled = false;
        OnClickSelectedRow(row, m_nHotArea, handled);
        if (!handled) {
            // A click on the open row closes it.
            SetItemHeight(row, ROW_HEIGHT);
            SetCurSel(-1);
            m_nExpandedRow = -1;
        }
    } else {
        CBaseSpotsList::OnLButtonDown(flags, point);
        // The base class may leave the selection elsewhere, so it is set here before OnSelChange
        // acts on it.
        if (GetCurSel() != row) Select(row, TRUE);
        OnSelChange();
    }
    Invalidate();
}

void CSpotsListBox::OnLButtonUp(UINT flags, CPoint point) {
    const int row = RowAt(point);
    if (row >= 0 && !IsPosCaption(row)) {
        const int area = HitTestRowArea(row, point);
        if (area == AREA_SPOT_PAGE || area == AREA_CONNECT) DrawButtonImage(row, area, 0);
    }
    // Released away from the button it pressed: that button is up again too.
    if (m_nPressedArea != 0) {
        m_PressedKey = 0;
        m_nPressedArea = 0;
        m_nPressedImage = 0;
        Invalidate(FALSE);
    }
    CBaseSpotsList::OnLButtonUp(flags, point);
}

// Works on the selected row, wherever the pointer is. The mouse handlers pass false and work on
// the row under the pointer.
void CSpotsListBox::OnActivateItem() { ConnectToSpot(true); }

void CSpotsListBox::OnDblClk() {
    // The spot under the double click's first press, wherever its row is
    // now; a double click on a caption or below the rows does nothing.
    if (m_ClickedKey == 0) return;
    const int row = FindRow(m_ClickedKey);
    if (row < 0) return;
    // ConnectToSpot(false) takes its row from here, and the row may have moved since the press.
    m_nHoverRow = row;
    ConnectToSpot(false);
}

// ---- Connecting ----

bool CSpotsListBox::NeedsConfirmation(const SGuiAPInfo& ap) {
    // Decides whether the user must confirm the connection first; the caller has the hold. The
    // tests on the record come first, then the registry, and last the question whether this
    // network name was confirmed before.
    if (ap.m_availability == 3 || !CClientPrefs::GetDefDisplayDisclaimer()) return false;
    if (ap.m_availability == 5 || ap.m_category != 0 || ap.m_premium) return false;
    if (ap.m_preferred || ap.m_hasProfile) return false;
    DWORD notRequired = 0;
    // The user's own value wins if it exists, even when it is 0: with 0 for the user and 1 for the
    // machine the question is still asked. The machine's value counts only when the user has none.
    if (!UserAppValue(CONFIRMATION_NOT_REQUIRED, notRequired))
        notRequired = static_cast<DWORD>(
            CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH));
    if (notRequired == 1) return false;
    return !Host().WasConfirmed(ap.m_ssid);
}

// The common way to a connection: check the spot, ask about Auto-Connect, then either ask for the
// key or get the confirmation, and hand the record to the host. Each "no" on the way ends it
// without a change.
void CSpotsListBox::ConnectToSpot(bool fromSelection) {
    const int row = fromSelection ? GetCurSel() : m_nHoverRow;
    if (row < 0 || IsPosCaption(row)) return;
    const LONG key = GetRowKey(row);
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    if (!ap) return;
    CRefCountPtr<SGuiAPInfo> connected = db.GetConnectedAP();
    CString name;
    std::string bssid;
    CSsid ssid;
    int availability = 0;
    bool confirm = false;
    {
        auto hold = db.Hold();
        if (ap->m_connectionState == 5 || IsConnecting(*ap)) return;
        // A spot with the same network name as the connected one counts as connected already, even
        // if it is another record.
        if (connected && (connected.Get() == ap.Get() || connected->m_ssid == ap->m_ssid)) return;
        // Copied out because the hold ends before the questions open, and the record may change or
        // vanish meanwhile.
        name = SsidText(ap->m_ssid);
        ap->m_bssid.ToStdString(bssid);
        ssid = ap->m_ssid;
        availability = ap->m_availability;
    }
    if (!db.IsManualMode()) {
        const CString question = NResMan::FormatString(kConnectQuestion, name.GetString());
        CTwoButMsgBox box(question.GetString(), DONT_ASK_CONNECT, eButtonsYesNo, eMsgBoxWarning, false);
        box.SetCheckText(IDS_257);
        if (box.DoModal() != IDOK) return;
    }
    if (availability == 3) {
        // The list may have been refreshed while the question was open: the
        // spot's row is found again from its key, or the spot has gone.
        const int now = FindRow(key);
        if (now < 0) return;
        // EnterKeyAndConnect works on the selection, so the spot has to be selected first.
        if (GetCurSel() != now) Select(now, TRUE);
        EnterKeyAndConnect();
        return;
    }
    // The answers above may have taken a while: the record is fetched again.
    ap = Record(key);
    if (!ap) return;
    {
        auto hold = db.Hold();
        // Evaluated under the hold because it reads the record, while the question itself is asked
        // after the hold has ended.
        confirm = NeedsConfirmation(*ap);
    }
    if (confirm && !Host().ConfirmConnection(bssid, ssid)) return;
    ap = Record(key);
    if (ap) Host().ConnectSpot(ap);
}

void CSpotsListBox::EnterKeyAndConnect() {
    const int row = GetCurSel();
    const LONG key = GetRowKey(row);
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    if (!ap) return;
    bool stored = false;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        stored = ap->m_availability == 4 || ap->m_availability == 6;
    }
    // The reference is given up before the dialog runs; from here the key stands for the spot, and
    // ConnectWithKey fetches the record again.
    ap = CRefCountPtr<SGuiAPInfo>();
    CRect place;
    GetItemRect(row, &place);
    ClientToScreen(&place);
    // The dialog is placed at the row's height but over the full width of the parent window, in
    // screen coordinates.
    if (CWnd* parent = GetParent()) {
        CRect outer;
        parent->GetWindowRect(&outer);
        place.left = outer.left;
        place.right = outer.right;
    }
    SetBusy(true);
    CString typed;
    bool changed = false;
    const int answer = Host().AskNetworkKey(this, place, stored, typed, changed);
    SetBusy(false);
    // Every answer other than 1 leaves the stored key and the connection as they are.
    if (answer == 1) ConnectWithKey(typed, key, changed);
}

// Only types 2, 3 and 4 have a rule: 1 to 64 characters, so 64 passes while 65 and an empty key
// fail. Every other type accepts any key, an empty one included.
bool CSpotsListBox::IsValidKey(const CString& key, int encType) {
    if (encType != 2 && encType != 3 && encType != 4) return true;
    return !key.IsEmpty() && key.GetLength() <= 64;
}

void CSpotsListBox::ConnectWithKey(const CString& key, LONG spotKey, bool keyChanged) {
    CRefCountPtr<SGuiAPInfo> ap = Record(spotKey);
    if (!ap) return;
    // An unchanged key is neither checked nor written, and the record's own m_networkKey stays in
    // place for the connection.
    if (keyChanged) {
        int enc = 0;
        {
            auto hold = CConductorDatabase::GetInstance().Hold();
            enc = ap->m_encType;
        }
        if (!IsValidKey(key, enc)) {
            NMsgBox::ShowWarnMB(IDS_409, u"", false);
            return;
        }
        ap = Record(spotKey);
        if (!ap) return;
        // This hold ends with the block, so the host is called without it.
        auto hold = CConductorDatabase::GetInstance().Hold();
        ap->m_networkKey = key.GetString();
    }
    Host().ConnectSpot(ap);
}

// ---- Menu ----

void CSpotsListBox::PrepareContextMenu(CMenu* popup) {
    if (!popup) return;
    // With no spot selected, or one that has gone, the popup stays as it was loaded.
    CRefCountPtr<SGuiAPInfo> ap = Record(SelectedKey());
    if (!ap) return;
    if (CODMenu* menu = AppMenu()) {
        const std::pair<UINT, UINT> icons[] = {{CMD_CONNECT, IDI_186},     {CMD_CONNECT_AGAIN, IDI_186},
                                               {CMD_DISCONNECT, IDI_187},  {CMD_SPOT_PAGE, IDI_188},
                                               {CMD_ENTER_KEY, IDI_235},   {CMD_CONNECT_NO_QUESTIONS, IDI_235},
                                               {CMD_EDIT_LOGIN, IDI_235},  {CMD_REMOVE_LOGIN, IDI_235},
                                               {CMD_ENTER_LOGIN, IDI_235}, {CMD_FORGET, IDI_458}};
        for (const auto& [command, icon] : icons) menu->SetItemIcon(command, icon, popup);
    }
    bool hasPage = false, on = false, connected = false, secured = false, preferred = false, wispr = false,
         premium = false, categorised = false;
    int availability = 0;
    CMacAddr bssid;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        hasPage = ap->m_cnrId != 0;
        connected = ap->m_connectionState == 5;
        on = connected || IsConnecting(*ap);
        secured = IsSecured(*ap);
        preferred = ap->m_preferred;
        wispr = ap->m_isWispr;
        premium = ap->m_premium;
        categorised = ap->m_category != 0;
        availability = ap->m_availability;
        bssid = ap->m_bssid;
    }
    // DeleteMenu merely fails for a command that is no longer there, so the rules below may
    // overlap and remove the same entry twice.
    const auto remove = [popup](UINT id) { popup->DeleteMenu(id, MF_BYCOMMAND); };
    if (!hasPage) remove(CMD_SPOT_PAGE);
    popup->EnableMenuItem(CMD_ENTER_KEY, MF_BYCOMMAND | MF_ENABLED);
    popup->EnableMenuItem(CMD_CONNECT_NO_QUESTIONS, MF_BYCOMMAND | MF_ENABLED);
    if (on) {
        remove(CMD_CONNECT);
        remove(CMD_CONNECT_AGAIN);
        remove(CMD_CONNECT_NO_QUESTIONS);
    } else {
        remove(CMD_DISCONNECT);
    }
    if (!secured || connected) remove(CMD_ENTER_KEY);
    // For a spot that is not connected this leaves the connect entry that fits: CMD_CONNECT for 2,
    // 4 and 7, CMD_CONNECT_AGAIN for 1 and 6, CMD_CONNECT_NO_QUESTIONS for 5. For 3 the key entry
    // serves, with CMD_CONNECT_AGAIN beside it for a preferred spot. Other values keep all three.
    switch (availability) {
    case 2:
    case 4:
    case 7:
        remove(CMD_CONNECT_AGAIN);
        remove(CMD_CONNECT_NO_QUESTIONS);
        break;
    case 3:
        if (!preferred) remove(CMD_CONNECT_AGAIN);
        remove(CMD_CONNECT);
        remove(CMD_CONNECT_NO_QUESTIONS);
        break;
    case 1:
    case 6:
        remove(CMD_CONNECT);
        remove(CMD_CONNECT_NO_QUESTIONS);
        break;
    case 5:
        remove(CMD_CONNECT_AGAIN);
        remove(CMD_CONNECT);
        break;
    default: break;
    }
    if (!wispr || premium) {
        remove(CMD_ENTER_LOGIN);
        remove(CMD_EDIT_LOGIN);
        remove(CMD_REMOVE_LOGIN);
    } else {
        // A synchronous query: asked without the hold.
        bool stored = false;
        CZuvoApp::Queue().IsAutoLoginCredSet(bssid, stored);
        if (stored) {
            remove(CMD_ENTER_LOGIN);
        } else {
            remove(CMD_EDIT_LOGIN);
            remove(CMD_REMOVE_LOGIN);
        }
    }
    // Forgetting is offered only with categories on, for a preferred spot that has no category and
    // is neither connected nor connecting.
    if (!m_bUseCategories || !preferred || on || categorised) remove(CMD_FORGET);
}

void CSpotsListBox::OpenSpotPage(LONG key) {
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    if (!ap) return;
    INT64 id = 0;
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        id = ap->m_cnrId;
    }
    // Only the missing network is reported to the user; other results pass without a message. The
    // id is not tested for 0 here: the menu drops its entry and the button ignores the click for a
    // spot without a page.
    if (NZuvoWeb::GoToSpotPage(static_cast<UINT64>(id)) == NZuvoWeb::WEB_ERR_NO_NETWORK) NMsgBox::ShowInfoMsg(IDS_286);
}

void CSpotsListBox::ForgetSpot(LONG key) {
    CRefCountPtr<SGuiAPInfo> ap = Record(key);
    if (!ap) return;
    std::vector<CSsid> names(1);
    {
        auto hold = CConductorDatabase::GetInstance().Hold();
        names[0] = ap->m_ssid;
    }
    // The name has been copied, so the record is released before the profile is removed.
    ap = CRefCountPtr<SGuiAPInfo>();
    CZuvoApp::Queue().RemoveProfiles(names);
    // Rebuilt after a success as well, so that the forgotten profile's row
    // leaves the preferred ones at once.
    SetAllCaptionsReqUpdate(true);
    Redraw(true);
    SetAllCaptionsReqUpdate(false);
    Invalidate();
}

void CSpotsListBox::OnMenuCommand(UINT id) {
    // The commands act on the selected spot, also when a button in the row calls this method.
    const LONG key = SelectedKey();
    switch (id) {
    case CMD_CONNECT:
    case CMD_CONNECT_AGAIN: ConnectToSpot(true); break;
    case CMD_DISCONNECT:
        // Posted and not sent, so the click or menu handling finishes before the main window
        // starts to disconnect.
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_DISCONNECT_SPOT, 0, 0);
        break;
    case CMD_SPOT_PAGE: OpenSpotPage(key); break;
    case CMD_ENTER_KEY: EnterKeyAndConnect(); break;
    case CMD_CONNECT_NO_QUESTIONS:
        // Goes straight to the host, past the questions and the already-connected check of
        // ConnectToSpot.
        if (CRefCountPtr<SGuiAPInfo> ap = Record(key)) Host().ConnectSpot(ap);
        break;
    case CMD_EDIT_LOGIN:
    case CMD_ENTER_LOGIN: {
        CRefCountPtr<SGuiAPInfo> ap = Record(key);
        if (!ap) break;
        const bool done = id == CMD_EDIT_LOGIN ? Host().EditStoredCredentials(ap) : Host().AskNewCredentials(ap);
        // The record is fetched again, as the spot may have gone while the dialog was open. The
        // assignment inside the condition is intended.
        if (done && (ap = Record(key))) {
            CZuvoApp::Queue().SetAutoLoginCredDlgState(ap, false);
            ConnectToSpot(true);
        }
        break;
    }
    case CMD_REMOVE_LOGIN:
        if (CRefCountPtr<SGuiAPInfo> ap = Record(key)) Host().RemoveStoredCredentials(ap);
        break;
    case CMD_FORGET: ForgetSpot(key); break;
    default: break;
    }
}

// ---- Tips ----

CString CSpotsListBox::GetTipText(const void* item) {
    if (!item) return CString();
    CRefCountPtr<SGuiAPInfo> ap = Record(static_cast<const SRow*>(item)->key);
    if (!ap) return CString();
    // Asked before the hold is taken, as DrawItemRow does too.
    const bool internet = CConductorDatabase::GetInstance().GetIsInternet();
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect row;
    const int index = GetItemPos(const_cast<void*>(item));
    if (index >= 0) GetItemRect(index, &row);
    auto hold = CConductorDatabase::GetInstance().Hold();
    // Only x is compared, so the caller has to ask for the tip of the row under the pointer. A row
    // that is not in the box has a negative index and matches no picture.
    const auto within = [&](int x, UINT bitmap) {
        return index >= 0 && cursor.x >= x && cursor.x < x + Picture(bitmap).Width();
    };
    if (ap->m_displayFlag3 && within(row.right + m_StatusRect.left, ap->m_premium ? IDB_96 : IDB_95))
        return NResMan::LoadResString(ap->m_premium ? IDS_676 : IDS_680);
    if (ap->m_connectionState == 4 && within(row.right + m_FailureRect.left, IDB_399))
        return NResMan::LoadResString(IDS_671);
    if (ap->m_connectionState == 5 && within(row.right + m_ConnectedRect.left, IDB_398))
        return NResMan::LoadResString(internet ? IDS_683 : IDS_681);
    // The status pictures above come first, then the buttons, and last the general description. A
    // spot without a page gets an empty tip here, as its button is not drawn.
    if (m_nHotArea == AREA_SPOT_PAGE) return ap->m_cnrId != 0 ? CString(u"Spot page") : CString();
    if (m_nHotArea == AREA_CONNECT)
        return CString(ap->m_connectionState == 5 || IsConnecting(*ap) ? u"Disconnect" : u"Connect");
    return GetSpotDescription(*ap, ap->m_connectionState == 5);
}
