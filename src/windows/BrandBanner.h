// rg_VarnixPinPaiHengFuLei1: the strip across the top of the main window. On its left four picture
// buttons with link captions (usage help, support, home page, news) and the logo; on its right up to
// four tool slots (a picture button over a link caption) through which the main window opens its tool
// windows. A 2-pixel line closes it at the bottom. When created it fills the program's version into
// the main window's caption.
#pragma once

#include <array>
#include <cstdint>

#include "base/ui/LayoutContainer.h"
#include "base/ui/StandardControls.h"
#include "controls/Button.h"
#include "controls/HyperlinkBox.h"

// The usage notes that "疑点说明" shows.
extern Text UsageHelpText;
// The project's one web address (home, news and support links, logo); empty: none, and the home
// link is hidden.
extern const Text kProjectAddress;
// The program's version as the build gives it.
Text ProgramVersionText();

class rg_VarnixPinPaiHengFuLei1 : public IdentityObject<rg_VarnixPinPaiHengFuLei1, LayoutContainer> {
  public:
    static constexpr int32_t kDesignWidth = 1086;
    static constexpr int32_t kDesignHeight = 91;
    static constexpr int32_t kSlotCount = 4;

    rg_VarnixPinPaiHengFuLei1();
    ~rg_VarnixPinPaiHengFuLei1() override;

    HyperlinkBox homeLink;                 // 101 "软件主页"
    HyperlinkBox helpLink;                 // 102 "疑点说明"
    HyperlinkBox supportLink;              // 103
    rg_VarnixAnNiu1 logoButton;            // 106
    rg_VarnixAnNiu1 homeIconButton;        // 107
    rg_VarnixAnNiu1 supportIconButton;     // 108
    rg_VarnixAnNiu1 helpIconButton;        // 109
    Label separatorLine;                   // 110
    HyperlinkBox newsLink;                 // 112 "最新推荐"
    rg_VarnixAnNiu1 newsIconButton;        // 113
    std::array<int32_t, 20> imageIds{};    // 547-566: logo, help, home, support icons by DPI step
    Text homeLinkTarget;
    std::array<int32_t, kSlotCount> toolSlotWidths{};  // design units
    std::array<rg_VarnixAnNiu1, kSlotCount> toolButtons;
    std::array<HyperlinkBox, kSlotCount> toolLinks;
    std::array<int32_t, kSlotCount> toolSlotShown{};   // 1: built when the banner is created

    // A tool slot was chosen (its index 0-3).
    EventBinding<rg_VarnixPinPaiHengFuLei1&, int32_t> toolChosen;

    int32_t DesignWidth() const override;
    int32_t DesignHeight() const override;
    void InitChildren() override { BuildControls(); }
    void BuildControls();
    void BindEvents() override;
    int OnCreated();
    int OnResize();
    int OnButtonClick(rg_VarnixAnNiu1& sender);
    int OnLinkMouseDown(Control& sender);
    void RaiseToolChosen(int32_t index) { toolChosen.Fire(*this, index); }

    // The DPI step 0-4 of the bitmaps (F ≤ 1, 1.25, 1.5, 1.75, above).
    static int32_t DpiImageStep(double factor);
    void SelectImagesForDpi();
    // "-1" hides the home link and its icon; any other text shows them and becomes the link's target.
    void SetHomePageLink(const Text& target);

    ZT_IDENTITY(rg_Varnix_GongNengChuangKou, rg_VarnixPinPaiHengFuLei1)

  private:
    EventTargetRef events_;
    std::array<int32_t, 4> shownImageIds_{};  // the resources the four pictures were last decoded from
};

// The caption and look of a tool slot's link.
void SetBannerLinkText(HyperlinkBox& link, const Text& text);
// The icon of a tool slot's button (an SVG raw-data resource, 52 x 52).
void SetBannerIconButton(rg_VarnixAnNiu1& button, int32_t resourceId);
// Every "[版本名称]" in the window's title becomes the program's version.
void ReplaceVersionPlaceholder(QWidget* window);
