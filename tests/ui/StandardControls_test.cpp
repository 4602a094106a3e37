/*
 * Checks the form controls through the Qt widgets they create: style and palette, edit boxes,
 * check and radio buttons, a shape box, modal forms and popup menus. Tests usually set a control
 * up, create it under a parent widget, send it real key, mouse or drop events, and read the result
 * back through the control's own methods or from drawn pixels. Clipboard reading and menu popups
 * are replaced for one scope by hook objects. The clipboard and the refusal notice are shared by
 * the whole process, so the paste tests fill the one and hide the other as they go.
 */
#include "base/ui/StandardControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <memory>

#include "base/ui/LayoutContainer.h"
#include "base/ui/Menu.h"
#include "base/ui/ModalServices.h"

TEST(StandardControls, OneStyleAndALightPaletteOnEveryDesktop) {
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0))
        << "the custom-drawn controls' button face";
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
}

// The field is drawn into an image and one pixel is compared before and after disabling, so what
// counts is the colour really painted, not the enabled flag.
TEST(StandardControls, ADisabledEditBoxLooksDisabled) {
    QWidget parent;
    EditBox box;
    box.EditSetCueText(u"提示");
    ASSERT_TRUE(box.ControlCreate(&parent, 0, 0, 200, 26, 101));
    parent.show();
    // The field's inside, right of the cue text.
    const auto inside = [&] { return box.Window()->grab().toImage().pixelColor(180, 13); };
    // Each call grabs the field afresh. The point (180, 13) in a field of 200 by 26 lies near the
    // right end at half height, clear of the frame.
    EXPECT_EQ(inside(), QColor(Qt::white));
    box.ControlSetEnabled(false);
    EXPECT_EQ(inside(), QColor(0xF0, 0xF0, 0xF0)) << "filled with the face colour, as the system's are";
}

// Ctrl+V in an edit field with a picture only on the clipboard, or nothing, leaves
// the field and its selection as they were and says why, where the toolkit's own paste would put an
// empty text in place of the selection; a text replaces the selection. One-line and multi-line fields.
TEST(StandardControls, EditBoxPastesOnlyText) {
    QWidget parent;
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "one line");
        EditBox box;
        // The kind of field is chosen before ControlCreate, so each round makes a new box.
        box.EditSetMultiLine(multiLine);
        ASSERT_TRUE(box.ControlCreate(&parent, 0, 0, 200, 60, 101));
        parent.show();
        QWidget* field = box.Window();
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        for (const bool pictureOnly : {true, false}) {
            // The text is selected in full, so a paste of an empty text would wipe it and the
            // comparison below would fail.
            box.ControlSetText(u"原来的文字");
            box.EditSelectAll();
            auto* data = new QMimeData;
            // Without the picture the QMimeData holds no format at all, which is the empty
            // clipboard of the second round.
            if (pictureOnly) data->setImageData(picture);
            // The clipboard takes ownership of the data, so it is made anew in each round and not
            // deleted here.
            QGuiApplication::clipboard()->setMimeData(data);
            QTest::keySequence(field, QKeySequence(QKeySequence::Paste));
            EXPECT_EQ(box.ControlGetText(), u"原来的文字");
            EXPECT_EQ(ShownNoticeText(), pictureOnly ? u"剪贴板中没有文本（只有图片等其它内容），没有粘贴任何内容。"
                                                     : u"剪贴板是空的，没有粘贴任何内容。");
            // Hidden before the next round, so that the notice read there comes from its own
            // paste.
            if (QWidget* n = RefusalNoticeWindow()) n->hide();
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("新的"));
        box.ControlSetText(u"原来的文字");
        box.EditSelectAll();
        QTest::keySequence(field, QKeySequence(QKeySequence::Paste));
        EXPECT_EQ(box.ControlGetText(), u"新的");
        box.ControlDestroy();
    }
}

