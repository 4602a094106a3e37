#include "base/ui/ClipboardHandover.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <chrono>
#include <memory>
#include <string>

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/ui/PasteText.h"
#include "base/ui/X11Clipboard.h"

void HandOverClipboardAtEnd() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || QGuiApplication::platformName() != QLatin1String("xcb") || !clipboard->ownsClipboard()) return;
    const QMimeData* data = clipboard->mimeData();
    const QString text = data ? data->text() : QString();
    if (text.isEmpty()) return;
    // The text in UTF-8 under the name every program asks for it by (a keeper keeps, and is sent,
    // every form it is offered: the same text under more names would only multiply the wait), and
    // every other text form the program put beside it (its ANSI form) as it is.
    X11ClipboardHandover::Forms forms;
    const QByteArray utf8 = text.toUtf8();
    forms["UTF8_STRING"] = std::make_shared<const std::string>(utf8.constData(), size_t(utf8.size()));
    uint64_t total = utf8.size();
    for (const QString& format : data->formats()) {
        if (!format.startsWith(QLatin1String("text/plain;charset=")) ||
            format.compare(QLatin1String("text/plain;charset=utf-8"), Qt::CaseInsensitive) == 0)
            continue;
        const QByteArray form = data->data(format);
        forms[format.toStdString()] = std::make_shared<const std::string>(form.constData(), size_t(form.size()));
        total += uint64_t(form.size());
    }
    const Text units = IntToText(int64_t(text.size()));
    X11ClipboardHandover handover(Text(), std::move(forms));
    {
        ClipboardWaitNote note(nullptr, u"正在把复制的文本交给剪贴板管理器……");
        while (handover.GetState() == X11ClipboardHandover::State::Running) {
            note.Update(handover.BytesSent(), total);
            if (note.Stopped()) {
                handover.Stop();
                return;
            }
            WaitWithMessagePump(10);
        }
    }
    using State = X11ClipboardHandover::State;
    const State state = handover.GetState();
    if (state == State::Kept) {
        // The toolkit learns that it no longer holds the clipboard, so that it does not ask the keeper
        // again as it ends.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (clipboard->ownsClipboard() && std::chrono::steady_clock::now() < end) WaitWithMessagePump(10);
        return;
    }
    if (state != State::NoKeeper && state != State::Failed) return;
    // Until the box is closed the text is still served: by the toolkit when no keeper was asked, else
    // by the handover.
    ShowMessageBox(u"复制到剪贴板的文本（" + units + u" 个字符）在程序结束后就不能再粘贴了：" +
                       (state == State::NoKeeper ? Text(u"桌面上没有运行剪贴板管理器来保管它。") : handover.Problem() + u"。") +
                       u"\r\n\r\n关闭这个提示之前，还可以把它粘贴到别的程序中。",
                   MB_OK | MB_ICONWARNING, u"信息:");
}
