#include "base/ui/DesktopHooks.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "base/core/Charset.h"
#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/ui/Dpi.h"
#include "base/ui/MessageBoxes.h"
#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"
#include "base/ui/ThreadTimers.h"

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
    QFileDialog dialog(static_cast<QWidget*>(request.owner), ToQString(request.title),
                       ToQString(request.initialPath), QtFileDialogFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save          ? QFileDialog::AnyFile
                       : request.chooseFolder ? QFileDialog::Directory
                       : request.multiSelect  ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    if (request.chooseFolder) dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    if (!request.multiSelect) {
        chosenPath = TextFromQString(dialog.selectedFiles().first());
        return true;
    }
    chosenPath.clear();
    for (const QString& file : dialog.selectedFiles()) {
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
    hooks.isKeyDown = [](int32_t virtualKey) { return OnApplicationThread() && KeyDownNow(virtualKey); };
    hooks.mouseButtons = [] { return OnApplicationThread() ? MouseButtonsNow() : 0; };
    hooks.cursorPosition = [] {
        if (!OnApplicationThread()) return ScreenPoint{};
        const QPoint p = QCursor::pos();
        return ScreenPoint{p.x(), p.y()};
    };
    hooks.openInShell = OpenWithDesktop;
    hooks.clipboardText = [] {
        QClipboard* clipboard = OnApplicationThread() ? QGuiApplication::clipboard() : nullptr;
        return clipboard ? TextFromQString(clipboard->text()) : Text();
    };
    // A text goes onto the clipboard as Unicode text and, beside it, as its ANSI (GBK) bytes, which
    // programs that read the legacy form take; characters GBK cannot hold become "?" there.
    hooks.setClipboardText = [](const Text& text) {
        const ByteBuffer ansiBytes = TextToAnsi(text);
        RunOrPost([q = ToQString(text), ansi = QByteArray(ansiBytes.data(), qsizetype(ansiBytes.size()))] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard) return;
            auto* data = new QMimeData;
            data->setText(q);
            data->setData(AnsiClipboardMimeType(), ansi);
            clipboard->setMimeData(data);
        });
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
