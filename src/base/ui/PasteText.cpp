#include "base/ui/PasteText.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"
#include "base/ui/DesktopHooks.h"
#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"
#include "base/ui/X11Clipboard.h"

namespace {

Text AmountText(uint64_t bytes) {
    return bytes < (uint64_t(1) << 20) ? IntToText(int64_t(bytes >> 10)) + u" KB" : IntToText(int64_t(bytes >> 20)) + u" MB";
}

}  // namespace

ClipboardWaitNote::ClipboardWaitNote(QWidget* over, Text doing)
    : over_(over), ownWindow_(over == nullptr), doing_(std::move(doing)), started_(std::chrono::steady_clock::now()) {
    qApp->installEventFilter(this);
}

ClipboardWaitNote::~ClipboardWaitNote() {
    qApp->removeEventFilter(this);
    delete frame_.data();
}

void ClipboardWaitNote::Update(uint64_t bytes, uint64_t total) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
    // Ten times a second is enough to see it move (the display server also relays the text).
    if (ms < kClipboardNoteAfterMs || ms < shownAtMs_ + 100 || (!ownWindow_ && !over_) || stopped_) return;
    shownAtMs_ = ms;
    Text amount;
    if (total > 0)
        amount = u" " + AmountText(bytes) + u" / " + AmountText(total);
    else if (bytes > 0)
        amount = u" " + AmountText(bytes);
    const Text text = doing_ + amount + u"（" + IntToText(int64_t(ms / 1000)) + u" 秒）";
    if (!frame_) Make();
    if (!frame_ || text == shown_) return;
    shown_ = text;
    label_->setText(ToQString(text));
    Place();
}

bool ClipboardWaitNote::eventFilter(QObject* watched, QEvent* e) {
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride;
    if (!key || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return QObject::eventFilter(watched, e);
    // The override is taken so that no shortcut acts on the key; the press stops the wait.
    e->accept();
    if (e->type() == QEvent::KeyPress) stopped_ = true;
    return true;
}

void ClipboardWaitNote::Make() {
    if (ownWindow_) {
        frame_ = new QFrame(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        frame_->setWindowTitle(QStringLiteral("Zeltrac"));
    } else {
        frame_ = new QFrame(over_->window());
    }
    frame_->setObjectName(QStringLiteral("ClipboardReadNote"));
    frame_->setStyleSheet(
        QStringLiteral("QFrame#ClipboardReadNote { background: #FFF8DC; border: 1px solid #C0A060; }"
                       "QLabel { color: #804000; background: transparent; }"));
    auto* layout = new QHBoxLayout(frame_);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(6);
    label_ = new QLabel(frame_);
    label_->setTextFormat(Qt::PlainText);
    auto* cancel = new QPushButton(QStringLiteral("取消"), frame_);
    cancel->setToolTip(QStringLiteral("停止等待剪贴板（Esc）"));
    cancel->setFocusPolicy(Qt::NoFocus);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { stopped_ = true; });
    layout->addWidget(label_);
    layout->addWidget(cancel);
}

void ClipboardWaitNote::Place() {
    const QSize size = frame_->sizeHint();
    if (ownWindow_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        frame_->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
        frame_->show();
        frame_->raise();
        return;
    }
    // Over the top right of a box tall enough for it, else just under the box; within the window.
    QWidget* window = frame_->parentWidget();
    const QRect box(over_->mapTo(window, QPoint(0, 0)), over_->size());
    QPoint at = box.height() >= 3 * size.height() ? QPoint(box.right() - size.width() - 4, box.top() + 4)
                                                  : QPoint(box.left(), box.bottom() + 2);
    at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - size.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - size.height())));
    frame_->setGeometry(QRect(at, size));
    frame_->show();
    frame_->raise();
}

Text WhyNothingPasted(const ClipboardContent& content, bool selection) {
    using Kind = ClipboardContent::Kind;
    switch (content.kind) {
        case Kind::Text:
            return Text();
        case Kind::Empty:
            return selection ? u"没有选中的文本，没有粘贴任何内容。" : u"剪贴板是空的，没有粘贴任何内容。";
        case Kind::NoText:
            return selection ? u"选中的内容不是文本，没有粘贴任何内容。"
                             : u"剪贴板中没有文本（只有图片等其它内容），没有粘贴任何内容。";
        case Kind::TooLong:
            return Text(selection ? u"选中的" : u"剪贴板中的") + content.problem + u"，没有粘贴任何内容。";
        case Kind::Unreadable:
            return Text(selection ? u"未能取得选中的文本" : u"未能从剪贴板取得文本") +
                   (content.problem.empty() ? Text() : u"：" + content.problem) + u"。没有粘贴任何内容，可以再试一次。";
    }
    return Text();
}

std::optional<Text> TextToPaste(QWidget* near, bool selection, const ClipboardProgress& progress,
                                std::optional<QPoint> at, uint64_t mostUnits, QWidget* busy) {
    // A large text is waited for while messages are handled: the control may go meanwhile.
    const QPointer<QWidget> control = near;
    ClipboardWaitNote note(busy ? busy : near, u"正在从剪贴板读取文本……");
    ClipboardContent content = ReadClipboard(
        selection,
        [&](uint64_t bytes) {
            if (progress && !progress(bytes)) return false;
            note.Update(bytes);
            return !note.Stopped();
        },
        mostUnits);
    if (note.Stopped()) return std::nullopt;
    if (content.kind == ClipboardContent::Kind::Text) return std::move(content.text);
    if (near && !control) return std::nullopt;
    ShowNotice(WhyNothingPasted(content, selection), control, at);
    return std::nullopt;
}

