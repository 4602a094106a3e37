#include "base/ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QThread>
#include <future>
#include <memory>
#include <vector>

#include "base/ui/QtText.h"

std::vector<MessageBoxButton> MessageBoxButtonsFor(int32_t typeFlags) {
    const MessageBoxButton ok{"确定", QMessageBox::AcceptRole, IDOK};
    const MessageBoxButton cancel{"取消", QMessageBox::RejectRole, IDCANCEL};
    const MessageBoxButton yes{"是", QMessageBox::YesRole, IDYES};
    const MessageBoxButton no{"否", QMessageBox::NoRole, IDNO};
    switch (typeFlags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {ok, cancel};
        case MB_YESNOCANCEL:
            return {yes, no, cancel};
        case MB_YESNO:
            return {yes, no};
        default:
            return {ok};
    }
}

QMessageBox::Icon MessageBoxIconFor(int32_t typeFlags) {
    switch (typeFlags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

size_t DefaultButtonIndex(int32_t typeFlags, size_t count) {
    const size_t index = (typeFlags & MB_DEFMASK) == MB_DEFBUTTON3   ? 2
                         : (typeFlags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1
                                                                     : 0;
    return index < count ? index : 0;
}

namespace {

int32_t RunOnOwnThread(const Text& text, int32_t typeFlags, const Text& caption, QWidget* owner) {
    // While a modal window waits, the box belongs to the topmost one: owned by a window beneath it, the
    // box could open behind it, where no click reaches it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && (!owner || owner->window() != modal))
        owner = modal;
    // On the heap and watched: the owner may go away while the box waits (a window closed by a timer),
    // and takes the box with it.
    const QPointer<QMessageBox> box = new QMessageBox(MessageBoxIconFor(typeFlags), ToQString(caption),
                                                      ToQString(text), QMessageBox::NoButton, owner);
    const std::vector<MessageBoxButton> wanted = MessageBoxButtonsFor(typeFlags);
    std::vector<QPushButton*> buttons;
    for (const MessageBoxButton& b : wanted)
        buttons.push_back(box->addButton(QString::fromUtf8(b.caption), b.role));

    box->setDefaultButton(buttons[DefaultButtonIndex(typeFlags, buttons.size())]);
    // Escape and the close button answer like a box closed without choosing.
    const int32_t dismiss = MessageBoxDismissAnswer(typeFlags);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].id == dismiss) box->setEscapeButton(buttons[i]);
    }

    box->exec();
    if (!box) return dismiss;
    const QAbstractButton* clicked = box->clickedButton();
    delete box.data();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (clicked == buttons[i]) return wanted[i].id;
    }
    return dismiss;
}

}  // namespace

int32_t RunQtMessageBox(const Text& text, int32_t typeFlags, const Text& caption, QWidget* owner) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return MessageBoxDismissAnswer(typeFlags);
    if (QThread::currentThread() == app->thread()) return RunOnOwnThread(text, typeFlags, caption, owner);
    // A worker posts the question and waits for the answer; a question dropped unasked (the
    // application is going away) answers like a dismissed box.
    auto answer = std::make_shared<std::promise<int32_t>>();
    std::future<int32_t> answered = answer->get_future();
    QMetaObject::invokeMethod(
        app,
        [answer, text, typeFlags, caption, owner] {
            answer->set_value(RunOnOwnThread(text, typeFlags, caption, owner));
        },
        Qt::QueuedConnection);
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return MessageBoxDismissAnswer(typeFlags);
    }
}
