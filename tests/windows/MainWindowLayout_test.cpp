/*
 * Checks the main window's control table and the rectangles computed from it for a client width, a
 * client height and a scale factor. One test walks the table's ids and parents, one pins exact
 * rectangles at 1280x720 and factor 1, and the last repeats the same geometry as relations between
 * rectangles over several sizes and factors. Because the relations are measured from the computed
 * rectangles themselves, a change to a margin or a share of the width has to agree in both layout
 * tests.
 */
#include "windows/MainWindowLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace main_id;

namespace {

TEST(MainWindowLayout, ControlTableHoldsEveryIdOnceInCreationOrder) {
    std::set<int32_t> ids;
    int32_t last = 0;
    for (const MainControlRow& s : MainControlTable()) {
        EXPECT_TRUE(ids.insert(s.id).second) << s.id;
        EXPECT_GT(s.id, last);
        last = s.id;
        // A parent of 0 marks a row without one. The set holds only the rows walked so far, so a
        // parent listed later in the table fails here.
        if (s.parent) {
            EXPECT_TRUE(ids.count(s.parent)) << s.id << " is made before its parent";
        }
    }
    EXPECT_EQ(ids.size(), 16u + 24u);  // 101-116 and 132-155
    EXPECT_EQ(GroupCommandIds().size(), 13u);
    EXPECT_EQ(Text(FindMainControl(kBatch)->caption), u"批量处理");
    EXPECT_EQ(FindMainControl(kCurrentFunction)->checked, 1);
}

TEST(MainWindowLayout, DesignClientAtFactorOne) {
    const auto r = ComputeMainLayout(1280, 720, 1.0);
    // The width is 1280 * 0.739 = 945.92, cut to 945; rounding to nearest would give 946 and shift
    // everything placed to the right of the tabs.
    EXPECT_EQ(r.at(kTypeTabs), (LayoutRect{0, 94, 945, 203}));  // not the design 951
    EXPECT_EQ(r.at(kBanner).width, 1280);
    EXPECT_EQ(r.at(kToolStrip).left, 950);
    // Left is 945 + 5, and the size is what remains up to a 5 pixel margin: 1280 - 5 - 950 = 325
    // and 720 - 5 - 191 = 524.
    EXPECT_EQ(r.at(kTree), (LayoutRect{950, 191, 325, 524}));
    EXPECT_EQ(r.at(kSourceBox), (LayoutRect{4, 394, 464, 322}));
    EXPECT_EQ(r.at(kResultBox), (LayoutRect{476, 394, 464, 322}));
    EXPECT_EQ(r.at(kPaste).left, 449);
    EXPECT_EQ(r.at(kWordWrap).left, 374);
    EXPECT_EQ(r.at(kCopy).left, 921);
    EXPECT_EQ(r.at(kFilter), (LayoutRect{4, 308, 224, 48}));
    EXPECT_EQ(r.at(kBatch), (LayoutRect{238, 308, 392, 48}));
    EXPECT_EQ(r.at(kPreview), (LayoutRect{641, 308, 250, 48}));
    EXPECT_EQ(r.at(kSingleStep).left, 890);
}

TEST(MainWindowLayout, TableOfSizesAndFactors) {
    struct Case {
        int32_t w, h;
        double f;
    };
    const Case cases[] = {{1280, 720, 1.0}, {1920, 1080, 1.0}, {1024, 600, 1.0}, {1280, 720, 1.5},
                          {1920, 1080, 1.5}, {1024, 600, 1.5}, {1598, 960, 1.5}, {1284, 700, 1.0}};
    std::printf("%-11s %-4s %-16s %-18s %-18s %-18s %-18s %-5s\n", "client", "dpi", "tabs(l,w)", "tree(l,t,w,h)",
                "source(l,w,h)", "result(l,w,h)", "filter|batch|prev", "155");
    for (const Case& c : cases) {
        const auto r = ComputeMainLayout(c.w, c.h, c.f);
        // The gap is truncated after scaling, so factor 1.5 gives 7 from 7.5.
        const int32_t g = int32_t(std::trunc(5 * c.f));
        const LayoutRect tabs = r.at(kTypeTabs), tree = r.at(kTree), src = r.at(kSourceBox),
                         res = r.at(kResultBox), label = r.at(kSourceLabel);
        // The source label's left edge serves as the side margin in the checks below, which keeps
        // them free of a scaled constant.
        const int32_t x0 = label.left;
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.f);
        const LayoutRect strip = r.at(kToolStrip);
        // Depends on the factor alone, so a narrow client takes width from the tabs and never from
        // the strip.
        const int32_t stripWidth = ScaledDesignRect(*FindMainControl(kToolStrip), c.f).width;
        // About three quarters for the tabs, unless the tool strip would then stick out on the right.
        EXPECT_EQ(tabs.width, std::min(int32_t(std::trunc(c.w * 0.739)), c.w - stripWidth - 2 * g));
        EXPECT_EQ(strip.width, stripWidth);
        EXPECT_LE(strip.left + strip.width, c.w - g) << "the whole tool strip is inside the client area";
        EXPECT_EQ(strip.left, tree.left);
        EXPECT_EQ(tree.left, tabs.left + tabs.width + g);
        EXPECT_EQ(tree.left + tree.width, c.w - g);
        EXPECT_EQ(tree.top + tree.height, c.h - g);
        EXPECT_EQ(src.width, res.width);                                   // equal columns
        // Halving the space for two equal columns may leave one pixel over: at 1280x720 and factor
        // 1, 945 - (476 + 464) - 4 = 1.
        EXPECT_LE(tabs.left + tabs.width - (res.left + res.width) - x0, 1);  // ends x0 before the tabs' edge
        // One margin lies left of the source box and two between the boxes: 464 + 3 * 4 = 476.
        EXPECT_EQ(res.left, src.width + 3 * x0);
        EXPECT_EQ(src.top + src.height, c.h - x0);
        EXPECT_EQ(r.at(kCopy).left + r.at(kCopy).width, res.left + res.width);
        EXPECT_EQ(r.at(kPaste).left + r.at(kPaste).width, label.left + label.width);
        // The 2 pixel inset is the same at each factor: 890 + 48 + 2 = 940 in the design case.
        EXPECT_EQ(r.at(kSingleStep).left + r.at(kSingleStep).width + 2, res.left + res.width);
        EXPECT_LT(r.at(kFilter).left + r.at(kFilter).width, r.at(kBatch).left);
        EXPECT_LT(r.at(kBatch).left + r.at(kBatch).width, r.at(kPreview).left);
        // The printed table is for reading only; its dpi column is 96 times the factor, so 1.5
        // shows as 144.
        std::printf("%4dx%-6d %-4d %4d,%-11d %4d,%3d,%3d,%-6d %3d,%4d,%-8d %4d,%4d,%-7d %d|%d|%d %12d\n", c.w, c.h,
                    int(96 * c.f), tabs.left, tabs.width, tree.left, tree.top, tree.width, tree.height, src.left,
                    src.width, src.height, res.left, res.width, res.height, r.at(kFilter).width,
                    r.at(kBatch).width, r.at(kPreview).width, r.at(kSingleStep).left);
    }
}

}  // namespace
