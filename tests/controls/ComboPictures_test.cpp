// Draws the combo box (closed, hovered, open with images and a separator, numbered, colour mode,
// with a multi-line edit part, disabled) and the selection grid with the main window's fifteen cells at 96 and 144 dpi, and saves
// the pictures as PNG files in the folder "review-pictures" beside the test program.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"
#include "ReviewFolder.h"
#include "base/ui/Dpi.h"
#include "controls/Button.h"
#include "controls/ComboBox.h"
#include "controls/ControlHelpers.h"
#include "controls/SelectionGrid.h"
#include "support/ScopedDpi.h"

namespace {

// The parameter is the display scale factor, 1.0 for 96 dpi.
class ComboPictures : public ::testing::TestWithParam<double> {
  protected:
    IconCacheFolder cache_;
};

TEST_P(ComboPictures, CombosAndTheTypeGrid) {
    const double factor = GetParam();
    ScopedDpiFactor dpi(factor);
    // Cleared after the factor changes and before anything is measured, so no text width from
    // another factor is reused.
    ClearTextMeasureCache();
    // Adding 0.5 rounds to the nearest whole number; 1.5 gives 144, which goes into the file
    // names.
    const int dpiValue = int(96 * factor + 0.5);
    auto px = [](int32_t units) { return ScaleDesignValue(units); };
    ControlHost host(px(1200), px(700));
    const QString folder = ReviewFolder();
    std::vector<std::pair<std::string, QImage>> pictures;

    struct Kind {
        std::string name;
        // Sets the fields, list and selection that the control must already have when
        // ControlCreate runs.
        std::function<void(rg_VarnixZuGeKuang1&)> before;  // before creation
        // Runs once the control exists and is shown, for states such as an open popup; null means
        // there is nothing more to do.
        std::function<void(rg_VarnixZuGeKuang1&)> after;   // shown
    };
    // Twelve items and one separator row, enough for the numbers to reach two digits.
    const Text numbered = u"第一项\r\n[-]\r\n第二项\r\n第三项\r\n第四项\r\n第五项\r\n第六项\r\n第七项\r\n第八项\r\n"
                          u"第九项\r\n第十项\r\n第十一项\r\n第十二项";
    const std::vector<Kind> kinds = {
        {"closed",
         [](rg_VarnixZuGeKuang1& c) {
             c.SetListText(u"简体中文（默认）\r\n繁體中文");
             c.SelectIndex(0);
         },
         nullptr},
        {"titled-editable",
         [](rg_VarnixZuGeKuang1& c) {
             c.Style = rg_VarnixZuGeKuang1::kStyleEditable;
             c.Title = u"替换为";
             c.TitleColour = 0x000080;
             c.SetListText(u"段落之间空一行\r\n删除空行");
             c.SelectIndex(1);
         },
         nullptr},
        {"hovered",
         [](rg_VarnixZuGeKuang1& c) {
             c.SetListText(u"简体中文（默认）\r\n繁體中文");
             c.SelectIndex(1);
         },
         [](rg_VarnixZuGeKuang1& c) {
             // No real mouse is involved: the hover fields are set by hand, and Redraw then paints
             // them.
             c.MouseInside = 1;
             c.OverDropButton = 1;
             c.Redraw();
         }},
        {"open-images-separator",
         [](rg_VarnixZuGeKuang1& c) {
             // The fields are text, value, image, extra and state. The last two rows differ in
             // state, 1 for the item that can't be chosen and 255 for the one with its own colour.
             c.SetListText(u"打开文件|0|0\r\n[-]\r\n保存文件|0|1\r\n不可选择的项|0|0|0|1\r\n自带颜色的项|0|1|0|255");
             // The second argument is the image index that the rows refer to in their third field.
             c.SetItemImage(524, 0);
             c.SetItemImage(525, 1);
             // Indexes count the separator row, so 2 is the third line, the save item.
             c.SelectIndex(2);
         },
         [](rg_VarnixZuGeKuang1& c) {
             c.TogglePopup();
             c.HoverRow = 0;
             c.Redraw();
         }},
        {"numbered",
         [&](rg_VarnixZuGeKuang1& c) {
             c.Numbering = 1;
             c.SetListText(numbered);
             // Index 3 is the third item, since the separator takes index 1.
             c.SelectIndex(3);
         },
         [](rg_VarnixZuGeKuang1& c) { c.TogglePopup(); }},
        {"colour",
         [](rg_VarnixZuGeKuang1& c) {
             c.ColourMode = 1;
             // Values hold the colour with red in the low byte: red is 255, green 65280 and blue
             // 16711680. White is -1, and -2 marks the custom row.
             c.SetListText(u"自定义颜色|-2\r\n黑色|0\r\n红色|255\r\n绿色|65280\r\n蓝色|16711680\r\n白色|-1");
             c.CurrentColour = 0x80C0FF;
             c.SelectIndex(2);
         },
         [](rg_VarnixZuGeKuang1& c) {
             c.TogglePopup();
             c.HoverRow = 3;
             c.Redraw();
         }},
        {"multi-line",
         [](rg_VarnixZuGeKuang1& c) {
             c.Style = rg_VarnixZuGeKuang1::kStyleEditable;
             // Called before creation, as the test reads EditIsMultiLine to choose the height
             // passed to ControlCreate.
             c.UseMultiLineEdit(true);
             c.Title = u"关键词再组合\r\n为锚文本";
             c.TitleColour = 0x000080;
             c.SetListText(u"<strong>*</strong>\r\n<img src=\"*\" />");
             c.SelectIndex(0);
         },
         [](rg_VarnixZuGeKuang1& c) { c.EditPart.ControlSetText(u"<a href=\"*\">*</a>\r\n<strong>*</strong>"); }},
        {"disabled",
         [](rg_VarnixZuGeKuang1& c) {
             c.SetListText(u"简体中文（默认）\r\n繁體中文");
             c.SelectIndex(0);
         },
         [](rg_VarnixZuGeKuang1& c) { c.SetDisabled(1); }},
    };
    int32_t x = px(10);
    for (const Kind& kind : kinds) {
        rg_VarnixZuGeKuang1 combo;
        kind.before(combo);
        // Several lines take a taller face; their edit part is a window of its own over the face.
        const bool multiLine = combo.EditIsMultiLine();
        ASSERT_TRUE(combo.ControlCreate(host.form(), x, px(20), px(200), px(multiLine ? 50 : 30), 101));
        ASSERT_TRUE(host.Show());
        if (kind.after) kind.after(combo);
        // Grabbing the window takes in the edit part; the Face bitmap alone would miss its text.
        const QImage picture = multiLine ? combo.Window()->grab().toImage() : combo.Face.CanvasGetBitmap();
        ASSERT_FALSE(picture.isNull()) << kind.name;
        EXPECT_EQ(picture.width(), px(200)) << kind.name;
        // The chosen row's text fits left of the drop button.
        if (combo.GetSelectedIndex() >= 0 && combo.Style == rg_VarnixZuGeKuang1::kStyleDropList &&
            combo.ColourMode == 0) {
            // Measured with a copy, so the call can't alter the control's own FontText.
            Text fontText = combo.FontText;
            // Left margin, widest picture and text together must end before the button. Editable
            // and colour combos are left out by the condition above.
            EXPECT_LT(ScaleByDpi(5) + combo.Pictures.LargestWidth + MeasureTextWidth(combo.DrawingSurface,
                                                                                     combo.GetText(), fontText),
                      combo.ButtonAreaLeft())
                << kind.name;
        }
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/combo-%1-%2dpi.png")
                                              .arg(QString::fromStdString(kind.name))
                                              .arg(dpiValue)));
        pictures.emplace_back(kind.name, picture);
        // Closes a popup that the kind opened before this combo is destroyed at the end of the
        // pass.
        combo.CloseListWithoutChoice();
        // The step is smaller than a combo, but each picture comes from its own control, so the
        // overlap doesn't show.
        x += px(10);
    }

    rg_VarnixXuanZeGa3 grid;
    grid.SetCellsText(u"替换|网页|词插|位插|行插|段落|转换|删除|提取|去重排序|换行标点|词替换|图片替换|无|空行");
    grid.RowHeight = 35;
    grid.PageArea = 1;
    grid.FrameLines = 1;
    grid.ExtraPadding = -1;
    ASSERT_TRUE(grid.ControlCreate(host.form(), 0, px(300), px(1150), px(120), 101));
    ASSERT_TRUE(host.Show());
    // Sets the field directly; the next call must lay the cells out again and still report index
    // 3.
    grid.SelectedIndex = 3;
    EXPECT_EQ(grid.RelayoutAndSelect(nullptr, 0), 3);
    for (int32_t i = 0; i < grid.CellCount(); ++i) {
        // Each caption fits its cell.
        Text fontText = grid.FontText;
        // Leaves at least two pixels of the cell's width free beside the caption.
        EXPECT_LE(MeasureTextWidth(grid.Cells[i].CanvasBox, grid.GetCellCaption(i), fontText),
                  grid.Cells[i].ControlGetWidth() - 2)
            << i;
    }
    const QImage gridPicture = grid.Window()->grab().toImage();
    EXPECT_TRUE(gridPicture.save(folder + QStringLiteral("/grid-types-%1dpi.png").arg(dpiValue)));

    // One sheet with all of them.
    int sheetHeight = gridPicture.height() + 10, sheetWidth = std::max(gridPicture.width(), 10);
    // The combos share one row with a gap of 10 after each. Eight pictures of 200 take 1680 at 96
    // dpi, and the sheet is as wide as that row or the grid, whichever is larger.
    int rowWidth = 0, rowHeight = 0;
    for (const auto& [name, image] : pictures) {
        rowWidth += image.width() + 10;
        rowHeight = std::max(rowHeight, image.height());
    }
    sheetWidth = std::max(sheetWidth, rowWidth);
    sheetHeight += rowHeight + 10;
    QImage sheet(sheetWidth, sheetHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the gaps need filling before anything is drawn.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int at = 0;
    for (const auto& [name, image] : pictures) {
        painter.drawImage(at, 0, image);
        at += image.width() + 10;
    }
    painter.drawImage(0, rowHeight + 10, gridPicture);
    // Drawing has to be finished before the image is saved.
    painter.end();
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/combo-sheet-%1dpi.png").arg(dpiValue)));
}

// Both runs save to the same folder; the dpi in the names keeps their files apart.
INSTANTIATE_TEST_SUITE_P(Dpi, ComboPictures, ::testing::Values(1.0, 1.5));

}  // namespace
