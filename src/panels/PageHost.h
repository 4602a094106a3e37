// The page side of EngineHost over a PageTable: which type is shown, whether a page exists, showing a
// page (made on first show, filling the page area) and moving entries into pages and back. The main
// window holds one beside its tree and grid; tests use it alone with a plain widget as the page area.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "engine/EngineHost.h"
#include "panels/PageFrame.h"

class PageTableHost : public EngineHost {
  public:
    // area: the widget the pages fill (the type grid's page area).
    explicit PageTableHost(QWidget* area = nullptr);

    void SetPageArea(QWidget* area) { area_ = area; }
    PageTable& Pages() { return pages_; }

    int32_t ShownFunctionType() override { return shown_; }
    int32_t FunctionTypeCellCount() override { return kFunctionTypeCount; }
    // Stores the index as given (a caller may store one beyond the cells) and shows its page.
    void SetShownFunctionType(int32_t type) override;

    bool PageExists(int32_t type) override { return pages_.PageExists(type); }
    // A type outside 0-14 changes nothing.
    void ShowPage(int32_t type) override;
    void ReadPage(int32_t type, rg_PaiBanGongNeng& entry) override;
    void WritePage(int32_t type, const rg_PaiBanGongNeng& entry) override;
    // The image replacement page's web access object and status line (the page object is made on the
    // UI thread when needed; other threads get them only once it exists).
    rg_VarnixWangYeFangWenLei* ImageCheckWebAccess() override;
    ImageCheckStatus* ImageCheckStatusLabel() override;

  private:
    // Shows the shown type's page over the whole area (making it first) and hides the others.
    void LayOutPages();

    PageTable pages_;
    QPointer<QWidget> area_;
    int32_t shown_ = 0;
};
