#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "base/core/MessagePump.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/PaintBox.h"
#include "base/ui/QtText.h"
#include "base/ui/StandardControls.h"
#include "support/EventWait.h"
#include "support/ScopedDpi.h"

namespace {

// A container that notes what reaches it, in order.
class Recorder : public LayoutContainer {
  public:
    std::vector<std::string> seen;
    PaintBox left, right;
    EventTargetRef events;

    void InitChildren() override {
        seen.push_back("init");
        PrepareChildren();
        CreateChild(left, 10, 20, 100, 50);
        CreateChild(right, 120, 20, 100, 50);
    }
    void BindEvents() override {
        seen.push_back("bind");
        Created.Bind(events, [this](LayoutContainer&) { return Note("created"); });
        Resized.Bind(events, [this](LayoutContainer&, int32_t w, int32_t h) {
            return Note("resized " + std::to_string(w) + "x" + std::to_string(h));
        });
        Moved.Bind(events, [this](LayoutContainer&, int32_t x, int32_t y) {
            return Note("moved " + std::to_string(x) + "," + std::to_string(y));
        });
        Shown.Bind(events, [this](LayoutContainer&) { return Note("shown"); });
        Hidden.Bind(events, [this](LayoutContainer&) { return Note("hidden"); });
        Destroyed.Bind(events, [this](LayoutContainer&) { return Note("destroyed"); });
        for (PaintBox* box : {&left, &right}) {
            const std::string name = box == &left ? "left " : "right ";
            auto mouse = [this, name](const char* what) {
                return [this, name, what](Control&, int32_t x, int32_t y, int32_t mods) {
                    return Note(name + what + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                                std::to_string(mods));
                };
            };
            box->LeftDown.Bind(events, mouse("down"));
            box->LeftUp.Bind(events, mouse("up"));
            box->LeftDoubleClick.Bind(events, mouse("double"));
            box->RightDown.Bind(events, mouse("right down"));
            box->RightUp.Bind(events, mouse("right up"));
            box->Wheel.Bind(events, [this, name](Control&, int32_t notches, int32_t mods) {
                return Note(name + "wheel " + std::to_string(notches) + " " + std::to_string(mods));
            });
            box->KeyDown.Bind(events, [this, name](Control&, int32_t key, int32_t mods) {
                return Note(name + "key " + std::to_string(key) + " " + std::to_string(mods));
            });
            box->FocusGained.Bind(events, [this, name](Control&) { return Note(name + "focus"); });
            box->FocusLost.Bind(events, [this, name](Control&) { return Note(name + "blur"); });
        }
    }
    int Note(std::string s) {
        seen.push_back(std::move(s));
        return 0;
    }
    std::vector<std::string> Take() { return std::exchange(seen, {}); }
};

using Seen = std::vector<std::string>;

TEST(Controls, ContainerBuildsChildrenAndForwardsTheirEvents) {
    ScopedDpiFactor dpi(1.25);
    Recorder r;
    ASSERT_TRUE(r.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 400, 200, 0));
    EXPECT_EQ(r.Take(), (Seen{"init", "bind", "created"}));
    EXPECT_EQ(r.ContainerOption(), 0x8000);
    EXPECT_EQ(r.Window()->contentsMargins(), QMargins(4, 4, 4, 4)) << "3 x 1.25 + 0.5";
    EXPECT_EQ(r.left.ControlId(), 101);
    EXPECT_EQ(r.right.ControlId(), 102);
    // Design units times the factor, plus 0.5, truncated.
    EXPECT_EQ(r.right.Window()->geometry(), QRect(150, 25, 125, 63));