std::optional<Text> DroppedText(QWidget* near, const QMimeData* data, bool fromOtherProgram, std::optional<QPoint> at,
                                uint64_t mostUnits, QWidget* busy) {
    if (!data || !data->hasText()) return std::nullopt;
    ClipboardContent content;
    const QPointer<QWidget> control = near;
    if (fromOtherProgram && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The toolkit would fetch the text on this thread, with no bound on its size and no way to
        // stop; it comes over a connection of its own instead, as a paste's does.
        ClipboardWaitNote note(busy ? busy : near, u"正在读取拖放的文本……");
        X11ClipboardRead read(Text(), X11Selection::Drop, mostUnits);
        content = read.Wait([&](uint64_t bytes) {
            note.Update(bytes);
            return !note.Stopped();
        });
        if (note.Stopped() || (near && !control)) return std::nullopt;
    } else {
        const QString text = data->text();
        content = uint64_t(text.size()) > mostUnits ? ClipboardContent::TooLongFor(mostUnits)
                                                    : ClipboardContent::OfText(TextFromQString(text));
    }
    using Kind = ClipboardContent::Kind;
    if (content.kind == Kind::Text) return std::move(content.text);
    if (content.kind == Kind::Empty) return std::nullopt;
    ShowNotice(content.kind == Kind::TooLong  ? u"拖放的" + content.problem + u"，没有放入任何内容。"
               : content.kind == Kind::NoText ? Text(u"拖放的内容不是文本，没有放入任何内容。")
                                              : u"未能取得拖放的文本" +
                                                    (content.problem.empty() ? Text() : u"：" + content.problem) +
                                                    u"。没有放入任何内容，可以再拖放一次。",
               control, at);
    return std::nullopt;
}

bool ClipboardOffersText(QWidget* near) {
    const auto hooks = CurrentPlatformHooks();
    if (!hooks || !hooks->clipboardHasText) return false;
    ClipboardWaitNote note(near, u"正在询问剪贴板中有没有文本……");
    return hooks->clipboardHasText([&](uint64_t bytes) {
        note.Update(bytes);
        return !note.Stopped();
    });
}

namespace {

// The widget a copy's note goes over: the one given, else the one with the focus, else the active
// window.
QWidget* NoteOver(QWidget* near) {
    if (near) return near;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

// The ANSI form of a text, a slice at a time until `stop` (a slice never ends inside a pair).
ByteBuffer AnsiInSlices(TextView text, const std::atomic<bool>& stop) {
    ByteBuffer ansi;
    for (size_t from = 0; from < text.size() && !stop.load(std::memory_order_relaxed);) {
        size_t to = std::min(text.size(), from + kCopiedAtOnceUnits);
        if (to < text.size() && text[to - 1] >= 0xD800 && text[to - 1] <= 0xDBFF) --to;
        ansi += TextToAnsi(text.substr(from, to - from));
        from = to;
    }
    return ansi;
}

// Runs a copy's work on a thread of its own while messages are handled, with the copy's note over
// `near`; 取消 or Escape sets `stop`, which the work looks at now and then. False when it was stopped.
bool CopyAside(QWidget* near, const std::function<void(const std::atomic<bool>& stop)>& work) {
    std::atomic<bool> stop{false}, done{false};
    std::thread worker([&] {
        work(stop);
        done.store(true, std::memory_order_release);
    });
    ClipboardWaitNote note(NoteOver(near), u"正在复制……");
    while (!done.load(std::memory_order_acquire)) {
        note.Update(0);
        if (note.Stopped()) stop.store(true, std::memory_order_relaxed);
        WaitWithMessagePump(10);
    }
    worker.join();
    return !note.Stopped();
}

// Makes a copy's forms (make) at once for a small text, else aside with the note (CopyAside); then
// puts them on the clipboard. Nothing when the user stopped it.
void PutFormsOnClipboard(bool large, QWidget* near, const std::function<void(const std::atomic<bool>& stop)>& make,
                         QString& unicode, ByteBuffer& ansi) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    if (!large) {
        const std::atomic<bool> never{false};
        make(never);
    } else if (!CopyAside(near, make)) {
        return;
    }
    auto* data = new QMimeData;
    data->setText(unicode);
    data->setData(AnsiClipboardMimeType(), QByteArray(ansi.data(), qsizetype(ansi.size())));
    clipboard->setMimeData(data);
}

}  // namespace

void PutTextOnClipboard(const Text& text, QWidget* near) {
    QString unicode;
    ByteBuffer ansi;
    PutFormsOnClipboard(
        text.size() > kCopiedAtOnceUnits, near,
        [&](const std::atomic<bool>& stop) {
            unicode = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
            ansi = AnsiInSlices(text, stop);
        },
        unicode, ansi);
}

std::optional<Text> TextFromUtf8Aside(std::string utf8, QWidget* near) {
    if (utf8.size() <= kCopiedAtOnceUnits) return ToText(utf8);
    Text text;
    const bool whole = CopyAside(near, [&](const std::atomic<bool>& stop) {
        text.reserve(utf8.size());
        DecodeUtf8InPieces(
            utf8.size(), [&](size_t from, size_t size) { return std::string_view(utf8).substr(from, size); },
            [&](std::string_view utf16le) {
                text.append(reinterpret_cast<const char16_t*>(utf16le.data()), utf16le.size() / 2);
                return !stop.load(std::memory_order_relaxed);
            },
            kCopiedAtOnceUnits);
    });
    if (!whole) return std::nullopt;
    return text;
}
