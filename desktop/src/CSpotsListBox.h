// The spots list of the spots page: one row per spot record of the model
// (grouped under captions by AP type, ordered so that the spots most likely
// to work come first), each drawn with its icon, signal bars, connection
// state and, when selected, the owner's picture and the spot-page and
// connect buttons. Double click, Enter, the connect button and the context
// menu connect; the list asks the auto-connect question, the network key or
// the confirmation first when needed.
//
// Rows hold small row objects the list owns, each with its record's key
// (never the record's address, never the bare key: a row value of 0xFFFF
// reads as a caption); every use fetches the record again by key under the
// model's hold and does nothing when it is gone.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CInfoListBox.h"
#include "CRefCountPtr.h"
#include "SGuiAPInfo.h"
#include "platform/ui/afx/CString.h"

class CMenu;

// What the sort looks at, copied from the record at its last update.
struct SSpotOrderKeys {
    CString name;
    float signal = 0;
    int availability = 0;
    int category = 0;
    int cost = 0;
    int loginType = 0;
    int apType = 0;
};

// -1 when a goes first, 1 when b does, 0 when the groups leave it open.
int CompareSpotGroups(const SSpotOrderKeys& a, const SSpotOrderKeys& b, bool useCategories);
// The groups' order of a spot as one number, so that a sort compares two
// numbers: a smaller rank goes first, equal ranks leave it open (the same
// order as CompareSpotGroups).
unsigned SpotGroupRank(const SSpotOrderKeys& keys, bool useCategories);
// Above 0 when the new spot b goes before the listed spot a.
int CompareSpotRows(const SSpotOrderKeys& a, const SSpotOrderKeys& b, bool useCategories, int sortMode);
// The caption string of an AP type in a mode; 0 when it has none there.
UINT GetCaptionForType(int apType, bool useCategories);

// The dialogs the list opens and the connect operation it hands spots to:
// the main window's by default, a test's stand-in otherwise.
class ISpotListHost {
public:
    virtual ~ISpotListHost() = default;
    virtual void ConnectSpot(const CRefCountPtr<SGuiAPInfo>& ap) = 0;
    // The network-key dialog over `place`: 1 when the user gave a key.
    virtual int AskNetworkKey(CWnd* parent, const CRect& place, bool keyStored, CString& key, bool& changed) = 0;
    // The connection confirmation (`bssid` as the engine's twelve hexadecimal
    // digits, the name as its bytes): false when declined.
    virtual bool ConfirmConnection(const std::string& bssid, const CSsid& name) = 0;
    // Whether the name was confirmed in the confirmation dialog in this run.
    virtual bool WasConfirmed(const CSsid& name) = 0;
    virtual bool EditStoredCredentials(const CRefCountPtr<SGuiAPInfo>& ap) = 0;
    virtual bool AskNewCredentials(const CRefCountPtr<SGuiAPInfo>& ap) = 0;
    virtual void RemoveStoredCredentials(const CRefCountPtr<SGuiAPInfo>& ap) = 0;
};

class CBaseSpotsList : public CInfoListBox {
protected:
    void LoadSkinBitmaps() override;
};

class CSpotsListBox : public CBaseSpotsList {
public:
    static constexpr UINT CONTEXT_MENU_ID = 15;
    // Hot areas of a row.
    static constexpr int AREA_ICON = 9;
    static constexpr int AREA_SPOT_PAGE = 10;
    static constexpr int AREA_CONNECT = 11;
    // The menu's commands.
    static constexpr UINT CMD_CONNECT = 33033;
    static constexpr UINT CMD_CONNECT_AGAIN = 33039;
    static constexpr UINT CMD_DISCONNECT = 33044;
    static constexpr UINT CMD_SPOT_PAGE = 33036;
    static constexpr UINT CMD_ENTER_KEY = 33046;
    static constexpr UINT CMD_CONNECT_NO_QUESTIONS = 33050;
    static constexpr UINT CMD_EDIT_LOGIN = 33079;
    static constexpr UINT CMD_REMOVE_LOGIN = 33080;
    static constexpr UINT CMD_ENTER_LOGIN = 33081;
    static constexpr UINT CMD_FORGET = 33082;
    // Posted to the main window: disconnect.
    static constexpr UINT WM_DISCONNECT_SPOT = WM_USER + 24;
    // The user's choice on the auto-connect question.
    static constexpr const WCHAR* DONT_ASK_CONNECT = u"Dblclick To Manual";
    static constexpr const WCHAR* CONFIRMATION_NOT_REQUIRED = u"ConfirmationNotRequired";

    CSpotsListBox();
    ~CSpotsListBox() override;
    // The one list of the process (null when none).
    static CSpotsListBox* GetInstance();

    // Null: the main window's dialogs and connect operation.
    void SetHost(ISpotListHost* host) { m_pHost = host; }
    ISpotListHost& Host();

    void ReloadSortOrder();
    int GetSortMode() const { return m_nSortMode; }
    // Lists the record or brings its row up to date (marking the captions
    // that must be rebuilt); true when the record is listed.
    bool AddOrUpdateSpot(const CRefCountPtr<SGuiAPInfo>& ap);
    void RemoveSpot(LONG key);
    // The keys of every listed record, in key order.
    void CollectAllSpots(std::vector<LONG>& out) const;
    bool IsListed(LONG key) const { return m_Rows.count(key) != 0; }
    // The record key of a row; 0 for a caption or no row.
    LONG GetRowKey(int row) const;
    // The row of a record key; -1 when it has none.
    int FindRow(LONG key);
    // Whether the order of rows may change now: not while the mouse is over
    // the list or a button is held.
    bool IsUserHolding() const;
    // A refresh's start and end. While the user holds the list (above), the
    // rows that stay keep their order (their new order keys are taken at a
    // later refresh), and the refresh ends with the list scrolled so that
    // the row under the pointer is where it was, though rows came or went
    // above it. Otherwise the first shown row's index stays.
    void BeginRefresh();
    void EndRefresh();

