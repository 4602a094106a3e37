/*
 * Checks a list of picture slots, in which a slot is rendered from a resource number or from SVG
 * bytes at a requested size, multiplied by the display factor. The fixture points the program
 * folder at its own temporary folder and empties the icon cache before and after every test, so no
 * rendering carries over. The tests fill slots through SetImage, then read back the bitmap, the
 * stored source bytes and the largest width and height, which the group keeps as fields. The last
 * test follows one group through a clone, an assignment and a stream round trip.
 */
#include "controls/PictureGroup.h"

#include <gtest/gtest.h>

#include "controls/IconCache.h"
#include "support/ScopedDpi.h"
#include "support/TempFolder.h"

namespace {

// Passed together with resource number 0, so that the bytes are the picture's source.
const ByteBuffer kWide =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2 1'><rect width='2' height='1'/></svg>";

class PictureGroupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProgramFolderForTests(folder_.Join());
        ForgetIconCacheForTests();
    }
    void TearDown() override {
        ForgetIconCacheForTests();
        SetProgramFolderForTests(u"");
    }
    // As a member it outlives TearDown, so the folder still exists while the cache is emptied and
    // the program folder is reset.
    TempFolder folder_;
};

QSize SizeOf(const rg_VarnixTuPianZu& g, int32_t i) {
    return g.GetBitmap(i).size();
}

TEST_F(PictureGroupTest, GrowsToTheIndexAndTracksTheLargestSize) {
    ScopedDpiFactor dpi(1.0);
    rg_VarnixTuPianZu g;
    // Setting slot 3 of an empty group creates slots 0 to 2 as empty ones, hence the count of 4.
    // The result is the index that was set, or -1 when the call is refused.
    EXPECT_EQ(g.SetImage(3, 524, {}, 20, 16, false, false), 3);
    ASSERT_EQ(g.Count(), 4);
    EXPECT_EQ(g.Sources.size(), 4u);
    EXPECT_EQ(g.Marks, (IntArray{0, 0, 0, 0}));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(g.GetBitmap(i).isNull()) << i;
        EXPECT_EQ(g.GetWidth(i), 0) << i;
    }
    EXPECT_EQ(SizeOf(g, 3), QSize(20, 16));
    EXPECT_EQ(g.Sources[3], LoadResourceData(524)) << "the resource's bytes are kept";
    EXPECT_EQ(g.LargestWidth, 20);
    EXPECT_EQ(g.LargestHeight, 16);

    // A smaller picture leaves the largest size; no-recompute leaves it stale until asked.
    g.SetImage(1, 0, kWide, 30, 8, false, true);
    EXPECT_EQ(g.LargestWidth, 20);
    g.RecomputeMaxSize();
    // The two maxima are taken separately: the width 30 comes from slot 1 and the height 16 from
    // slot 3.
    EXPECT_EQ(g.LargestWidth, 30);
    EXPECT_EQ(g.LargestHeight, 16);

    // 0 x 0 and negative indexes change nothing.
    EXPECT_EQ(g.SetImage(0, 524, {}, 0, 0, false, false), -1);
    EXPECT_EQ(g.SetImage(-1, 524, {}, 16, 16, false, false), -1);
    EXPECT_EQ(g.Count(), 4);
    EXPECT_EQ(g.GetWidth(99), 0);
    EXPECT_TRUE(g.GetBitmap(-1).isNull());
}

