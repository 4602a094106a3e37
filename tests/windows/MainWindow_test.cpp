#include "windows/MainWindow.h"

#include <gtest/gtest.h>

#include <QTest>

#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"

namespace {

TEST(rg_ZhuChuangKouLei, FrameHasCaptionAndDesignSizeTimesDpi) {
    for (double factor : {1.0, 1.25, 1.5}) {
        ScopedPlatformHooks dpi([&](PlatformHooks& h) { h.dpiFactor = factor; });
        rg_ZhuChuangKouLei window;
        EXPECT_TRUE(window.isWindow());
        EXPECT_EQ(window.windowTitle().toStdU16String(), rg_ZhuChuangKouLei::InitialCaption());
        EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Varnix·Zeltrac v")));
        EXPECT_EQ(window.size(), QSize(int(1280 * factor + 0.5), int(720 * factor + 0.5))) << factor;
        EXPECT_EQ(window.DesignWidth(), window.width());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
}

TEST(rg_ZhuChuangKouLei, EventsBoundToAClosedWindowAreDropped) {
    EventBinding<> tick;
    int calls = 0;
    {
        rg_ZhuChuangKouLei window;
        tick.Bind(window.EventTarget(), [&] { return ++calls; });
        EXPECT_EQ(tick.Fire(), 1);
    }
    EXPECT_EQ(tick.Fire(), 0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