    void ConnectToSpot(bool fromSelection);
    void EnterKeyAndConnect();
    void ConnectWithKey(const CString& key, LONG spotKey, bool keyChanged);
    // A key the spot's encryption takes.
    static bool IsValidKey(const CString& key, int encType);
    bool NeedsConfirmation(const SGuiAPInfo& ap);

    // The row under the cursor, its hot area and the buttons' hover images.
    void OnHoverAreas();
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnActivateItem() override;
    void OnDblClk() override;
    void PrepareContextMenu(CMenu* popup) override;
    // The tip of a row's record at the current hot area and cursor.
    CString GetTipText(const void* item) override;
    // The rectangles of the expanded row's buttons (client coordinates);
    // empty when the row is not expanded.
    CRect GetSpotPageButtonRect(int row);
    CRect GetConnectButtonRect(int row);
    // Scrolls so that the row's top lies as near to `y` (client) as the rows'
    // heights allow.
    void ScrollRowTo(int row, int y);
    // The menu's commands, on the selected row's spot.
    void OnMenuCommand(UINT id);

    // Captions of the current mode rebuilt where marked; true when any was.
    bool RedrawChangedCaptions();
    // Takes out the rows whose records are gone (from the model's list, or
    // from a copy of it the caller has just taken).
    void PurgeVanishedSpots();
    void PurgeVanishedSpots(const std::vector<CRefCountPtr<SGuiAPInfo>>& records);

protected:
    void InitList() override;
    void PreSubclassWindow() override;
    void DrawItemRow(LPDRAWITEMSTRUCT item) override;
    int CompareCond(void* a, void* b) override;
    // By name always; by signal unless the signal is no number (it goes
    // after and before every other).
    bool IsOrderConsistent(void* item) override;
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;
    void ReleaseMem(const void* item) override;
    void ReleaseMem() override;

private:
    struct SRow {
        LONG key = 0;
        SSpotOrderKeys order;
        // The name's bytes order.name was made from (made again only when
        // they change).
        CSsid ssid;
        // SpotGroupRank of order in the list's mode.
        unsigned groupRank = 0;
        bool useCategories = true;
        // The caption whose list holds the row (none: not listed).
        SCaptionListItem* caption = nullptr;
        // Picture paths the owner's pictures were made from.
        CZuvoString iconPath;
        CZuvoString largePath;
    };

    SCaptionListItem* CaptionOf(int apType);
    int HitTestRowArea(int row, CPoint point);
    void OnClickSelectedRow(int row, int area, bool& handled);
    // The record's order keys into the row (under the model's hold); false
    // when they changed.
    bool ReadOrderKeys(const SGuiAPInfo& ap, SRow& row);
    // The owner's pictures made again when their paths changed or the
    // record has none (`same`: the paths are the row's and the record has them).
    void RefreshSpotPictures(const CRefCountPtr<SGuiAPInfo>& ap, SRow& row, bool same);
    // Whether the record's pictures are those the row made (under the hold).
    static bool SamePictures(const SGuiAPInfo& ap, const SRow& row);
    void DrawButtonImage(int row, int area, UINT bitmap);
    // The pressed picture of the row's button while it is held down, else 0.
    UINT PressedImage(LONG key, int area) const;
    void OpenSpotPage(LONG key);
    void ForgetSpot(LONG key);
    CRefCountPtr<SGuiAPInfo> Record(LONG key) const;
    LONG SelectedKey() const;

    DECLARE_MESSAGE_MAP()

    ISpotListHost* m_pHost = nullptr;
    int m_nSortMode = 0;
    bool m_bUseCategories = true;
    bool m_bSpotPageHover = false;
    bool m_bConnectHover = false;
    // The record under the last press of the left button (0: a caption or
    // no row). A double click is for it: a refresh between the double
    // click's two presses may have put another row under the pointer.
    LONG m_ClickedKey = 0;
    // Set by BeginRefresh: the rows' order is held, and the record whose
    // row's top EndRefresh puts back at m_nPlaceY (0: none).
    bool m_bHoldOrder = false;
    LONG m_PlaceKey = 0;
    int m_nPlaceY = 0;
    // The button held down: its row's key, its hot area and its picture.
    LONG m_PressedKey = 0;
    int m_nPressedArea = 0;
    UINT m_nPressedImage = 0;
    int m_nFailureX = 0;
    int m_nConnectedX = 0;
    int m_nStatusX = 0;
    CRect m_IconRect;
    CRect m_SpotPageRect;
    CRect m_ConnectRect;
    CRect m_SignalRect;
    CRect m_StatusRect;
    CRect m_FailureRect;
    CRect m_ConnectedRect;
    // By record key (looked up once or twice a record at every refresh).
    std::unordered_map<LONG, std::unique_ptr<SRow>> m_Rows;
    // Each caption's AP type in this mode, by caption index.
    std::vector<int> m_CaptionTypes;
    bool m_bCaptionsAdded = false;
};