    r.Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r.Window()));
    r.Take();
    r.ControlMove(kKeepPosition, kKeepPosition, 300, -1);
    r.ControlMove(5, 6);
    EXPECT_EQ(r.Take(), (Seen{"resized 300x200", "moved 5,6"}));

    QWidget* box = r.left.Window();
    QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier, QPoint(7, 8));
    QTest::mouseClick(box, Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier, QPoint(1, 2));
    EXPECT_EQ(r.Take(), (Seen{"left down 7,8 8192", "left up 7,8 8192", "left right down 1,2 49152",
                              "left right up 1,2 49152"}));
    QTest::mouseDClick(r.right.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 4));
    const Seen dbl = r.Take();
    EXPECT_NE(std::find(dbl.begin(), dbl.end(), "right double 3,4 0"), dbl.end());

    // Wheel steps add up to whole notches; keys arrive as virtual-key codes.
    for (int delta : {60, 60, 240, -120}) {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &e);
    }
    QTest::keyClick(box, Qt::Key_F2);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(r.Take(), (Seen{"left wheel 1 0", "left wheel 2 0", "left wheel -1 0", "left key 113 0",
                              "left key 17 8192", "left key 67 8192"}));

    r.Window()->hide();
    EXPECT_EQ(r.Take(), (Seen{"hidden"}));
    r.Window()->show();
    EXPECT_EQ(r.Take().front(), "shown");

    // The widget destroyed from outside (its parent, a close): the object hears of it and lets go.
    delete r.Window();
    EXPECT_FALSE(r.HasWindow());
    EXPECT_FALSE(r.left.HasWindow());
    EXPECT_EQ(r.Take(), (Seen{"hidden", "destroyed"}));
}

TEST(Controls, InputStaysWithTheWindowUnderIt) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
    PaintBox box;
    box.PaintBoxSetTabStop(true);
    ASSERT_TRUE(box.ControlCreate(parent, 10, 10, 50, 50, 101));
    parent.Window()->show();
    EventTargetRef receiver;
    Seen seen;
    auto note = [&seen](const char* what) {
        return [&seen, what](Control&, int32_t, int32_t) { return seen.push_back(what), 0; };
    };
    parent.KeyDown.Bind(receiver, note("parent key"));
    box.KeyDown.Bind(receiver, note("box key"));
    parent.LeftDown.Bind(
        receiver, [&](Control&, int32_t, int32_t, int32_t) { return seen.push_back("parent down"), 0; });
    box.LeftDown.Bind(receiver,
                      [&](Control&, int32_t, int32_t, int32_t) { return seen.push_back("box down"), 0; });
    parent.Wheel.Bind(receiver, note("parent wheel"));
    QTest::mouseClick(box.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(box.Window(), Qt::Key_A);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box.Window(), &wheel);
    QTest::mouseClick(parent.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 80));
    EXPECT_EQ(seen, (Seen{"box down", "box key", "parent down"}));
}

TEST(Controls, FocusAndHandledKeys) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
    EditBox a, b;
    ASSERT_TRUE(a.ControlCreate(parent, 0, 0, 100, 20, 101));
    ASSERT_TRUE(b.ControlCreate(parent, 0, 30, 100, 20, 102));
    parent.Window()->show();
    parent.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.Window()));

    b.ControlSetFocus();
    EventTargetRef receiver;
    std::vector<std::string> seen;
    a.FocusGained.Bind(receiver, [&](Control&) { return seen.push_back("a in"), 0; });
    a.FocusLost.Bind(receiver, [&](Control&) { return seen.push_back("a out"), 0; });
    // A handler that answers 1 keeps the key from the field.
    a.KeyDown.Bind(receiver, [&](Control&, int32_t key, int32_t) { return key == 'X' ? 1 : 0; });
    int changes = 0;
    a.TextChanged.Bind(receiver, [&](EditBox&) { return ++changes; });

    a.ControlSetFocus();
    QTest::keyClicks(a.Window(), "axb");
    EXPECT_EQ(a.ControlGetText(), u"ab");
    EXPECT_EQ(changes, 2);
    b.ControlSetFocus();
    EXPECT_EQ(seen, (std::vector<std::string>{"a in", "a out"}));

    a.ControlSetText(u"批量处理");
    EXPECT_EQ(TextFromQString(static_cast<QLineEdit*>(a.Window())->text()), u"批量处理");
    a.EditSetReadOnly(true);
    EXPECT_TRUE(static_cast<QLineEdit*>(a.Window())->isReadOnly());
}

