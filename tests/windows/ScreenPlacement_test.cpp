#include "base/ui/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "base/core/PlatformHooks.h"
#include "base/ui/DesktopHooks.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/QtText.h"
#include "support/EventWait.h"

namespace {

const QRect kArea(0, 0, 1600, 960);

TEST(ScreenPlacement, FitInAreaTable) {
    const struct {
        QRect window, expected;
    } cases[] = {
        {QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},     // inside: unchanged
        {QRect(0, 0, 1698, 900), QRect(0, 0, 1600, 900)},         // too wide: shrunk
        {QRect(1200, 800, 800, 600), QRect(800, 360, 800, 600)},  // sticks out right and below: moved
        {QRect(-300, -40, 800, 600), QRect(0, 0, 800, 600)},      // sticks out left and above: moved
        {QRect(500, 500, 2000, 2000), QRect(0, 0, 1600, 960)},    // larger both ways: the whole area
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitInArea(c.window, kArea), c.expected) << c.window.x() << "," << c.window.y();
    const QRect offset(1600, 0, 1280, 1024);  // a second screen to the right
    EXPECT_EQ(FitInArea(QRect(1500, 100, 800, 600), offset), QRect(1600, 100, 800, 600));
    EXPECT_EQ(FitInArea(QRect(5, 5, 9000, 9000), QRect()), QRect(5, 5, 9000, 9000)) << "no area: unchanged";
}

// At every scale a window fitted to the available area lies on the screen: Qt rounds the area's
// logical size to the nearest pixel, at 1.5 past the screen's last device pixel (1600 x 1000 pixels
// gave 1067 x 667, a window fitted to it 1001 pixels high). At most a logical pixel is lost.
TEST(ScreenPlacement, TheAvailableAreaLiesOnTheScreensPixelsAtEveryScale) {
    const QSize device(1600, 1000);
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
        const QRect logical(0, 0, qRound(device.width() / ratio), qRound(device.height() / ratio));
        const QRect area = WholePixelArea(logical, ratio);
        EXPECT_LE((area.x() + area.width()) * ratio, device.width()) << ratio;
        EXPECT_LE((area.y() + area.height()) * ratio, device.height()) << ratio;
        EXPECT_GE(area.width(), logical.width() - 1) << ratio;
        EXPECT_GE(area.height(), logical.height() - 1) << ratio;
        if (ratio == qRound(ratio)) {
            EXPECT_EQ(area, logical) << ratio;
        }
    }
}

TEST(ScreenPlacement, CentredOverTheOwnerAndClamped) {
    // Centred over an owner in the middle of the screen.
    EXPECT_EQ(CentredOver(QRect(100, 100, 1400, 800), QSize(843, 909), kArea), QRect(378, 46, 843, 909));
    EXPECT_EQ(CentredOver(QRect(200, 200, 1000, 600), QSize(400, 300), kArea), QRect(500, 350, 400, 300));
    // An owner near the right edge: the window stays on the screen.
    EXPECT_EQ(CentredOver(QRect(1400, 700, 400, 300), QSize(600, 400), kArea), QRect(1000, 560, 600, 400));
}

// A panel of 300 x 170 beside a button 400 x 50 inside an area of 800 x 400.
TEST(ScreenPlacement, APanelGoesBesideItsAnchorWithinTheArea) {
    const QRect area(0, 0, 800, 400);
    const QSize panel(300, 170);
    const struct {
        const char* where;
        QRect anchor, area, expected;
    } cases[] = {
        {"room below: below, right edges level", QRect(300, 100, 400, 50), area, QRect(400, 150, 300, 170)},
        {"no room below: above", QRect(300, 300, 400, 50), area, QRect(400, 130, 300, 170)},
        {"moved across into the area", QRect(-200, 100, 400, 50), area, QRect(0, 150, 300, 170)},
        {"neither below nor above: to the right", QRect(10, 150, 400, 50), QRect(0, 0, 800, 300),
         QRect(410, 130, 300, 170)},
        {"nor right: to the left", QRect(390, 150, 400, 50), QRect(0, 0, 800, 300), QRect(90, 130, 300, 170)},
        {"taller than the area: cut, beside", QRect(10, 40, 400, 50), QRect(0, 0, 800, 120), QRect(410, 0, 300, 120)},
        {"fits nowhere: over the anchor, inside", QRect(100, 40, 500, 50), QRect(0, 0, 700, 120),
         QRect(300, 0, 300, 120)},
        {"no area: below", QRect(300, 300, 400, 50), QRect(), QRect(400, 350, 300, 170)},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceBesideAnchor(c.anchor, panel, c.area), c.expected) << c.where;
}

// The program's file dialog (the summary's 保存列表…) with fonts so large that Qt's own size for it,
// and the least size its layout asks, exceed the screen: it opens inside the screen's free area, with
// its buttons inside it.
TEST(ScreenPlacement, TheFileDialogFitsTheScreenWhateverItsFonts) {
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPixelSize(120);
    QApplication::setFont(large);
    QWidget owner;
    owner.setGeometry(AvailableScreenArea(nullptr).adjusted(20, 20, -20, -20));
    owner.show();
    bool seen = false, tooLarge = false;
    QTimer::singleShot(100, &owner, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        const QRect area = AvailableScreenArea(dialog);
        tooLarge = !area.contains(QRect(area.topLeft(), dialog->sizeHint()));
        EXPECT_TRUE(area.contains(dialog->frameGeometry()))
            << dialog->width() << " x " << dialog->height() << " in " << area.width() << " x " << area.height();
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->isVisibleTo(dialog)) {
                EXPECT_TRUE(dialog->rect().contains(QRect(b->mapTo(dialog, QPoint(0, 0)), b->size())))
                    << ToUtf8(TextFromQString(b->text()));
            }
        }
        dialog->reject();
    });
    QTimer::singleShot(kEventWaitMs, &owner, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    FileDialogRequest request;
    request.owner = &owner;
    request.title = u"保存列表";
    request.initialPath = u"列表.txt";
    request.filter = u"文本文件|*.txt|全部文件|*.*";
    request.save = true;
    Text chosen;
    EXPECT_FALSE(RunQtFileDialog(request, chosen));
    QApplication::setFont(font);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(tooLarge) << "the fonts do not make the dialog larger than the screen";
}

// A fixed-size form larger than the screen is shrunk and moved inside the available area when shown,
// and stays fixed.
TEST(ScreenPlacement, FormShowKeepsAFixedWindowInsideTheScreen) {
    Form form;
    form.FormSetBorderStyle(kBorderFixedDialog);
    const QRect area = AvailableScreenArea(nullptr);
    ASSERT_FALSE(area.isEmpty());
    ASSERT_TRUE(
        form.FormCreate(nullptr, area.left() + 40, area.top() + 30, area.width() + 98, area.height() / 2));
    form.FormShow();
    QWidget* w = form.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(area.contains(w->frameGeometry()))
        << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
        << w->frameGeometry().height() << " in " << area.width() << "x" << area.height();
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->height(), area.height() / 2);
    form.FormClose();
}

}  // namespace
