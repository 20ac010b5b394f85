// The profile and default headers: what Update shows for the user's tag
// line, rank, mapped spots and picture (as the window draws them), and the
// profile link's answer without a network; the default header's look.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "CConductorDatabase.h"
#include "CDefaultHeaderView.h"
#include "CProfileHeaderView.h"
#include "CUserPrefs.h"
#include "HeaderTestSupport.h"
#include "zuvo/resources/LangIds.h"

namespace header_test {

class ProfileHeader : public CProfileHeaderView {
public:
    using CProfileHeaderView::m_MappedPicture;
    using CProfileHeaderView::m_MappedText;
    using CProfileHeaderView::m_Picture;
    using CProfileHeaderView::m_ProfileLink;
    using CProfileHeaderView::m_RankPicture;
    using CProfileHeaderView::m_TagLine;
};

class DefaultHeader : public CDefaultHeaderView {};

std::u16string WindowText(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text.Str();
}

bool AllOf(const zuvo::test::TestPicture& picture, uint32_t colour) {
    for (uint32_t p : picture.pixels)
        if (p != colour) return false;
    return !picture.pixels.empty();
}

class ProfileHeaderTest : public HeaderTest {
protected:
    void SetUp() override {
        HeaderTest::SetUp();
        if (HasFatalFailure()) return;
        Place(header);
    }
    void Show(int rank, int mapped, const std::u16string& picture = u"") {
        header.SetRank(rank);
        header.SetMappedSpots(mapped);
        header.Update(picture.empty() ? nullptr : picture.c_str());
        header.UpdateWindow();
        hl::DispatchPending();
    }
    // A file of the machine root holding `bytes`.
    std::u16string RootFile(const std::string& name, const std::string& bytes) {
        const std::string path = m_root.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return zuvo::text::FromUtf8(path);
    }
    // A 24 x 24 picture file of one colour.
    std::u16string PictureFile(uint32_t colour) {
        zuvo::test::TestPicture picture;
        picture.width = picture.height = 24;
        picture.pixels.assign(24 * 24, colour);
        const std::string path = m_root.Path() + "/me.png";
        zuvo::test::WriteTestPicture(picture, path);
        return zuvo::text::FromUtf8(path);
    }

    ProfileHeader header;
};

TEST_F(ProfileHeaderTest, UpdateShowsTheTagLineTheLinkAndTheMappedSpots) {
    EXPECT_FALSE(header.m_ProfileLink.IsWindowVisible());
    CUserPrefs::GetInstance().SetTagLine(u"Coffee and fast Wi-Fi");
    Show(2, 5);
    EXPECT_TRUE(header.m_ProfileLink.IsWindowVisible());
    EXPECT_EQ(WindowText(header.m_TagLine), u"Coffee and fast Wi-Fi");
    EXPECT_EQ(WindowText(header.m_MappedText), u"Mapped 5 spots");
    EXPECT_TRUE(MatchesFixture(header, "profile-header"));

    // The default tag line says nothing of the user; no spots, no count.
    CUserPrefs::GetInstance().SetTagLine(Text(IDS_650).c_str());
    Show(2, 0);
    EXPECT_EQ(WindowText(header.m_TagLine), u"");
    EXPECT_EQ(WindowText(header.m_MappedText), u"");
}

TEST_F(ProfileHeaderTest, TheRankPictureFollowsRanksOneToThreeAndGoesWithoutMappedSpots) {
    Show(1, 3);
    const auto rank1 = PictureOf(header.m_RankPicture);
    const auto mapped = PictureOf(header.m_MappedPicture);
    EXPECT_FALSE(AllOf(mapped, 0xFFFFFF));
    Show(2, 3);
    const auto rank2 = PictureOf(header.m_RankPicture);
    Show(3, 3);
    const auto rank3 = PictureOf(header.m_RankPicture);
    EXPECT_FALSE(AllOf(rank1, 0xFFFFFF));
    EXPECT_NE(rank1.pixels, rank2.pixels);
    EXPECT_NE(rank2.pixels, rank3.pixels);
    EXPECT_NE(rank1.pixels, rank3.pixels);
    // A rank without a picture leaves the last one.
    Show(4, 3);
    EXPECT_EQ(PictureOf(header.m_RankPicture).pixels, rank3.pixels);
    // No mapped spots: neither picture.
    Show(3, 0);
    EXPECT_TRUE(AllOf(PictureOf(header.m_RankPicture), 0xFFFFFF));
    EXPECT_TRUE(AllOf(PictureOf(header.m_MappedPicture), 0xFFFFFF));
}

TEST_F(ProfileHeaderTest, TheUsersPictureShowsWhenItsFileCanBeReadElseThePictureOfNone) {
    Show(0, 0);
    const auto none = PictureOf(header.m_Picture);
    EXPECT_FALSE(AllOf(none, 0xFFFFFF));
    Show(0, 0, PictureFile(0x2080C0));
    EXPECT_TRUE(AllOf(PictureOf(header.m_Picture), 0x2080C0));
    Show(0, 0, RootFile("missing/none.png", ""));
    EXPECT_EQ(PictureOf(header.m_Picture).pixels, none.pixels);
    Show(0, 0, RootFile("garbage.png", "not a picture at all"));
    EXPECT_EQ(PictureOf(header.m_Picture).pixels, none.pixels);
}

TEST_F(ProfileHeaderTest, TheProfileLinkOffersNoPageWithoutANetworkAndNothingDuringALogin) {
    Show(1, 1);
    CConductorDatabase::GetInstance().SetLoggingIn(true);
    ClickOn(header.m_ProfileLink);
    EXPECT_TRUE(ShownBoxes().empty());
    CConductorDatabase::GetInstance().SetLoggingIn(false);
    // The fresh machine has no network: the page is not opened and the box
    // says why.
    ClickOn(header.m_Picture);
    EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_286)});
}

class DefaultHeaderTest : public HeaderTest {};

TEST_F(DefaultHeaderTest, ShowsItsTextAndMark) {
    DefaultHeader header;
    Place(header);
    EXPECT_TRUE(MatchesFixture(header, "default-header"));
}

}  // namespace header_test
