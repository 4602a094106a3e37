/*
 * Keeps one page of a page table showing over a host widget and passes entries to and from pages.
 * Both ways of changing the shown type store it and then run the same layout pass, which makes the
 * page if needed, sizes it and hides the rest. Entry transfer looks up existing pages only, so it
 * does nothing for a type not yet made.
 */
#include "panels/PageHost.h"

#include "base/core/PlatformHooks.h"
#include "panels/ImageReplacePage.h"

namespace {

// Off the UI thread Page() is avoided because it would construct a missing page there. The cast
// relies on MakeSettingsPage making this class for kImageReplaceType.
rg_TuPianTiHuanMianBanLei* ImagePage(PageTable& pages) {
    PageFrame* page = IsUiThread() ? pages.Page(kImageReplaceType) : pages.ExistingPage(kImageReplaceType);
    return static_cast<rg_TuPianTiHuanMianBanLei*>(page);
}

}  // namespace

PageTableHost::PageTableHost(QWidget* area) : area_(area) {}

void PageTableHost::SetShownFunctionType(int32_t type) {
    shown_ = type;
    LayOutPages();
}

void PageTableHost::ShowPage(int32_t type) {
    if (!PageTable::IsPageType(type)) return;
    shown_ = type;
    LayOutPages();
}

void PageTableHost::LayOutPages() {
    if (!area_) return;
    // A stored type outside the page range creates nothing, and the loop then shows no page.
    if (PageTable::IsPageType(shown_)) pages_.EnsureCreated(shown_, area_);
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        PageFrame* page = pages_.ExistingPage(t);
        if (!page || !page->HasWindow()) continue;
        if (t == shown_) {
            page->ControlMove(0, 0, area_->width(), area_->height());
            page->ControlSetVisible(true);
        } else {
            page->ControlSetVisible(false);
        }
    }
}

void PageTableHost::ReadPage(int32_t type, rg_PaiBanGongNeng& entry) {
    if (PageFrame* page = pages_.ExistingPage(type)) page->ReadEntry(entry);
}

void PageTableHost::WritePage(int32_t type, const rg_PaiBanGongNeng& entry) {
    if (PageFrame* page = pages_.ExistingPage(type)) page->LoadEntry(entry);
}

rg_VarnixWangYeFangWenLei* PageTableHost::ImageCheckWebAccess() {
    rg_TuPianTiHuanMianBanLei* page = ImagePage(pages_);
    return page ? &page->WebAccess : nullptr;
}

ImageCheckStatus* PageTableHost::ImageCheckStatusLabel() {
    rg_TuPianTiHuanMianBanLei* page = ImagePage(pages_);
    return page ? &page->ImageCheckStatusLabel() : nullptr;
}
