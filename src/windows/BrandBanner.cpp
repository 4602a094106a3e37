/*
 * Builds the banner, lays it out and routes its clicks. BuildControls binds the events and creates
 * the fixed controls from design units; OnCreated then puts the version into the title and creates
 * the tool slots marked as shown, and OnResize keeps those slots at the right edge. Slot widths,
 * flags and icons therefore have to be set before the banner is created. Clicks are told apart by
 * the sender's address: they open a link's target, show the usage notes or fire toolChosen with
 * the slot's index.
 */
#include "windows/BrandBanner.h"

#include <QFrame>
#include <QLabel>
#include <cmath>

#include "base/ui/Dpi.h"
#include "base/ui/Pictures.h"
#include "base/ui/QtText.h"
#include "controls/InputBox.h"
#include "services/Shell.h"

#ifndef ZT_VERSION_TEXT
// Used only when the build does not define the version itself.
#define ZT_VERSION_TEXT "0.1.0"
#endif

namespace {

constexpr char16_t kLinkFont[] = u"微软雅黑, 12, 0, 0, 0, 0, 0";
constexpr int32_t kBannerWhite = 0xFFFFFF;
constexpr int32_t kOrange = 0xFF8800;
constexpr int32_t kViolet = 0x8050FF;
constexpr char16_t kHomeTip[] = u"进入软件主页可以查看最新版本";
constexpr char16_t kHelpTip[] = u"显示有关软件的使用说明";
constexpr char16_t kSupportTip[] = u"使用QQ联系客服";
constexpr char16_t kNewsTip[] = u"最新推荐包括官方新出软件、升级记录等信息。";
constexpr char16_t kVersionPlaceholder[] = u"[版本名称]";

// Cuts the fraction off instead of rounding: 91 at a factor of 1.25 is 113.75 and gives 113.
int32_t ScaledBy(int32_t value, double f) {
    return int32_t(value * f);
}

}  // namespace

const Text kProjectAddress;

// Read at the moment the help link or its icon is clicked, so text assigned to it earlier at run
// time is what appears.
Text UsageHelpText =
    u"本软件是一款一键式文章排版软件，用于批量排版 html 和 txt 文章。\r\n"
    u"\r\n"
    u"把常用的处理步骤组成一个功能组，先在预览原文上试一试，满意后再对整个文件夹批量处理；"
    u"处理速度快，支持各种特殊字符和各种语言的文本，读入和保存时可以分别选择编码。\r\n"
    u"\r\n"
    u"【快速导出】把当前功能组保存到程序目录下的文件夹“排版方案”中，【快速导入】从这个文件夹中选择方案载入。\r\n"
    u"【导出】和【导入】则可以把功能组保存为任意位置的 ini 文件，或从中读入，便于分享和备份。\r\n"
    u"\r\n"
    u"本软件支持：\r\n"
    u"1、窗口最大化时界面布局会自动适应。\r\n"
    u"2、右击【复制】按钮再粘贴，可以复用功能；被复用的功能会以颜色标出。\r\n"
    u"3、【预览】旁边的单步预览按钮只运行到当前点击的功能为止。\r\n"
    u"4、选择【焦点组】时只运行当前焦点所在的分组。\r\n"
    u"采集来的文章或自动生成的文章，经过功能组处理后即可直接发布。\r\n"
    u"\r\n"
    u"操作：\r\n"
    u"1、【批量处理】选择一个文件夹；按住Ctrl键点击可以选择文件；文件和文件夹也可以直接拖放到按钮上。\r\n"
    u"2、导入导出右边的按钮使用文件夹【排版方案】。\r\n"
    u"3、按住Shift点击可以选中两次点击之间的功能，按住Alt点击则取消选中。\r\n"
    u"----------------------------------------------------------------------------\r\n"
    u"本软件把十多种文本处理功能组合在一起，按可调整的顺序依次运行。\r\n"
    u"\r\n"
    u"功能组：\r\n"
    u"【替换】普通替换、正则替换以及多种替换引擎，可以批量替换文字。\r\n"
    u"【网页】清理网页代码，保留需要的标签和属性。\r\n"
    u"【词插】在文章中插入关键词。\r\n"
    u"【行插】在指定的行插入文本。\r\n"
    u"【段落】调整段落格式、段首缩进和段落标签。\r\n"
    u"【转换】简繁转换、全角半角转换、大小写转换等。\r\n"
    u"功能组可以按顺序全部运行，也可以只运行当前显示的一个功能。\r\n"
    u"【删除】删除指定的行、文字或标签。\r\n"
    u"【提取】从文章中提取需要的内容。\r\n"
    u"【去重排序】对行或段落去重、排序。\r\n"
    u"【换行标点】整理换行和标点符号。\r\n"
    u"【词替换】按词库批量替换词语。\r\n"
    u"【图片替换】替换或插入文章中的图片。\r\n"
    u"【空行】删除或保留空行。\r\n"
    u"\r\n"
    u"功能组中的功能被修改后，需要点击【修改】才会生效。\r\n"
    u"\r\n"
    u"功能组操作：左击【添加】到所有功能后面，右击【添加】到选定功能后面；左击【删除】选定功能";

