/*
 * Makes settings pages on demand and owns them, one slot for each type. A page passes through two
 * stages: the object, made on first request, and its window, made separately once a parent widget
 * is given. Lookups that must not create anything use the const methods, which yield null or false
 * for a missing page. Reload requests from the pages are forwarded to one shared handler together
 * with the page's type.
 */
#include "panels/BlankLinesPage.h"
#include "panels/ConversionPage.h"
#include "panels/DedupeSortPage.h"
#include "panels/DeletePage.h"
#include "panels/ExtractPage.h"
#include "panels/EmptyPage.h"
#include "panels/ImageReplacePage.h"
#include "panels/KeywordInsertPage.h"
#include "panels/LineBreakPunctPage.h"
#include "panels/LineInsertPage.h"
#include "panels/ParagraphPage.h"
#include "panels/PageFrame.h"
#include "panels/PositionInsertPage.h"
#include "panels/ReplacePage.h"
#include "panels/WebPagePage.h"
#include "panels/WordListPage.h"

std::unique_ptr<PageFrame> MakeSettingsPage(int32_t type) {
    switch (type) {
        case kNoneType:
            return std::make_unique<rg_MoMianBanLei>();
        case kReplaceType:
            return std::make_unique<rg_TiHuanMianBanLei>();
        case kLineInsertType: return std::make_unique<rg_HangChaMianBanLei>();
        case kParagraphType: return std::make_unique<rg_DuanLaMianBanLei>();
        case kConversionType: return std::make_unique<rg_ZhuaiHuanMianBanLei>();
        case kDeleteType: return std::make_unique<rg_ShanChuMianBanLei>();
        case kExtractType: return std::make_unique<rg_DiQuMianBanLei>();
        case kDedupeSortType: return std::make_unique<rg_QuChongPaiXuMianBanLei>();
        case kWebPageType: return std::make_unique<rg_WangYeMianBanLei>();
        case kKeywordInsertType: return std::make_unique<rg_CiChaMianBanLei>();
        case kPositionInsertType: return std::make_unique<rg_WeiChaMianBanLei>();
        case kBlankLineType:
            return std::make_unique<rg_KongHangMianBanLei>();
        case kLineBreakPunctType: return std::make_unique<rg_HuanHangBiaoDianMianBanLei>();
        case kWordListReplaceType: return std::make_unique<rg_CiTiHuanMianBanLei>();
        case kImageReplaceType: return std::make_unique<rg_TuPianTiHuanMianBanLei>();
        // An unlisted type gives null, and Page() then leaves the slot empty and returns null.
        default:
            return nullptr;
    }
}

PageTable::PageTable() = default;
PageTable::~PageTable() = default;

PageFrame* PageTable::Page(int32_t type) {
    if (!IsPageType(type)) return nullptr;
    // A reference to the slot, so that the assignment below stores the new page in the table and
    // later calls return the same object.
    std::unique_ptr<PageFrame>& page = pages_[size_t(type)];
    if (!page) {
        page = MakeSettingsPage(type);
        // reload_ is consulted when the page asks, so a handler set after the page was made still
        // gets the call, and an unset one is skipped. The lambda keeps this, so the table must
        // stay where it is while its pages live.
        if (page)
            page->SetReloadHandler([this, type](PageFrame&) {
                if (reload_) reload_(type);
            });
    }
    return page.get();
}

PageFrame* PageTable::ExistingPage(int32_t type) const {
    return IsPageType(type) ? pages_[size_t(type)].get() : nullptr;
}

bool PageTable::PageExists(int32_t type) const {
    const PageFrame* page = ExistingPage(type);
    return page && page->HasWindow();
}

bool PageTable::EnsureCreated(int32_t type, QWidget* parent) {
    PageFrame* page = Page(type);
    if (!page) return false;
    // 500 x 500 is only a starting size; PageTableHost::LayOutPages fits the page to its area
    // afterwards.
    if (!page->HasWindow()) page->ControlCreate(parent, 0, 0, 500, 500, PageFrame::kPageControlId);
    return page->HasWindow();
}

void PageTable::SetReloadHandler(std::function<void(int32_t type)> handler) {
    reload_ = std::move(handler);
}
