// Pictures for review, at 96 and 144 dpi: the tree box as the function group and as a folder tree, and
// both editors with Chinese text. They are saved in "review-pictures" beside the test program.
#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>

#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "TreeBoxHost.h"
#include "base/ui/LayoutContainer.h"
#include "support/ScopedDpi.h"
#include "views/ProgramCodeEditBox.h"
#include "views/RichEditBox.h"
#include "../controls/ReviewFolder.h"

namespace {

// Shapes are fractions of side, so one drawing serves every dpi factor; only the corner radius
// stays at 3 pixels.
QImage Icon(int side, QColor fill, bool folder) {
    QImage image(side, side, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so they are cleared before anything is painted over
    // them.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fill);
    p.setPen(fill.darker(140));
    if (folder) {
        p.drawRect(QRectF(side * 0.1, side * 0.3, side * 0.8, side * 0.55));
        p.drawRect(QRectF(side * 0.1, side * 0.2, side * 0.35, side * 0.12));
    } else {
        p.drawRoundedRect(QRectF(side * 0.15, side * 0.15, side * 0.7, side * 0.7), 3, 3);
    }
    return image;
}

// Pending events run first so that the grab shows the window's latest state. The factor picks the
// file suffix, which keeps the two runs from overwriting each other, and a failed save is reported
// without stopping the remaining pictures.
void Save(QWidget* window, const QString& name, double factor) {
    QCoreApplication::processEvents();
    const QString path = ReviewFolder() + "/" + name + (factor > 1 ? "-144dpi" : "-96dpi") + ".png";
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

void FunctionGroupPictures(double factor) {
    // The factor is set before the host is built and, being declared first, outlives it.
    ScopedDpiFactor dpi(factor);
    for (int disabled = 0; disabled < 2; ++disabled) {
        TreeHost host(int32_t(300 * factor), int32_t(260 * factor));
        rg_VarnixShuXingKuang& t = host.tree();
        t.FontSize = 13;
        t.CheckBoxes = 1;
        t.TreeLines = 0;
        t.NoCheckBoxLevel = 0;
        t.ChildCountLevel = 0;
        t.FirstLevelIndent = -18;
        t.NoHorizontalScrollBar = 1;
        t.RowColourEventOn = t.SelectedColourEventOn = t.RowTextEventOn = 1;
        t.DisabledLook = disabled;
        const int side = int(20 * factor);
        t.AddImage(Icon(side, QColor(80, 140, 220), false), true);
        t.AddImage(Icon(side, QColor(230, 160, 40), false), true);
        // Entries that reuse the settings of another get one of four colours.
        const int32_t reuse[] = {0x0000FF, 0x008000, 0xC000C0, 0x0080FF};
        EventTargetRef receiver;
        // An extra of 0 keeps the box's own colour; 1 to 4 pick reuse[0] to reuse[3], and larger
        // values wrap round.
        t.RowColour.Bind(receiver, [&](rg_VarnixShuXingKuang& box, int32_t node, int32_t colour) {
            const int32_t extra = box.GetNodeExtra(node);
            return extra > 0 ? reuse[(extra - 1) % 4] : colour;
        });
        t.SelectedRowColour.Bind(receiver, [](rg_VarnixShuXingKuang&, int32_t, int32_t colour) { return colour; });
        // Inserting and changing nodes asks for no repaint while this is 0, so it must be set back
        // to 1 after filling.
        t.RedrawEnabled = 0;
        const char16_t* groups[] = {u"网页清理", u"段落整理", u"关键词插入"};
        const char16_t* entries[] = {u"删除空行", u"替换全角空格", u"首行缩进两格", u"繁体转简体", u"去除重复段落"};
        int32_t extra = 0;
        for (int g = 0; g < 3; ++g) {
            const int32_t n = t.InsertNode(-1, groups[g], 1, -1, 0, 3);  // group rows: no check box
            // The condition tests extra before the increment and the value uses it after. Over the
            // twelve entries, numbers 1, 4, 7 and 10 get extras 3, 2, 1 and 4; the others get 0.
            // Only the third entry of a group is left unchecked.
            for (int e = 0; e < (g == 2 ? 2 : 5); ++e)
                t.InsertNode(n, entries[e], 0, -1, (extra++ % 3 == 1) ? (extra % 4) + 1 : 0, uint8_t(e % 3 == 2 ? 0 : 1));
            // The null text and the 255 leave text and check state alone. Expand state 3 opens the
            // first two groups, and 1 leaves the last one collapsed.
            t.SetNodeTextAndStates(n, nullptr, g == 2 ? 1 : 3, 255, nullptr, true);
        }
        t.RedrawEnabled = 1;
        // Indices run depth first, so 2 is the first group's second entry, which carries extra 3:
        // a selected row with a reuse colour.
        t.SelectNode(2);
        Save(host.form.Window(), disabled ? "tree-function-group-disabled" : "tree-function-group", factor);
    }
}

void FolderPictures(double factor) {
    ScopedDpiFactor dpi(factor);
    TreeHost host(int32_t(280 * factor), int32_t(220 * factor));
    rg_VarnixShuXingKuang& t = host.tree();
    t.AddImage(Icon(int(16 * factor), QColor(240, 200, 80), true), true);
    t.RedrawEnabled = 0;
    const int32_t home = t.InsertNode(-1, u"主文件夹", 0, -1, 0, 0);
    const int32_t docs = t.InsertNode(home, u"文档", 0, -1, 0, 0);
    // The last name is overlong to show whether a horizontal scroll bar appears; this box leaves
    // NoHorizontalScrollBar unset.
    for (const char16_t* name : {u"二〇二六年文章", u"待处理", u"已排版的长文件夹名字用来看横向滚动条是否出现"})
        t.InsertNode(docs, name, 0, -1, 0, 0);
    const int32_t pics = t.InsertNode(home, u"图片", 0, -1, 0, 0);
    t.InsertNode(pics, u"截图", 0, -1, 0, 0);
    t.InsertNode(home, u"下载", 0, -1, 0, 0);
    t.InsertNode(-1, u"/mnt/备份", 0, -1, 0, 0);
    // State 2 is expanded. The pictures folder stays at 0, so its child is hidden.
    t.SetNodeTextAndStates(home, nullptr, 2, 255, nullptr, true);
    t.SetNodeTextAndStates(docs, nullptr, 2, 255, nullptr, true);
    t.RedrawEnabled = 1;
    // Node 3 is the second folder under docs, after home (0), docs (1) and its first child (2).
    t.SelectNode(3);
    Save(host.form.Window(), "tree-folders", factor);
}

void EditorPictures(double factor) {
    ScopedDpiFactor dpi(factor);
    Form form;
    form.FormSetBorderStyle(kBorderNone);
    form.FormCreate(nullptr, 0, 0, int32_t(620 * factor), int32_t(200 * factor));
    rg_VarnixHuoHuaBianJiKuang1 code;
    rg_VarnixChaoJiBianJiKuang1 rich;
    code.ControlCreate(form, 0, 0, int32_t(300 * factor), int32_t(200 * factor), 101);
    rich.ControlCreate(form, int32_t(310 * factor), 0, int32_t(300 * factor), int32_t(200 * factor), 102);
    form.Window()->show();
    // A failed wait leaves only this function, so the caller's loop goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Window()));
    Text lines;
    for (int i = 1; i <= 12; ++i) lines += u"第" + IntToText(i) + u"行：春眠不觉晓，处处闻啼鸟。\r\n";
    code.CodeEditSetText(lines);
    code.OnUpdateUI(1);
    // Scintilla positions count bytes, so this range covers far fewer than 30 Chinese characters.
    code.SendScintilla(QsciScintillaBase::SCI_SETSEL, 30, 60);
    rich.RichEditSetText(u"说明：这里是输入框的内容区域，文字会自动换行，右键可以撤销、剪切、复制、粘贴、删除和全选。");
    Save(form.Window(), "editors", factor);
}

// Each factor yields four files, as the function group is saved both enabled and disabled.
TEST(ViewsReview, Pictures) {
    for (double factor : {1.0, 1.5}) {
        FunctionGroupPictures(factor);
        FolderPictures(factor);
        EditorPictures(factor);
    }
}

}  // namespace
