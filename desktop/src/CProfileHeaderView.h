// The header the main window shows for a logged-in user: the user's
// picture, tag line, rank and number of mapped spots.
#pragma once

#include "CBaseForm.h"
#include "ILinkHandler.h"

class CProfileHeaderView : public CBaseForm, public ILinkHandler {
public:
    CProfileHeaderView();
    ~CProfileHeaderView() override;

    // Shows the user's values; the picture from the file when it exists.
    void Update(const WCHAR* picturePath);
    // Set from the own user's record before an update: rank 1 to 3 (0 none).
    void SetRank(int rank) { m_Rank = rank; }
    void SetMappedSpots(int spots) { m_MappedSpots = spots; }

    void OnLinkClicked(UINT controlId) override;

protected:
    int m_Rank = 0;
    int m_MappedSpots = 0;
};
