#include "base/ui/ModalServices.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include "base/ui/Dpi.h"
#include "base/ui/QtText.h"
#include "base/ui/ScreenPlacement.h"

namespace {
int g_nestedLoopRefusals = 0;

// How long a refusal notice stays, unless the batch ends first.
constexpr int kRefusalNoticeMs = 6000;

QPointer<QLabel>& RefusalNotice() {
    static QPointer<QLabel> notice;
    return notice;
}

// The notice shown says that a batch refuses: it goes when the batch ends.
bool g_noticeIsBatchRefusal = false;

void HideRefusalNotice() {
    if (QLabel* notice = RefusalNotice(); notice && g_noticeIsBatchRefusal) notice->hide();
}

ModalServices& Installed() {
    static ModalServices services;
    return services;
}
}  // namespace

const ModalServices& CurrentModalServices() {
    return Installed();
}

ScopedModalServices::ScopedModalServices(ModalServices services) : previous_(std::move(Installed())) {
    Installed() = std::move(services);
}

ScopedModalServices::~ScopedModalServices() {
    Installed() = std::move(previous_);
}

ScopedNestedLoopRefusal::ScopedNestedLoopRefusal() {
    ++g_nestedLoopRefusals;
}

ScopedNestedLoopRefusal::~ScopedNestedLoopRefusal() {
    // What was refused can be used again: the notice that said otherwise goes.
    if (--g_nestedLoopRefusals == 0) HideRefusalNotice();
}

bool NestedLoopsRefused() {
    return g_nestedLoopRefusals > 0;
}

void SayRefusedDuringBatch(QWidget* near) {
    ShowNotice(kRefusedDuringBatch, near);
    g_noticeIsBatchRefusal = true;
}

void ShowNotice(const Text& text, QWidget* near, std::optional<QPoint> given) {
    // A tooltip goes at the next click or key, the very ones that follow a refused command: the
    // notice is a window of its own, which only its timer (and a batch's end) take away.
    QPointer<QLabel>& notice = RefusalNotice();
    if (!notice) {
        notice = new QLabel;
        notice->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        notice->setAttribute(Qt::WA_ShowWithoutActivating);
        notice->setAttribute(Qt::WA_TransparentForMouseEvents);
        notice->setPalette(QToolTip::palette());
        notice->setAutoFillBackground(true);
        notice->setFrameStyle(QFrame::Box | QFrame::Plain);
        notice->setMargin(6);
        notice->setTextFormat(Qt::PlainText);
        notice->setFont(QToolTip::font());
        auto* timer = new QTimer(notice);
        timer->setObjectName(QStringLiteral("hideTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, notice, &QWidget::hide);
    }
    g_noticeIsBatchRefusal = false;
    notice->setText(ToQString(text));
    notice->adjustSize();
    QPoint at;
    QWidget* over = QApplication::widgetAt(QCursor::pos());
    // A control the size of a button under the pointer is the one the user used: the notice goes
    // under it, as under a control named. Over a large one (a tree, a text), at the pointer.
    if (!given && !(near && near->isVisible()) && over && over != notice && over->height() <= ScaleDesignValue(64))
        near = over;
    if (given) {
        at = *given;
    } else if (near && near->isVisible()) {
        at = near->mapToGlobal(QPoint(0, near->height() + 4));
    } else if (over && over != notice) {
        // Above the pointer: the hover tip of the control under it comes below.
        at = QCursor::pos() + QPoint(12, -notice->height() - 12);
    } else if (QWidget* active = QApplication::activeWindow()) {
        const QRect frame = active->geometry();
        at = QPoint(frame.center().x() - notice->width() / 2, frame.top() + 8);
    } else {
        at = QCursor::pos() + QPoint(12, 20);
    }
    const QRect placed = FitInArea(QRect(at, notice->size()), AvailableScreenArea(near ? near : over));
    notice->move(placed.topLeft());
    notice->show();
    notice->raise();
    if (auto* timer = notice->findChild<QTimer*>(QStringLiteral("hideTimer"))) timer->start(kRefusalNoticeMs);
}

QWidget* RefusalNoticeWindow() {
    QLabel* notice = RefusalNotice();
    return notice && notice->isVisible() ? notice : nullptr;
}

Text ShownNoticeText() {
    QLabel* notice = RefusalNotice();
    return notice && notice->isVisible() ? TextFromQString(notice->text()) : Text();
}