// A one-line box keeps what is pasted into it, with its line breaks as a multi-line box reads them:
// CR LF, whatever the other program wrote.
TEST(Controls, OneLineBoxTakesPastedLineBreaksAsCrLf) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
    EditBox box;
    ASSERT_TRUE(box.ControlCreate(parent, 0, 0, 100, 20, 101));
    auto* edit = static_cast<QLineEdit*>(box.Window());
    EventTargetRef receiver;
    Text edited;
    box.TextEdited.Bind(receiver, [&](EditBox& b) { return edited = b.ControlGetText(), 0; });
    struct Case {
        const char16_t* pasted;
        const char16_t* text;
    };
    for (const Case& c : {Case{u"a\nb", u"<a\r\nb>"}, {u"a\rb\r", u"<a\r\nb\r\n>"}, {u"\n\r", u"<\r\n\r\n>"},
                          {u"a\r\nb", u"<a\r\nb>"}, {u"[x]\nk=v", u"<[x]\r\nk=v>"}}) {
        SCOPED_TRACE(ToUtf8(c.pasted));
        box.ControlSetText(u"<>");
        edit->setCursorPosition(1);
        QGuiApplication::clipboard()->setText(ToQString(c.pasted));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.ControlGetText(), c.text);
        EXPECT_EQ(edited, c.text);
        // The caret stays behind what was pasted.
        EXPECT_EQ(edit->cursorPosition(), int(Text(c.text).size()) - 1);
    }
    // Text the program sets reads the same way.
    box.ControlSetText(u"一\n二\r三");
    EXPECT_EQ(box.ControlGetText(), u"一\r\n二\r\n三");

    // A box that holds a path or a name keeps every character, set or pasted, from when it is told.
    box.EditSetHoldsName(true);
    for (const char16_t* path : {u"/a\nb/", u"/a\rb\r\nc\n/"}) {
        box.ControlSetText(path);
        EXPECT_EQ(box.ControlGetText(), path);
        box.ControlSetText(u"");
        QGuiApplication::clipboard()->setText(ToQString(path));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.ControlGetText(), path);
    }
    box.EditSetHoldsName(false);
    box.ControlSetText(u"a\nb");
    EXPECT_EQ(box.ControlGetText(), u"a\r\nb");
}

