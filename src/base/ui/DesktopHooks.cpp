#include "base/ui/DesktopHooks.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "base/core/Charset.h"
#include "base/core/KeyState.h"
#include "base/core/MessagePump.h"
#include "base/core/MessageBox.h"
#include "base/ui/Dpi.h"
#include "base/ui/MessageBoxes.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/QtText.h"
#include "base/ui/ReportBox.h"
#include "base/ui/ScreenPlacement.h"
#include "base/ui/ThreadTimers.h"
#include "base/ui/X11Clipboard.h"

namespace {

bool OnApplicationThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs fn on the application's thread: at once there, else posted (never waited for).
void RunOrPost(std::function<void()> fn) {
    if (OnApplicationThread()) return fn();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

int32_t MouseButtonsNow() {
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    return (held & Qt::LeftButton ? kMouseLeft : 0) | (held & Qt::RightButton ? kMouseRight : 0) |
           (held & Qt::MiddleButton ? kMouseMiddle : 0);
}

bool KeyDownNow(int32_t virtualKey) {
    switch (virtualKey) {
        case kKeyShift:
            return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        case kKeyControl:
            return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
        case kKeyAlt:
            return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
        case kMouseLeft:
        case kMouseRight:
        case kMouseMiddle:
            // The mouse buttons have key codes of their own, as the program asks about them.
            return MouseButtonsNow() & virtualKey;
        default:
            return false;
    }
}

bool OpenWithDesktop(const Text& target) {
    const QString t = ToQString(target);
    const QUrl url = t.contains(QStringLiteral("://")) ? QUrl(t) : QUrl::fromLocalFile(t);
    if (OnApplicationThread()) return QDesktopServices::openUrl(url);
    RunOrPost([url] { QDesktopServices::openUrl(url); });
    return true;
}

// What a paste finds in Qt's view of the clipboard (the program's own, or another platform's).
ClipboardContent ContentOf(const QMimeData* data, bool own, uint64_t mostUnits) {
    ClipboardContent content;
    if (!data || data->formats().isEmpty()) return content;
    if (!data->hasText()) {
        content.kind = ClipboardContent::Kind::NoText;
        return content;
    }
    QString text = data->text();
    if (uint64_t(text.size()) > mostUnits) return ClipboardContent::TooLongFor(mostUnits);
    content = ClipboardContent::OfText(TextFromQString(text));
    // Text was offered, and none came: the transfer failed (an empty text of the program's own is empty).
    if (content.kind == ClipboardContent::Kind::Empty && !own) {
        content.kind = ClipboardContent::Kind::Unreadable;
        content.problem = u"复制它的程序没有交出文本";
    }
    return content;
}

// The widget a wait's note goes over when its caller gives none (a menu's command): the one with
// the keyboard focus, else the active window.
QWidget* WidgetForNote() {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

ClipboardContent ReadClipboardForPaste(bool selection, const ClipboardProgress& progress, uint64_t mostUnits) {
    QClipboard* clipboard = OnApplicationThread() ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard || (selection && !clipboard->supportsSelection())) return {};
    const QClipboard::Mode mode = selection ? QClipboard::Selection : QClipboard::Clipboard;
    const bool own = selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (own || QGuiApplication::platformName() != QLatin1String("xcb"))
        return ContentOf(clipboard->mimeData(mode), own, mostUnits);
    // Another program's text comes over a connection of the read's own. A caller that shows no note
    // of its own gets one, with 取消.
    X11ClipboardRead read(Text(), selection ? X11Selection::Primary : X11Selection::Clipboard, mostUnits);
    if (progress) return read.Wait(progress);
    ClipboardWaitNote note(WidgetForNote(), u"正在从剪贴板读取文本……");
    return read.Wait([&](uint64_t bytes) {
        note.Update(bytes);
        return !note.Stopped();
    });
}

// Whether the clipboard offers text, asked of another program's without fetching the text.
bool ClipboardHasText(const ClipboardProgress& progress) {
    QClipboard* clipboard = OnApplicationThread() ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard) return false;
    if (clipboard->ownsClipboard() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QMimeData* data = clipboard->mimeData();
        return data && data->hasText();
    }
    X11ClipboardRead read(Text(), X11Selection::Clipboard, 1, kOfferSilenceMs, UINT64_MAX, true);
    const ClipboardContent::Kind kind = read.Wait(progress).kind;
    return kind == ClipboardContent::Kind::Text || kind == ClipboardContent::Kind::Unreadable;
}

}  // namespace

