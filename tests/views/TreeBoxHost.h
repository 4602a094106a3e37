// What the tree box tests share: a shown window holding a tree box, trees to fill it with, and mouse
// and key events sent to its visible canvas.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "base/ui/LayoutContainer.h"
#include "views/TreeBox.h"

class TreeHost {
  public:
    explicit TreeHost(int32_t width = 300, int32_t height = 200) {
        form.FormSetBorderStyle(kBorderNone);
        form.FormCreate(nullptr, 0, 0, width + 20, height + 20);
        box = std::make_unique<rg_VarnixShuXingKuang>();
        box->FontName = u"微软雅黑";
        box->ControlCreate(form, 0, 0, width, height, 101);
        form.Window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.Window()));
        QCoreApplication::processEvents();
    }
    rg_VarnixShuXingKuang& tree() { return *box; }

    // groups top-level nodes "组 g", each with children "项 g.c" (collapsed when asked).
    void Fill(int32_t groups, int32_t children, bool expanded = true) {
        rg_VarnixShuXingKuang& t = *box;
        t.RedrawEnabled = 0;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t n = t.InsertNode(-1, u"组 " + IntToText(g), 1, -1, 0, 0);
            for (int32_t c = 0; c < children; ++c)
                t.InsertNode(n, u"项 " + IntToText(g) + u"." + IntToText(c), 0, -1, 0, 0);
            if (children > 0) t.SetNodeTextAndStates(n, nullptr, expanded ? 3 : 1, 255, nullptr, true);
        }
        t.RedrawEnabled = 1;
        t.Redraw(-1);
    }

    // The middle of a drawn row's text, in canvas coordinates.
    QPoint RowText(int32_t row) {
        rg_VarnixShuXingKuang& t = *box;
        const int32_t x = (t.RowHitStart[size_t(row)] + t.RowHitEnd[size_t(row)]) / 2 + t.CanvasLeft;
        const int32_t y = row * (t.LastRowHeight + t.RowGap) + t.RowMargin + t.LastRowHeight / 2;
        return {x, y};
    }
    QPoint RowExpander(int32_t row) {
        rg_VarnixShuXingKuang& t = *box;
        const int32_t x = t.RowExpanderX[size_t(row)] + t.LastGlyphSize / 2 + t.CanvasLeft;
        const int32_t y = row * (t.LastRowHeight + t.RowGap) + t.RowMargin + t.LastRowHeight / 2;
        return {x, y};
    }

    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(box->VisibleCanvas.Window(), button, Qt::NoModifier, p);
    }
    void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(box->VisibleCanvas.Window(), button, Qt::NoModifier, p);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(box->VisibleCanvas.Window(), key, modifiers);
    }

    Form form;
    std::unique_ptr<rg_VarnixShuXingKuang> box;
};
