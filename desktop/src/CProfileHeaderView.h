// The header the main window shows while a personal user is logged in: the
// user's picture and tag line, a link to the user's profile page, the rank
// picture and the number of spots the user mapped.
#pragma once

#include "CBaseForm.h"
#include "CODStatic.h"
#include "ILinkHandler.h"

class CProfileHeaderView : public CBaseForm, public ILinkHandler {
public:
    // The highest rank with a picture.
    static constexpr int MAX_RANK = 3;

    CProfileHeaderView();
    ~CProfileHeaderView() override;

    // The user's rank (1 to 3; 0 none) and number of mapped spots, as the
    // users view last found them; shown by the next Update.
    void SetRank(int rank) { m_Rank = rank; }
    void SetMappedSpots(int count) { m_MappedSpots = count; }
    int GetRank() const { return m_Rank; }
    int GetMappedSpots() const { return m_MappedSpots; }

    // Shows the logged-in user: the picture of the file `picturePath` (the
    // skin's picture of a user without one when there is no such file), the
    // tag line, the rank and the mapped spots.
    void Update(const WCHAR* picturePath);

    void OnDraw(CDC* dc) override;
    void OnLinkClicked(UINT controlId) override;

protected:
    void SetupControls();

    CODStatic m_Picture;
    CODStatic m_TagLine;
    CODStatic m_ProfileLink;
    CODStatic m_RankPicture;
    CODStatic m_MappedText;
    CODStatic m_MappedPicture;

    int m_Rank = 0;
    int m_MappedSpots = 0;
};
