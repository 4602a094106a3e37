/*
 * Checks how the program meets the desktop through Qt: scaling of design sizes, Qt's Chinese
 * translation, the font behind Chinese face names, and the message pump that runs queued calls and
 * clock timers. The scaling test sets its factor through scoped hooks, while the font and
 * translation tests use what is installed on the machine. The pump tests rely on nothing running
 * until the test itself pumps.
 */
#include "base/ui/WindowLayer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFile>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTranslator>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "base/ui/Fonts.h"
#include "services/Clocks.h"

namespace {

// The factor is the DPI over 96 and never below 1: 144 gives 1.5, while 72 would give 0.75 and
// counts as 1.
TEST(WindowLayer, DpiFactorAndDesignValues) {
    const struct {
        double dpi, factor;
    } factors[] = {{72, 1.0}, {96, 1.0}, {120, 1.25}, {144, 1.5}, {192, 2.0}};
    for (const auto& f : factors) EXPECT_DOUBLE_EQ(DpiFactorForLogicalDpi(f.dpi), f.factor) << f.dpi;

    // Products are rounded to the nearest pixel: 350 x 1.25 = 437.5 becomes 438.
    const struct {
        double factor;
        int32_t value, pixels;
    } values[] = {{1.0, 1280, 1280}, {1.25, 350, 438}, {1.25, 500, 625}, {1.5, 720, 1080}, {0.5, 100, 100}};
    for (const auto& v : values) {
        ScopedPlatformHooks dpi([&](PlatformHooks& h) { h.dpiFactor = v.factor; });  // below 1 counts as 1
        EXPECT_EQ(ScaleDesignValue(v.value), v.pixels) << v.factor << " x " << v.value;
    }
}

// Qt's dialogs speak Chinese when the system has Qt's translations; an absent or broken file leaves
// the English texts and says nothing.
TEST(WindowLayer, QtChineseTranslationLoadsWhenPresent) {
    const char* english = "Look in:";
    // One folder lacks the file; the other has it under the right name with unusable content.
    QTemporaryDir empty, broken;
    QFile bad(broken.filePath(QStringLiteral("qtbase_zh_CN.qm")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a translation");
    bad.close();
    for (const QString& folder : {empty.path(), broken.path()}) {
        EXPECT_EQ(InstallQtChineseTranslation(folder), nullptr) << folder.toStdString();
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", english), QString::fromLatin1(english));
    }
    // The failing folders are checked first, so they are covered even where the rest is skipped.
    const QString system = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(system + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
    QTranslator* translator = InstallQtChineseTranslation(QString());
    ASSERT_NE(translator, nullptr);
    EXPECT_NE(QCoreApplication::translate("QFileDialog", english), QString::fromLatin1(english));
    // Taken out again, so that later tests in this process see the untranslated texts.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(WindowLayer, ChineseFacesAreDrawnWithTheInstalledCjkFont) {
    const QString cjk = InstalledCjkFamily();
    ASSERT_FALSE(cjk.isEmpty()) << "no CJK font installed";
    const QString sample = QStringLiteral("支持拖放文件或文件夹到批量处理按钮确定取消是否");
    for (const char* face : {"微软雅黑", "宋体"}) {
        QFont font(QString::fromUtf8(face), 11);
        // QFontInfo names the family really used, where QFont would only repeat the one asked for.
        EXPECT_EQ(QFontInfo(font).family(), cjk) << face;
        QFontMetrics metrics(font);
        for (QChar c : sample)
            EXPECT_TRUE(metrics.inFont(c)) << face << " lacks U+" << std::hex << int(c.unicode());
    }
    // The application's default font is the Chinese UI face.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), cjk);
}

TEST(WindowLayer, CorePumpRunsQtEvents) {
    bool ran = false;
    // A queued call waits for the event loop even on its own thread, so `ran` can only turn true
    // inside the pump.
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    ProcessPendingMessages();
    EXPECT_TRUE(ran);
}

// Clocks tick on the toolkit's timers while the UI thread pumps, and stop for good.
TEST(WindowLayer, ClocksTickOnQtTimers) {
    rg_VarnixShiZhongLei clock;
    EventTargetRef ref;
    int ticks = 0;
    // The comma counts the tick and hands 0 back to the event.
    clock.TickEvent.Bind(ref, [&](rg_VarnixShiZhongLei&) { return ++ticks, 0; });
    clock.SetInterval(10);
    ASSERT_NE(clock.TimerId, 0);
    // 200 ms leave room for about 20 ticks of 10 ms; asking for 3 tolerates a busy machine.
    WaitWithMessagePump(nullptr, 200);
    EXPECT_GE(ticks, 3);
    clock.SetInterval(0);
    // Nothing is pumped between the stop and this copy, so a later tick could only come from a
    // timer still alive.
    const int stopped = ticks;
    WaitWithMessagePump(nullptr, 50);
    EXPECT_EQ(ticks, stopped);
}

}  // namespace
