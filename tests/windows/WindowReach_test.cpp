// Every window of the program at 96, 120 and 144 dpi: the pointer at the centre of each shown control
// finds that control, so nothing a user should click lies under a neighbour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/DesktopHooks.h"
#include "base/ui/ScreenPlacement.h"
#include "controls/ColourPicker.h"
#include "controls/InputBox.h"
#include "support/ControlReach.h"
#include "support/EventWait.h"
#include "support/TempFolder.h"
#include "views/FolderBrowser.h"
#include "windows/ControlStateConfig.h"
#include "windows/KeywordCombinationWindow.h"
#include "windows/LineFilterWindow.h"
#include "windows/MainWindow.h"
#include "windows/TemplateSynthesisWindow.h"

namespace {

// A program folder of its own with the configuration loaded from it; message boxes answered.
struct ReachFixture {
    TempFolder folder;
    ScopedPlatformHooks hooks{[](PlatformHooks& h) {
        h.messageBox = [](const Text&, int32_t, const Text&, void*) { return IDOK; };
    }};
    ReachFixture() {
        SetProgramFolderForTests(folder.Join());
        ControlStateConfiguration().LoadFromFile(folder.Join("软件配置.ini"));
        ControlStateConfiguration().controlKeyCache.clear();
    }
    ~ReachFixture() { SetProgramFolderForTests(Text()); }
};

// The panels inside a tool window: the template window's keyword input panels.
std::vector<QWidget*> ToolPanels(ToolWindow&) {
    return {};
}
std::vector<QWidget*> ToolPanels(rg_GuanJianCiMoBanGeChengChuangKouLei& w) {
    std::vector<QWidget*> panels;
    for (int32_t i = 0; i < rg_GuanJianCiMoBanGeChengChuangKouLei::kGroupCount; ++i)
        if (rg_GuanJianCiBianJiKuangShuRuLei* p = w.ExistingPanel(i)) panels.push_back(p->Window());
    return panels;
}

template <class W>
ReachCase ToolWindowCase(const char* name) {
    return {name, [](const ReachInspect& inspect) {
                ReachFixture f;
                W w;
                w.OpenOrRaise();
                QApplication::processEvents();
                inspect(w.ContentArea(), ToolPanels(w));
                w.CloseWindow();
                QApplication::processEvents();
            }};
}

TEST(WindowReach, EveryShownControlOfEveryWindowIsFoundAtItsCentre) {
    const std::vector<ReachCase> cases = {
        {"main window",
         [](const ReachInspect& inspect) {
             ReachFixture f;
             rg_ZhuChuangKouLei w;
             ASSERT_TRUE(w.FormCreate(nullptr, 10, 10, w.DesignWidth(), w.DesignHeight()));
             inspect(w.ContentArea(), {w.toolStrip.Window()});
         }},
        {"banner",
         [](const ReachInspect& inspect) {
             ReachFixture f;
             rg_ZhuChuangKouLei w;
             ASSERT_TRUE(w.FormCreate(nullptr, 10, 10, w.DesignWidth(), w.DesignHeight()));
             inspect(w.bannerStrip.Window(), {});
         }},
        {"batch options panel",
         [](const ReachInspect& inspect) {
             ReachFixture f;
             rg_ZhuChuangKouLei w;
             ASSERT_TRUE(w.FormCreate(nullptr, 10, 10, w.DesignWidth(), w.DesignHeight()));
             // As the pointer on the batch button shows it, over the window's other controls.
             w.ShowBatchOptions(w.batchButton);
             inspect(w.batchOptionsPanel.Window(), {});
         }},
        ToolWindowCase<rg_GuanJianCiZuGeChuangKouLei>("keyword combination window"),
        ToolWindowCase<rg_ZhengHangGuoLuChuangKouLei>("line filter window"),
        ToolWindowCase<rg_GuanJianCiMoBanGeChengChuangKouLei>("template synthesis window"),
        {"input box with a command row",
         [](const ReachInspect& inspect) {
             Text text = u"内容";
             QObject timers;
             QTimer::singleShot(50, &timers, [&] {
                 inspect(InputBoxInstance().Window(), {});
                 InputBoxInstance().CloseWithoutResult();
             });
             QTimer::singleShot(kEventWaitMs, &timers, [] {
                 if (InputBoxInstance().HasWindow()) InputBoxInstance().CloseWithoutResult();
             });
             RunInputBox(u"内容", u"说明：", u"标题", &text, 0, u"甲\r\n乙", u"命令", Text());
         }},
        {"colour picker",
         [](const ReachInspect& inspect) {
             QWidget anchor;
             anchor.setGeometry(100, 100, 80, 24);
             rg_VarnixYanSeXuanZeChuangKouLei picker;
             QTimer poll, closer;
             QObject::connect(&poll, &QTimer::timeout, [&] {
                 if (!picker.HasWindow() || !picker.Window()->isVisible()) return;
                 poll.stop();
                 inspect(picker.Window(), {});
                 picker.Window()->close();
             });
             poll.start(5);
             closer.setSingleShot(true);
             QObject::connect(&closer, &QTimer::timeout, [&] {
                 if (picker.HasWindow()) picker.Window()->close();
             });
             closer.start(kEventWaitMs);
             picker.PickColourNear(&anchor, 0xFF);
         }},
        {"folder browser",
         [](const ReachInspect& inspect) {
             ReachFixture f;
             rg_VarnixPeiZhiLei settings;
             FolderBrowser browser(nullptr, &settings);
             QObject timers;
             QTimer::singleShot(50, &timers, [&] {
                 inspect(browser.Window.Window(), {});
                 browser.OnButtonClick(FolderBrowser::kCancel);
             });
             QTimer::singleShot(kEventWaitMs, &timers, [&] { browser.OnButtonClick(FolderBrowser::kCancel); });
             browser.ShowModal(u"选择文件夹", f.folder.Join());
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    ExpectReachableInEveryCase(cases);
}

// Every shown control inside `content` (the scrolled part of the window `top`) scrolled into view
// in turn: its left end, as the page hit test probes it, comes into the scroll area's viewport, and
// the pointer there finds the control.
void ExpectEachControlScrollsIntoReach(QWidget* top, QScrollArea* scroller, QWidget* content, const std::string& at) {
    const QRect shown(scroller->viewport()->mapTo(top, QPoint(0, 0)), scroller->viewport()->size());
    int checked = 0;
    for (QWidget* c : content->findChildren<QWidget*>()) {
        if (!IsControlWindow(c) || !c->isVisibleTo(top) || c->width() < 8 || c->height() < 8) continue;
        ++checked;
        const QPoint inContent = c->mapTo(content, QPoint(3, c->height() / 2));
        scroller->ensureVisible(inContent.x(), inContent.y(), 8, 8);
        const QPoint probe = c->mapTo(top, QPoint(3, c->height() / 2));
        ASSERT_TRUE(shown.contains(probe)) << at << ": " << c->metaObject()->className() << " at (" << c->x() << ", "
                                           << c->y() << ") cannot be scrolled into view";
        QWidget* found = top->childAt(probe);
        EXPECT_TRUE(found == c || c->isAncestorOf(found))
            << at << ": the control " << c->metaObject()->className() << " at (" << c->x() << ", " << c->y()
            << ") in " << c->parentWidget()->metaObject()->className() << " is covered by "
            << (found ? found->metaObject()->className() : "nothing");
    }
    EXPECT_GT(checked, 0) << at << ": no shown control";
    scroller->ensureVisible(0, 0);
}

// A 1600 x 1000 screen at a scale, set either way: a larger font DPI, which scales the windows up to
// what fits the screen's width; or a larger device pixel ratio, which leaves a smaller screen in
// logical pixels.
struct SmallScreen {
    double scale;
    bool pixelRatio;
    QSize Area() const { return pixelRatio ? QSize(int(1600 / scale), int(1000 / scale)) : QSize(1600, 1000); }
    double Factor() const { return pixelRatio ? 1.0 : DpiFactorForScreen(96 * scale, Area().width()); }
    std::string Name() const {
        return "at scale " + std::to_string(scale) + (pixelRatio ? " (pixel ratio)" : " (font DPI)");
    }
};
const SmallScreen kSmallScreens[] = {{1, false},   {1.25, false}, {1.5, false}, {2, false},
                                     {1.25, true}, {1.5, true},   {2, true}};
// What a window manager leaves of the screen for the client: a title bar and thin borders.
const QSize kFrame(2, 30);

// The main window made and shown at its design size, or at `room` where that is smaller.
bool ShowMainWindow(rg_ZhuChuangKouLei& w, const QSize& room) {
    if (!w.FormCreate(nullptr, 0, 0, w.DesignWidth(), w.DesignHeight())) return false;
    w.Window()->show();
    w.Window()->resize(QSize(w.DesignWidth(), w.DesignHeight()).boundedTo(room));
    QApplication::processEvents();
    return true;
}

// On a 1600 x 1000 screen at the scales 1, 1.25, 1.5 and 2, the window fits the screen's free area
// (less a frame), and every shown control of the window and of every function page can be reached:
// scrolled into view where the window is smaller than its design, the left end of each is the
// control's own.
TEST(WindowReach, EveryShownControlOfTheMainWindowIsReachableOnASmallScreen) {
    for (const SmallScreen& screen : kSmallScreens) {
        const std::string at = screen.Name();
        ScopedDpiFactor dpi(screen.Factor());
        ReachFixture f;
        rg_ZhuChuangKouLei w;
        ASSERT_TRUE(ShowMainWindow(w, screen.Area() - kFrame));
        QWidget* top = w.Window();
        QScrollArea* scroller = w.Scroller();
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->geometry(), top->rect()) << at;
        for (int32_t type = 0; type < kFunctionTypeCount; ++type) {
            w.SetShownFunctionType(type);
            QApplication::processEvents();
            ExpectEachControlScrollsIntoReach(top, scroller, w.ContentArea(), at + ", page " + std::to_string(type));
        }
    }
}

// The tool windows (designed at 1132 x 600) on the same screens: fitted into the free area (less a
// frame), fixed at that size, with scroll bars only in the directions where the window is smaller
// than its design, and every shown control reachable.
template <class W>
void ExpectToolWindowReachableOnSmallScreens(const char* name) {
    for (const SmallScreen& screen : kSmallScreens) {
        std::string at = name;
        at += ' ';
        at += screen.Name();
        ScopedDpiFactor dpi(screen.Factor());
        ReachFixture f;
        W w;
        w.OpenOrRaise();
        QWidget* top = w.Window();
        ASSERT_NE(top, nullptr) << at;
        QApplication::processEvents();
        // The test platform's screen is smaller than these: the window at its design size again,
        // then fitted into this screen's free area as on showing.
        const QSize design(w.DesignWidth(), w.DesignHeight());
        top->setFixedSize(design);
        KeepInsideArea(top, QRect(QPoint(0, 0), screen.Area() - kFrame));
        QApplication::processEvents();
        const QSize platformFrame = top->frameGeometry().size() - top->size();
        EXPECT_EQ(top->size(), design.boundedTo(screen.Area() - kFrame - platformFrame)) << at;
        QScrollArea* scroller = w.Scroller();
        ASSERT_NE(scroller, nullptr) << at;
        EXPECT_EQ(scroller->geometry(), top->rect()) << at;
        const bool across = top->width() < design.width(), down = top->height() < design.height();
        if (across) {
            EXPECT_TRUE(scroller->horizontalScrollBar()->isVisibleTo(top)) << at;
        }
        if (down) {
            EXPECT_TRUE(scroller->verticalScrollBar()->isVisibleTo(top)) << at;
        }
        if (!across && !down) {
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisibleTo(top) || scroller->verticalScrollBar()->isVisibleTo(top))
                << at << ": scroll bars on a window of its design size";
        }
        EXPECT_GE(w.ContentArea()->width(), design.width()) << at;
        EXPECT_GE(w.ContentArea()->height(), design.height()) << at;
        ExpectEachControlScrollsIntoReach(top, scroller, w.ContentArea(), at);
        w.CloseWindow();
        QApplication::processEvents();
    }
}

TEST(WindowReach, EveryShownControlOfTheToolWindowsIsReachableOnASmallScreen) {
    ExpectToolWindowReachableOnSmallScreens<rg_GuanJianCiZuGeChuangKouLei>("keyword combination window");
    ExpectToolWindowReachableOnSmallScreens<rg_ZhengHangGuoLuChuangKouLei>("line filter window");
    ExpectToolWindowReachableOnSmallScreens<rg_GuanJianCiMoBanGeChengChuangKouLei>("template synthesis window");
}

// A 1366 x 768 screen at a scale, set as a font DPI (the windows scale up to what fits the screen's
// width) or as a device pixel ratio (a smaller screen in logical pixels); the window's client is what
// the screen's free area leaves (less a frame), or smaller where the user made the window so.
struct LaptopScreen {
    double scale;
    bool pixelRatio;
    QSize client;  // empty: as large as the screen lets it
    QSize Area() const { return pixelRatio ? QSize(int(1366 / scale), int(768 / scale)) : QSize(1366, 768); }
    double Factor() const { return pixelRatio ? 1.0 : DpiFactorForScreen(96 * scale, Area().width()); }
    std::string Name() const {
        return "1366x768 at " + std::to_string(scale) + (pixelRatio ? " (pixel ratio)" : " (font DPI)") +
               (client.isEmpty() ? "" : ", window " + std::to_string(client.width()) + "x" + std::to_string(client.height()));
    }
};

// The batch options panel that the pointer on 批量处理 shows, with the button scrolled into view as the
// user has it: wholly within what the window shows of its content, beside the button and clear of
// it; where that is less than the panel's height, the panel is cut to it and the wheel over the panel
// or one of its boxes brings each of its controls into reach, then back to the first.
TEST(WindowReach, TheBatchOptionsPanelOpensWithinReachOnASmallScreen) {
    const LaptopScreen screens[] = {
        {1.5, true, {}}, {2, true, {}}, {1.5, false, {}}, {2, false, {}}, {2, true, {600, 150}}, {1, false, {900, 200}},
    };
    for (const LaptopScreen& screen : screens) {
        const std::string at = screen.Name();
        SCOPED_TRACE(at);
        ScopedDpiFactor dpi(screen.Factor());
        ReachFixture f;
        rg_ZhuChuangKouLei w;
        ASSERT_TRUE(ShowMainWindow(w, screen.client.isEmpty() ? screen.Area() - kFrame : screen.client));
        QWidget* top = w.Window();
        QScrollArea* scroller = w.Scroller();
        QWidget* button = w.batchButton.Window();
        QWidget* panel = w.batchOptionsPanel.Window();
        ASSERT_TRUE(scroller && button && panel);
        scroller->ensureWidgetVisible(button, 0, 0);
        QApplication::processEvents();
        const QRect viewport(w.ContentArea()->mapFrom(scroller->viewport(), QPoint(0, 0)), scroller->viewport()->size());
        ASSERT_TRUE(viewport.intersects(button->geometry()));
        w.ShowBatchOptions(w.batchButton);
        QApplication::processEvents();
        ASSERT_TRUE(panel->isVisible());
        const QRect placed = panel->geometry();
        const auto rectText = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        EXPECT_TRUE(viewport.contains(placed)) << rectText(placed) << " outside what shows: " << rectText(viewport);
        EXPECT_TRUE(w.BatchOptionsRoom().contains(placed)) << rectText(placed) << " outside " << rectText(w.BatchOptionsRoom());
        EXPECT_FALSE(placed.intersects(button->geometry()) && viewport.height() >= placed.height() + button->height())
            << "the panel covers the button: " << rectText(placed);
        const int full = ScaleDesignValue(171);
        EXPECT_EQ(placed.height(), std::min(full, viewport.height()));
        // Each control of the panel: scrolled into the panel by the wheel over the panel where the panel
        // is cut, then found at its centre.
        const auto wheel = [&](QWidget* over, int delta) {
            const QPointF inside(over->width() / 2.0, over->height() / 2.0);
            QWheelEvent turn(inside, over->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &turn);
        };
        int checked = 0;
        for (QWidget* c : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!IsControlWindow(c) || !c->isVisibleTo(top)) continue;
            ++checked;
            for (int turns = 0; turns < 20 && c->geometry().bottom() > panel->height() - 1; ++turns) wheel(c, -120);
            for (int turns = 0; turns < 20 && c->geometry().top() < 0; ++turns) wheel(panel, 120);
            EXPECT_TRUE(panel->rect().contains(c->geometry()))
                << c->metaObject()->className() << " at " << rectText(c->geometry()) << " cannot be scrolled into the panel";
            const QPoint centre = c->mapTo(top, c->rect().center());
            QWidget* found = WidgetUnderPointer(top, centre);
            EXPECT_TRUE(found == c || c->isAncestorOf(found)) << c->metaObject()->className() << " is covered";
        }
        EXPECT_EQ(checked, 9);
        // Shown again, the panel starts at its first row.
        w.batchOptionsPanel.ControlSetVisible(false);
        w.ShowBatchOptions(w.batchButton);
        EXPECT_EQ(w.inputEncodingCombo.Window()->y(), ScaleDesignValue(15));
    }
}

// Escape closes each tool window as its close button does: pressed in one of its edit boxes (which
// would take the key for itself) and with the window itself focused.
template <class W>
void ExpectEscapeCloses(const char* name) {
    SCOPED_TRACE(name);
    ReachFixture f;
    W w;
    for (bool inBox : {true, false}) {
        w.OpenOrRaise();
        QApplication::processEvents();
        ASSERT_TRUE(w.HasWindow());
        QWidget* target = w.Window();
        if (inBox) {
            for (QWidget* c : target->findChildren<QWidget*>())
                if (c->inherits("QsciScintillaBase") && c->isVisibleTo(target)) target = c;
            ASSERT_TRUE(target->inherits("QsciScintillaBase"));
        }
        QTest::keyClick(target, Qt::Key_Escape);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w.HasWindow()) << (inBox ? "Escape in an edit box" : "Escape on the window");
        w.CloseWindow();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(WindowReach, EscapeClosesEachToolWindow) {
    ExpectEscapeCloses<rg_GuanJianCiZuGeChuangKouLei>("keyword combination window");
    ExpectEscapeCloses<rg_ZhengHangGuoLuChuangKouLei>("line filter window");
    ExpectEscapeCloses<rg_GuanJianCiMoBanGeChengChuangKouLei>("template synthesis window");
}

// The folder browser on small screens and at large scales (the design is 562 x 606): fitted into
// the screen's free area (less a frame), its path box, 粘贴, 新建, 确定 and 取消 lie inside the window at
// their design sizes, each found at its centre, and the tree takes the height that is left.
TEST(WindowReach, TheFolderBrowsersControlsAreWithinReachOnASmallScreen) {
    const struct {
        QSize screen;
        double scale;
        bool pixelRatio;
    } screens[] = {
        {{1366, 768}, 2, true},    {{1366, 768}, 1.5, true}, {{1600, 1000}, 2, true},
        {{1366, 768}, 1.5, false}, {{1600, 1000}, 1, false},
    };
    for (const auto& screen : screens) {
        const QSize area = screen.pixelRatio ? screen.screen / screen.scale : screen.screen;
        const std::string at =
            std::to_string(screen.screen.width()) + "x" + std::to_string(screen.screen.height()) + " at " +
            std::to_string(screen.scale) + (screen.pixelRatio ? " (pixel ratio)" : " (font DPI)");
        SCOPED_TRACE(at);
        ScopedDpiFactor dpi(screen.pixelRatio ? 1.0 : DpiFactorForScreen(96 * screen.scale, area.width()));
        ReachFixture f;
        rg_VarnixPeiZhiLei settings;
        FolderBrowser browser(nullptr, &settings);
        QObject timers;
        bool inspected = false;
        QTimer::singleShot(50, &timers, [&] {
            QWidget* top = browser.Window.Window();
            KeepInsideArea(top, QRect(QPoint(0, 0), area - kFrame));
            QApplication::processEvents();
            const QSize platformFrame = top->frameGeometry().size() - top->size();
            EXPECT_LE(top->width(), area.width() - kFrame.width() - platformFrame.width());
            EXPECT_LE(top->height(), area.height() - kFrame.height() - platformFrame.height());
            for (Control* c : std::initializer_list<Control*>{&browser.PathEdit, &browser.PasteButton,
                                                              &browser.NewButton, &browser.OkButton,
                                                              &browser.CancelButton, &browser.TreeBox}) {
                QWidget* w = c->Window();
                ASSERT_NE(w, nullptr);
                const QRect placed(w->mapTo(top, QPoint(0, 0)), w->size());
                EXPECT_TRUE(top->rect().contains(placed))
                    << w->metaObject()->className() << " at (" << placed.x() << ", " << placed.y() << ") "
                    << placed.width() << " x " << placed.height() << " outside the window of " << top->width()
                    << " x " << top->height();
                QWidget* found = top->childAt(placed.center());
                EXPECT_TRUE(found == w || w->isAncestorOf(found))
                    << w->metaObject()->className() << " is covered";
            }
            // The rows below the tree keep their design height; the tree is what gives way.
            EXPECT_EQ(browser.OkButton.Window()->height(), int(48 * DpiFactor() + 0.5));
            EXPECT_GT(browser.TreeBox.Window()->height(), browser.OkButton.Window()->height());
            inspected = true;
            browser.OnButtonClick(FolderBrowser::kCancel);
        });
        QTimer::singleShot(kEventWaitMs, &timers, [&] { browser.OnButtonClick(FolderBrowser::kCancel); });
        browser.ShowModal(u"选择文件夹", f.folder.Join());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(inspected);
    }
}

}  // namespace
