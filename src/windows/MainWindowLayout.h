// The main window's controls as data (id, kind, parent, design rectangle and settings) and its resize
// layout as a pure function of the client size and the DPI factor.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/core/Text.h"

enum class MainControlKind {
    ShapeBox,     // frame container
    Combo,        // rg_VarnixZuGeKuang1
    CheckBox,     // rg_VarnixXuanZhongKuang1
    RadioCheck,   // rg_VarnixXuanZhongKuang1 in radio mode
    Button,       // rg_VarnixAnNiu1 with a caption
    IconButton,   // rg_VarnixAnNiu1 showing an icon only
    CodeEdit,     // rg_VarnixHuoHuaBianJiKuang1
    Banner,       // the brand banner
    TabSelector,  // rg_VarnixXuanZeGa3
    Tree,         // rg_VarnixShuXingKuang
    Label,        // rg_VarnixBiaoQian13
};

struct MainControlRow {
    int32_t id;
    MainControlKind kind;
    int32_t parent;  // 0: the main window
    int32_t left, top, width, height;  // 96-dpi design units
    const char16_t* caption = u"";     // caption, title or list
    const char16_t* toolTip = u"";
    const char16_t* fontText = u"";
    int32_t icon = 0;            // raw-data resource id of the SVG icon; 0 none
    int32_t imageSize = 0;       // image height (and width) in design units; 0 default
    int32_t themeColour = -1;    // -1 none
    int32_t textColour = -1;     // -1 default
    int32_t checked = 0;         // check boxes
    int32_t marginZero = 0;      // no margin before the image
    int32_t centred = 0;         // image and caption centred together
};

// Ids of the controls.
namespace main_id {
constexpr int32_t kOptionsPanel = 101, kInputEncoding = 102, kOutputEncoding = 103, kFixLineBreaks = 104,
                  kRecursive = 105, kNewLocation = 106, kDeleteSource = 107, kNoBackup = 108, kBom = 109,
                  kExtension = 110, kPaste = 111, kFilter = 112, kWordWrap = 113, kCopy = 114,
                  kResultBox = 115, kSourceBox = 116, kBanner = 132, kTypeTabs = 133, kTree = 134,
                  kBatch = 135, kPreview = 136, kResultLabel = 137, kSourceLabel = 138, kToolStrip = 139,
                  kQuickImport = 140, kQuickExport = 141, kImport = 142, kFocusGroup = 143,
                  kFunctionGroup = 144, kCopyEntries = 145, kExport = 146, kAdd = 147, kMoveUp = 148,
                  kModify = 149, kDelete = 150, kMoveDown = 151, kAddGroup = 152, kPasteEntries = 153,
                  kCurrentFunction = 154, kSingleStep = 155;
}

// The controls in creation order.
const std::vector<MainControlRow>& MainControlTable();
const MainControlRow* FindMainControl(int32_t id);

// The thirteen buttons that the run mode "当前一个功能" disables.
const std::vector<int32_t>& GroupCommandIds();

inline constexpr char16_t kEncodingList[] = u"自动识别\r\nANSI\r\nUTF-8\r\nUnicode\r\nUnicode BE";
// 读入编码 also reads Big5, which is what ANSI means on a traditional-Chinese system: a choice after the
// others, so that the numbers stored for them keep their meaning.
inline constexpr char16_t kInputEncodingList[] = u"自动识别\r\nANSI\r\nUTF-8\r\nUnicode\r\nUnicode BE\r\nBig5（繁体）";
inline constexpr char16_t kSampleSourceText[] =
    u"一、原标题1\r\n\r\n83478347834\r\n\r\n二、原标题2\r\n\r\nu3483478\r\n\r\n三、原标题3\r\n\r\n98478dfd";

// The item list of a batch option combo box (102, 103, 109, 110, 112); empty for another id.
const char16_t* BatchComboList(int32_t id);

struct LayoutRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const LayoutRect&) const = default;
};

// Where the resize layout puts the controls it moves, for a client area of width x height pixels at
// the DPI factor; the other controls keep their design places. Controls of the batch controls group
// (112, 135, 136) scale with the group's new width as the virtual container scales them.
std::map<int32_t, LayoutRect> ComputeMainLayout(int32_t clientWidth, int32_t clientHeight, double factor);

// A design rectangle in pixels: each value x factor + 0.5, truncated.
LayoutRect ScaledDesignRect(const MainControlRow& row, double factor);
