#include "base/ui/PasteText.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"

namespace {

// While a paste waits for the clipboard's text: a note that says how much has come and for how long,
// with 取消; Escape pressed anywhere in the program stops the read as well (a busy box would
// otherwise keep the key for after the paste).
class ClipboardReadNote : public QObject {
  public:
    explicit ClipboardReadNote(QWidget* over) : over_(over), started_(std::chrono::steady_clock::now()) {
        qApp->installEventFilter(this);
    }
    ~ClipboardReadNote() override {
        qApp->removeEventFilter(this);
        delete frame_.data();
    }
    ClipboardReadNote(const ClipboardReadNote&) = delete;
    ClipboardReadNote& operator=(const ClipboardReadNote&) = delete;

    bool Stopped() const { return stopped_; }

    // Called now and then with the bytes come so far.
    void Update(uint64_t bytes) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
        // Ten times a second is enough to see it move (the display server also relays the text).
        if (ms < kClipboardNoteAfterMs || ms < shownAtMs_ + 100 || !over_ || stopped_) return;
        shownAtMs_ = ms;
        const Text amount = bytes < (uint64_t(1) << 20) ? IntToText(int64_t(bytes >> 10)) + u" KB"
                                                         : IntToText(int64_t(bytes >> 20)) + u" MB";
        const Text text = u"正在从剪贴板读取文本…… " + amount + u"（" + IntToText(int64_t(ms / 1000)) + u" 秒）";
        if (!frame_) Make();
        if (!frame_) return;
        if (text == shown_) return;
        shown_ = text;
        label_->setText(ToQString(text));
        Place();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride;
        if (!key || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return QObject::eventFilter(watched, e);
        // The override is taken so that no shortcut acts on the key; the press stops the read.
        e->accept();
        if (e->type() == QEvent::KeyPress) stopped_ = true;
        return true;
    }

  private:
    void Make() {
        QWidget* window = over_->window();
        frame_ = new QFrame(window);
        frame_->setObjectName(QStringLiteral("ClipboardReadNote"));
        frame_->setStyleSheet(QStringLiteral(
            "QFrame#ClipboardReadNote { background: #FFF8DC; border: 1px solid #C0A060; }"
            "QLabel { color: #804000; background: transparent; }"));
        auto* layout = new QHBoxLayout(frame_);
        layout->setContentsMargins(6, 2, 2, 2);
        layout->setSpacing(6);
        label_ = new QLabel(frame_);
        label_->setTextFormat(Qt::PlainText);
        auto* cancel = new QPushButton(QStringLiteral("取消"), frame_);
        cancel->setToolTip(QStringLiteral("停止读取剪贴板（Esc）"));
        cancel->setFocusPolicy(Qt::NoFocus);
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { stopped_ = true; });
        layout->addWidget(label_);
        layout->addWidget(cancel);
    }
    // Over the top right of a box tall enough for it, else just under the box; within the window.
    void Place() {
        QWidget* window = frame_->parentWidget();
        const QRect box(over_->mapTo(window, QPoint(0, 0)), over_->size());
        const QSize size = frame_->sizeHint();
        QPoint at = box.height() >= 3 * size.height() ? QPoint(box.right() - size.width() - 4, box.top() + 4)
                                                      : QPoint(box.left(), box.bottom() + 2);
        at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - size.width())));
        at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - size.height())));
        frame_->setGeometry(QRect(at, size));
        frame_->show();
        frame_->raise();
    }

    QPointer<QWidget> over_;
    const std::chrono::steady_clock::time_point started_;
    QPointer<QFrame> frame_;
    QLabel* label_ = nullptr;
    Text shown_;
    int64_t shownAtMs_ = INT64_MIN / 2;
    bool stopped_ = false;
};

}  // namespace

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
    ClipboardReadNote note(busy ? busy : near);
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
