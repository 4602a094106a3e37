// The waits on the clipboard a user meets: the note that shows after a moment and stops on 取消 and
// Escape, a menu asking whether there is text to paste, a large copy whose forms are made aside (and
// one stopped, which leaves the clipboard as it was), and the editor's copied bytes made a text only
// when a program asks for it.
#include "base/ui/PasteText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"
#include "base/ui/DesktopHooks.h"
#include "base/ui/QtText.h"
#include "base/ui/Utf8TextData.h"
#include "support/EventWait.h"

namespace {

QFrame* ShownNote(QWidget* window) {
    for (QFrame* frame : window->findChildren<QFrame*>(QStringLiteral("ClipboardReadNote")))
        if (frame->isVisible()) return frame;
    return nullptr;
}

// A text of `units` code units: Chinese, ASCII, line breaks and a character GBK does not hold.
Text MixedText(size_t units) {
    Text text;
    while (text.size() < units) text += u"第一行 line \U0001F600\r\n";
    return text;
}

}  // namespace

// The note stays away for a moment, then says what is going on and how far it has come; 取消, and
// Escape pressed anywhere in the program, stop the wait. Without a widget it is a window of its own.
TEST(ClipboardWaits, TheNoteShowsAfterAMomentAndStopsOnCancelOrEscape) {
    QWidget window;
    window.resize(400, 300);
    QWidget other(&window);
    other.setGeometry(0, 250, 400, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        const char* way;
        std::function<void(ClipboardWaitNote&)> stop;
    } ways[] = {
        {"取消", [](ClipboardWaitNote& note) { note.Frame()->findChild<QPushButton*>()->click(); }},
        {"Escape in the box", [&](ClipboardWaitNote&) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"Escape elsewhere", [&](ClipboardWaitNote&) { QTest::keyClick(&other, Qt::Key_Escape); }},
    };
    for (const auto& w : ways) {
        const auto made = std::chrono::steady_clock::now();
        ClipboardWaitNote note(&window, u"正在读取……");
        note.Update(5 << 20);
        // Not yet, unless this thread lost its core for the whole moment.
        if (std::chrono::steady_clock::now() - made < std::chrono::milliseconds(kClipboardNoteAfterMs)) {
            EXPECT_EQ(ShownNote(&window), nullptr) << w.way;
        }
        QTest::qWait(kClipboardNoteAfterMs + 50);
        note.Update(5 << 20, 20 << 20);
        ASSERT_EQ(ShownNote(&window), note.Frame()) << w.way;
        // The seconds waited so far close the line (0 unless the machine is very busy).
        const QString line = note.Frame()->findChild<QLabel*>()->text();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^正在读取…… 5 MB / 20 MB（[0-9]+ 秒）$")).match(line).hasMatch())
            << w.way << ": " << line.toStdString();
        EXPECT_FALSE(note.Stopped()) << w.way;
        w.stop(note);
        EXPECT_TRUE(note.Stopped()) << w.way;
    }
    EXPECT_EQ(ShownNote(&window), nullptr);
    ClipboardWaitNote alone(nullptr, u"正在交给剪贴板管理器……");
    QTest::qWait(kClipboardNoteAfterMs + 50);
    alone.Update(0);
    ASSERT_TRUE(alone.Frame());
    EXPECT_TRUE(alone.Frame()->isWindow());
    EXPECT_TRUE(alone.Frame()->isVisible());
}

// A menu asking whether there is text to paste shows the note while the clipboard's holder keeps it
// waiting, stops within a second of Escape, and then counts the text as offered (the paste says what
// it finds).
TEST(ClipboardWaits, AMenuAskingForTextStopsOnEscapeAndCountsItOffered) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A holder that never answers, as the window layer waits for it; the wait ends by the stop or,
    // should the stop never come, after kEventWait.
    bool stopped = false;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.clipboardHasText = [&](const ClipboardProgress& progress) {
            for (const auto end = std::chrono::steady_clock::now() + kEventWait; std::chrono::steady_clock::now() < end;) {
                if (!progress(0)) return stopped = true;
                WaitWithMessagePump(10);
            }
            return false;
        };
    });
    // Escape once the note is there, however long that took.
    bool noteSeen = false;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [&] {
        if (!ShownNote(&window)) return;
        noteSeen = true;
        escape.stop();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    escape.start(10);
    EXPECT_TRUE(ClipboardOffersText(&window));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(noteSeen);
    EXPECT_EQ(ShownNote(&window), nullptr);
}

// A large copy is put on the clipboard whole, as Unicode and as ANSI text (what GBK lacks as "?"),
// its forms made aside; one stopped leaves the clipboard as it was. The editor's bytes are decoded
// aside the same way.
TEST(ClipboardWaits, ALargeCopyIsWholeAndAStoppedOneLeavesTheClipboard) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const Text text = MixedText(3 * kCopiedAtOnceUnits + 7);
    PutTextOnClipboard(text, &window);
    EXPECT_TRUE(TextFromQString(clipboard->mimeData()->text()) == text);
    const ByteBuffer ansi = TextToAnsi(text);
    EXPECT_TRUE(clipboard->mimeData()->data(AnsiClipboardMimeType()) == QByteArray(ansi.data(), qsizetype(ansi.size())));
    const std::optional<Text> decoded = TextFromUtf8Aside(ToUtf8(text), &window);
    EXPECT_TRUE(decoded && *decoded == text);

    // Escape comes with the first round of messages, while the forms are being made.
    const Text huge = MixedText(40 * kCopiedAtOnceUnits);
    clipboard->setText(QStringLiteral("之前的"));
    QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    PutTextOnClipboard(huge, &window);
    EXPECT_EQ(clipboard->text(), QStringLiteral("之前的"));
    QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_FALSE(TextFromUtf8Aside(ToUtf8(huge), &window));
}

// The editor's copied bytes are offered as text and decoded as ToText does it (a malformed byte as
// U+FFFD) only when asked; other forms set beside them stay.
TEST(ClipboardWaits, CopiedEditorBytesBecomeTextWhenAsked) {
    for (const bool shared : {false, true}) {
        const std::string bytes = "两行\r\nline \xFF end";
        const auto data = shared ? std::make_unique<Utf8TextData>(QByteArray(bytes.data(), qsizetype(bytes.size())))
                                 : std::make_unique<Utf8TextData>(bytes);
        data->setData(QStringLiteral("text/x-other"), QByteArray("x"));
        EXPECT_TRUE(data->hasText()) << shared;
        EXPECT_TRUE(data->formats().contains(QStringLiteral("text/plain"))) << shared;
        EXPECT_TRUE(data->formats().contains(QStringLiteral("text/x-other"))) << shared;
        EXPECT_EQ(TextFromQString(data->text()), ToText(bytes)) << shared;
    }
}