TEST_F(PictureGroupTest, SizesDpiAndFixedSizes) {
    const struct {
        double factor;
        int32_t w, h;
        bool noScale;
        // The requested size times the factor: 16 x 1.5 = 24. A fraction is not rounded up, so 10
        // x 1.25 = 12.5 gives 12. With noScale set, 16 stays 16 at factor 1.5.
        QSize expected;
    } cases[] = {
        {1.0, 0, 16, false, {16, 16}},  // a 0 takes the other
        {1.0, 12, 0, false, {12, 12}}, {1.5, 0, 16, false, {24, 24}},
        {1.5, 0, 16, true, {16, 16}},  {1.25, 10, 20, false, {12, 25}},
    };
    for (const auto& c : cases) {
        ScopedDpiFactor dpi(c.factor);
        rg_VarnixTuPianZu g;
        ASSERT_EQ(g.SetImage(0, 525, {}, c.w, c.h, c.noScale, false), 0);
        EXPECT_EQ(SizeOf(g, 0), c.expected) << c.factor << " " << c.w << "x" << c.h;
    }
    ScopedDpiFactor dpi(1.0);
    rg_VarnixTuPianZu g;
    // The fixed width replaces both requested widths, 16 and 32, while the heights stay as
    // requested, so the largest size is 15 x 32.
    g.FixedWidth = 15;
    g.SetImage(0, 525, {}, 16, 16, false, false);
    g.SetImage(1, 525, {}, 32, 32, false, false);
    EXPECT_EQ(g.GetWidth(0), 15);
    EXPECT_EQ(g.GetWidth(1), 15);
    EXPECT_EQ(g.GetHeight(1), 32);
    EXPECT_EQ(g.LargestWidth, 15);
    EXPECT_EQ(g.LargestHeight, 32);
}

TEST_F(PictureGroupTest, NaturalSizeKeepsTheSourceForLater) {
    ScopedDpiFactor dpi(1.5);
    rg_VarnixTuPianZu g;
    // A -1 in either dimension stores the source without rendering it and still returns the index,
    // unlike 0 x 0, which is refused.
    EXPECT_EQ(g.SetImage(0, 524, {}, -1, 0, false, false), 0);
    EXPECT_EQ(g.SetImage(1, 0, kWide, 16, -1, false, false), 1);
    EXPECT_TRUE(g.GetBitmap(0).isNull());
    EXPECT_TRUE(g.GetBitmap(1).isNull());
    EXPECT_EQ(g.Sources[0], LoadResourceData(524));
    EXPECT_EQ(g.Sources[1], kWide);
    EXPECT_EQ(g.LargestWidth, 0);

    // Both slots are rendered from their stored sources: 20 x 1.5 = 30.
    g.RenderAll(20, 20, false);
    EXPECT_EQ(SizeOf(g, 0), QSize(30, 30));
    EXPECT_EQ(SizeOf(g, 1), QSize(30, 30));
    EXPECT_EQ(g.LargestWidth, 30);

    // Resource 0 without bytes renders the stored source again; an empty slot stays empty.
    EXPECT_EQ(g.SetImage(0, 0, {}, 8, 8, true, false), 0);
    EXPECT_EQ(SizeOf(g, 0), QSize(8, 8));
    g.SetImage(4, 0, {}, 8, 8, true, false);
    EXPECT_TRUE(g.GetBitmap(4).isNull());
    EXPECT_EQ(g.Count(), 5);
}

TEST_F(PictureGroupTest, CopiesShareBitmapsAndKeepTheirOwnLists) {
    ScopedDpiFactor dpi(1.0);
    rg_VarnixTuPianZu g;
    g.SetImage(0, 524, {}, 16, 16, false, false);
    auto copy = g.CloneAs();
    EXPECT_FALSE(copy->Equals(g)) << "a picture group equals only itself";
    EXPECT_EQ(g.GetClassInfo().name, "rg_VarnixMingLingJi_ChuangKouZuJian::rg_VarnixTuPianZu");
    EXPECT_TRUE(g.Equals(g));
    EXPECT_EQ(copy->GetBitmap(0).cacheKey(), g.GetBitmap(0).cacheKey()) << "the pixels are shared";
    // Growing the copy to two slots must leave the original at one.
    copy->SetImage(1, 525, {}, 16, 16, false, false);
    EXPECT_EQ(g.Count(), 1);

    rg_VarnixTuPianZu other;
    ASSERT_TRUE(other.AssignFrom(*copy));
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Sources, copy->Sources);

    // The stream form keeps the order of the fields; pictures travel as placeholders.
    BinaryStream out;
    ASSERT_TRUE(g.WriteTo(out));
    BinaryStream in(out.Buffer());
    rg_VarnixTuPianZu read;
    ASSERT_TRUE(read.ReadFrom(in));
    // The largest width is read from the stream: the bitmap itself comes back null, so it could
    // not be measured again.
    EXPECT_EQ(read.LargestWidth, 16);
    EXPECT_EQ(read.Count(), 1);
    EXPECT_TRUE(read.GetBitmap(0).isNull());
    EXPECT_EQ(read.Sources, g.Sources);
}

}  // namespace