// A box that holds a name shows it as messages do, and whatever is done to what it shows (set,
// typed, deleted, pasted) its text is exactly the name.
TEST(Controls, NameBoxShowsCodePointsAndHoldsTheNameItself) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 300, 100, 0));
    EditBox box;
    box.EditSetHoldsName(true);
    box.ControlSetText(u"/t/a\rb/");  // before the field exists
    ASSERT_TRUE(box.ControlCreate(parent, 0, 0, 280, 20, 101));
    auto* edit = static_cast<QLineEdit*>(box.Window());
    EventTargetRef receiver;
    Text edited;
    box.TextEdited.Bind(receiver, [&](EditBox& b) { return edited = b.ControlGetText(), 0; });
    const auto shows = [&] { return TextFromQString(edit->text()); };
    EXPECT_EQ(shows(), u"/t/a<U+000D>b/");
    EXPECT_EQ(box.ControlGetText(), u"/t/a\rb/");

    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_C);
    EXPECT_EQ(box.ControlGetText(), u"/t/a\rb/c");
    EXPECT_EQ(edited, u"/t/a\rb/c");
    // Backspace on the ">" of a code point takes that character, and only it.
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Backspace})
        QTest::keyClick(edit, key);
    EXPECT_EQ(box.ControlGetText(), u"/t/ab");
    EXPECT_EQ(shows(), u"/t/ab");
    EXPECT_EQ(edit->cursorPosition(), 4);
    // Pasted at the caret: the line feed is kept, and shown by its code point.
    QGuiApplication::clipboard()->setText(QStringLiteral("\nx"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.ControlGetText(), u"/t/a\nxb");
    EXPECT_EQ(shows(), u"/t/a<U+000A>xb");
    EXPECT_EQ(edit->cursorPosition(), 13);
    EXPECT_EQ(edited, u"/t/a\nxb");
    // Everything replaced by a pasted path.
    QGuiApplication::clipboard()->setText(QStringLiteral("/p/\u200Bq\r"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.ControlGetText(), u"/p/\u200Bq\r");
    EXPECT_EQ(shows(), u"/p/<U+200B>q<U+000D>");
    // Set by the program: the shown form is new, not an edit of the old one.
    box.ControlSetText(u"<U+000D>");
    EXPECT_EQ(box.ControlGetText(), u"<U+000D>");
    EXPECT_EQ(shows(), u"<U+003C>U+000D>");
    EXPECT_EQ(edited, u"/p/\u200Bq\r");
}

// What leaves a name box (a copy, a cut, by key or menu) is the name itself, never its shown form;
// what comes back (an undo, the shown form typed, or pasted over itself) is that name again; any
// other paste is taken as it is, character for character.
TEST(Controls, NameBoxCopiesAndTakesBackTheNameItself) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 300, 100, 0));
    EditBox box;
    box.EditSetHoldsName(true);
    ASSERT_TRUE(box.ControlCreate(parent, 0, 0, 280, 20, 101));
    auto* edit = static_cast<QLineEdit*>(box.Window());
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto shows = [&] { return TextFromQString(edit->text()); };
    const auto clip = [&] { return TextFromQString(clipboard->text()); };
    const Text lineFeed = u"/t/q\nz", lookAlike = u"/t/q<U+000A>z";

    // Copies by key: all of it, and a stretch that cuts into a code point's form.
    box.ControlSetText(lineFeed);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip(), lineFeed);
    edit->setSelection(3, 4);  // "q<U+"
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip(), u"q\n");
    // The context menu's copy.
    clipboard->clear();
    edit->selectAll();
    QContextMenuEvent menuAsked(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &menuAsked);
    QMenu* menu = edit->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* copy = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Copy")) copy = action;
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    menu->close();
    EXPECT_EQ(clip(), lineFeed);
    // The shown form pasted over itself leaves the name; a cut takes the name itself.
    clipboard->setText(ToQString(lookAlike));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.ControlGetText(), lineFeed);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clip(), lineFeed);
    EXPECT_EQ(box.ControlGetText(), u"");
    // Pasted anywhere else, the look-alike is the name it spells, and shows unlike the line feed.
    clipboard->setText(ToQString(lookAlike));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.ControlGetText(), lookAlike);
    EXPECT_EQ(shows(), u"/t/q<U+003C>U+000A>z");

    // Dropped text goes in as a paste does, where it falls; the field lets nothing be dragged out.
    box.ControlSetText(u"");
    QMimeData dropped;
    dropped.setText(ToQString(lineFeed));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);  // makes the field the drop's target
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    EXPECT_EQ(box.ControlGetText(), lineFeed);
    EXPECT_FALSE(edit->dragEnabled());

    // Everything typed over, then undone: the name as it was, not its shown form taken as text.
    box.ControlSetText(u"a\nb");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(box.ControlGetText(), u"x");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.ControlGetText(), u"a\nb");
    EXPECT_EQ(shows(), u"a<U+000A>b");
    // The shown form typed key by key is the name it shows.
    box.ControlSetText(u"");
    QTest::keyClicks(edit, QStringLiteral("a<U+000A>b"));
    EXPECT_EQ(box.ControlGetText(), u"a\nb");
    // A space typed at the end shows, and is part of the name.
    box.ControlSetText(u"tr");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(box.ControlGetText(), u"tr ");
    EXPECT_EQ(shows(), u"tr<U+0020>");
    // A Cyrillic "а" typed into a Latin word shows by its code point, unlike "a"; a copy and a cut
    // take the name itself, and its shown form pasted over itself leaves it.
    box.ControlSetText(u"/t/pth");
    edit->setCursorPosition(4);
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("\u0430"), Qt::NoModifier);
    EXPECT_EQ(box.ControlGetText(), u"/t/p\u0430th");
    EXPECT_EQ(shows(), u"/t/p<U+0430>th");
    EXPECT_EQ(edit->cursorPosition(), 12);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip(), u"/t/p\u0430th");
    clipboard->setText(QStringLiteral("/t/p<U+0430>th"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.ControlGetText(), u"/t/p\u0430th");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clip(), u"/t/p\u0430th");
}

