// The code edit box and the clipboard: a text dropped from another program goes in as a paste does,
// where it falls (its line breaks the box's, past the box's limits refused, never into a read-only
// box); Ctrl+C and 复制 copy the selection as the editor's bytes, made a text only when asked.
#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "base/ui/LayoutContainer.h"
#include "base/ui/QtText.h"
#include "base/ui/Utf8TextData.h"
#include "views/CodeEditBox.h"
#include "EditorHost.h"

namespace {

using Sci = QsciScintillaBase;

// Drops `text` from another program (a drop without a source in this program) at the box's
// position `at`; whether the drop was taken, as a copy.
bool DropAt(CodeEditBox& box, intptr_t at, const QString& text) {
    QWidget* viewport = static_cast<Sci*>(box.Editor())->viewport();
    const QPoint point(int(box.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, at)),
                       int(box.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, at)) + 2);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

}  // namespace

TEST(CodeEditClipboard, TextDroppedFromAnotherProgramGoesInAsAPasteWhereItFalls) {
    EditorHost<CodeEditBox> host;
    CodeEditBox& b = host.box;
    b.CodeEditSetText(u"ab\r\ncd");
    EXPECT_TRUE(DropAt(b, 1, QStringLiteral("x\ny\rz")));
    EXPECT_EQ(b.CodeEditGetText(), u"ax\r\ny\r\nzb\r\ncd");
    // Past the box's limit: refused, and said so.
    int refusals = 0;
    EventTargetRef receiver;
    b.TextRefused.Bind(receiver, [&](CodeEditBox&, int64_t, int64_t) { return ++refusals; });
    b.CodeEditSetLengthLimit(20);
    DropAt(b, 0, QStringLiteral("0123456789"));
    QApplication::processEvents();
    EXPECT_EQ(b.CodeEditGetText(), u"ax\r\ny\r\nzb\r\ncd");
    EXPECT_EQ(refusals, 1);
    b.CodeEditSetLengthLimit(0);
    b.CodeEditSetReadOnly(true);
    DropAt(b, 0, QStringLiteral("只读"));
    EXPECT_EQ(b.CodeEditGetText(), u"ax\r\ny\r\nzb\r\ncd");
}

TEST(CodeEditClipboard, CopyTakesTheSelectionsBytesAndMakesThemTextWhenAsked) {
    EditorHost<CodeEditBox> host;
    CodeEditBox& b = host.box;
    const Text text = u"第一行\r\n二 \U0001F600 three\r\n";
    b.CodeEditSetText(text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const intptr_t length = b.SendScintilla(Sci::SCI_GETLENGTH);
    // Ctrl+C and the menu's 复制, of a part and of all of it.
    const struct {
        intptr_t from, to;
        Text copied;
    } cases[] = {{6, 22, u"行\r\n二 \U0001F600 th"}, {0, length, text}};
    for (const auto& c : cases) {
        for (const bool key : {true, false}) {
            clipboard->clear();
            b.SendScintilla(Sci::SCI_SETSEL, uintptr_t(c.from), c.to);
            if (key)
                QTest::keyClick(b.Editor(), Qt::Key_C, Qt::ControlModifier);
            else
                b.CodeEditCommand(3);
            EXPECT_TRUE(dynamic_cast<const Utf8TextData*>(clipboard->mimeData())) << key;
            EXPECT_EQ(TextFromQString(clipboard->text()), c.copied) << key;
        }
    }
    // Nothing selected copies nothing.
    clipboard->setText(QStringLiteral("之前的"));
    b.SendScintilla(Sci::SCI_SETEMPTYSELECTION, 2);
    QTest::keyClick(b.Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("之前的"));
}
