// Whether every control a window shows can be reached with the mouse: the pointer at the centre of
// each shown control finds that control (or a part of it), not a neighbour that lies over it.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/Control.h"
#include "support/ScopedDpi.h"

// The widget the pointer finds at p (in parent's coordinates) below parent, as the toolkit looks for it
// (topmost child first, hidden and mouse-transparent ones skipped), but without limiting the search to
// the parent's own size: a test screen smaller than a window must not hide the window's layout.
inline QWidget* WidgetUnderPointer(QWidget* parent, const QPoint& p) {
    const QObjectList& kids = parent->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* c = qobject_cast<QWidget*>(*it);
        if (!c || c->isWindow() || c->isHidden() || c->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
        const QPoint q = p - c->pos();
        if (!c->rect().contains(q) || (!c->mask().isEmpty() && !c->mask().contains(q))) continue;
        QWidget* deeper = WidgetUnderPointer(c, q);
        return deeper ? deeper : c;
    }
    return nullptr;
}

// Checks every shown control placed in `top` or in one of the `panels` inside it (its direct children
// that are controls: the pieces inside a control are its own business) and names each
// covered one in a failure: where it is, its id and what lies over its centre. The pointer is tried
// on `top`, so a control covered by anything of the window counts. Hidden controls and controls of
// no size are left out.
inline void ExpectEveryControlReachable(QWidget* top, const std::vector<QWidget*>& panels, const std::string& where) {
    ASSERT_NE(top, nullptr) << where;
    int checked = 0;
    std::vector<QWidget*> containers = {top};
    for (QWidget* p : panels)
        if (p && p->isVisibleTo(top)) containers.push_back(p);
    for (QWidget* container : containers) {
        for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!IsControlWindow(w) || !w->isVisibleTo(top) || w->isWindow() || w->width() <= 0 || w->height() <= 0 ||
                w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            ++checked;
            const QPoint centre = w->mapTo(top, w->rect().center());
            QWidget* found = WidgetUnderPointer(top, centre);
            if (found == w || w->isAncestorOf(found)) continue;
            const QPoint at = w->mapTo(top, QPoint(0, 0));
            ADD_FAILURE() << where << ": the control " << w->property("zt_control_id").toInt() << " ("
                          << w->metaObject()->className() << " at " << at.x() << ", " << at.y() << ", " << w->width()
                          << " x " << w->height() << ") is covered at its centre by "
                          << (found ? found->metaObject()->className() : "nothing") << " "
                          << (found ? found->property("zt_control_id").toInt() : 0);
        }
    }
    EXPECT_GT(checked, 0) << where << ": no shown control";
}

// One window of a reach table: its name, and how to open it at the DPI factor in force. `run` opens
// the window, calls `inspect` with the window and its panels while it is open (inside its loop for a
// modal one), and closes it.
using ReachInspect = std::function<void(QWidget* top, const std::vector<QWidget*>& panels)>;
struct ReachCase {
    std::string name;
    std::function<void(const ReachInspect& inspect)> run;
};

// Opens every window of the table at each DPI factor in turn (1, 1.25 and 1.5 unless told) and
// checks that every shown control of it is reachable.
inline void ExpectReachableInEveryCase(const std::vector<ReachCase>& cases,
                                       std::initializer_list<double> factors = {1.0, 1.25, 1.5}) {
    for (double factor : factors) {
        ScopedDpiFactor dpi(factor);
        for (const ReachCase& c : cases) {
            char at[32];
            std::snprintf(at, sizeof at, " at factor %g", factor);
            const std::string where = c.name + at;
            bool inspected = false;
            c.run([&](QWidget* top, const std::vector<QWidget*>& panels) {
                inspected = true;
                ExpectEveryControlReachable(top, panels, where);
            });
            EXPECT_TRUE(inspected) << where << ": the window was never inspected";
        }
    }
}