TEST(Controls, CopiesShareTheWidgetAndOnlyTheCreatorDestroysIt) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
    auto original = std::make_unique<PaintBox>();
    original->Name = u"画板";
    ASSERT_TRUE(original->ControlCreate(parent, 0, 0, 50, 50, 101));
    {
        PaintBox copy = *original;
        EXPECT_EQ(copy.Window(), original->Window());
        EXPECT_EQ(copy.Name, u"画板");
        std::unique_ptr<ObjectBase> clone = original->Clone();
        EXPECT_EQ(static_cast<PaintBox&>(*clone).Window(), original->Window());
        EXPECT_FALSE(clone->Equals(*original)) << "a control equals only itself";
    }
    ASSERT_TRUE(original->HasWindow()) << "copies going away leave the widget";
    // A reset to defaults keeps the widget; assigning one with another widget shares that one.
    QWidget* kept = original->Window();
    original->Name = u"改";
    original->ResetToDefaults();
    EXPECT_TRUE(original->Name.empty());
    EXPECT_EQ(original->Window(), kept);
    PaintBox survivor = *original;
    original.reset();
    EXPECT_FALSE(survivor.HasWindow()) << "the creator took it with it";
    EXPECT_EQ(survivor.ControlGetWidth(), 0);
    survivor.CanvasRectangle(0, 0, 5, 5);  // nothing to draw on: nothing happens

    // A handler may destroy its own control's widget.
    PaintBox box;
    ASSERT_TRUE(box.ControlCreate(parent, 0, 0, 50, 50, 102));
    parent.Window()->show();
    EventTargetRef receiver;
    box.LeftDown.Bind(receiver, [&](Control& c, int32_t, int32_t, int32_t) {
        c.ControlDestroy();
        return 1;
    });
    QPointer<QWidget> w = box.Window();
    QTest::mouseClick(w, Qt::LeftButton);
    EXPECT_FALSE(box.HasWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// A key handler that destroys its own control's widget: the key ends there, and the widget goes after.
TEST(Controls, AKeyHandlerMayDestroyItsControl) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
    PaintBox box;
    ASSERT_TRUE(box.ControlCreate(parent, 0, 0, 50, 50, 102));
    parent.Window()->show();
    EventTargetRef receiver;
    box.KeyDown.Bind(receiver, [](Control& c, int32_t, int32_t) {
        c.ControlDestroy();
        return 0;
    });
    const QPointer<QWidget> w = box.Window();
    QTest::keyClick(w.data(), Qt::Key_A);
    EXPECT_FALSE(box.HasWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// A handler that destroys an ancestor of the control whose event it handles (a panel, or the whole
// window): the widgets go once the event has been delivered, never under it.
TEST(Controls, AHandlerMayDestroyTheParentsOfItsControl) {
    for (const bool wholeWindow : {false, true}) {
        SCOPED_TRACE(wholeWindow ? "window" : "panel");
        LayoutContainer window;
        ASSERT_TRUE(window.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 200, 100, 0));
        LayoutContainer panel;
        ASSERT_TRUE(panel.ControlCreate(window, 0, 0, 150, 80, 101));
        PaintBox box;
        ASSERT_TRUE(box.ControlCreate(panel, 0, 0, 50, 50, 102));
        window.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.Window()));
        LayoutContainer& doomed = wholeWindow ? window : panel;
        EventTargetRef receiver;
        int downs = 0;
        box.LeftDown.Bind(receiver, [&](Control&, int32_t, int32_t, int32_t) {
            ++downs;
            doomed.ControlDestroy();
            return 0;
        });
        const QPointer<QWidget> boxWidget = box.Window(), doomedWidget = doomed.Window();
        QTest::mousePress(boxWidget.data(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(downs, 1);
        EXPECT_FALSE(doomed.HasWindow());
        ASSERT_FALSE(boxWidget.isNull()) << "the widget whose event is delivered outlives the event";
        EXPECT_FALSE(doomedWidget->isVisible());
        QTest::mouseRelease(boxWidget.data(), Qt::LeftButton, {}, QPoint(5, 5));  // no button left held
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(doomedWidget.isNull());
        EXPECT_TRUE(boxWidget.isNull());
        EXPECT_FALSE(box.HasWindow());
    }
}

// A window that goes while events of its controls are being delivered, because a handler pumps
// messages in the middle of one (and so runs the deletion of a window closed meanwhile, or of one that
// a handler further in destroyed): its widgets go once those events are over, never under them.
TEST(Controls, AWindowGoneWhileAHandlerPumpsMessagesGoesAfterTheEvents) {
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed by a message the pump handles" : "destroyed by a handler further in");
        Form form;
        ASSERT_TRUE(form.FormCreate(nullptr, 0, 0, 200, 100));
        LayoutContainer outer, inner;
        ASSERT_TRUE(outer.ControlCreate(form, 0, 0, 150, 80, 101));
        ASSERT_TRUE(inner.ControlCreate(outer, 0, 0, 50, 50, 102));
        form.FormShow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Window()));
        const QPointer<QWidget> window = form.Window(), outerWidget = outer.Window(), innerWidget = inner.Window();
        EventTargetRef receiver;
        bool outlived = false;
        inner.Resized.Bind(receiver, [&](LayoutContainer&, int32_t, int32_t) {
            if (!closed) form.ControlDestroy();
            return 0;
        });
        outer.Resized.Bind(receiver, [&](LayoutContainer&, int32_t, int32_t) {
            if (closed) QTimer::singleShot(0, window, [&] { form.FormClose(); });
            inner.ControlMove(0, 0, 60, 40);
            ProcessPendingMessages();
            outlived = !outerWidget.isNull() && !innerWidget.isNull();
            return 0;
        });
        outer.ControlMove(0, 0, 160, 90);
        EXPECT_TRUE(outlived) << "the widgets whose events are delivered outlive the events";
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "gone once the events are over";
        EXPECT_FALSE(form.HasWindow());
    }
}

