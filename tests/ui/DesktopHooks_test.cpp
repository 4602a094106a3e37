#include "base/ui/DesktopHooks.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>

#include "base/core/MessagePump.h"
#include "base/ui/Dpi.h"
#include "text/TextHelpers.h"

namespace {

TEST(DesktopHooks, WindowLayerInstallsTheWholeSet) {
    const PlatformHooks hooks = DesktopHooks();
    EXPECT_TRUE(hooks.pumpMessages && hooks.messageBox && hooks.isKeyDown && hooks.mouseButtons &&
                hooks.cursorPosition && hooks.openInShell && hooks.readClipboard && hooks.clipboardHasText &&
                hooks.setClipboardText &&
                hooks.fileDialog && hooks.windowText);
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_DOUBLE_EQ(hooks.dpiFactor,
                     DpiFactorForScreen(screen->logicalDotsPerInchY(), screen->availableGeometry().width()));
    // The test program started the window layer: its pump and DPI factor are in force.
    EXPECT_TRUE(CanPumpMessages());
    EXPECT_DOUBLE_EQ(DpiFactor(), std::max(1.0, hooks.dpiFactor));
}

TEST(DesktopHooks, DpiFactorFitsTheMainWindowsDesignOnTheScreen) {
    // A screen too narrow for the main window's design at the dpi's factor gets the factor that fits.
    const struct {
        double dpi;
        int32_t width;
        double factor;
    } screens[] = {{144, 1600, 1.25}, {144, 1920, 1.5}, {144, 2560, 1.5}, {192, 1920, 1.5},
                   {144, 1024, 1.0},  {96, 800, 1.0},   {120, 1366, 1.0671875}, {144, 0, 1.5}};
    for (const auto& s : screens)
        EXPECT_DOUBLE_EQ(DpiFactorForScreen(s.dpi, s.width), s.factor) << s.dpi << " dpi, " << s.width;
}

TEST(DesktopHooks, FileDialogFilters) {
    const struct {
        Text filter;
        const char* qt;
    } cases[] = {
        {u"ini配置文件|*.ini", "ini配置文件 (*.ini)"},
        {u"文本|*.txt;*.htm|所有|*.*", "文本 (*.txt *.htm);;所有 (*.*)"},
        {u"无", ""},
        {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileDialogFilter(c.filter), QString::fromUtf8(c.qt)) << ToUtf8(c.filter);
}

// What a paste finds: a text; nothing; a picture only, which is no text to paste; a text offered that
// comes empty, which another program's failed transfer gives (the test platform's clipboard does not
// count as the program's own); a text longer than the paste takes. Whether text is offered is known
// without fetching it.
TEST(DesktopHooks, ThePasteReadTellsATextFromNoText) {
    const PlatformHooks hooks = DesktopHooks();
    using Kind = ClipboardContent::Kind;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const struct {
        const char* what;
        std::function<QMimeData*()> data;
        Kind kind;
        Text text;
    } cases[] = {
        {"text", [] { auto* d = new QMimeData; d->setText(QStringLiteral("两行\r\n文字")); return d; }, Kind::Text, u"两行\r\n文字"},
        {"empty text", [] { auto* d = new QMimeData; d->setText(QString()); return d; }, Kind::Unreadable, u""},
        {"nothing", [] { return new QMimeData; }, Kind::Empty, u""},
        {"picture only", [&] { auto* d = new QMimeData; d->setImageData(picture); return d; }, Kind::NoText, u""},
        {"png bytes only", [] { auto* d = new QMimeData; d->setData(QStringLiteral("image/png"), QByteArray("\x89PNG")); return d; },
         Kind::NoText, u""},
    };
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setMimeData(c.data());
        const ClipboardContent read = hooks.readClipboard(false, {}, kLineBoxPasteUnits);
        EXPECT_EQ(read.kind, c.kind) << c.what;
        EXPECT_EQ(read.text, c.text) << c.what;
        EXPECT_EQ(hooks.clipboardHasText({}), c.kind == Kind::Text || std::string(c.what) == "empty text") << c.what;
    }
    // A text longer than the paste takes is none to paste, and says how much would fit.
    QGuiApplication::clipboard()->setText(QStringLiteral("两行\r\n文字"));
    const ClipboardContent tooLong = hooks.readClipboard(false, {}, 5);
    EXPECT_EQ(tooLong.kind, Kind::TooLong);
    EXPECT_EQ(tooLong.problem, u"文本太长，这里最多放得下 5 个字符");
    EXPECT_EQ(hooks.readClipboard(false, {}, 6).text, u"两行\r\n文字");
}

TEST(DesktopHooks, WindowTextsClipboardAndKeysOnAndOffTheUiThread) {
    const PlatformHooks hooks = DesktopHooks();
    QWidget window;
    window.setWindowTitle(QStringLiteral("批量处理"));
    EXPECT_EQ(GetWindowTextString(&window), u"批量处理");
    EXPECT_EQ(hooks.windowText(nullptr), u"");

    hooks.setClipboardText(u"剪贴板 1");
    EXPECT_EQ(hooks.readClipboard(false, {}, kLineBoxPasteUnits).text, u"剪贴板 1");
    EXPECT_FALSE(hooks.isKeyDown(0x11));
    EXPECT_EQ(hooks.mouseButtons(), 0);
    // Beside the Unicode text goes its ANSI (GBK) form; what GBK lacks becomes "?".
    hooks.setClipboardText(u"中文\r\na😀");
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->text(), QStringLiteral("中文\r\na😀"));
    EXPECT_EQ(offered->data(QStringLiteral("text/plain;charset=GBK")), QByteArray("\xD6\xD0\xCE\xC4\r\na?"));
    EXPECT_EQ(AnsiClipboardMimeType(), QStringLiteral("text/plain;charset=GBK"));
    hooks.setClipboardText(u"剪贴板 1");

    // A worker gets harmless answers; its clipboard text is posted to the UI thread.
    Text seenByWorker = u"?";
    std::thread worker([&] {
        seenByWorker = hooks.readClipboard(false, {}, kLineBoxPasteUnits).text;
        hooks.setClipboardText(u"来自工作线程");
    });
    worker.join();
    EXPECT_EQ(seenByWorker, u"");
    EXPECT_EQ(hooks.readClipboard(false, {}, kLineBoxPasteUnits).text, u"剪贴板 1");
    ProcessPendingMessages();
    EXPECT_EQ(hooks.readClipboard(false, {}, kLineBoxPasteUnits).text, u"来自工作线程");
}

}  // namespace

// The owner goes away while its file dialog waits: the dialog goes with it and nothing is chosen.
TEST(DesktopHooks, AFileDialogWhoseOwnerGoesWhileItWaitsChoosesNothing) {
    auto* owner = new QWidget;
    owner->show();
    QObject timers;
    QTimer::singleShot(0, &timers, [owner] { delete owner; });
    FileDialogRequest request;
    request.owner = owner;
    request.title = u"打开";
    Text chosen = u"unchanged";
    EXPECT_FALSE(RunQtFileDialog(request, chosen));
    EXPECT_EQ(chosen, u"unchanged");
}