// The field's menu enables 粘贴 without reading the text (a text of gigabytes is only read when
// pasted, and then no more than a box takes), and pastes through the program's reading as Ctrl+V does.
TEST(StandardControls, AnEditBoxMenuPastesThroughTheProgramsReading) {
    QWidget parent;
    int reads = 0;
    // Both clipboard questions are answered here: whether there is text, which must cost no read,
    // and the read itself, which is counted.
    ScopedPlatformHooks clipboard([&](PlatformHooks& h) {
        h.readClipboard = [&](bool, const ClipboardProgress&, uint64_t) {
            ++reads;
            return ClipboardContent::OfText(u"读到的");
        };
        h.clipboardHasText = [](const ClipboardProgress&) { return true; };
    });
    // The real clipboard holds a different text, so the field's final content shows whether the
    // paste went through the hook or through Qt's own reading.
    QGuiApplication::clipboard()->setText(QStringLiteral("工具包自己读到的"));
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "one line");
        reads = 0;
        EditBox box;
        box.EditSetMultiLine(multiLine);
        ASSERT_TRUE(box.ControlCreate(&parent, 0, 0, 200, 60, 101));
        parent.show();
        box.ControlSetText(u"原来的文字");
        box.EditSelectAll();
        // A QPlainTextEdit is a scroll area and gets its mouse, menu and drop events on its
        // viewport; a one-line field gets them itself.
        QWidget* field = multiLine ? static_cast<QPlainTextEdit*>(box.Window())->viewport() : box.Window();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* paste = nullptr;
        // The entry is recognised by the shortcut shown after the tab, so the test does not depend
        // on its caption.
        const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions())
            if (action->text().endsWith(QLatin1Char('\t') + pasteKey)) paste = action;
        ASSERT_TRUE(paste);
        EXPECT_TRUE(paste->isEnabled());
        // The menu is open and its paste entry enabled by now, yet nothing may have been read.
        EXPECT_EQ(reads, 0);
        paste->trigger();
        menu->close();
        QApplication::processEvents();
        // Exactly one read: a second would fetch a large text twice.
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(box.ControlGetText(), u"读到的");
        box.ControlDestroy();
    }
}

// A text dropped from another program goes in where it falls, read as a paste's text is, and is
// copied (never moved out of the other program); a read-only field takes nothing.
TEST(StandardControls, TextDroppedFromAnotherProgramIsCopiedInWhereItFalls) {
    QWidget parent;
    for (const bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "one line");
        for (const bool readOnly : {false, true}) {
            EditBox box;
            box.EditSetMultiLine(multiLine);
            ASSERT_TRUE(box.ControlCreate(&parent, 0, 0, 200, 60, 101));
            parent.show();
            box.ControlSetText(u"ab");
            box.EditSetReadOnly(readOnly);
            QWidget* field = multiLine ? static_cast<QPlainTextEdit*>(box.Window())->viewport() : box.Window();
            QMimeData data;
            data.setText(QStringLiteral("拖"));
            // The drag offers both copy and move, so the choice of copying is the field's own.
            QDragEnterEvent enter(QPoint(1, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field, &enter);
            // At x = 1 the drop falls before the first letter, hence "拖ab" and not "ab拖".
            QDropEvent drop(QPointF(1, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            // Move is set as the action going in, so the copy expected below shows that the field
            // changed it.
            drop.setDropAction(Qt::MoveAction);
            QApplication::sendEvent(field, &drop);
            EXPECT_EQ(box.ControlGetText(), readOnly ? u"ab" : u"拖ab") << readOnly;
            if (!readOnly) {
                EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
            }
            box.ControlDestroy();
        }
    }
}

// A state set before the widget exists is lost, while a text set then is kept and appears once the
// control is created.
TEST(StandardControls, CheckBoxStateLivesInItsWidget) {
    CheckBox box;
    box.CheckBoxSetChecked(true);
    EXPECT_EQ(box.CheckBoxGetChecked(), 0) << "no widget: nothing set, 0 read";
    box.ControlSetText(u"逐行");
    QWidget parent;
    ASSERT_TRUE(box.ControlCreate(&parent, 0, 0, 100, 24, 101));
    EXPECT_EQ(box.ControlGetText(), u"逐行");
    EventTargetRef receiver;
    int clicks = 0;
    box.Clicked.Bind(receiver, [&](CheckBox&) { return ++clicks; });
    box.CheckBoxSetChecked(true);
    EXPECT_EQ(box.CheckBoxGetChecked(), 1);
    EXPECT_EQ(clicks, 0) << "setting from code raises nothing";
    parent.show();
    // The box was checked from code just before, so this one click turns 1 into 0 and raises
    // Clicked once.
    QTest::mouseClick(box.Window(), Qt::LeftButton, {}, QPoint(8, 12));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box.CheckBoxGetChecked(), 0);
}

// The choice is kept per parent widget, not per control number: a and c are both 101 but live
// under different parents.
TEST(StandardControls, RadioButtonsOfOneParentAreOneChoice) {
    QWidget first, second;
    RadioButton a, b, c;
    a.ControlCreate(&first, 0, 0, 80, 20, 101);
    b.ControlCreate(&first, 0, 20, 80, 20, 102);
    c.ControlCreate(&second, 0, 0, 80, 20, 101);
    a.RadioSetChecked(true);
    c.RadioSetChecked(true);
    // b is set last, after a and c, so one step shows both that it clears a and that it leaves c
    // alone.
    b.RadioSetChecked(true);
    EXPECT_EQ(a.RadioGetChecked(), 0) << "b took the choice of their parent";
    EXPECT_EQ(b.RadioGetChecked(), 1);
    EXPECT_EQ(c.RadioGetChecked(), 1) << "another parent's choice is its own";
    // Qt does not let the checked button of an exclusive group be unchecked by a plain
    // setChecked(false), so this case needs its own check. The sum is 0 only when neither button
    // is checked.
    b.RadioSetChecked(false);
    EXPECT_EQ(a.RadioGetChecked() + b.RadioGetChecked(), 0) << "a choice can be cleared from code";
    RadioButton none;
    none.RadioSetChecked(true);
    EXPECT_EQ(none.RadioGetChecked(), 0);
}

TEST(StandardControls, ShapeBoxAndLabelColours) {
    QWidget parent;
    ShapeBox shape;
    // Colours carry red in the low byte: 0x0000FF is red, where Qt's own order would make it blue.
    shape.ShapeSetColours(0xFFFFFF, 0x0000FF);
    ASSERT_TRUE(shape.ControlCreate(&parent, 0, 0, 40, 30, 101));
    // The image has the shape's size, so pixel (0, 0) lies on the frame line and (20, 15) in the
    // middle of the fill.
    QImage picture(40, 30, QImage::Format_RGB32);
    shape.Window()->render(&picture);
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(Qt::red)) << "the frame line, 0xBBGGRR";
    EXPECT_EQ(QColor(picture.pixel(20, 15)), QColor(Qt::white));
}