Text ProgramVersionText() {
    return ToText(ZT_VERSION_TEXT);
}

void SetBannerLinkText(HyperlinkBox& link, const Text& text) {
    link.SetCaption(text);
    // The link's present hover colour is passed back in, so a caller's choice of it survives.
    link.SetColours(0xFF0090, 0xFF0090, link.HoverColour);
    link.SetBackColour(kBannerWhite);
    link.ControlSetFont(kLinkFont);
}

// Can be called before or after the button has a window. The raw image is kept in SourceNormal,
// from which OnCreated decodes the picture when the slot's button is created later.
void SetBannerIconButton(rg_VarnixAnNiu1& button, int32_t resourceId) {
    button.DrawingEnabled = 0;
    button.PictureHeight = 52;
    // A width set by the caller beforehand is kept; only 0 is replaced.
    if (button.PictureWidth == 0) button.PictureWidth = 52;
    button.PictureColour = 0;  // the image's own colours
    button.SourceNormal = LoadResourceData(resourceId);
    button.Margin = 0;
    button.HoverBrightness = 30;
    button.BackNormal = button.BackHover = button.BackPressed = button.BackDisabled = kBannerWhite;
    button.BorderNormal = button.BorderHover = button.BorderPressed = button.BorderDisabled = kBannerWhite;
    button.DrawingEnabled = 1;
    // With no window yet, decoding is left to OnCreated.
    if (button.HasWindow()) button.SetImageFromData(button.SourceNormal, button.PictureNormal, false);
}

// Does nothing for a null window, and leaves a title without the placeholder alone, so repeated
// calls have no further effect once it is replaced.
void ReplaceVersionPlaceholder(QWidget* window) {
    if (!window) return;
    Text title = TextFromQString(window->windowTitle());
    if (title.find(kVersionPlaceholder) == Text::npos) return;
    TextReplace(title, kVersionPlaceholder, ProgramVersionText());
    window->setWindowTitle(ToQString(title));
}

// Slots start hidden and 96 units wide. The 20 image ids are four pictures times five DPI steps,
// numbered in sequence from 547.
rg_VarnixPinPaiHengFuLei1::rg_VarnixPinPaiHengFuLei1() {
    toolSlotWidths.fill(96);
    toolSlotShown.fill(0);
    for (int32_t i = 0; i < 20; ++i) imageIds[size_t(i)] = 547 + i;
    SelectImagesForDpi();
}

// The bound handlers capture this, so the bindings are detached here, while the member controls
// still exist.
rg_VarnixPinPaiHengFuLei1::~rg_VarnixPinPaiHengFuLei1() {
    events_.Detach();
}

int32_t rg_VarnixPinPaiHengFuLei1::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}

int32_t rg_VarnixPinPaiHengFuLei1::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}

// A factor between two steps takes the higher one: 1.25 gives 1, 1.3 gives 2, and anything above
// 1.75 gives 4.
int32_t rg_VarnixPinPaiHengFuLei1::DpiImageStep(double f) {
    if (f <= 1.0) return 0;
    if (f <= 1.25) return 1;
    if (f <= 1.5) return 2;
    if (f <= 1.75) return 3;
    return 4;
}

void rg_VarnixPinPaiHengFuLei1::SelectImagesForDpi() {
    const size_t step = size_t(DpiImageStep(DpiFactor()));
    // This order must match the groups of five in imageIds and the slots of shownImageIds_. For
    // the home icon (i = 2) at step 1 the index is 5 * 2 + 1 = 11, which by default is resource
    // 558.
    rg_VarnixAnNiu1* const buttons[] = {&logoButton, &helpIconButton, &homeIconButton, &supportIconButton};
    for (size_t i = 0; i < 4; ++i) {
        const int32_t id = imageIds[5 * i + step];
        // The banner selects at construction and again when it is built: a picture already decoded
        // from that resource is kept.
        if (id == shownImageIds_[i] && !buttons[i]->PictureNormal.isNull()) continue;
        buttons[i]->SetImageFromResource(id);
        shownImageIds_[i] = id;
    }
}

