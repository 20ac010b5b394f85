// The location map's drawing: the community users of the users graphic
// list's groups of friends and of other users, each with a known location,
// placed around the own position (north up, east right) and scaled so that
// the farthest user fits; friend requests are never drawn. No map tiles: a
// user is a picture with the name and the distance, the own position a
// marker at the centre. The bounding box only grows while the view lives.
#pragma once

#include <map>
#include <vector>

#include "CBaseBitmap.h"
#include "CBaseForm.h"
#include "CBaseGraphicList.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/afx/CRect.h"

class CLocationMapView : public CBaseForm {
public:
    static constexpr UINT TEMPLATE_ID = 670;
    static constexpr UINT CAPTION_FRIENDS = 269;
    static constexpr UINT CAPTION_OTHERS = 26;
    static constexpr UINT CAPTION_REQUESTS = 279;
    // The smallest half-extent in degrees: all users at the own position
    // (or none mapped) would divide by zero or mirror the map.
    static constexpr double MIN_HALF_EXTENT = 0.0001;
    static constexpr int MARKER_SIZE = 20;

    // One marker as the last drawing placed it (view coordinates).
    struct SMarker {
        DWORD userId = 0;
        bool own = false;
        CRect rect;
        // Where its name and distance went (empty for the own position).
        CRect label;
    };

    // `groups` (the users graphic list's, not owned) must outlive the view.
    explicit CLocationMapView(const std::map<UINT, CGraphicGroup>* groups);
    ~CLocationMapView() override;

    void ZoomIn();
    void ZoomOut();
    float GetScale() const { return m_fScale; }

    // Widens the bounding box by the group's mapped users; the own user's
    // record gives the own position.
    void UpdateBounds(const CGraphicGroup* group);
    // Draws the group's mapped users in the area.
    void DrawGroup(CDC* dc, const CGraphicGroup* group, const CRect& area);

    // The markers of the last drawing, in drawing order; the own position's
    // last.
    const std::vector<SMarker>& LastMarkers() const { return m_LastMarkers; }
    // The area the markers are placed in: the client rectangle 20 pixels in
    // from the top, right and bottom.
    CRect GetMapArea() const;

    void OnDraw(CDC* dc) override;

private:
    void FirstDraw();
    const CGraphicGroup* Group(UINT captionId) const;
    double HalfExtent() const;
    void DrawMarker(CDC* dc, CBaseBitmap& bitmap, const CRect& rect);

    const std::map<UINT, CGraphicGroup>* m_pGroups;
    const CGraphicGroup* m_pFriends = nullptr;
    const CGraphicGroup* m_pOthers = nullptr;
    const CGraphicGroup* m_pRequests = nullptr;
    double m_dMyLat = 0;
    double m_dMyLong = 0;
    double m_dMaxLat = -10000;
    double m_dMaxLong = -10000;
    double m_dMinLat = 10000;
    double m_dMinLong = 10000;
    float m_fScale = 1.0f;
    CFont m_MarkerFont;
    CBaseBitmap m_NoPicture;  // 255
    CBaseBitmap m_OwnMarker;  // 379
    CBaseBitmap m_Badge;      // 390
    std::vector<SMarker> m_LastMarkers;
};