TEST(Controls, StatesGivenBeforeCreationAndGeometry) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 300, 200, 0));
    Label label;
    label.ControlSetText(u"选项");
    label.ControlSetTooltip(u"提示");
    label.ControlSetEnabled(false);
    label.ControlSetVisible(false);
    EXPECT_EQ(label.ControlGetText(), u"选项");
    ASSERT_TRUE(label.ControlCreate(parent, 1, 2, 30, 40, 101));
    EXPECT_EQ(label.ControlGetText(), u"选项");
    EXPECT_EQ(TextFromQString(label.Window()->toolTip()), u"提示");
    EXPECT_FALSE(label.ControlIsEnabled());
    parent.Window()->show();
    EXPECT_FALSE(label.ControlIsVisible());
    label.ControlSetVisible(true);
    EXPECT_TRUE(label.ControlIsVisible());

    label.ControlMove(kKeepPosition, 7, -1, 9);
    EXPECT_EQ(label.Window()->geometry(), QRect(1, 7, 30, 9));
    label.ControlSetHeight(11);
    EXPECT_EQ(label.ControlGetHeight(), 11);
    EXPECT_EQ(label.ControlClientWidth(), 30);
    EXPECT_FALSE(label.ControlCreate(parent, 0, 0, 1, 1, 103)) << "one widget per control";

    PictureBox picture;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture.PictureBoxSetImage(image);
    ASSERT_TRUE(picture.ControlCreate(parent, 50, 50, 10, 10, 102));
    EXPECT_EQ(picture.Window()->grab().toImage().pixel(1, 1), qRgb(255, 0, 0));
}

