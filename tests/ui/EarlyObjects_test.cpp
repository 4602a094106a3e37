// Objects of the window layer may be globals that exist before the application object: their
// constructors make no widget, timer or pixmap. These are built during static initialisation, before
// main() creates the application; a widget made then would stop the program at once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/ui/LayoutContainer.h"
#include "base/ui/Menu.h"
#include "base/ui/PaintBox.h"
#include "base/ui/Pictures.h"
#include "base/ui/StandardControls.h"
#include "controls/PictureGroup.h"

namespace {

struct EarlyObjects {
    bool applicationExisted = QCoreApplication::instance() != nullptr;
    Form form;
    LayoutContainer container;
    PaintBox box;
    EditBox edit;
    Label label;
    PictureBox picture;
    Timer timer;
    Menu menu{u"1\n0\n顶级菜单\n顶级菜单\n1\n\n\n0\n0\n0\n0\n0\n1\n关闭\n关闭\n2\n\n\n0\n0\n0\n0\n0"};
    rg_VarnixTuPianZu pictures;
    Bitmap bitmap{QImage(4, 4, QImage::Format_ARGB32)};
};
EarlyObjects g_early;

TEST(EarlyObjects, ExistBeforeTheApplicationAndWorkAfterIt) {
    EXPECT_FALSE(g_early.applicationExisted);
    EXPECT_FALSE(g_early.form.HasWindow());
    EXPECT_FALSE(g_early.box.HasWindow());
    EXPECT_EQ(g_early.timer.TimerInterval(), 0);

    // Now that the application runs they make their widgets on demand, and let them go again before
    // the application ends.
    ASSERT_TRUE(g_early.form.FormCreate(nullptr, 0, 0, 100, 80));
    ASSERT_TRUE(g_early.box.ControlCreate(g_early.form, 0, 0, 20, 20, 101));
    g_early.box.CanvasDrawBitmap(g_early.bitmap.image, 0, 0);
    EXPECT_NE(g_early.menu.MenuFirstPopup(), nullptr);
    g_early.form.ControlDestroy();
    EXPECT_FALSE(g_early.box.HasWindow());
    g_early.menu.MenuRelease();
}

}  // namespace
