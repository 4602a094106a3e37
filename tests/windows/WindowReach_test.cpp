// Every window of the program at 96, 120 and 144 dpi: the pointer at the centre of each shown control
// finds that control, so nothing a user should click lies under a neighbour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <memory>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "controls/ColourPicker.h"
#include "controls/InputBox.h"
#include "support/ControlReach.h"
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
                inspect(w.Window(), ToolPanels(w));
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
             inspect(w.Window(), {w.toolStrip.Window()});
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
             QTimer::singleShot(5000, &timers, [] {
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
             closer.start(5000);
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
             QTimer::singleShot(5000, &timers, [&] { browser.OnButtonClick(FolderBrowser::kCancel); });
             browser.ShowModal(u"选择文件夹", f.folder.Join());
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    ExpectReachableInEveryCase(cases);
}

}  // namespace
