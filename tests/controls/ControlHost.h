// What the tests of the custom-drawn controls share: a shown window to put a control in (offscreen),
// the icon cache kept in a temporary program folder, a fake cursor and mouse buttons, mouse events
// and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "base/core/Files.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Canvas.h"
#include "base/ui/LayoutContainer.h"
#include "controls/IconCache.h"
#include "support/TempFolder.h"

// A top-level window; Show shows it and waits until it is on the (offscreen) screen, so that the
// controls in it have had their resize and shown events.
class ControlHost {
  public:
    ControlHost(int32_t width = 400, int32_t height = 300) {
        form_.FormSetBorderStyle(kBorderNone);
        form_.FormCreate(nullptr, 0, 0, width, height);
    }
    Form& form() { return form_; }
    QWidget* window() { return form_.Window(); }
    // Creates control at x, y with width x height and shows the window.
    template <class C>
    bool Add(C& control, int32_t x, int32_t y, int32_t width, int32_t height) {
        if (!control.ControlCreate(form_, x, y, width, height, nextId_++)) return false;
        return Show();
    }
    bool Show() {
        form_.Window()->show();
        return QTest::qWaitForWindowExposed(form_.Window());
    }

  private:
    Form form_;
    int32_t nextId_ = 101;
};

// The icon cache in a temporary program folder, fresh for each test.
class IconCacheFolder {
  public:
    IconCacheFolder() {
        SetProgramFolderForTests(folder_.Join());
        ForgetIconCacheForTests();
    }
    ~IconCacheFolder() {
        ForgetIconCacheForTests();
        SetProgramFolderForTests(u"");
    }

  private:
    TempFolder folder_;
};

// A cursor and mouse buttons that the test moves and presses; the window layer's other hooks stay.
class FakePointer {
  public:
    FakePointer()
        : hooks_([this](PlatformHooks& h) {
              h.cursorPosition = [this] { return cursor; };
              h.mouseButtons = [this] { return buttons; };
          }) {}
    ScreenPoint cursor;
    int32_t buttons = 0;

  private:
    ScopedPlatformHooks hooks_;
};

// Sends a mouse event to the control's window at pos; a press holds the button, a release or a move
// holds none.
inline void SendMouse(Control& control, QEvent::Type type, Qt::MouseButton button, QPoint pos = {10, 10}) {
    QWidget* w = control.Window();
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A pixel of a picture as a colour value (0x00BBGGRR).
inline int32_t PixelColour(const QImage& image, int x, int y) {
    return ColourFromRgb(image.pixel(x, y));
}

// Whether any pixel of the rectangle has exactly the colour.
inline bool HasColour(const QImage& image, const QRect& area, int32_t colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (PixelColour(image, x, y) == colour) return true;
    return false;
}
