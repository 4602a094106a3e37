/*
 * Builds the table of main window controls once, on first use, and derives the resize layout from
 * it. BuildTable appends one row per control, MainControlTable keeps the rows, and FindMainControl
 * looks them up by id. ComputeMainLayout starts from scaled design rectangles and works in
 * dependent steps: the tab width places the right column, and the tabs also bound the source and
 * result columns, whose edges then place the small buttons and stretch the batch row.
 * BatchComboList and GroupCommandIds supply fixed lists keyed by the same control ids.
 */
#include "windows/MainWindowLayout.h"

#include <algorithm>
#include <cmath>

using K = MainControlKind;
using namespace main_id;

namespace {

// Rows hold bare pointers to their texts, so a font string has to have static storage, as these
// arrays and the literals below do.
constexpr char16_t kFont10[] = u"微软雅黑, 10, 0, 0, 0, 0, 0";
constexpr char16_t kBigFont[] = u"微软雅黑, 18, 0, 0, 0, 0, 0";
constexpr char16_t kLabelFont[] = u"微软雅黑, 12, 0, 0, 0, 0, 0";
constexpr char16_t kReuseHelp[] =
    u"1.复制当前功能或当前分组(组内功能)，右击则复用复制   2.复用功能为紫色（复用无效为墨绿色），被复用功能为"
    u"暗红色（被复用数为0则为枯黄色）  3.枯黄色状态在下次打开时会被重置为常规   4.对复用功能的修改，将直接修改到"
    u"源功能   5.对无效复用功能（源功能被删除）的修改，将覆盖为新功能。6、右击复用功能可跳转到源功能，接着右击"
    u"源功能可返回上次跳转的复用功能";

// Sets just the seven leading fields. The rest take the defaults from the struct, so an unset text
// is an empty string rather than null, and an unset colour is -1.
MainControlRow ControlRow(int32_t id, K kind, int32_t parent, int32_t l, int32_t t, int32_t w, int32_t h) {
    MainControlRow s{id, kind, parent, l, t, w, h};
    return s;
}

std::vector<MainControlRow> BuildTable() {
    std::vector<MainControlRow> t;
    // The returned reference is good only until the next add, because growing the vector may move
    // its rows. Callers therefore finish one row before starting another, and the braces below
    // keep each reference from outliving its row.
    auto add = [&](MainControlRow s) -> MainControlRow& { return t.emplace_back(s); };
    // A container's row comes before the rows that name it as parent, since the table is in
    // creation order. The children's coordinates are offsets inside it: the input encoding combo
    // at 11, 15 lies within this 304 x 171 panel.
    add(ControlRow(kOptionsPanel, K::ShapeBox, 0, 515, 355, 304, 171));
    add(ControlRow(kInputEncoding, K::Combo, kOptionsPanel, 11, 15, 160, 26)).caption = u"读入编码";
    add(ControlRow(kOutputEncoding, K::Combo, kOptionsPanel, 11, 53, 160, 26)).caption = u"保存编码";
    // Gives the option check boxes their common parent, height of 26 and font. It returns the row
    // so that a caller can add a tooltip, as the no-backup box does.
    auto check = [&](int32_t id, int32_t l, int32_t tp, int32_t w, const char16_t* caption, int32_t on) -> MainControlRow& {
        MainControlRow& s = add(ControlRow(id, K::CheckBox, kOptionsPanel, l, tp, w, 26));
        s.caption = caption;
        s.fontText = kFont10;
        s.checked = on;
        return s;
    };
    check(kFixLineBreaks, 187, 136, 113, u"自动矫正换行", 1);
    check(kRecursive, 187, 11, 113, u"遍历子目录", 0);
    check(kNewLocation, 187, 43, 104, u"新位置保存", 1);
    check(kDeleteSource, 187, 74, 104, u"删除原文件", 0);
    check(kNoBackup, 187, 106, 107, u"不允许备份", 0).toolTip =
        u"当原位置保存或删除原文件时会自动备份，这里可以不允许备份";
    {
        MainControlRow& s = add(ControlRow(kBom, K::Combo, kOptionsPanel, 11, 131, 160, 26));
        s.caption = u"BOM";
        s.toolTip =
            u"UTF-8等编码有BOM和无BOM两种，有BOM容易被文本编辑软件识别，但是很多网站要求无BOM，"
            u"因为他固定要求UTF-8无需识别";
    }
    add(ControlRow(kExtension, K::Combo, kOptionsPanel, 11, 92, 160, 26)).caption = u"保存扩展名";
    {
        MainControlRow& s = add(ControlRow(kPaste, K::IconButton, 0, 439, 367, 19, 19));
        s.icon = 505, s.imageSize = 12, s.marginZero = 1, s.toolTip = u"粘贴";
    }
    // Wide enough for its first pattern "*.htm|*.html|*.txt" beside its title; the batch button
    // gives up the room.
    add(ControlRow(kFilter, K::Combo, 0, 4, 308, 227, 48)).caption = u"过滤器";
    {
        MainControlRow& s = add(ControlRow(kWordWrap, K::CheckBox, 0, 365, 367, 75, 19));
        s.caption = u"自动换行", s.checked = 1, s.textColour = 0x606060;
        s.fontText = u"微软雅黑, 9, 0, 0, 0, 0, 0";
        s.toolTip = u"当你要在下方显示超大数据（几百万行）时请取消自动换行，显示速度就会提高很多倍";
    }
    {
        MainControlRow& s = add(ControlRow(kCopy, K::IconButton, 0, 928, 367, 19, 19));
        s.icon = 506, s.imageSize = 12, s.marginZero = 1, s.toolTip = u"复制";
    }
    add(ControlRow(kResultBox, K::CodeEdit, 0, 478, 394, 474, 320)).fontText = u"微软雅黑, 11, 0, 0, 0, 0, 0";
    add(ControlRow(kSourceBox, K::CodeEdit, 0, 4, 394, 461, 320)).fontText = u"微软雅黑, 11, 0, 0, 0, 0, 0";
    add(ControlRow(kBanner, K::Banner, 0, 0, 0, 1284, 73));
    // The selected tab is saved between runs as an index, so new names belong at the end:
    // inserting or reordering would make a stored number select another type.
    add(ControlRow(kTypeTabs, K::TabSelector, 0, 0, 94, 951, 203)).caption =
        u"替换|网页|词插|位插|行插|段落|转换|删除|提取|去重排序|换行标点|词替换|图片替换|无|空行";
    add(ControlRow(kTree, K::Tree, 0, 958, 191, 315, 523));
    {
        MainControlRow& s = add(ControlRow(kBatch, K::Button, 0, 241, 308, 397, 48));
        s.caption = u"批量处理", s.icon = 504, s.fontText = kBigFont, s.themeColour = 0x8000;
    }
    {
        MainControlRow& s = add(ControlRow(kPreview, K::Button, 0, 649, 308, 253, 48));
        s.caption = u"预览", s.icon = 508, s.fontText = kBigFont, s.themeColour = 0x8000;
    }
    {
        MainControlRow& s = add(ControlRow(kResultLabel, K::Label, 0, 478, 361, 474, 36));
        s.caption = u"预览结果", s.textColour = 0x80, s.fontText = kLabelFont;
    }
    {
        MainControlRow& s = add(ControlRow(kSourceLabel, K::Label, 0, 4, 361, 461, 36));
        s.caption = u"预览原文", s.textColour = 0x80, s.fontText = kLabelFont;
        s.toolTip = u"点击这里修改预览时使用的内置标题";
    }
    // The strip's children are placed relative to it and stay inside its 315 x 96 units.
    // ComputeMainLayout moves the strip alone and returns no rectangles for them.
    add(ControlRow(kToolStrip, K::ShapeBox, 0, 958, 96, 315, 96));
    // Fills in what the strip's buttons share, with a height of 24. Icon, margin and centring stay
    // at their defaults unless the caller sets them on the returned row, before anything else is
    // added.
    auto button = [&](int32_t id, K kind, int32_t l, int32_t tp, int32_t w, const char16_t* caption,
                      int32_t image, int32_t theme, const char16_t* tip) -> MainControlRow& {
        MainControlRow& s = add(ControlRow(id, kind, kToolStrip, l, tp, w, 24));
        s.caption = caption, s.imageSize = image, s.themeColour = theme, s.toolTip = tip;
        return s;
    };
    {
        MainControlRow& s = button(kQuickImport, K::IconButton, 61, 64, 30, u"", 18, 0xC06000,
                                    u"快速导入【排版方案】中的功能组。按住Ctrl键保留已有功能组");
        s.icon = 509, s.marginZero = 1;
    }
    {
        MainControlRow& s = button(kQuickExport, K::IconButton, 161, 64, 30, u"", 18, 0xC06000,
                                    u"将功能组快速导出到【排版方案】。右击仅导出焦点功能组");
        s.icon = 509, s.marginZero = 1;
    }
    button(kImport, K::Button, 0, 64, 63, u"导入", 18, 0xC06000,
           u"将外部ini配置文件导入为功能组。按住Ctrl键保留已有功能组")
        .marginZero = 1;
    {
        MainControlRow& s = add(ControlRow(kFocusGroup, K::RadioCheck, kToolStrip, 243, 0, 136, 29));
        s.caption = u"焦点组";
        s.toolTip =
            u"使用当前焦点的功能组下面的选中功能。鼠标点击分组或功能，就是焦点状态。功能组里没有一个功能时，"
            u"自动使用当前显示的一个功能";
    }
    {
        MainControlRow& s = add(ControlRow(kFunctionGroup, K::RadioCheck, kToolStrip, 147, 0, 117, 29));
        s.caption = u"功能组";
        s.toolTip = u"使用功能组里面的选中功能。功能组里没有一个功能时，自动使用当前显示的一个功能";
    }
    button(kCopyEntries, K::Button, 201, 34, 57, u"复制", 17, 0x80, kReuseHelp).marginZero = 1;
    button(kExport, K::Button, 102, 64, 61, u"导出", 18, 0xC06000,
           u"将功能组导出到外部ini配置文件。右击仅导出焦点功能组");
    button(kAdd, K::Button, 25, 34, 60, u"添加", 18, 0xFF0090, u"添加功能。右击添加到当前功能的前面");
    {
        MainControlRow& s = button(kMoveUp, K::Button, 201, 64, 57, u"上移", 18, 0x606060,
                                    u"向上移动当前选择的功能或分组，支持功能跨组移动，支持整组移动");
        s.centred = 1, s.marginZero = 1;
    }
    button(kModify, K::Button, 83, 34, 60, u"修改", 18, 0xFF0090,
           u"功能改变时，需要点击修改功能，否则改变不生效")
        .centred = 1;
    button(kDelete, K::Button, 142, 34, 60, u"删除", 18, 0xFF0090, u"删除功能或分组。").centred = 1;
    {
        MainControlRow& s = button(kMoveDown, K::Button, 256, 64, 57, u"下移", 18, 0x606060,
                                    u"向下移动当前选择的功能或分组，支持功能跨组移动，支持整组移动");
        s.centred = 1, s.marginZero = 1;
    }
    {
        MainControlRow& s = button(kAddGroup, K::IconButton, 0, 34, 26, u"", 18, 0xFF0090,
                                    u"添加分组。右击添加到当前分组的前面");
        s.icon = 510, s.marginZero = 1;
    }
    button(kPasteEntries, K::Button, 256, 34, 57, u"粘贴", 17, 0x80, u"将复制的功能粘贴到当前分组").marginZero =
        1;
    {
        MainControlRow& s = add(ControlRow(kCurrentFunction, K::RadioCheck, kToolStrip, 0, 0, 144, 29));
        // Of the three run mode radios this is the one checked in the table; the other two keep
        // the default of 0.
        s.caption = u"当前一个功能", s.checked = 1;
        s.toolTip = u"使用当前显示的一个功能，功能组会被禁止操作";
    }
    {
        // Its parent is the main window, not the strip. In the design it starts at 900 while the
        // preview button ends at 649 + 253 = 902, an overlap of 2 that the layout repeats.
        MainControlRow& s = add(ControlRow(kSingleStep, K::IconButton, 0, 900, 308, 48, 48));
        s.icon = 511, s.fontText = kBigFont, s.marginZero = 1, s.themeColour = 0x4D4D;
        s.toolTip =
            u"单步预览。功能组中，如果想执行到某个功能就停止，后面功能不再执行，就单击该功能，然后单步预览。";
    }
    return t;
}

// Rounds halves up for the non-negative design values used here: 19 at factor 1.5 gives 28.5 +
// 0.5, so 29. Left, top, width and height are rounded separately, so a scaled right edge can
// differ by a pixel from scaling the edge itself.
int32_t Scale(int32_t v, double factor) {
    return int32_t(v * factor + 0.5);
}

}  // namespace

