/*
 * Puts up a modal box with a message, a read-only list and the answer buttons that typeFlags asks
 * for. MakeReportBox builds the dialog and connects its buttons; RunQtReportBox picks the owner,
 * places the dialog, waits for it and turns its result into an answer id. The copy and save
 * buttons work on the list and leave the box open, while an answer button ends the dialog with its
 * own id as the result.
 */
#include "base/ui/ReportBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>

#include "base/core/PathHelpers.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "base/ui/MessageBoxes.h"
#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"
#include "base/ui/ScreenPlacement.h"
#include "text/FileNames.h"

namespace {

// The list into a text file the user names; a failure says why.
void SaveReportList(const Text& list, QWidget* button) {
    const auto hooks = CurrentPlatformHooks();
    // Without a file dialog hook there is no way to ask for a path, so the button does nothing.
    if (!hooks->fileDialog) return;
    FileDialogRequest request;
    request.owner = button->window();
    request.initialPath = u"列表.txt";
    request.filter = u"文本文件|*.txt|全部文件|*.*";
    request.defaultExtension = u"txt";
    request.title = u"保存列表";
    request.save = true;
    Text path;
    // A dialog closed without a choice is no failure: nothing is written and no message appears.
    if (!hooks->fileDialog(request, path) || path.empty()) return;
    // The added CR LF ends the last item's line, so an empty list still gives a file with one line
    // break. The bytes are kept in a local because the write takes a pointer into them.
    const Utf8Text bytes = ToUtf8(list + u"\r\n");
    if (const FileResult written = WriteBytesToFile(path, bytes.data(), bytes.size()); !written) {
        ShowMessageBox(u"列表没有保存：" + ShownName(path) + u"\r\n" + written.message,
                       MB_OK | MB_ICONWARNING, u"信息:", button->window());
        return;
    }
    ShowNotice(u"列表已保存：" + ShownName(path), button);
}

}  // namespace

QDialog* MakeReportBox(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                       QWidget* owner) {
    auto* box = new QDialog(owner);
    box->setWindowTitle(ToQString(caption));
    auto* layout = new QVBoxLayout(box);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(box);
    const QMessageBox::Icon kind = MessageBoxIconFor(typeFlags);
    const QStyle::StandardPixmap picture = kind == QMessageBox::Critical   ? QStyle::SP_MessageBoxCritical
                                           : kind == QMessageBox::Question ? QStyle::SP_MessageBoxQuestion
                                           : kind == QMessageBox::Warning  ? QStyle::SP_MessageBoxWarning
                                                                           : QStyle::SP_MessageBoxInformation;
    // The style decides the icon's size, so the picture matches the one in the platform's own
    // message boxes.
    const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    icon->setPixmap(box->style()->standardIcon(picture, nullptr, box).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* message = new QLabel(ToQString(text), box);
    message->setObjectName(QStringLiteral("message"));
    // Left to itself a label guesses whether its text is markup; plain text shows a "<" or "&" in
    // a message as it stands.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(message, 1);
    layout->addLayout(top);

    // One item a line, never wrapped: a long path scrolls sideways rather than running into the next.
    auto* items = new QPlainTextEdit(box);
    items->setObjectName(QStringLiteral("list"));
    items->setReadOnly(true);
    items->setLineWrapMode(QPlainTextEdit::NoWrap);
    items->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QString shown = ToQString(list);
    // Only the shown copy gets LF line ends. The buttons below hold the list as it was passed in,
    // so the clipboard and the file receive its own line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    items->setPlainText(shown);
    // The stretch gives the list the height gained when the box is enlarged; the message and the
    // button row take what they need.
    layout->addWidget(items, 1);

    // The list's own buttons at the left, the answers at the right.
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("复制列表"), box);
    copy->setObjectName(QStringLiteral("copy"));
    auto* save = new QPushButton(QStringLiteral("保存列表…"), box);
    save->setObjectName(QStringLiteral("save"));
    for (QPushButton* b : {copy, save}) {
        b->setAutoDefault(false);  // Enter answers the box, not these
        row->addWidget(b);
    }
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(box);
    row->addWidget(buttons);
    // The list is captured by value, since the click comes after this function has returned and
    // the caller's text may be gone. With the box as context, the connection ends when the box is
    // destroyed.
    QObject::connect(copy, &QPushButton::clicked, box, [list, copy] {
        const auto hooks = CurrentPlatformHooks();
        if (hooks->setClipboardText) hooks->setClipboardText(list);
        ShowNotice(u"列表已复制到剪贴板", copy);
    });
    QObject::connect(save, &QPushButton::clicked, box, [list, save] { SaveReportList(list, save); });
    const std::vector<MessageBoxButton> wanted = MessageBoxButtonsFor(typeFlags);
    // An index that matches no button would simply leave the loop below without a chosen default.
    const size_t defaultIndex = DefaultButtonIndex(typeFlags, wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        // The message box's roles are the button box's.
        QPushButton* b = buttons->addButton(QString::fromUtf8(wanted[i].caption),
                                            QDialogButtonBox::ButtonRole(int(wanted[i].role)));
        b->setObjectName(QStringLiteral("answer%1").arg(wanted[i].id));
        if (i == defaultIndex) {
            b->setDefault(true);
            b->setFocus();
        }
        // Copied out of the vector, which no longer exists when the button is clicked.
        const int32_t id = wanted[i].id;
        // Nothing connects the button box to the dialog's accept or reject, so each answer closes
        // the dialog itself; done() makes the id the value that exec() returns.
        QObject::connect(b, &QPushButton::clicked, box, [box, id] { box->done(id); });
    }
    layout->addLayout(row);
    box->resize(ScaleDesignValue(640), ScaleDesignValue(440));
    return box;
}

int32_t RunQtReportBox(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                       QWidget* owner) {
    // While a modal window waits, the box belongs to the topmost one, as a message box does.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && (!owner || owner->window() != modal))
        owner = modal;
    // Watched: the owner may go away while the box waits, and takes the box with it.
    const QPointer<QDialog> box = MakeReportBox(text, list, typeFlags, caption, owner);
    const int32_t dismiss = MessageBoxDismissAnswer(typeFlags);
    // Without an owner this is the primary screen's area, and the box is centred in the area
    // itself: 640 by 440 in 1920 by 1040 at the origin goes to 640, 300. With no screen at all the
    // placing is left to Qt.
    const QRect area = AvailableScreenArea(owner);
    if (!area.isEmpty())
        box->setGeometry(CentredOver(owner ? owner->window()->frameGeometry() : area, box->size(), area));
    // Escape and the close button answer like a box closed without choosing.
    const int answer = box->exec();
    // The pointer is null if the owner took the box with it, and deleting null does nothing; a
    // plain pointer would be deleted twice here.
    delete box.data();
    // Escape and the close button reject the dialog, which gives 0. That is none of the four ids,
    // so the dismiss answer takes its place.
    return answer == IDOK || answer == IDCANCEL || answer == IDYES || answer == IDNO ? answer : dismiss;
}
