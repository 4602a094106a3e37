/*
 * Checks the heading label by its pixels: the bar at the left, the lines above and under the text,
 * the dotted vertical line, the cut at the right margin and the trimming of captions. Most tests
 * create the label, force its FontHeight to 17, call Redraw and read the bitmap of VisibleBox, so
 * the expected positions do not depend on the installed font. The last two cover what changes once
 * the window exists and once it is first shown.
 */
#include "controls/CaptionLabel.h"

#include <gtest/gtest.h>

#include "ControlHost.h"
#include "support/ScopedDpi.h"

namespace {

// The factor of 1.0 keeps design units equal to pixels and is set before the host window is built.
class CaptionLabelTest : public ::testing::Test {
  protected:
    ScopedDpiFactor dpi_{1.0};
    ControlHost host_;
};

// The face colour is a marker value, so it is converted to RGB and back to get the colour a pixel
// really shows.
const int32_t kFace = ColourFromRgb(RgbFromColour(kButtonFaceColour));

TEST_F(CaptionLabelTest, BarLinesAndTextFollowTheFontHeight) {
    rg_VarnixBiaoQian13 label;
    // With VerticalLine 0 the dotted line is drawn, although the value reads like off.
    label.VerticalLine = 0;
    ASSERT_TRUE(host_.Add(label, 0, 0, 200, 60));
    EXPECT_EQ(label.DrawingBox.ControlId(), 101);
    EXPECT_EQ(label.VisibleBox.ControlId(), 102);
    EXPECT_GT(label.FontHeight, 0) << "measured at creation";
    // fh = 17: line height 20, bar 3 wide, text at (6, 1), the dotted line at x = 1 from y = 26.
    label.FontHeight = 17;
    // Redraw uses FontHeight as it stands and does not measure again. A fifth of 17 in whole
    // pixels is 3, which gives the bar its width and the text the same distance from it: 3 + 3 =
    // 6.
    label.Redraw();
    const QImage p = label.VisibleBox.CanvasGetBitmap();
    EXPECT_EQ(PixelColour(p, 0, 0), 0xBC1D41);
    EXPECT_EQ(PixelColour(p, 2, 19), 0xBC1D41) << "bar from (0, 0) to (3, 20)";
    EXPECT_EQ(PixelColour(p, 3, 5), kFace);
    EXPECT_EQ(PixelColour(p, 150, 20), 0xBC1D41) << "the line under the text";
    EXPECT_EQ(PixelColour(p, 150, 0), kFace) << "no top line in mode 0";
    EXPECT_FALSE(HasColour(p, QRect(4, 0, 2, 20), 0xBC1D41)) << "the text starts at x = 6";
    EXPECT_TRUE(HasColour(p, QRect(6, 1, 60, 18), 0xBC1D41)) << "the caption in the label's colour";
    EXPECT_EQ(PixelColour(p, 1, 25), kFace);
    EXPECT_EQ(PixelColour(p, 1, 26), 0xC0C0C0) << "the dotted line starts";
    // The pattern repeats every six rows: 26 to 28 are drawn, 29 to 31 are not, and 32 starts the
    // next dash.
    EXPECT_EQ(PixelColour(p, 1, 29), kFace) << "dotted: three on, three off";
    EXPECT_EQ(PixelColour(p, 1, 32), 0xC0C0C0);
}

TEST_F(CaptionLabelTest, LineModesAndBarChoices) {
    // Mode 0 draws the line under the text, 1 the one above, 2 both, and -1 or 7 neither. Bar
    // width 0 means the default width and -1 no bar.
    const struct {
        int32_t lineMode, barWidth, fitsText;
        bool top, under, bar;
    } cases[] = {
        {1, 0, 0, true, false, true},    {2, 0, 0, true, true, true},  {-1, 0, 0, false, false, true},
        {7, -1, 0, false, false, false}, {0, 0, 1, false, true, true},  // fitting the text needs a top line
    };
    for (const auto& c : cases) {
        rg_VarnixBiaoQian13 label;
        label.LineMode = c.lineMode;
        label.BarWidth = c.barWidth;
        label.TopLineFitsText = c.fitsText;
        // An empty caption keeps glyphs, drawn in the same colour as the lines and the bar, away
        // from the sampled pixels.
        label.Caption = u"";
        ASSERT_TRUE(host_.Add(label, 0, 0, 200, 60));
        label.FontHeight = 17;
        label.Redraw();
        const QImage p = label.VisibleBox.CanvasGetBitmap();
        EXPECT_EQ(PixelColour(p, 150, 0) == 0xBC1D41, c.top) << c.lineMode;
        EXPECT_EQ(PixelColour(p, 150, 20) == 0xBC1D41, c.under) << c.lineMode;
        EXPECT_EQ(PixelColour(p, 1, 10) == 0xBC1D41, c.bar) << c.lineMode;
    }
    // An empty caption with the top line fitting the text: from 0 to bar + a fifth of the font height.
    rg_VarnixBiaoQian13 label;
    label.LineMode = 1;
    label.TopLineFitsText = 1;
    label.Caption = u"";
    ASSERT_TRUE(host_.Add(label, 0, 0, 200, 60));
    label.FontHeight = 17;
    label.Redraw();
    const QImage p = label.VisibleBox.CanvasGetBitmap();
    // Bar 3 plus a fifth of 17, again 3, makes 6: the line covers columns 0 to 5, and column 6 is
    // the first without it.
    EXPECT_EQ(PixelColour(p, 5, 0), 0xBC1D41);
    EXPECT_EQ(PixelColour(p, 6, 0), kFace);
}

TEST_F(CaptionLabelTest, NoBarMovesTheTextAndTheDottedLineToTheEdge) {
    rg_VarnixBiaoQian13 label;
    label.BarWidth = -1;
    label.VerticalLine = 0;
    // Different from the label's main colour, so that text pixels can be told from line pixels.
    label.TextColour = 0x000080;
    label.LineColour = -2;
    ASSERT_TRUE(host_.Add(label, 0, 0, 200, 60));
    label.FontHeight = 17;
    label.Redraw();
    const QImage p = label.VisibleBox.CanvasGetBitmap();
    EXPECT_FALSE(HasColour(p, QRect(0, 0, 3, 20), 0x000080));
    EXPECT_TRUE(HasColour(p, QRect(3, 0, 60, 20), 0x000080)) << "text at a fifth of the font height";
    EXPECT_EQ(PixelColour(p, 0, 26), 0xBC1D41) << "line colour -2 follows the colour, at x 0";
}

TEST_F(CaptionLabelTest, ALongTextEndsBeforeTheRightMargin) {
    rg_VarnixBiaoQian13 label;
    label.TextColour = 0x000080;
    label.SetCaption(u"预览原文：一个很长很长很长很长很长很长很长很长很长很长的标题𠀀𠀀𠀀");
    ASSERT_TRUE(host_.Add(label, 0, 0, 200, 60));
    label.FontHeight = 17;
    label.Redraw();
    EXPECT_TRUE(HasColour(label.VisibleBox.CanvasGetBitmap(), QRect(140, 0, 60, 20), 0x000080)) << "runs to the edge";
    // No Redraw follows, so setting the margin has to redraw the label itself. 200 - 60 = 140 is
    // the first column that must stay free of text.
    label.SetTextRightMargin(60);
    const QImage p = label.VisibleBox.CanvasGetBitmap();
    EXPECT_FALSE(HasColour(p, QRect(140, 0, 60, 20), 0x000080)) << "nothing under what lies over the label";
    // Guards against cutting too early: some ink must remain in the last 30 columns before the
    // margin, 110 to 139.
    EXPECT_TRUE(HasColour(p, QRect(110, 0, 30, 20), 0x000080)) << "the text with its ellipsis reaches the margin";
    // Only the drawing is shortened. The stored caption keeps its full length, including the
    // characters at the end that take two code units each.
    EXPECT_EQ(label.GetCaption().size(), Text(u"预览原文：一个很长很长很长很长很长很长很长很长很长很长的标题𠀀𠀀𠀀").size());
    // A short text is drawn whole, whatever the margin.
    label.SetCaption(u"预览原文");
    label.Redraw();
    EXPECT_TRUE(HasColour(label.VisibleBox.CanvasGetBitmap(), QRect(3, 0, 80, 20), 0x000080));
}

TEST_F(CaptionLabelTest, CaptionsAreCutToTheirFirstTextLineOnceTheWindowExists) {
    rg_VarnixBiaoQian13 label;
    label.SetCaption(u"选项\r\n第二行");
    EXPECT_EQ(label.GetCaption(), u"选项\r\n第二行") << "kept whole before the window";
    label.Redraw();  // nothing to draw on yet
    ASSERT_TRUE(host_.Add(label, 0, 0, 200, 60));
    // Creating the window does not cut a caption set earlier; only a SetCaption made while the
    // window exists does.
    EXPECT_EQ(label.GetCaption(), u"选项\r\n第二行");
    // Tags are removed and blank lines skipped before the first line is taken and trimmed. A line
    // with nothing but a tag or an ideographic space counts as blank, a lone carriage return ends
    // a line, and a caption without any text becomes empty.
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"\r\n  <b>预览</b>结果 \r\n第二行", u"预览结果"},
        {u"  \n\u3000\n", u""},
        {u"<br>\r第一\r第二", u"第一"},
    };
    for (const auto& c : cases) {
        label.SetCaption(c.text);
        EXPECT_EQ(label.GetCaption(), c.shown);
    }
}

TEST_F(CaptionLabelTest, NothingIsDrawnBeforeTheFirstShow) {
    rg_VarnixBiaoQian13 label;
    // Creates the label on the form directly instead of through host_.Add, so that caption and
    // font can be set while the window has not been shown.
    ASSERT_TRUE(label.ControlCreate(host_.form(), 0, 0, 200, 60, 101));
    label.SetCaption(u"选项");
    label.SetFontText(u"微软雅黑, 15, 0, 0, 0, 0, 0");
    EXPECT_EQ(label.Ready, 0);
    EXPECT_FALSE(HasColour(label.DrawingBox.CanvasGetBitmap(), QRect(0, 0, 100, 30), 0xBC1D41));
    ASSERT_TRUE(host_.Show());
    EXPECT_EQ(label.Ready, 1);
    // No Redraw is called after Show: the first show itself must draw the caption and font set
    // before it.
    EXPECT_TRUE(HasColour(label.VisibleBox.CanvasGetBitmap(), QRect(0, 0, 100, 30), 0xBC1D41));
}

}  // namespace
