#include "base/ui/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "base/ui/LayoutContainer.h"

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

TEST(ScreenPlacement, CentredOverTheOwnerAndClamped) {
    // Centred over an owner in the middle of the screen.
    EXPECT_EQ(CentredOver(QRect(100, 100, 1400, 800), QSize(843, 909), kArea), QRect(378, 46, 843, 909));
    EXPECT_EQ(CentredOver(QRect(200, 200, 1000, 600), QSize(400, 300), kArea), QRect(500, 350, 400, 300));
    // An owner near the right edge: the window stays on the screen.
    EXPECT_EQ(CentredOver(QRect(1400, 700, 400, 300), QSize(600, 400), kArea), QRect(1000, 560, 600, 400));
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