// Stores the target in the link and in homeLinkTarget in both cases. BuildControls gives the link
// a default target only when it has none, so one set here before building is kept.
void rg_VarnixPinPaiHengFuLei1::SetHomePageLink(const Text& target) {
    const bool shown = target != u"-1";
    homeLink.ControlSetVisible(shown);
    homeIconButton.ControlSetVisible(shown);
    homeLink.SetTarget(target, true);
    homeLinkTarget = target;
}

// Covers the banner's own events and the fixed controls. The tool slots are bound in OnCreated,
// where they are created.
void rg_VarnixPinPaiHengFuLei1::BindEvents() {
    Created.Bind(events_, [this](LayoutContainer&) { return OnCreated(); });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) { return OnResize(); });
    for (HyperlinkBox* link : {&homeLink, &helpLink, &supportLink, &newsLink})
        link->LeftDown.Bind(events_, [this](Control& sender, int32_t, int32_t, int32_t) { return OnLinkMouseDown(sender); });
    for (rg_VarnixAnNiu1* b : {&logoButton, &homeIconButton, &supportIconButton, &helpIconButton, &newsIconButton})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return OnButtonClick(sender); });
}

void rg_VarnixPinPaiHengFuLei1::BuildControls() {
    // Binding comes first, so the handlers are in place before any child control is created.
    BindEvents();
    if (QWidget* w = Window()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, Qt::white);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    // Takes design units and scales them for the current DPI. The id is the second argument here
    // but the last one of ControlCreate.
    auto place = [&](Control& c, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
        c.ControlCreate(*this, ScaleDesignValue(x), ScaleDesignValue(y), ScaleDesignValue(width),
                        ScaleDesignValue(height), id);
    };
    auto link = [&](HyperlinkBox& l, int32_t id, const Text& caption, bool url, int32_t colour, int32_t hover,
                    int32_t x, const Text& tip) {
        l.SetCaption(caption);
        // A target the link already has is left alone. The help link passes url as false and gets
        // none, since OnLinkMouseDown answers it.
        if (url && l.Target.empty()) l.SetTarget(kProjectAddress, true);
        l.UrlLink = url ? 1 : 0;
        l.SetColours(colour, colour, hover);
        l.SetBackColour(kBannerWhite);
        l.ControlSetFont(kLinkFont);
        l.ControlSetTooltip(tip);
        place(l, id, x, 66, 96, 22);
    };
    auto picture = [&](rg_VarnixAnNiu1& b, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const Text& tip) {
        b.Margin = 0;
        b.BackNormal = b.BackHover = b.BackPressed = kBannerWhite;
        b.BorderNormal = b.BorderHover = b.BorderPressed = kBannerWhite;
        b.HoverBrightness = 30;
        b.SetToolTip(tip);
        place(b, id, x, y, w, h);
        // The cursor belongs to the widget, which is there only after place has created the
        // control.
        if (QWidget* bw = b.Window()) bw->setCursor(Qt::PointingHandCursor);
    };
    link(homeLink, 101, u"软件主页", true, kOrange, kViolet, 212, kHomeTip);
    link(helpLink, 102, u"疑点说明", false, 0x00A800, 0xFF2FA7, 9, kHelpTip);
    link(supportLink, 103, u"联系客服", true, kOrange, kViolet, 112, kSupportTip);
    SelectImagesForDpi();
    picture(logoButton, 106, 467, 8, 210, 70, u"点击进入官网首页");
    picture(homeIconButton, 107, 212, 1, 96, 64, kHomeTip);
    picture(supportIconButton, 108, 112, 1, 96, 64, kSupportTip);
    picture(helpIconButton, 109, 9, 1, 96, 64, kHelpTip);
    separatorLine.LabelSetColours(0xA0A0A0, kBannerWhite);
    // The width is provisional: OnResize stretches the line to the client width.
    place(separatorLine, 110, 0, 90, 1677, 2);
    if (QWidget* line = separatorLine.Window()) {
        if (auto* frame = qobject_cast<QFrame*>(line)) frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    }
    link(newsLink, 112, u"最新推荐", true, kOrange, kViolet, 314, kNewsTip);
    newsIconButton.PictureWidth = newsIconButton.PictureHeight = 55;
    newsIconButton.PictureColour = 0;
    // The news picture comes from a single resource at every DPI step, so it has no part in
    // SelectImagesForDpi. It is decoded below, once the button has been created.
    newsIconButton.SourceNormal = LoadResourceData(546);
    picture(newsIconButton, 113, 314, 1, 96, 64, kNewsTip);
    newsIconButton.SetImageFromData(newsIconButton.SourceNormal, newsIconButton.PictureNormal, false);
}