const std::vector<MainControlRow>& MainControlTable() {
    // Initialised on the first call and const afterwards, so references to the table and pointers
    // to its rows stay valid while the program runs.
    static const std::vector<MainControlRow> table = BuildTable();
    return table;
}

// Scans the table in order and returns null for an id without a row. Callers that dereference the
// result directly, such as the layout, must pass an id that is in the table.
const MainControlRow* FindMainControl(int32_t id) {
    for (const MainControlRow& s : MainControlTable())
        if (s.id == id) return &s;
    return nullptr;
}

// Twelve strip buttons plus the single-step button, which sits outside the strip. The three run
// mode radios are left out, so the mode can still be switched while these are disabled.
const std::vector<int32_t>& GroupCommandIds() {
    static const std::vector<int32_t> ids = {kSingleStep, kAdd,  kModify,       kDelete,      kMoveUp,
                                             kMoveDown,   kExport, kImport,     kCopyEntries, kPasteEntries,
                                             kQuickImport, kQuickExport, kAddGroup};
    return ids;
}

LayoutRect ScaledDesignRect(const MainControlRow& s, double factor) {
    return {Scale(s.left, factor), Scale(s.top, factor), Scale(s.width, factor), Scale(s.height, factor)};
}

std::map<int32_t, LayoutRect> ComputeMainLayout(int32_t W, int32_t H, double factor) {
    // Factors below 1 count as 1 here, whereas ScaledDesignRect applies the factor it is given.
    const double f = std::max(1.0, factor);
    std::map<int32_t, LayoutRect> r;
    auto design = [&](int32_t id) { return ScaledDesignRect(*FindMainControl(id), f); };
    const int32_t g = int32_t(std::trunc(5 * f));

    LayoutRect banner = design(kBanner);
    banner.width = W;
    r[kBanner] = banner;
    LayoutRect tabs = design(kTypeTabs);
    LayoutRect strip = design(kToolStrip);
    // The tabs take about three quarters of the width, but leave the right column room for the whole
    // group tool strip, whose buttons keep their design places (a narrow client at a high factor).
    tabs.width = std::max(0, std::min(int32_t(std::trunc(W * 0.739)), W - tabs.left - strip.width - 2 * g));
    r[kTypeTabs] = tabs;
    strip.left = tabs.left + tabs.width + g;
    r[kToolStrip] = strip;
    LayoutRect tree = design(kTree);
    tree.left = strip.left;
    // The tree takes what is left of the right column while the strip keeps its design width: 1284
    // - 953 - 5 = 326. When the strip's room limits the tabs, this comes out as the strip's own
    // width.
    tree.width = W - strip.left - g;
    tree.height = H - tree.top - g;
    r[kTree] = tree;

    LayoutRect sourceLabel = design(kSourceLabel), sourceBox = design(kSourceBox);
    const int32_t x0 = sourceLabel.left;
    // Two equal columns share the tabs' width with four margins of x0: one at the left, two
    // between the columns and one at the right. With tabs of 948 and x0 of 4, each column is (948
    // - 16) / 2 = 466.
    const int32_t w = (tabs.left + tabs.width - 4 * x0) / 2;
    // Both text boxes use this height, which relies on their having the same design top.
    const int32_t h = H - sourceBox.top - x0;
    sourceLabel.width = w;
    sourceBox.width = w;
    sourceBox.height = h;
    r[kSourceLabel] = sourceLabel;
    r[kSourceBox] = sourceBox;
    LayoutRect paste = design(kPaste), wrap = design(kWordWrap);
    // Paste ends flush with the source label's right edge, and the word wrap box ends where paste
    // begins, so paste has to be placed first.
    paste.left = sourceLabel.left + sourceLabel.width - paste.width;
    wrap.left = paste.left - wrap.width;
    r[kPaste] = paste;
    r[kWordWrap] = wrap;

    const int32_t xr = w + 3 * x0;
    LayoutRect single = design(kSingleStep);
    // The batch controls group: its design box is the bounding box of its members.
    const int32_t members[] = {kFilter, kBatch, kPreview};
    int32_t boxLeft = INT32_MAX, boxRight = INT32_MIN;
    for (int32_t id : members) {
        const LayoutRect d = design(id);
        boxLeft = std::min(boxLeft, d.left);
        boxRight = std::max(boxRight, d.left + d.width);
    }
    // The group's new right edge, leaving the single-step button's width free at the end of the
    // result column: 478 + 466 - 48 = 896 in the 1284 example.
    const int32_t edge = xr + w - single.width;
    const int32_t newWidth = edge - boxLeft;
    const double scale = double(newWidth) / double(boxRight - boxLeft);
    // Each member is read again from its design, never from an earlier result, so repeated resizes
    // add up no rounding error. Only left and width stretch, measured from boxLeft: with 892 / 898
    // the batch button goes from 241 to 239 and its width from 397 to 394, while the filter's left
    // stays at 4.
    for (int32_t id : members) {
        LayoutRect d = design(id);
        d.left = int32_t(std::trunc((d.left - boxLeft) * scale + boxLeft));
        d.width = int32_t(std::trunc(d.width * scale));
        r[id] = d;
    }
    // The 2 keeps the design's overlap with the preview button. It is in pixels and does not grow
    // with the factor.
    single.left = boxLeft + newWidth - 2;
    r[kSingleStep] = single;

    LayoutRect resultLabel = design(kResultLabel), resultBox = design(kResultBox);
    resultLabel.left = xr;
    resultLabel.width = w;
    resultBox.left = xr;
    resultBox.width = w;
    resultBox.height = h;
    r[kResultLabel] = resultLabel;
    r[kResultBox] = resultBox;
    LayoutRect copy = design(kCopy);
    // Uses the result label's final left and width, so it must follow their assignment above.
    copy.left = resultLabel.left + resultLabel.width - copy.width;
    r[kCopy] = copy;
    return r;
}

const char16_t* BatchComboList(int32_t id) {
    using namespace main_id;
    // Items are separated by line breaks and their order matters: selections are stored as
    // indexes, and on loading, an encoding or BOM index that names no item falls back to the first
    // one, 自动识别 or 自动.
    switch (id) {
        case kInputEncoding:
            return kInputEncodingList;
        case kOutputEncoding:
            return kEncodingList;
        case kBom:
            return u"自动\r\n带上\r\n不带";
        case kExtension:
            return u"自动\r\ntxt\r\nhtm\r\nhtml";
        case kFilter:
            // The header line makes "其它分隔符" the item separator: "|" stays inside an item.
            return u"{参数分隔符}其它分隔符\r\n*.htm|*.html|*.txt\r\n*.htm|*.html\r\n*.txt\r\n*.*";
        default:
            return u"";
    }
}