QString QtFileDialogFilter(const Text& filter) {
    const QStringList fields = ToQString(filter).split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QStringList patterns = fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        entries << fields[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

bool RunQtFileDialog(const FileDialogRequest& request, Text& chosenPath) {
    if (!OnApplicationThread()) return false;
    // On the heap and watched: the owner may go away while the dialog waits, and takes it with it.
    const QPointer<QFileDialog> dialog =
        new QFileDialog(static_cast<QWidget*>(request.owner), ToQString(request.title),
                        ToQString(request.initialPath), QtFileDialogFilter(request.filter));
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.save          ? QFileDialog::AnyFile
                        : request.chooseFolder ? QFileDialog::Directory
                        : request.multiSelect  ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
    if (request.chooseFolder) dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setDefaultSuffix(ToQString(request.defaultExtension));
    // Whole on the owner's screen, however large its fonts: 取消 and the file name within reach.
    FitDialogToScreen(dialog.data(), static_cast<QWidget*>(request.owner));
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const QStringList files = dialog ? dialog->selectedFiles() : QStringList();
    delete dialog.data();
    if (!accepted || files.isEmpty()) return false;
    if (!request.multiSelect) {
        chosenPath = TextFromQString(files.first());
        return true;
    }
    chosenPath.clear();
    for (const QString& file : files) {
        chosenPath += TextFromQString(file);
        chosenPath += u'\0';
    }
    return true;
}

QString AnsiClipboardMimeType() {
    return QStringLiteral("text/plain;charset=") + ToQString(AnsiCharsetName());
}

double DpiFactorForScreen(double logicalDpi, int32_t availableWidth) {
    const double factor = DpiFactorForLogicalDpi(logicalDpi);
    if (availableWidth <= 0) return factor;
    return std::min(factor, std::max(1.0, double(availableWidth) / double(kWidestDesignWidth)));
}

PlatformHooks DesktopHooks() {
    PlatformHooks hooks;
    hooks.pumpMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    hooks.messageBox = [](const Text& text, int32_t typeFlags, const Text& caption, void* owner) {
        return RunQtMessageBox(text, typeFlags, caption, static_cast<QWidget*>(owner));
    };
    hooks.reportBox = [](const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                         void* owner) {
        if (!OnApplicationThread())
            return RunQtMessageBox(text, typeFlags, caption, static_cast<QWidget*>(owner));
        return RunQtReportBox(text, list, typeFlags, caption, static_cast<QWidget*>(owner));
    };
    hooks.isKeyDown = [](int32_t virtualKey) { return OnApplicationThread() && KeyDownNow(virtualKey); };
    hooks.mouseButtons = [] { return OnApplicationThread() ? MouseButtonsNow() : 0; };
    hooks.cursorPosition = [] {
        if (!OnApplicationThread()) return ScreenPoint{};
        const QPoint p = QCursor::pos();
        return ScreenPoint{p.x(), p.y()};
    };
    hooks.openInShell = OpenWithDesktop;
    hooks.readClipboard = ReadClipboardForPaste;
    hooks.clipboardHasText = ClipboardHasText;
    // A text goes onto the clipboard as Unicode text and its ANSI (GBK) bytes (PutTextOnClipboard),
    // posted to the application's thread from another.
    hooks.setClipboardText = [](const Text& text) {
        if (OnApplicationThread()) return PutTextOnClipboard(text);
        RunOrPost([text] { PutTextOnClipboard(text); });
    };
    hooks.fileDialog = [](const FileDialogRequest& request, Text& chosen) {
        if (NestedLoopsRefused()) {
            SayRefusedDuringBatch();
            return false;
        }
        return RunQtFileDialog(request, chosen);
    };
    hooks.startTimer = StartQtThreadTimer;
    hooks.stopTimer = StopQtThreadTimer;
    hooks.windowText = [](NativeWindowHandle window) {
        auto* widget = static_cast<QWidget*>(window);
        return widget && OnApplicationThread() ? TextFromQString(widget->windowTitle()) : Text();
    };
    if (QScreen* screen = QGuiApplication::primaryScreen())
        hooks.dpiFactor =
            DpiFactorForScreen(screen->logicalDotsPerInchY(), screen->availableGeometry().width());
    return hooks;
}