// Runs after BuildControls, whose helpLink supplies the top position for the slot captions.
// Without a window nothing is done.
int rg_VarnixPinPaiHengFuLei1::OnCreated() {
    QWidget* w = Window();
    if (!w) return 0;
    ReplaceVersionPlaceholder(w->window());
    // Factors below 1 count as 1, so the slots are never made smaller than their design size.
    const double f = std::max(1.0, DpiFactor());
    separatorLine.ControlMove(kKeepPosition, ScaledBy(91, f));
    int32_t sum = 0;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (toolSlotShown[size_t(i)] != 1) continue;
        const int32_t width = ScaledBy(toolSlotWidths[size_t(i)], f);
        sum += width;
        // Slots are stacked from the right edge inwards, slot 0 outermost. With a client width of
        // 1086, a factor of 1 and widths of 96, slot 0 starts at 1086 - 10 - 96 = 980 and slot 1
        // at 884. OnResize repeats this formula, so change both together.
        const int32_t left = ControlClientWidth() - ScaledBy(10, f) - sum;
        rg_VarnixAnNiu1& button = toolButtons[size_t(i)];
        // The slots share one id, which is why the click handlers compare addresses. The sizes are
        // already scaled by f.
        button.ControlCreate(*this, left, 1, width, ScaledBy(64, f), 0xFFFF);
        button.ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return OnButtonClick(sender); });
        if (!button.SourceNormal.empty()) button.SetImageFromData(button.SourceNormal, button.PictureNormal, false);
        if (QWidget* bw = button.Window()) bw->setCursor(Qt::PointingHandCursor);
        HyperlinkBox& link = toolLinks[size_t(i)];
        link.ControlCreate(*this, left, helpLink.ControlGetTop(), width, ScaledBy(22, f), 0xFFFF);
        if (auto* lw = qobject_cast<QLabel*>(link.Window())) lw->setAlignment(Qt::AlignCenter);
        link.LeftDown.Bind(events_, [this](Control& sender, int32_t, int32_t, int32_t) { return OnLinkMouseDown(sender); });
    }
    return 0;
}

int rg_VarnixPinPaiHengFuLei1::OnResize() {
    const double f = std::max(1.0, DpiFactor());
    separatorLine.ControlMove(kKeepPosition, kKeepPosition, ControlClientWidth(), -1);
    // The tool slots keep their distance from the right edge, so a window narrower than the banner's
    // design (a high factor on a small screen) still shows all of them.
    int32_t sum = 0;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // Asks for the window and not for toolSlotShown, so changing a flag after creation neither
        // moves nor leaves out a slot.
        if (!toolButtons[size_t(i)].HasWindow()) continue;
        sum += ScaledBy(toolSlotWidths[size_t(i)], f);
        const int32_t left = ControlClientWidth() - ScaledBy(10, f) - sum;
        toolButtons[size_t(i)].ControlMove(left, kKeepPosition);
        toolLinks[size_t(i)].ControlMove(left, kKeepPosition);
    }
    // The line's top plus its 2 pixels: at a factor of 1.5 this is 136 + 2 = 138. Moving only when
    // the height differs keeps a resize caused by this very move from asking for another.
    const int32_t height = 2 + ScaledBy(91, f);
    if (ControlGetHeight() != height) ControlMove(kKeepPosition, kKeepPosition, -1, height);
    return 0;
}

// The home, support and news icons open the target of the link beneath them, read at click time,
// and do nothing if it is empty. A sender that matches no control is ignored.
int rg_VarnixPinPaiHengFuLei1::OnButtonClick(rg_VarnixAnNiu1& sender) {
    if (&sender == &logoButton) {
        if (!kProjectAddress.empty()) OpenInShell(kProjectAddress);
    } else if (&sender == &homeIconButton || &sender == &supportIconButton || &sender == &newsIconButton) {
        const HyperlinkBox& link = &sender == &homeIconButton ? homeLink : &sender == &supportIconButton ? supportLink : newsLink;
        if (!link.Target.empty()) OpenInShell(link.Target);
    } else if (&sender == &helpIconButton) {
        // Passing the link as sender makes the icon show the same notes as its caption.
        OnLinkMouseDown(helpLink);
    } else {
        for (int32_t i = 0; i < kSlotCount; ++i)
            if (&sender == &toolButtons[size_t(i)]) RaiseToolChosen(i);
    }
    return 0;
}

// Acts on the help link and the tool captions. The home, support and news links are bound to it
// too, but match neither case and just return 0.
int rg_VarnixPinPaiHengFuLei1::OnLinkMouseDown(Control& sender) {
    if (&sender == &helpLink) {
        RunInputBox(UsageHelpText, Text(), u"疑点说明", nullptr, 0, Text(), Text(), Text(), Window());
        return 0;
    }
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (&sender == &toolLinks[size_t(i)]) RaiseToolChosen(i);
    return 0;
}
