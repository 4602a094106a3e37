// What the edit box tests share: a shown window holding one edit box.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "base/ui/LayoutContainer.h"

template <class Box>
struct EditorHost {
    EditorHost() {
        form.FormSetBorderStyle(kBorderNone);
        form.FormCreate(nullptr, 0, 0, 420, 320);
        box.ControlCreate(form, 0, 0, 400, 300, 101);
        form.Window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.Window()));
    }
    Form form;
    Box box;
};