// A form shown modally can go away with its owner while it waits; the run then returns 0 and touches
// nothing of it.
TEST(StandardControls, ModalFormDestroyedWhileShownReturnsZero) {
    QObject timers;  // a timer left over never fires into the ended test
    auto form = std::make_unique<Form>();
    // The plain pointer is for the call only: the timer empties `form` while FormShowModal is
    // still running, and `shown` dangles afterwards.
    Form* shown = form.get();
    QTimer::singleShot(30, &timers, [&] { form.reset(); });
    EXPECT_EQ(shown->FormShowModal(), 0);
    EXPECT_EQ(form, nullptr);

    Form survivor;
    // Queued before the form is shown, so it fires inside the modal loop and ends it.
    QTimer::singleShot(0, &timers, [&] { survivor.FormEndModal(3); });
    EXPECT_EQ(survivor.FormShowModal(), 3) << "a form that stays keeps its result";
    EXPECT_FALSE(survivor.FormIsModal());
}

TEST(StandardControls, ModalServicesAnswerPopupMenusWithoutShowingThem) {
    Form owner;
    ASSERT_TRUE(owner.FormCreate(nullptr, 0, 0, 100, 80));
    EventTargetRef receiver;
    int32_t command = 0;
    owner.MenuCommand.Bind(receiver, [&](Control&, int32_t id) { return command = id; });
    Text seen;
    // The service stands in for the popup: it notes the definition it was handed and answers 42 as
    // if that entry had been picked.
    ScopedModalServices services(ModalServices{nullptr, nullptr, [&](const Text& definition) {
                                                   seen = definition;
                                                   return 42;
                                               }});
    Menu menu(u"1\n0\n文件\n\n0\n\n\n0\n0\n0\n0\n0\n1\n打开\n\n42\n\n\n0\n0\n0\n0\n0");
    // The answer comes back twice, as the return value and as a MenuCommand event on the owner.
    EXPECT_EQ(menu.MenuPopup(owner, 0, 0), 42);
    EXPECT_EQ(command, 42);
    EXPECT_EQ(seen, menu.GetMenuDefinition());
}
