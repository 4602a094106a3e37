#include "base/ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <future>
#include <memory>
#include <vector>

#include "base/ui/QtText.h"

namespace {

struct BoxButton {
    const char* caption;
    QMessageBox::ButtonRole role;
    int32_t id;
};

std::vector<BoxButton> ButtonsFor(int32_t typeFlags) {
    const BoxButton ok{"确定", QMessageBox::AcceptRole, IDOK};
    const BoxButton cancel{"取消", QMessageBox::RejectRole, IDCANCEL};
    const BoxButton yes{"是", QMessageBox::YesRole, IDYES};
    const BoxButton no{"否", QMessageBox::NoRole, IDNO};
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

QMessageBox::Icon IconFor(int32_t typeFlags) {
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

int32_t RunOnOwnThread(const Text& text, int32_t typeFlags, const Text& caption, QWidget* owner) {
    // While a modal window waits, the box belongs to the topmost one: owned by a window beneath it, the
    // box could open behind it, where no click reaches it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && (!owner || owner->window() != modal))
        owner = modal;
    QMessageBox box(IconFor(typeFlags), ToQString(caption), ToQString(text), QMessageBox::NoButton, owner);
    const std::vector<BoxButton> wanted = ButtonsFor(typeFlags);
    std::vector<QPushButton*> buttons;
    for (const BoxButton& b : wanted) buttons.push_back(box.addButton(QString::fromUtf8(b.caption), b.role));

    const size_t defaultIndex = (typeFlags & MB_DEFMASK) == MB_DEFBUTTON3   ? 2
                                : (typeFlags & MB_DEFMASK) == MB_DEFBUTTON2 ? 1
                                                                            : 0;
    box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0]);
    // Escape and the close button answer like a box closed without choosing.
    const int32_t dismiss = MessageBoxDismissAnswer(typeFlags);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i].id == dismiss) box.setEscapeButton(buttons[i]);
    }

    box.exec();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (box.clickedButton() == buttons[i]) return wanted[i].id;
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