TEST(Controls, PaintBoxKeepsItsPictureAndCopiesIt) {
    LayoutContainer parent;
    ASSERT_TRUE(parent.ControlCreate(static_cast<QWidget*>(nullptr), 0, 0, 300, 200, 0));
    PaintBox hidden, visible;
    ASSERT_TRUE(hidden.ControlCreate(parent, 0, 0, 40, 30, 101));
    ASSERT_TRUE(visible.ControlCreate(parent, 50, 0, 40, 30, 102));
    EXPECT_EQ(visible.Window()->focusPolicy(), Qt::NoFocus);
    hidden.CanvasSetBackColour(0xFFFFFF);
    hidden.CanvasSetPenColour(0x0000FF);
    hidden.CanvasSetBrushColour(0x00FF00);
    hidden.CanvasRectangle(0, 0, 10, 10);
    // Growing keeps the picture.
    hidden.ControlMove(kKeepPosition, kKeepPosition, 60, 40);
    hidden.CanvasCopyTo(visible);
    const QImage shown = visible.Window()->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(hidden.CanvasGetBitmap().size(), QSize(60, 40));

    // At the same size the visible box takes the picture; what is drawn on either afterwards stays
    // on that one.
    visible.ControlMove(kKeepPosition, kKeepPosition, 60, 40);
    hidden.CanvasCopyTo(visible);
    EXPECT_EQ(visible.CanvasGetBitmap(), hidden.CanvasGetBitmap());
    hidden.CanvasClear();
    EXPECT_EQ(QColor(visible.Window()->grab().toImage().pixel(5, 5)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(hidden.CanvasGetBitmap().pixel(5, 5)), QColor(255, 255, 255));
    hidden.CanvasRectangle(0, 0, 10, 10);
    hidden.CanvasCopyTo(visible);
    visible.CanvasClear();
    EXPECT_EQ(QColor(hidden.CanvasGetBitmap().pixel(5, 5)), QColor(0, 255, 0));
    EXPECT_NE(QColor(visible.CanvasGetBitmap().pixel(5, 5)), QColor(0, 255, 0));

    // The font text reaches the canvas, and measuring needs no widget.
    hidden.ControlSetFont(u"微软雅黑, 20, 0, 0, 0, 0, 0");
    PaintBox unborn;
    unborn.ControlSetFont(u"微软雅黑, 20, 0, 0, 0, 0, 0");
    EXPECT_EQ(unborn.CanvasMeasureText(u"中aA文").height, hidden.CanvasMeasureText(u"中aA文").height);
    EXPECT_GT(hidden.CanvasMeasureText(u"中aA文").height, 20);
}

TEST(Controls, FormsAskBeforeClosingAndRunModally) {
    Form form;
    ASSERT_TRUE(form.FormCreate(nullptr, 10, 10, 200, 120));
    EXPECT_EQ(form.FormBorderStyle(), kBorderFixedDialog);
    EXPECT_EQ(form.Window()->minimumSize(), form.Window()->maximumSize()) << "a fixed frame";
    form.ControlMove(kKeepPosition, kKeepPosition, 220, 130);
    EXPECT_EQ(form.Window()->size(), QSize(220, 130));

    EventTargetRef receiver;
    int refusals = 1, destroyed = 0;
    form.CloseRequest.Bind(receiver, [&](Form&) { return refusals-- > 0 ? 1 : 0; });
    form.Destroyed.Bind(receiver, [&](LayoutContainer&) { return ++destroyed; });
    form.FormShow();
    EXPECT_FALSE(form.FormClose()) << "the handler refused";
    EXPECT_TRUE(form.Window()->isVisible());
    EXPECT_TRUE(form.FormClose());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form.HasWindow()) << "a closed form's window is gone";
    EXPECT_EQ(destroyed, 1);

    // A modal run returns the result it was ended with; a second run inside it returns 0 at once.
    int inner = -1;
    QObject timers;  // a timer left over never fires into the ended test
    QTimer::singleShot(0, &timers, [&] {
        inner = form.FormShowModal();
        form.FormEndModal(7);
    });
    ASSERT_TRUE(form.FormCreate(nullptr, 0, 0, 100, 80));
    EXPECT_EQ(form.FormShowModal(), 7);
    EXPECT_EQ(inner, 0);
    EXPECT_FALSE(form.FormIsModal());

    const struct {
        int32_t style;
        Qt::WindowType type;
        bool fixed, frameless;
    } styles[] = {
        {kBorderNone, Qt::Window, false, true},        {kBorderResizable, Qt::Window, false, false},
        {kBorderFixedDialog, Qt::Dialog, true, false}, {kBorderToolResizable, Qt::Tool, false, false},
        {kBorderToolFixed, Qt::Tool, true, false},     {kBorderClientEdgeFixed, Qt::Dialog, true, false},
    };
    Form styled;
    ASSERT_TRUE(styled.FormCreate(nullptr, 0, 0, 100, 80));
    for (const auto& s : styles) {
        styled.FormSetBorderStyle(s.style);
        QWidget* w = styled.Window();
        EXPECT_EQ(w->windowType(), s.type) << s.style;
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), s.fixed) << s.style;
        EXPECT_EQ(bool(w->windowFlags() & Qt::FramelessWindowHint), s.frameless) << s.style;
    }
    styled.FormSetTopMost(true);
    EXPECT_TRUE(styled.Window()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(Controls, TimerTicksUntilStopped) {
    Timer timer;
    EXPECT_EQ(timer.TimerInterval(), 0);
    EventTargetRef receiver;
    int ticks = 0;
    timer.Tick.Bind(receiver, [&](Timer&) { return ++ticks; });
    timer.TimerSetInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, kEventWaitMs));
    timer.TimerSetInterval(0);
    const int stoppedAt = ticks;
    QTest::qWait(30);
    EXPECT_EQ(ticks, stoppedAt);
}

}  // namespace
