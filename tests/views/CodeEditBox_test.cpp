#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <cstdint>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <set>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Utf16Bytes.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/QtText.h"
#include "base/ui/StandardControls.h"
#include "support/ScopedDpi.h"
#include "EditorHost.h"
#include "views/ProgramCodeEditBox.h"
#include "views/RichEditBox.h"

namespace {

using S = QsciScintillaBase;

// A clipboard of the test's own: its text, or (other) what it holds when that is no text.
struct FakeClipboard {
    FakeClipboard()
        : hooks_([this](PlatformHooks& h) {
              h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) {
                  return other ? *other : ClipboardContent::OfText(text);
              };
              h.clipboardHasText = [this](const ClipboardProgress&) { return !text.empty(); };
              h.setClipboardText = [this](const Text& t) { text = t; };
          }) {}
    Text text;
    std::optional<ClipboardContent> other;

  private:
    ScopedPlatformHooks hooks_;
};

Text StyleFont(const CodeEditBox& box, int style) {
    char face[128] = {};
    box.SendScintillaText(S::SCI_STYLEGETFONT, uintptr_t(style), face);
    return ToText(face);
}

TEST(CodeEditBox, DefaultStyleReadsBack) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    const CodeEditBox& b = host.box;
    EXPECT_EQ(b.SendScintilla(S::SCI_GETMARGINTYPEN, 1), S::SC_MARGIN_NUMBER);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETMARGINBACKN, 1), 0x808080);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETMARGINMASKN, 1), 1);
    EXPECT_EQ(b.SendScintilla(S::SCI_STYLEGETBACK, S::STYLE_LINENUMBER), 0x808080);
    EXPECT_EQ(b.SendScintilla(S::SCI_STYLEGETFORE, S::STYLE_LINENUMBER), 0x00FFFF);
    EXPECT_EQ(b.SendScintilla(S::SCI_STYLEGETSIZE, S::STYLE_LINENUMBER), 11);
    EXPECT_EQ(b.SendScintilla(S::SCI_STYLEGETSIZE, S::STYLE_DEFAULT), 11);
    EXPECT_EQ(StyleFont(b, S::STYLE_DEFAULT), u"微软雅黑");
    EXPECT_EQ(StyleFont(b, S::STYLE_LINENUMBER), u"微软雅黑");
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCARETLINEVISIBLE), 1);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCARETLINEBACK), 0xECECEC);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCARETLINEVISIBLEALWAYS), 1);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETSCROLLWIDTHTRACKING), 1);
    EXPECT_EQ(b.CodeEditGetEolMode(), 0);
}

TEST(CodeEditBox, MarginWidensWithTheLineCount) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    int updates = 0;
    EventTargetRef receiver;
    host.box.TextUpdated.Bind(receiver, [&](rg_VarnixHuoHuaBianJiKuang1&) { return ++updates; });
    host.box.CodeEditSetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    host.box.OnUpdateUI(1);
    EXPECT_EQ(host.box.SendScintilla(S::SCI_GETMARGINWIDTHN, 1), 14);
    host.box.CodeEditSetText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10");
    host.box.OnUpdateUI(1);
    EXPECT_EQ(host.box.SendScintilla(S::SCI_GETMARGINWIDTHN, 1), 23);
    EXPECT_EQ(updates, 2);
    host.box.OnUpdateUI(4);  // a scroll alone changes nothing
    EXPECT_EQ(updates, 2);
    ScopedDpiFactor dpi(1.5);
    host.box.OnUpdateUI(1);
    EXPECT_EQ(host.box.SendScintilla(S::SCI_GETMARGINWIDTHN, 1), 2 * 13 + 7);
}

TEST(CodeEditBox, TextsPassAsTheyAreAndSurrogatesAreReplaced) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    host.box.CodeEditSetText(u"甲\n乙\r丙\r\n丁");
    EXPECT_EQ(host.box.CodeEditGetText(), u"甲\n乙\r丙\r\n丁");
    const Text broken = Text(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
    host.box.CodeEditSetText(broken);
    EXPECT_EQ(host.box.CodeEditGetText(), u"a\xFFFD" u"b\xFFFD");
    const Text pair = u"𠀀字";
    host.box.CodeEditSetText(pair);
    EXPECT_EQ(host.box.CodeEditGetText(), pair);
}

TEST(CodeEditBox, TypedEnterGivesCrLf) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    QWidget* w = host.box.Window();
    w->setFocus();
    for (const char16_t* word : {u"苹果", u"香蕉", u"橘子"}) {
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf16(word));
        QCoreApplication::sendEvent(w, &commit);
        QTest::keyClick(w, Qt::Key_Return);
    }
    EXPECT_EQ(host.box.CodeEditGetText(), u"苹果\r\n香蕉\r\n橘子\r\n");
}

TEST(CodeEditBox, MenuStatesFollowSelectionReadOnlyAndClipboard) {
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    b.CodeEditSetText(u"一二三");
    b.SendScintilla(S::SCI_SETSEL, 0, 3);
    b.CodeEditSetReadOnly(true);
    b.UpdateMenuStates();
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kCut));
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kDelete));
    EXPECT_TRUE(b.ContextMenu.MenuIsItemEnabled(M::kCopy));
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kPaste));  // empty clipboard
    EXPECT_TRUE(b.ContextMenu.MenuIsItemEnabled(M::kSelectAll));
    b.CodeEditSetReadOnly(false);
    clipboard.text = u"x";
    b.UpdateMenuStates();
    EXPECT_TRUE(b.ContextMenu.MenuIsItemEnabled(M::kCut));
    EXPECT_TRUE(b.ContextMenu.MenuIsItemEnabled(M::kPaste));
    b.SendScintilla(S::SCI_SETEMPTYSELECTION, 0);
    b.UpdateMenuStates();
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kCopy));
}

TEST(CodeEditBox, PasteAllAndCopyAll) {
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    clipboard.text = u"一\r二\n三\r\n四";
    b.RunMenuCommand(M::kPasteAll);
    EXPECT_EQ(b.CodeEditGetText(), u"一\r\n二\r\n三\r\n四");
    b.CodeEditSetEolMode(2);
    b.RunMenuCommand(M::kPasteAll);
    EXPECT_EQ(b.CodeEditGetText(), u"一\n二\n三\r\n四");
    b.CodeEditSetText(u"全部");
    b.RunMenuCommand(M::kCopyAll);
    EXPECT_EQ(clipboard.text, u"全部");
    // An empty clipboard pastes nothing: the text stays.
    clipboard.text.clear();
    b.RunMenuCommand(M::kPasteAll);
    EXPECT_EQ(b.CodeEditGetText(), u"全部");
}

// A clipboard that holds no text (a picture only, nothing at all), or whose text could not be had,
// leaves the box and its selection as they were by every way of pasting, and a notice says why; a
// read-only box takes nothing either.
TEST(CodeEditBox, APasteWithoutTextLeavesTheBoxAndSaysWhy) {
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    using Kind = ClipboardContent::Kind;
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    ClipboardContent failed;
    failed.kind = Kind::Unreadable;
    failed.problem = u"复制它的程序没有交出文本";
    ClipboardContent picture;
    picture.kind = Kind::NoText;
    const ClipboardContent contents[] = {picture, ClipboardContent(), failed};
    const struct {
        const char* way;
        std::function<void()> paste;
    } ways[] = {
        {"Ctrl+V", [&] { QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { QTest::keyClick(b.Editor(), Qt::Key_Insert, Qt::ShiftModifier); }},
        {"menu 粘贴", [&] { b.RunMenuCommand(M::kPaste); }},
        {"menu 粘贴全部", [&] { b.RunMenuCommand(M::kPasteAll); }},
        {"a 粘贴 button", [&] { b.PasteFromClipboard(true, host.form.Window()); }},
    };
    b.ControlSetFocus();
    for (const ClipboardContent& content : contents) {
        clipboard.other = content;
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            b.CodeEditSetText(u"两行\r\n原文");
            b.SendScintilla(S::SCI_SELECTALL);
            if (QWidget* n = RefusalNoticeWindow()) n->hide();
            way.paste();
            EXPECT_EQ(b.CodeEditGetText(), u"两行\r\n原文");
            EXPECT_EQ(b.SendScintilla(S::SCI_GETSELECTIONSTART), 0);
            EXPECT_EQ(b.SendScintilla(S::SCI_GETSELECTIONEND), b.SendScintilla(S::SCI_GETLENGTH));
            EXPECT_EQ(ShownNoticeText(), WhyNothingPasted(content, false));
        }
    }
    EXPECT_EQ(WhyNothingPasted(picture, false), u"剪贴板中没有文本（只有图片等其它内容），没有粘贴任何内容。");
    EXPECT_EQ(WhyNothingPasted(failed, false),
              u"未能从剪贴板取得文本：复制它的程序没有交出文本。没有粘贴任何内容，可以再试一次。");
    // A text goes in by each way.
    clipboard.other.reset();
    clipboard.text = u"新";
    for (const auto& way : ways) {
        b.CodeEditSetText(u"旧");
        b.SendScintilla(S::SCI_SELECTALL);
        way.paste();
        EXPECT_EQ(b.CodeEditGetText(), u"新") << way.way;
    }
}

// A clipboard text that keeps coming (a transfer without end) while the paste waits: the box that
// asked for it, a code edit box (busy meanwhile, holding its keys) or a one-line box, shows a note
// over it or under it that moves, and Escape or the note's 取消 stops the read at once; nothing is
// pasted, no notice follows, and the box takes keys again.
TEST(CodeEditBox, AnEndlessClipboardReadShowsANoteThatMovesAndStopsOnEscapeOrCancel) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    EditBox line;
    ASSERT_TRUE(line.ControlCreate(host.form, 0, 300, 200, 20, 102));
    QWidget* window = host.form.Window();
    std::set<QString> notes;
    bool refused = false;
    int callsAfterStop = 0;
    std::function<void(QFrame*)> stop;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        h.readClipboard = [&](bool, const ClipboardProgress& progress, uint64_t) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool stopAsked = false;
            for (uint64_t bytes = 0; std::chrono::steady_clock::now() < until; WaitWithMessagePump(5)) {
                bytes += 16 << 10;
                if (!progress(bytes)) {
                    refused = true;
                    ClipboardContent content;
                    content.kind = ClipboardContent::Kind::Unreadable;
                    content.problem = u"读取被中断";
                    return content;
                }
                if (stopAsked) ++callsAfterStop;
                auto* note = window->findChild<QFrame*>(QStringLiteral("ClipboardReadNote"));
                if (!note || !note->isVisible()) continue;
                notes.insert(note->findChild<QLabel*>()->text());
                if (notes.size() >= 3 && !stopAsked) {
                    stopAsked = true;
                    stop(note);
                }
            }
            return ClipboardContent::OfText(u"不该贴进去");
        };
    });
    const struct {
        const char* how;
        std::function<void(QFrame*)> stop;
    } ways[] = {
        {"Escape", [](QFrame*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"取消", [](QFrame* note) { QTest::mouseClick(note->findChild<QPushButton*>(), Qt::LeftButton); }},
    };
    const struct {
        const char* box;
        QWidget* widget;
        std::function<void()> paste;
        std::function<Text()> text;
    } boxes[] = {
        {"code edit box", host.box.Editor(), [&] { QTest::keyClick(host.box.Editor(), Qt::Key_V, Qt::ControlModifier); },
         [&] { return host.box.CodeEditGetText(); }},
        {"one-line box", line.Window(), [&] { QTest::keyClick(line.Window(), Qt::Key_V, Qt::ControlModifier); },
         [&] { return line.ControlGetText(); }},
    };
    for (const auto& box : boxes) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(box.box) + ", " + way.how);
            notes.clear();
            refused = false;
            callsAfterStop = 0;
            stop = way.stop;
            if (QWidget* n = RefusalNoticeWindow()) n->hide();
            host.box.CodeEditSetText(u"原文");
            line.ControlSetText(u"原文");
            box.widget->setFocus();
            box.paste();
            EXPECT_TRUE(refused);
            EXPECT_EQ(callsAfterStop, 0);
            EXPECT_GE(notes.size(), 3u);
            for (const QString& note : notes) EXPECT_TRUE(note.startsWith(QStringLiteral("正在从剪贴板读取文本"))) << note.toStdString();
            EXPECT_EQ(box.text(), u"原文");
            EXPECT_EQ(ShownNoticeText(), Text());
            EXPECT_FALSE(window->findChild<QFrame*>(QStringLiteral("ClipboardReadNote")));
        }
    }
    // The code edit box takes keys again.
    EXPECT_FALSE(host.box.CodeEditHoldsInput());
}

// A paste of megabytes goes in slice by slice while messages are handled, and says how far it has
// come; it is one undo step. Keys typed meanwhile wait and land after the pasted text, where the
// caret then is; a second paste waits for the first.
TEST(CodeEditBox, ALargePasteGoesInWhileMessagesAreHandled) {
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const Text line = u"一行粘贴的文字 line\r\n";
    Text large;
    for (size_t n = 3 * CodeEditBox::kPastedAtOnceBytes / ToUtf8(line).size() + 1; n > 0; --n) large += line;
    clipboard.text = large;
    b.CodeEditSetText(u"前后");
    b.SendScintilla(S::SCI_GOTOPOS, 3);  // between 前 and 后
    b.ControlSetFocus();
    int pumps = 0;
    Text note;
    ScopedPlatformHooks pump([&](PlatformHooks& h) {
        h.pumpMessages = [&, real = h.pumpMessages] {
            // The first slice always pumps; later ones may not come before the paste is in.
            if (++pumps == 1) {
                note = b.CodeEditBusyNote();
                EXPECT_TRUE(b.CodeEditHoldsInput());
                QTest::keyClick(b.Editor(), Qt::Key_Y);
                b.RunMenuCommand(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPaste);  // a second paste
            }
            real();
        };
    });
    QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_GE(pumps, 1);
    EXPECT_TRUE(TextStartsWith(note, u"正在粘贴")) << ToUtf8(note);
    EXPECT_FALSE(b.CodeEditHoldsInput());
    EXPECT_FALSE(b.CodeEditHasWorkPending());
    EXPECT_TRUE(b.CodeEditGetText() == u"前" + large + u"y" + large + u"后");
    // Undone paste by paste (and the key between them), each undo of a paste while messages are
    // handled.
    int undone = 0;
    while (b.CodeEditGetText() != u"前后" && undone < 3) {
        b.CodeEditUndo();
        while (b.CodeEditHasWorkPending()) QApplication::processEvents();
        ++undone;
    }
    EXPECT_TRUE(b.CodeEditGetText() == u"前后");
}

// Undoing and redoing a paste of megabytes give back exactly the texts before and after it, slice by
// slice while messages are handled, the note saying how far it has come; keys typed meanwhile wait.
// Cases: a paste in place of a selection, one in place of the whole text (粘贴全部), and a line of
// megabytes without a line break.
TEST(CodeEditBox, ALargePasteIsUndoneAndRedoneInSlices) {
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    constexpr size_t slices = 3 * CodeEditBox::kPastedAtOnceBytes;
    const auto repeated = [](const Text& piece) {
        Text text;
        for (size_t n = slices / ToUtf8(piece).size() + 1; n > 0; --n) text += piece;
        return text;
    };
    const Text lines = repeated(u"一行粘贴的文字 line\r\n"), line = repeated(u"没有换行的长行 ");
    struct Case {
        const char* name;
        Text pasted;
        bool all;
    };
    for (const Case& c : {Case{"selection", lines, false}, Case{"whole text", lines, true}, Case{"one line", line, false}}) {
        SCOPED_TRACE(c.name);
        const Text before = u"前\r\n旧的选中文字\r\n后";
        b.CodeEditSetText(u"起初");
        b.CodeEditSetText(before);
        const size_t start = ToUtf8(u"前\r\n").size();
        b.SendScintilla(S::SCI_SETSEL, start, intptr_t(start + ToUtf8(u"旧的选中").size()));
        b.ControlSetFocus();
        clipboard.text = c.pasted;
        if (c.all)
            b.RunMenuCommand(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPasteAll);
        else
            QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier);
        const Text after = c.all ? c.pasted : u"前\r\n" + c.pasted + u"文字\r\n后";
        ASSERT_TRUE(b.CodeEditGetText() == after);
        std::vector<Text> notes;
        bool typeMeanwhile = false;
        ScopedPlatformHooks pump([&](PlatformHooks& h) {
            h.pumpMessages = [&, real = h.pumpMessages] {
                if (notes.empty() || notes.back() != b.CodeEditBusyNote()) notes.push_back(b.CodeEditBusyNote());
                if (std::exchange(typeMeanwhile, false)) {
                    EXPECT_TRUE(b.CodeEditHoldsInput());
                    QTest::keyClick(b.Editor(), Qt::Key_Z, Qt::ControlModifier);
                }
                real();
            };
        });
        const auto keyAndWait = [&](Qt::Key key, const char16_t* note, bool typeUndo) {
            notes.clear();
            typeMeanwhile = typeUndo;
            QTest::keyClick(b.Editor(), key, Qt::ControlModifier);
            while (b.CodeEditHasWorkPending()) QApplication::processEvents();
            // The note moved: more than one percentage was shown (the one line's rest is kept aside as
            // it is, and comes back at once).
            EXPECT_GE(std::count_if(notes.begin(), notes.end(), [&](const Text& n) { return TextStartsWith(n, note); }),
                      c.pasted == line ? 1 : 2);
            EXPECT_FALSE(b.CodeEditHoldsInput());
        };
        keyAndWait(Qt::Key_Z, u"正在撤销粘贴", false);
        EXPECT_TRUE(b.CodeEditGetText() == before);
        keyAndWait(Qt::Key_Y, u"正在重做粘贴", false);
        EXPECT_TRUE(b.CodeEditGetText() == after);
        // A Ctrl+Z typed while the paste is being undone waits, then undoes the step before it (the
        // text set first), which a redo brings back.
        keyAndWait(Qt::Key_Z, u"正在撤销粘贴", true);
        EXPECT_EQ(b.CodeEditGetText(), u"起初");
        b.CodeEditRedo();
        EXPECT_TRUE(b.CodeEditGetText() == before);
    }
}

// A large paste's line breaks take the box's form part by part while messages are handled, before
// any of it goes in: a CR LF split between two parts stays one line break, a lone CR or LF at a
// part's end or start becomes CR LF. Undo and redo give back the texts exactly.
TEST(CodeEditBox, ALargePastesLineBreaksAreSetInPartsWhileMessagesAreHandled) {
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const size_t part = CodeEditBox::kPreparedUnits;
    // Each unit placed in a text of 字 and what it becomes in the box.
    const std::vector<std::tuple<size_t, char16_t, const char16_t*>> placed = {
        {5, u'\n', u"\r\n"},                                         // a lone LF
        {part - 1, u'\r', u"\r"},         {part, u'\n', u"\n"},       // a CR LF split between parts
        {2 * part - 1, u'\n', u"\r\n"},  {2 * part, u'\r', u"\r\n"},  // LF ending a part, CR starting one
        {3 * part - 1, u'\r', u"\r\n"},  {3 * part + 1, u'\n', u"\r\n"},
    };
    Text pasted(3 * part + 10, u'字'), expected;
    size_t at = 0;
    for (const auto& [position, unit, becomes] : placed) {
        pasted[position] = unit;
        expected.append(position - at, u'字');
        expected += becomes;
        at = position + 1;
    }
    expected.append(pasted.size() - at, u'字');
    clipboard.text = pasted;
    b.CodeEditSetText(u"前后");
    b.SendScintilla(S::SCI_GOTOPOS, 3);
    b.ControlSetFocus();
    std::optional<Text> firstNote, textAtFirstPump;
    ScopedPlatformHooks pump([&](PlatformHooks& h) {
        h.pumpMessages = [&, real = h.pumpMessages] {
            if (!firstNote) {
                firstNote = b.CodeEditBusyNote();
                textAtFirstPump = b.CodeEditGetText();
                EXPECT_TRUE(b.CodeEditHoldsInput());
            }
            real();
        };
    });
    QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(firstNote);
    EXPECT_TRUE(TextStartsWith(*firstNote, u"正在粘贴")) << ToUtf8(*firstNote);
    EXPECT_TRUE(*textAtFirstPump == u"前后");
    EXPECT_FALSE(b.CodeEditHoldsInput());
    const Text after = u"前" + expected + u"后";
    ASSERT_TRUE(b.CodeEditGetText() == after);
    for (const auto& [undo, text] : {std::pair{true, Text(u"前后")}, std::pair{false, after}}) {
        if (undo)
            b.CodeEditUndo();
        else
            b.CodeEditRedo();
        while (b.CodeEditHasWorkPending()) QApplication::processEvents();
        EXPECT_TRUE(b.CodeEditGetText() == text);
    }
}

// While the box is busy (a saved text going in at its end), keys wait: Ctrl+End then reaches the
// end of the whole text, and a typed key lands there; a click before any key places the caret, a
// click after one only takes the focus.
TEST(CodeEditBox, KeysHeldWhileBusyLandInTheWholeText) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    b.CodeEditSetText(u"第一行\r\n");
    b.SendScintilla(S::SCI_DOCUMENTEND);
    b.CodeEditHoldInput(u"载入中", true);
    b.ControlSetFocus();
    // At the text's first character (right of the line numbers).
    const QPoint first(int(b.SendScintilla(S::SCI_POINTXFROMPOSITION, 0, 0)) + 1, 5);
    QTest::mouseClick(b.Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCURRENTPOS), 0);
    QTest::keyClick(b.Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(b.Editor(), Qt::Key_Y);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("字"));
    QCoreApplication::sendEvent(b.Editor(), &commit);
    QTest::mouseClick(b.Editor()->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_EQ(b.CodeEditGetText(), u"第一行\r\n") << "nothing goes in while busy";
    const Utf8Text rest = ToUtf8(u"第二行\r\n第三行\r\n");
    b.SendScintilla(S::SCI_APPENDTEXT, rest.size(), intptr_t(rest.data()));
    bool idle = false;
    b.CodeEditWhenIdle([&] { idle = true; });
    EXPECT_FALSE(idle);
    b.CodeEditReleaseInput();
    EXPECT_TRUE(idle);
    EXPECT_EQ(b.CodeEditGetText(), u"第一行\r\n第二行\r\n第三行\r\ny字");
}

TEST(CodeEditBox, ReplaceSelectionInsertsOrReplaces) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    b.CodeEditSetText(u"ab");
    b.SendScintilla(S::SCI_GOTOPOS, 1);
    b.ReplaceSelection(u"中");
    EXPECT_EQ(b.CodeEditGetText(), u"a中b");
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCURRENTPOS), 1);  // the caret stays before it
    b.SendScintilla(S::SCI_SETSEL, 0, 1);
    b.ReplaceSelection(u"文");
    EXPECT_EQ(b.CodeEditGetText(), u"文中b");
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCURRENTPOS), 3);  // after it (3 UTF-8 bytes)
}

// A 20 MB (UTF-8) article without a line break, ending in a mark that a cut-off text would lose.
Text HugeOneLineArticle() {
    const Text piece = u"排版ab";  // 8 bytes in UTF-8
    Text t;
    t.reserve(20 * 1024 * 1024 / 2);
    while (t.size() / 4 * 8 < 20 * 1024 * 1024) t += piece;
    return t + u"完";
}

TEST(CodeEditBox, AHugeOneLineTextGoesInAndComesBackWhole) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    // The main window's boxes wrap anywhere; a huge paste switches the wrap off before the text goes in.
    b.CodeEditSetWrapMode(2);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETWRAPMODE), 2);
    const Text article = HugeOneLineArticle();
    b.CodeEditSetWrapMode(0);
    b.CodeEditSetText(article);
    EXPECT_EQ(b.CodeEditGetWrapMode(), 0);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETWRAPMODE), 0);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETLINECOUNT), 1);
    const Text back = b.CodeEditGetText();
    ASSERT_EQ(back.size(), article.size());
    EXPECT_TRUE(back == article);
    // The editor holds only the line's start (the editor lays out and draws no more), then the
    // rest's mark, grey, with a note under the line; the mark reads back as the rest.
    const intptr_t end = b.SendScintilla(S::SCI_GETLENGTH);
    EXPECT_EQ(end, CodeEditBox::kShownLineBytes + 1);
    EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(end - 1))), CodeEditBox::kRestMark);
    const Text rest = b.CodeEditGetTextRange(end - 1, end);
    EXPECT_EQ(rest.size(), article.size() - size_t(CodeEditBox::kShownLineBytes) / 2);
    EXPECT_EQ(rest.substr(rest.size() - 3), u"ab完");
    EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, 0), 0);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(end - 1)), CodeEditBox::kNoteStyle);
    EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, 0), 0);
    // Its undo gives back the empty box, and the redo the whole text.
    b.CodeEditUndo();
    EXPECT_EQ(b.CodeEditGetText(), Text());
    b.CodeEditRedo();
    EXPECT_TRUE(b.CodeEditGetText() == article);
}

// The text handed out in pieces straight from the editor is CodeEditGetText's, byte for byte: over
// several slices, with characters of every length across their ends, and with the editor's gap
// left in the middle by an insertion there; a take that says stop ends it.
TEST(CodeEditBox, TextPiecesAreTheTextsBytes) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const auto bytesOfPieces = [&b](size_t most) {
        ByteBuffer all;
        size_t pieces = 0;
        b.CodeEditTextPieces().each([&](std::string_view bytes) {
            all += bytes;
            return ++pieces < most;
        });
        return std::make_pair(all, pieces);
    };
    EXPECT_TRUE(b.CodeEditTextPieces().empty);
    EXPECT_EQ(bytesOfPieces(SIZE_MAX).second, 0u);
    Text text;
    for (int i = 0; text.size() < 300000; ++i) text += u"第" + IntToText(i) + u"行 😀 é\r\n";
    b.CodeEditSetText(text);
    b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(b.SendScintilla(S::SCI_POSITIONFROMLINE, 10000) + 3));  // after "第"
    b.ReplaceSelection(u"插入");
    EXPECT_FALSE(b.CodeEditTextPieces().empty);
    const auto [all, pieces] = bytesOfPieces(SIZE_MAX);  // before anything closes the gap
    EXPECT_GT(pieces, 5u);
    const Text expected = b.CodeEditGetText();
    ASSERT_EQ(expected.size(), text.size() + 2);
    EXPECT_TRUE(all == TextToUtf16LeBytes(expected));
    EXPECT_EQ(bytesOfPieces(2).second, 2u);
}

// Which lines show only their start: the first byte not drawn of each line (-1: all drawn), and
// the lines with a note. Lines end in CR LF, CR or LF; the cut falls on a character boundary.
// A wrapped box shows a text longer than it can wrap quickly unwrapped, whichever way the text came
// in (set, set in slices, pasted, typed, undone), and wraps again once the text is short enough; the
// mode asked for stays, and each change is reported.
TEST(CodeEditBox, WrapIsSuspendedAboveTheLimitAndComesBack) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    int reports = 0;
    EventTargetRef target;
    b.WrapSuspendedChanged.Bind(target, [&reports](CodeEditBox&) { return ++reports, 0; });
    b.CodeEditSetWrapMode(2);
    const size_t limit = size_t(CodeEditBox::kWrapLimitBytes);
    const Text line = u"一行文字 a line\r\n";  // 21 UTF-8 bytes
    auto textOf = [&line](size_t bytes) {
        Text t;
        for (size_t n = 0; n + 21 <= bytes; n += 21) t += line;
        return t;
    };
    const Text small = textOf(limit - 100), large = textOf(limit + 100);
    auto expectWrapped = [&](bool wrapped, const char* how) {
        QApplication::processEvents();
        EXPECT_EQ(b.SendScintilla(S::SCI_GETWRAPMODE), wrapped ? 2 : 0) << how;
        EXPECT_EQ(b.CodeEditWrapSuspended(), !wrapped) << how;
        EXPECT_EQ(b.CodeEditGetWrapMode(), 2) << how;
    };
    b.CodeEditSetText(small);
    expectWrapped(true, "set below the limit");
    b.CodeEditSetText(large);
    expectWrapped(false, "set above it");
    EXPECT_EQ(reports, 1);
    b.CodeEditSetTextInSlices(small, nullptr);
    expectWrapped(true, "set in slices below it");
    b.CodeEditSetTextInSlices(large, nullptr);
    expectWrapped(false, "set in slices above it");
    b.CodeEditSetText(small);
    b.SendScintilla(S::SCI_DOCUMENTEND);
    b.PasteText(textOf(200));
    expectWrapped(false, "pasted over it");
    b.CodeEditUndo();
    expectWrapped(true, "the paste undone");
    // Typed text reaches the editor without the box.
    const std::string typed(200, 'x');
    b.SendScintilla(S::SCI_SETEMPTYSELECTION, 0);
    b.SendScintillaText(S::SCI_REPLACESEL, 0, typed.c_str());
    expectWrapped(false, "typed over it");
    b.SendScintilla(S::SCI_DELETERANGE, 0, 200);
    expectWrapped(true, "deleted back under it");
    b.CodeEditSetText(large);
    b.CodeEditSetWrapMode(0);
    EXPECT_FALSE(b.CodeEditWrapSuspended()) << "no wrap asked for, none suspended";
    b.CodeEditSetWrapMode(2);
    expectWrapped(false, "asked for above it");
    EXPECT_EQ(reports, 11);
    EXPECT_TRUE(b.CodeEditGetText() == large);
}

TEST(CodeEditBox, OnlyOverlongLinesShowInPart) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const size_t limit = size_t(CodeEditBox::kShownLineBytes);
    const Text longAscii(limit + 10, u'x'), exact(limit, u'y');
    const Text longChinese = Text(limit / 3 + 2, u'排');  // 3 bytes each: the limit falls inside one
    struct Case {
        Text text;
        std::vector<intptr_t> firstHidden;  // per line
    } cases[] = {
        {u"short\r\nlines", {-1, -1}},
        {exact + u"\n" + exact, {-1, -1}},
        {longAscii + u"\r\n" + u"ab\r" + longAscii, {intptr_t(limit), -1, intptr_t(limit)}},
        {u"a\n" + longChinese, {-1, intptr_t((limit / 3 + 1) * 3)}},
        // Over the limit by part of a character: nothing is left to hide.
        {u"a\n" + Text(limit / 3 + 1, u'排'), {-1, -1}},
    };
    for (const Case& c : cases) {
        b.CodeEditSetText(c.text);
        EXPECT_TRUE(b.CodeEditGetText() == c.text);
        ASSERT_EQ(b.SendScintilla(S::SCI_GETLINECOUNT), intptr_t(c.firstHidden.size()));
        for (size_t line = 0; line < c.firstHidden.size(); ++line) {
            const intptr_t start = b.SendScintilla(S::SCI_POSITIONFROMLINE, line);
            const intptr_t end = b.SendScintilla(S::SCI_GETLINEENDPOSITION, line);
            const intptr_t hidden = c.firstHidden[line];
            SCOPED_TRACE(testing::Message() << "line " << line << " of a text of " << c.text.size());
            EXPECT_EQ(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, line) > 0, hidden >= 0);
            if (end > start) {
                EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(start)), 0);
            }
            if (hidden < 0) {
                EXPECT_EQ(b.CodeEditGetTextRange(start, end).size(), size_t(b.SendScintilla(S::SCI_COUNTCODEUNITS, uintptr_t(start), end)));
                continue;
            }
            // The editor holds the line's start, then the mark of its rest, drawn grey.
            EXPECT_EQ(end - start, hidden + 1);
            EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(start + hidden))), CodeEditBox::kRestMark);
            EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(start + hidden)), CodeEditBox::kNoteStyle);
            EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(start + hidden - 1)), 0);
        }
    }
    // A later short text carries no note of the earlier one.
    b.CodeEditSetText(u"x");
    EXPECT_EQ(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, 0), 0);
}

// The editor brings only the caret into view: a note under the caret's line was cut at the box's
// bottom after Ctrl+End until scrolled. The view shows it whole, wrapped or not, the caret in sight.
TEST(CodeEditBox, ANoteUnderTheCaretsLineShowsWholeWhenTheCaretComesToIt) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    Text text;
    for (int i = 0; i < 40; ++i) text += u"短行\r\n";
    text += Text(size_t(CodeEditBox::kShownLineBytes) + 100, u'x');
    for (const int wrap : {0, 1}) {
        SCOPED_TRACE(wrap);
        b.CodeEditSetWrapMode(wrap);
        b.CodeEditSetText(text);
        b.SendScintilla(S::SCI_GOTOPOS, 0);
        QApplication::processEvents();
        QTest::keyClick(b.Editor(), Qt::Key_End, Qt::ControlModifier);
        b.Editor()->viewport()->repaint();
        QApplication::processEvents();
        const intptr_t last = b.SendScintilla(S::SCI_GETLINECOUNT) - 1;
        ASSERT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(last)), 1);
        const intptr_t after = b.SendScintilla(S::SCI_VISIBLEFROMDOCLINE, uintptr_t(last)) +
                               b.SendScintilla(S::SCI_WRAPCOUNT, uintptr_t(last)) +
                               b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(last));
        const intptr_t top = b.SendScintilla(S::SCI_GETFIRSTVISIBLELINE);
        EXPECT_LE(after, top + b.SendScintilla(S::SCI_LINESONSCREEN));
        const intptr_t caretY = b.SendScintilla(S::SCI_POINTYFROMPOSITION, 0, b.CodeEditCaret());
        EXPECT_GE(caretY, 0);
        EXPECT_LT(caretY, b.Editor()->viewport()->height());
    }
}

// A text of several slices comes back whole, whatever falls on a slice's edge (a CR LF, a
// surrogate pair, a line longer than a slice), and its overlong lines show in part as with a set
// text; the box is read-only while `between` runs and keeps no undo step. An early end leaves whole
// lines.
TEST(CodeEditBox, SlicedTextGoesInWholeOrEndsAfterALineBreak) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const size_t slice = CodeEditBox::kSliceUnits;
    Text lines;
    while (lines.size() < slice - 1) lines += u"组合行\r\n";
    lines.resize(slice - 1);
    lines += u"\r\n后\r第二片\n";                                     // CR LF across the first edge
    lines += Text(size_t(CodeEditBox::kShownLineBytes) + 5, u'x') + u"\r\n";  // an overlong line
    for (int i = 0; i < 200'000; ++i) lines += u"\U0001D11E行\r\n";
    Text pairs = u"a";
    for (size_t i = 0; i < slice + 2; ++i) pairs += u"\U0001D11E";  // one line, pairs across the edges
    struct Case {
        const char* name;
        Text text;
        int minBetween;
        bool overlong;
    } cases[] = {{"lines", lines, 1, true}, {"one line of pairs", pairs, 2, true}, {"small", u"甲\r\n乙", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.CodeEditSetText(u"旧的");
        int calls = 0;
        const size_t done = b.CodeEditSetTextInSlices(c.text, [&](size_t) {
            ++calls;
            EXPECT_NE(b.SendScintilla(S::SCI_GETREADONLY), 0);
            return true;
        });
        EXPECT_EQ(done, c.text.size());
        EXPECT_GE(calls, c.minBetween);
        EXPECT_TRUE(b.CodeEditGetText() == c.text);
        // Read-only to the editor's own changes only while a line is shown in part.
        EXPECT_EQ(b.CodeEditHasOverlongLines(), c.overlong);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETREADONLY), c.overlong ? 1 : 0);
        EXPECT_EQ(b.SendScintilla(S::SCI_CANUNDO), 0);
    }
    // The overlong line (line 2 of the "lines" text after the first slice's lines) shows in part.
    b.CodeEditSetTextInSlices(lines, nullptr);
    const intptr_t overlong = intptr_t(std::count(lines.begin(), lines.begin() + ptrdiff_t(slice + 10), u'\n')) + 1;
    const intptr_t start = b.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(overlong));
    EXPECT_EQ(b.SendScintilla(S::SCI_LINELENGTH, uintptr_t(overlong)), CodeEditBox::kShownLineBytes + 3);
    EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(start + CodeEditBox::kShownLineBytes))),
              CodeEditBox::kRestMark);
    EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(overlong)), 0);
    EXPECT_EQ(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(overlong - 1)), 0);

    // Keys typed at the end of a handed-over text find room: the editor keeps the text where it is
    // (a larger buffer would be a copy of all of it at the first key).
    Text shortLines;
    for (int i = 0; i < 100; ++i) shortLines += u"一行\r\n";
    b.CodeEditSetTextInSlices(shortLines, nullptr);
    const auto textAt = [&] { return b.SendScintilla(S::SCI_GETRANGEPOINTER, 0, 1); };
    const intptr_t before = textAt();
    b.ControlSetFocus();
    b.SendScintilla(S::SCI_DOCUMENTEND);
    for (int i = 0; i < 20; ++i) QTest::keyClick(b.Editor(), Qt::Key_X);
    EXPECT_EQ(b.CodeEditGetText(), shortLines + Text(20, u'x'));
    EXPECT_EQ(textAt(), before);

    // Ended after the first slice: whole lines only, the CR LF on the edge kept together.
    const size_t done = b.CodeEditSetTextInSlices(lines, [](size_t) { return false; });
    EXPECT_EQ(done, slice + 1);
    EXPECT_TRUE(b.CodeEditGetText() == lines.substr(0, done));
    EXPECT_EQ(b.SendScintilla(S::SCI_GETREADONLY), 0);
}

// A text too large for the editor to take on this thread is built aside and shown whole, the box
// as it was set up (its code page, line breaks and read-only state), its overlong lines showing
// their start only, and room left to type in; an early end leaves whole lines, and a box that went meanwhile
// is left alone.
TEST(CodeEditBox, LargeTextBuiltAsideShowsWholeInTheBoxAsSetUp) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    Text text;
    while (text.size() < CodeEditBox::kBuiltAsideUnits / 2) text += u"大的原文 \U0001D11E line\r\n";
    const intptr_t overlongLine = intptr_t(std::count(text.begin(), text.end(), u'\n'));
    text += Text(size_t(CodeEditBox::kShownLineBytes) + 9, u'x') + u"\r\n";
    while (text.size() <= CodeEditBox::kBuiltAsideUnits + CodeEditBox::kSliceUnits) text += u"后面\r\n";
    text += u"没有换行的末行";
    struct Case {
        const char* name;
        bool readOnly;
        int32_t eolMode;
    } cases[] = {{"editable, CR LF", false, S::SC_EOL_CRLF}, {"read-only, LF", true, S::SC_EOL_LF}};
    int updates = 0;
    EventTargetRef receiver;
    b.TextUpdated.Bind(receiver, [&](rg_VarnixHuoHuaBianJiKuang1&) { return ++updates; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.CodeEditSetText(u"旧的");
        b.OnUpdateUI(1);
        updates = 0;
        b.SendScintilla(S::SCI_SETEOLMODE, uintptr_t(c.eolMode));
        b.CodeEditSetReadOnly(c.readOnly);
        int calls = 0;
        const size_t done = b.CodeEditSetTextInSlices(text, [&](size_t) {
            ++calls;
            EXPECT_NE(b.SendScintilla(S::SCI_GETREADONLY), 0);
            QApplication::processEvents();
            return true;
        });
        EXPECT_EQ(done, text.size());
        EXPECT_GE(calls, 1);
        EXPECT_TRUE(b.CodeEditGetText() == text);
        // Read-only either way: the text holds a line shown in part.
        EXPECT_EQ(b.CodeEditIsReadOnly(), c.readOnly);
        EXPECT_TRUE(b.CodeEditHasOverlongLines());
        EXPECT_EQ(b.SendScintilla(S::SCI_GETREADONLY), 1);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETCODEPAGE), S::SC_CP_UTF8);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETEOLMODE), c.eolMode);
        EXPECT_EQ(b.SendScintilla(S::SCI_CANUNDO), 0);
        // The box says its text changed: the line number margin fits the new line count.
        EXPECT_GE(updates, 1);
        int32_t digits = 0;
        for (intptr_t n = b.SendScintilla(S::SCI_GETLINECOUNT); n > 0; n /= 10) ++digits;
        EXPECT_EQ(b.SendScintilla(S::SCI_GETMARGINWIDTHN, 1), digits * 9 + 5);
        // The document keeps no styles; the overlong line's rest is aside, its mark after the shown start.
        EXPECT_NE(b.SendScintilla(S::SCI_GETDOCUMENTOPTIONS) & S::SC_DOCUMENTOPTION_STYLES_NONE, 0);
        const intptr_t start = b.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(overlongLine));
        EXPECT_EQ(b.SendScintilla(S::SCI_LINELENGTH, uintptr_t(overlongLine)), CodeEditBox::kShownLineBytes + 3);
        EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(start + CodeEditBox::kShownLineBytes))),
                  CodeEditBox::kRestMark);
        EXPECT_NE(b.SendScintilla(S::SCI_INDICATORVALUEAT, CodeEditBox::kMarkIndicator,
                                  start + CodeEditBox::kShownLineBytes), 0);
        EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(overlongLine)), 0);
        EXPECT_EQ(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(overlongLine - 1)), 0);
        EXPECT_EQ(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(overlongLine + 1)), 0);
    }

    // Keys typed at the end of a text without rests find room: the editor keeps the text where it is.
    b.CodeEditSetReadOnly(false);
    const size_t overlongAt = text.find(u'x');
    text.erase(overlongAt, text.find_first_not_of(u'x', overlongAt) - overlongAt);
    b.CodeEditSetTextInSlices(text, nullptr);
    EXPECT_FALSE(b.CodeEditHasOverlongLines());
    const auto textAt = [&] { return b.SendScintilla(S::SCI_GETRANGEPOINTER, 0, 1); };
    const intptr_t before = textAt();
    b.ControlSetFocus();
    b.SendScintilla(S::SCI_DOCUMENTEND);
    for (int i = 0; i < 20; ++i) QTest::keyClick(b.Editor(), Qt::Key_X);
    EXPECT_TRUE(b.CodeEditGetText() == text + Text(20, u'x'));
    EXPECT_EQ(textAt(), before);

    // Ended at the first call: whole lines, at least a slice's, and the box editable again.
    size_t reported = 0;
    const size_t done = b.CodeEditSetTextInSlices(text, [&](size_t handedOver) {
        reported = handedOver;
        return false;
    });
    EXPECT_LT(done, text.size());
    EXPECT_GE(done, std::max(reported, CodeEditBox::kSliceUnits / 2));
    EXPECT_EQ(text[done - 1], u'\n');
    EXPECT_TRUE(b.CodeEditGetText() == text.substr(0, done));
    EXPECT_EQ(b.SendScintilla(S::SCI_GETREADONLY), 0);

    // The box goes while the text is built: it is left alone, and nothing is left running.
    b.CodeEditSetText(u"旧的");
    b.CodeEditSetTextInSlices(text, [&](size_t) {
        if (b.Window()) b.ControlDestroy();
        return true;
    });
    EXPECT_EQ(b.Editor(), nullptr);
}

// A paste (Ctrl+V, the menu) that makes a line overlong, with what stood before and after it on its
// line, keeps that line's rest aside as a set text does, with a note; the box then takes no paste in
// place of a selection across the mark, takes one elsewhere (after the mark, it follows the rest and
// shows), and one in place of the whole text brings it back to a text without rests. A line made
// long by the editor's own insertion in a box without rests stays whole and shows whole.
TEST(CodeEditBox, PastedOverlongLinesShowInPart) {
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    FakeClipboard clipboard;
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const intptr_t limit = CodeEditBox::kShownLineBytes;
    const Text longLine(size_t(limit) + 100, u'x');
    const auto markOf = [&](intptr_t line) {
        const intptr_t start = b.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line));
        const intptr_t end = b.SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line));
        for (intptr_t p = start; p < end; ++p)
            if (char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(p))) == CodeEditBox::kRestMark) return p - start;
        return intptr_t(-1);
    };
    const auto noted = [&](intptr_t line) { return b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(line)) > 0; };

    b.CodeEditSetText(u"ab\r\ncd");
    b.SendScintilla(S::SCI_GOTOPOS, 1);
    clipboard.text = longLine + u"\nz";
    b.ControlSetFocus();
    QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier);
    const Text pasted = u"a" + longLine + u"\r\nzb\r\ncd";
    EXPECT_TRUE(b.CodeEditGetText() == pasted);
    EXPECT_EQ(markOf(0), limit);
    EXPECT_TRUE(noted(0));
    EXPECT_EQ(markOf(1), -1);
    EXPECT_FALSE(noted(1));
    EXPECT_TRUE(b.CodeEditHasOverlongLines());
    // The caret after the pasted z.
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCURRENTPOS), limit + 1 + 3);

    // A paste in place of a selection across the mark is refused, and says so.
    b.SendScintilla(S::SCI_SETSEL, uintptr_t(limit - 1), limit + 2);
    clipboard.text = u"new\r\n";
    b.RunMenuCommand(M::kPaste);
    EXPECT_TRUE(b.CodeEditGetText() == pasted);
    EXPECT_EQ(ShownNoticeText(), CodeEditBox::kPartEditRefused);
    // One after the mark follows the rest, and shows after the mark; its undo takes it out again.
    b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(limit + 1));
    b.RunMenuCommand(M::kPaste);
    EXPECT_TRUE(b.CodeEditGetText() == u"a" + longLine + u"new\r\n\r\nzb\r\ncd");
    EXPECT_EQ(markOf(0), limit);
    EXPECT_EQ(b.CodeEditGetTextRange(limit + 1, limit + 4), u"new");
    b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == pasted);

    // The whole text replaced by a short one: no rest, no note. One undo step back.
    b.SendScintilla(S::SCI_SELECTALL);
    clipboard.text = u"short";
    b.RunMenuCommand(M::kPaste);
    EXPECT_EQ(b.CodeEditGetText(), u"short");
    EXPECT_FALSE(noted(0));
    EXPECT_FALSE(b.CodeEditHasOverlongLines());
    b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == pasted);
    EXPECT_TRUE(noted(0));
    EXPECT_EQ(markOf(0), limit);

    // A long line the editor inserts itself (a raw message of the program) in a box without rests.
    b.CodeEditSetText(u"1\r\n2");
    const Utf8Text utf8 = ToUtf8(longLine);
    b.SendScintillaText(S::SCI_INSERTTEXT, 3, utf8.c_str());
    QApplication::processEvents();
    EXPECT_TRUE(b.CodeEditGetText() == u"1\r\n" + longLine + u"2");
    EXPECT_EQ(markOf(1), -1);
    EXPECT_FALSE(noted(1));

    // Nothing goes into a read-only box.
    b.CodeEditSetText(u"ro");
    b.CodeEditSetReadOnly(true);
    clipboard.text = longLine;
    QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b.CodeEditGetText(), u"ro");
}

// A paste of a line of megabytes into a wrapped box: the wrap is off from the first slice to the last
// (a wrapped line would be laid out whole at every slice). After it and after its undo and redo, the
// editor holds only the line's start, its mark and its note (the rest is kept aside, so the editor
// lays out no more than it shows, and may wrap), and the text reads back whole. The caret goes after
// the paste, without the view scrolling sideways to it.
TEST(CodeEditBox, ALargeOneLinePasteKeepsItsHiddenRestOutOfTheEditor) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    b.CodeEditSetWrapMode(2);
    const Text piece = u"没有换行的长行 ab ";
    Text line;
    for (size_t n = 3 * CodeEditBox::kPastedAtOnceBytes / ToUtf8(piece).size() + 1; n > 0; --n) line += piece;
    const Text before = u"前\r\n后";
    b.CodeEditSetText(before);
    b.SendScintilla(S::SCI_GOTOPOS, 3);  // after 前
    // The wrap at each round of messages once the text has begun to change.
    std::vector<intptr_t> wrapModes;
    intptr_t lengthBefore = 0;
    bool begun = false;
    ScopedPlatformHooks pump([&](PlatformHooks& h) {
        h.pumpMessages = [&, real = h.pumpMessages] {
            if (b.SendScintilla(S::SCI_GETLENGTH) != lengthBefore) begun = true;
            if (begun) wrapModes.push_back(b.SendScintilla(S::SCI_GETWRAPMODE));
            real();
        };
    });
    const auto expectShownInPart = [&](const char* how, bool pasted) {
        SCOPED_TRACE(how);
        if (pasted) {
            EXPECT_GE(wrapModes.size(), 2u);
            EXPECT_EQ(std::count(wrapModes.begin(), wrapModes.end(), 0), ptrdiff_t(wrapModes.size()));
        }
        wrapModes.clear();
        begun = false;
        ASSERT_TRUE(b.CodeEditGetText() == u"前" + line + u"\r\n后");
        // The line in the editor: its shown start (whole characters), then the rest's mark.
        const intptr_t end = b.SendScintilla(S::SCI_GETLINEENDPOSITION, 0);
        const intptr_t mark = end - 1;
        EXPECT_GT(mark, CodeEditBox::kShownLineBytes - 4);
        EXPECT_LE(mark, CodeEditBox::kShownLineBytes + 3);
        EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(mark))), CodeEditBox::kRestMark);
        EXPECT_TRUE(b.CodeEditGetTextRange(0, mark) == u"前" + line.substr(0, b.CodeEditGetTextRange(0, mark).size() - 1));
        EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, 0), 0);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(mark - 1)), 0);
        EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, 0), 0);
        EXPECT_EQ(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, 1), 0);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETCURRENTPOS), end);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETXOFFSET), 0);
        // What the editor holds is short: the wrap asked for is back.
        EXPECT_EQ(b.SendScintilla(S::SCI_GETWRAPMODE), 2);
    };
    lengthBefore = b.SendScintilla(S::SCI_GETLENGTH);
    b.PasteText(line);
    expectShownInPart("pasted", true);
    lengthBefore = b.SendScintilla(S::SCI_GETLENGTH);
    b.CodeEditUndo();
    while (b.CodeEditHasWorkPending()) QApplication::processEvents();
    // The undo takes out the line's start and its mark: the editor never holds much, and may wrap.
    EXPECT_EQ(b.CodeEditGetText(), before);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETWRAPMODE), 2);
    wrapModes.clear();
    begun = false;
    lengthBefore = b.SendScintilla(S::SCI_GETLENGTH);
    b.CodeEditRedo();
    while (b.CodeEditHasWorkPending()) QApplication::processEvents();
    expectShownInPart("redone", false);
}

// A box with a line of megabytes between two short lines, pasted in slices (taken: the whole text
// taken over by the box, its document without styles): its rest is kept aside, its mark ending the line.
struct BoxWithRest {
    explicit BoxWithRest(bool taken = false) {
        // Characters of one, three and four bytes (a surrogate pair), so that the cut and the
        // counts meet each kind.
        const Text piece = u"长行 ab 😀 ";
        for (size_t n = 3 * CodeEditBox::kPastedAtOnceBytes / ToUtf8(piece).size() + 1; n > 0; --n) line += piece;
        box.CodeEditSetText(u"第一行\r\n前\r\n末行");
        text = u"第一行\r\n前" + line + u"\r\n末行";
        if (taken) {
            box.CodeEditTakeText(Text(text));
        } else {
            box.SendScintilla(S::SCI_GOTOPOS, 11 + 3);  // after 前
            box.PasteText(line);
        }
        const intptr_t start = box.SendScintilla(S::SCI_POSITIONFROMLINE, 1);
        for (mark = start; mark < box.SendScintilla(S::SCI_GETLINEENDPOSITION, 1); ++mark)
            if (char(box.SendScintilla(S::SCI_GETCHARAT, uintptr_t(mark))) == CodeEditBox::kRestMark) break;
        shown = box.CodeEditGetTextRange(0, mark).size();
    }
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    rg_VarnixHuoHuaBianJiKuang1& box = host.box;
    Text line, text;
    intptr_t mark = 0;  // the rest's mark in the editor
    size_t shown = 0;   // the text's code units before it
};

// Every reading of the box's text gives the rest back where its mark stands, byte for byte: the
// whole text, its pieces (the rest and the editor's text cut at every place a slice can end), ranges
// across the mark, and the length the box's limits count.
TEST(CodeEditBox, ATextWithARestKeptAsideReadsBackWhole) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "taken over" : "pasted");
    BoxWithRest w(taken);
    auto& b = w.box;
    ASSERT_LT(b.SendScintilla(S::SCI_GETLENGTH), CodeEditBox::kShownLineBytes + 64);
    ASSERT_TRUE(b.CodeEditGetText() == w.text);
    std::string pieces;
    b.CodeEditTextPieces().each([&](std::string_view piece) { return pieces.append(piece), true; });
    ASSERT_EQ(pieces.size(), 2 * w.text.size());
    EXPECT_TRUE(std::equal(w.text.begin(), w.text.end(), reinterpret_cast<const char16_t*>(pieces.data())));
    const intptr_t length = b.SendScintilla(S::SCI_GETLENGTH);
    const intptr_t last = b.SendScintilla(S::SCI_POSITIONBEFORE, uintptr_t(w.mark));  // the last character shown
    for (const auto& [from, to] : std::vector<std::pair<intptr_t, intptr_t>>{
             {0, length}, {w.mark, w.mark + 1}, {last, w.mark + 3}, {0, w.mark}, {w.mark + 1, length}}) {
        const size_t units = b.CodeEditGetTextRange(0, from).size();
        const Text range = b.CodeEditGetTextRange(from, to);
        EXPECT_TRUE(range == w.text.substr(units, range.size())) << from << ".." << to;
        EXPECT_EQ(units + range.size() + b.CodeEditGetTextRange(to, length).size(), w.text.size()) << from << ".." << to;
    }
    // The limits count the rest: a box limited to the text's length takes no more.
    b.CodeEditSetLengthLimit(w.text.size() + 1);
    EXPECT_FALSE(b.LengthPastLimits(u"x", 0, 0));
    EXPECT_TRUE(b.LengthPastLimits(u"xy", 0, 0));
    EXPECT_EQ(b.LengthPastLimits(u"xy", 0, 0).units, int64_t(w.text.size() + 2));
    EXPECT_EQ(b.LengthPastLimits(u"xy", 0, 0).bytes, int64_t(ToUtf8(w.text).size() + 2));
  }
}

// A text with a rest kept aside takes a key that changes it where no rest stands: typing, Enter,
// BackSpace and Delete in the shown text and at the end of the line (after the hidden rest), a paste
// there, a line command on another line; each change is in the text read back, and undo and redo give
// back exactly the texts before and after it. A key whose change would cut into the rest, delete its
// mark or copy it is refused whole, with the notice, whatever is selected (Ctrl+Shift+L deletes the
// caret's line, not the selection: with everything selected and the caret on the cut line it is
// refused, it does not take the line). With the whole text selected, a key that deletes or replaces
// it does. A copy or a cut across the mark carries the rest.
TEST(CodeEditBox, ATextWithARestTakesChangesThatKeepItsRest) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "taken over" : "pasted");
    FakeClipboard clipboard;
    BoxWithRest w(taken);
    auto& b = w.box;
    const Text& t = w.text;
    const intptr_t length = b.SendScintilla(S::SCI_GETLENGTH);
    const intptr_t next = b.SendScintilla(S::SCI_POSITIONFROMLINE, 2);
    // The last character shown, and its code units.
    const intptr_t last = b.SendScintilla(S::SCI_POSITIONBEFORE, uintptr_t(w.mark));
    const size_t lastUnits = b.CodeEditGetTextRange(last, w.mark).size();
    const size_t kept = w.shown - lastUnits;
    const size_t rest = t.size() - w.shown - Text(u"\r\n末行").size();  // the rest's code units
    const size_t lineEnd = w.shown + rest;  // where the long line ends in the text
    const auto with = [&](size_t at, size_t removed, TextView put) {
        return t.substr(0, at) + Text(put) + t.substr(at + removed);
    };
    struct Case {
        const char* name;
        intptr_t anchor, caret;  // the selection before the key
        int key;
        Qt::KeyboardModifiers modifiers;
        Text expected;  // empty: refused
    };
    const std::vector<Case> cases = {
        {"typed before the mark", w.mark, w.mark, Qt::Key_X, {}, with(w.shown, 0, u"x")},
        {"typed after the mark", w.mark + 1, w.mark + 1, Qt::Key_X, {}, with(lineEnd, 0, u"x")},
        {"Enter before the mark", w.mark, w.mark, Qt::Key_Return, {}, with(w.shown, 0, u"\r\n")},
        {"Enter after the mark", w.mark + 1, w.mark + 1, Qt::Key_Return, {}, with(lineEnd, 0, u"\r\n")},
        {"backspace in the shown part", w.mark, w.mark, Qt::Key_Backspace, {}, with(kept, lastUnits, u"")},
        {"the line break after the line", w.mark + 1, w.mark + 1, Qt::Key_Delete, {}, with(lineEnd, 2, u"")},
        {"pasted after the mark", w.mark + 1, w.mark + 1, Qt::Key_V, Qt::ControlModifier, with(lineEnd, 0, u"贴")},
        {"another line deleted", 0, 0, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, t.substr(5)},
        {"the caret's line deleted, everything selected", length, 0, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, t.substr(5)},
        {"backspace after the mark", w.mark + 1, w.mark + 1, Qt::Key_Backspace, {}, Text()},
        {"the mark deleted", w.mark, w.mark, Qt::Key_Delete, {}, Text()},
        {"typed over a selection across it", last, next + 3, Qt::Key_Y, {}, Text()},
        {"cut across it", last, next, Qt::Key_X, Qt::ControlModifier, Text()},
        {"pasted over a selection across it", last, w.mark + 1, Qt::Key_V, Qt::ControlModifier, Text()},
        {"lines swapped", next, next, Qt::Key_T, Qt::ControlModifier, Text()},
        {"the line doubled", w.mark, w.mark, Qt::Key_D, Qt::ControlModifier, Text()},
        {"upper case", 0, length, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier, Text()},
        {"its line deleted", w.mark, w.mark, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, Text()},
        {"everything deleted", 0, length, Qt::Key_Delete, {}, u"\x01"},
        {"everything cut", length, 0, Qt::Key_X, Qt::ControlModifier, u"\x01"},
        {"everything typed over", 0, length, Qt::Key_Z, {}, u"z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard.text = u"贴";
        QApplication::clipboard()->clear();
        ShowNotice(Text());
        b.SendScintilla(S::SCI_SETSEL, uintptr_t(c.anchor), c.caret);
        QTest::keyClick(b.Editor(), Qt::Key(c.key), c.modifiers);
        if (c.expected.empty()) {
            ASSERT_TRUE(b.CodeEditGetText() == t);
            EXPECT_EQ(ShownNoticeText(), CodeEditBox::kPartEditRefused);
            EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
            continue;
        }
        EXPECT_NE(ShownNoticeText(), CodeEditBox::kPartEditRefused);
        const Text expected = c.expected == u"\x01" ? Text() : c.expected;
        ASSERT_TRUE(b.CodeEditGetText() == expected) << b.CodeEditGetText().size() << " units, expected " << expected.size();
        EXPECT_EQ(b.CodeEditHasOverlongLines(), expected.size() > size_t(CodeEditBox::kShownLineBytes));
        if (c.modifiers == Qt::ControlModifier && c.key == Qt::Key_X) {
            EXPECT_TRUE(TextFromQString(QApplication::clipboard()->text()) == t);
        }
        b.CodeEditUndo();
        ASSERT_TRUE(b.CodeEditGetText() == t) << "undone";
        EXPECT_TRUE(b.CodeEditHasOverlongLines());
        b.CodeEditRedo();
        ASSERT_TRUE(b.CodeEditGetText() == expected) << "redone";
        b.CodeEditUndo();
        ASSERT_TRUE(b.CodeEditGetText() == t) << "undone again";
        EXPECT_EQ(b.CodeEditMarksWithoutRest(), 0);
    }
    // A copy across the mark.
    b.SendScintilla(S::SCI_SETSEL, uintptr_t(last), next);
    b.CodeEditCommand(3);
    EXPECT_TRUE(TextFromQString(QApplication::clipboard()->text()) == t.substr(kept, lastUnits + rest + 2));
    // A text set in place of it all is one undo step, which brings the rest back.
    b.CodeEditSetText(u"新的");
    EXPECT_EQ(b.CodeEditGetText(), u"新的");
    b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == t);
    b.CodeEditRedo();
    EXPECT_EQ(b.CodeEditGetText(), u"新的");
  }
}

// Ctrl+Shift+L deletes the caret's line whatever is selected: with everything selected in a box whose
// cut line holds the caret it is refused whole (it used to take that line, rest and all, as a change
// of the whole text); with the caret on a line without a rest it takes that line, as a box without
// rests does.
TEST(CodeEditBox, ALineDeletionWithEverythingSelectedTakesTheCaretsLineOrNothing) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    const Text line(size_t(CodeEditBox::kShownLineBytes) + 100, u'长');
    b.CodeEditSetText(line + u"\r\n短");
    const intptr_t length = b.SendScintilla(S::SCI_GETLENGTH);
    ShowNotice(Text());
    b.SendScintilla(S::SCI_SETSEL, uintptr_t(length), 0);
    QTest::keyClick(b.Editor(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(b.CodeEditGetText() == line + u"\r\n短");
    EXPECT_EQ(ShownNoticeText(), CodeEditBox::kPartEditRefused);
    b.SendScintilla(S::SCI_SETSEL, 0, length);
    QTest::keyClick(b.Editor(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(b.CodeEditGetText() == line + u"\r\n");
    b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == line + u"\r\n短");
}

// Typing goes on at the end of a line shown in part: key after key, each an undo step of its own or
// typed together as the editor groups them, the text read back holds them after the hidden rest, and
// they show after the mark.
TEST(CodeEditBox, TypingAtTheEndOfALineShownInPartAppendsAfterItsRest) {
    BoxWithRest w;
    auto& b = w.box;
    b.ControlSetFocus();
    b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(w.mark + 1));
    QTest::keyClicks(b.Editor(), "abc");
    const size_t lineEnd = w.text.size() - Text(u"\r\n末行").size();
    EXPECT_TRUE(b.CodeEditGetText() == w.text.substr(0, lineEnd) + u"abc" + w.text.substr(lineEnd));
    EXPECT_EQ(b.CodeEditGetTextRange(w.mark + 1, w.mark + 4), u"abc");
    QTest::keyClick(b.Editor(), Qt::Key_Backspace);
    EXPECT_TRUE(b.CodeEditGetText() == w.text.substr(0, lineEnd) + u"ab" + w.text.substr(lineEnd));
    for (int n = 0; n < 5 && b.CodeEditGetText() != w.text; ++n) b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == w.text);
}

// Undo and redo give back only texts the box had, however its pastes, deletions and typing follow
// each other, whether the box holds a line shown in part or not: a paste of megabytes holding a line
// over the shown bound, then the whole text deleted (or typed over) and the same paste again, gave the
// text before the deletion in front of the paste still there when undone twice (the box forgot the
// paste's undo step while the editor, read-only then, said it had nothing to undo); a paste over a
// paste gave a text that had lost the paste's start. Each sequence is undone to its start and
// redone to its end, step by step.
TEST(CodeEditBox, UndoAndRedoGiveBackOnlyTextsTheBoxHad) {
    FakeClipboard clipboard;
    Text pasted(size_t(CodeEditBox::kShownLineBytes) + 1000, u'长');
    const Text line = u"\r\n一行粘贴的文字 line";
    for (size_t bytes = 3 * pasted.size(); bytes <= size_t(CodeEditBox::kPastedAtOnceBytes) + 1000; bytes += Utf8Length(line))
        pasted += line;
    const struct {
        const char* name;
        const char* keys;  // v paste, a select all, d Delete, t a letter typed, p move to the end
    } sequences[] = {
        {"paste, delete everything, paste again", "vadv"},
        {"paste, type over everything, paste again", "vatv"},
        {"paste over a paste", "vav"},
        {"paste, paste at the end", "vpv"},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
        auto& b = host.box;
        b.CodeEditSetText(u"前后");
        b.SendScintilla(S::SCI_GOTOPOS, 3);
        b.ControlSetFocus();
        clipboard.text = pasted;
        // Whatever the box posted runs, as it does between a user's keys.
        const auto idle = [&] {
            do {
                QApplication::processEvents();
            } while (b.CodeEditHasWorkPending());
        };
        // The text after each step, from the start.
        std::vector<Text> texts{b.CodeEditGetText()};
        for (const char* k = sequence.keys; *k; ++k) {
            if (*k == 'v') QTest::keyClick(b.Editor(), Qt::Key_V, Qt::ControlModifier);
            if (*k == 'a') QTest::keyClick(b.Editor(), Qt::Key_A, Qt::ControlModifier);
            if (*k == 'd') QTest::keyClick(b.Editor(), Qt::Key_Delete);
            if (*k == 't') QTest::keyClick(b.Editor(), Qt::Key_Q);
            if (*k == 'p') QTest::keyClick(b.Editor(), Qt::Key_End, Qt::ControlModifier);
            idle();
            if (b.CodeEditGetText() != texts.back()) texts.push_back(b.CodeEditGetText());
        }
        // Each sequence to its first wrong text; the next sequence in a box of its own.
        bool right = true;
        for (size_t i = texts.size() - 1; i > 0 && right; --i) {
            QTest::keyClick(b.Editor(), Qt::Key_Z, Qt::ControlModifier);
            idle();
            right = b.CodeEditGetText() == texts[i - 1];
            EXPECT_TRUE(right) << "undone to step " << i - 1 << ": " << b.CodeEditGetText().size()
                               << " units, expected " << texts[i - 1].size();
        }
        for (size_t i = 1; i < texts.size() && right; ++i) {
            QTest::keyClick(b.Editor(), Qt::Key_Y, Qt::ControlModifier);
            idle();
            right = b.CodeEditGetText() == texts[i];
            EXPECT_TRUE(right) << "redone to step " << i << ": " << b.CodeEditGetText().size() << " units, expected "
                               << texts[i].size();
        }
    }
}

// Ctrl with '+' (also Shift with '=', and the number pad's), '=' or '-' zooms, as does Ctrl with the
// wheel (a notch a step; a fine wheel's steps add up), and the number pad's '/' takes the zoom back:
// none of them types its character, and a box with a line shown in part refuses none of them.
TEST(CodeEditBox, ZoomKeysAndTheWheelWithCtrlZoomAndTypeNothing) {
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "a line shown in part" : "short lines");
        EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
        auto& b = host.box;
        const Text text = (cut ? Text(size_t(CodeEditBox::kShownLineBytes) + 10, u'x') : Text(u"x")) + u"\r\nab";
        b.CodeEditSetText(text);
        b.ControlSetFocus();
        b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(b.SendScintilla(S::SCI_GETLENGTH)));
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char* typed;
            int zoom;  // the step; 0: back to none
        } keys[] = {
            {"Ctrl +", Qt::Key_Plus, Qt::ControlModifier, "+", 1},
            {"Ctrl Shift =", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+", 1},
            {"Ctrl =", Qt::Key_Equal, Qt::ControlModifier, "=", 1},
            {"Ctrl -", Qt::Key_Minus, Qt::ControlModifier, "-", -1},
            {"Ctrl and the pad's +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "+", 1},
            {"Ctrl and the pad's -", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "-", -1},
            {"Ctrl and the pad's /", Qt::Key_Slash, Qt::ControlModifier | Qt::KeypadModifier, "/", 0},
        };
        for (const auto& k : keys) {
            SCOPED_TRACE(k.name);
            ShowNotice(Text());
            const intptr_t before = b.SendScintilla(S::SCI_GETZOOM);
            QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.typed));
            QCoreApplication::sendEvent(b.Editor(), &press);
            EXPECT_TRUE(b.CodeEditGetText() == text);
            EXPECT_EQ(b.SendScintilla(S::SCI_GETZOOM), k.zoom == 0 ? 0 : before + k.zoom);
            EXPECT_NE(ShownNoticeText(), CodeEditBox::kPartEditRefused);
        }
        const auto wheel = [&](int delta) {
            const QPointF at(20, 20);
            QWheelEvent turn(at, b.Editor()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                             Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(b.Editor()->viewport(), &turn);
        };
        const intptr_t before = b.SendScintilla(S::SCI_GETZOOM);
        wheel(120);
        wheel(120);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETZOOM), before + 2);
        wheel(-60);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETZOOM), before + 2);
        wheel(-60);
        EXPECT_EQ(b.SendScintilla(S::SCI_GETZOOM), before + 1);
        EXPECT_TRUE(b.CodeEditGetText() == text);
    }
}

// A line shown in part says so wherever the user looks: its first row is marked in the margin, and
// while the caret is on it with the note under it out of sight (a wrapped line of 64 KB runs over
// hundreds of rows), a note at the caret's row says so; it goes when the caret leaves the line or the
// note under it comes into sight.
TEST(CodeEditBox, ALineShownInPartSaysSoAtTheCaretsRowAndInTheMargin) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    b.CodeEditSetWrapMode(2);
    Text line;
    const Text piece = u"一行很长的网页 ab ";
    for (size_t bytes = 0; bytes <= size_t(CodeEditBox::kShownLineBytes) + 100; bytes += Utf8Length(piece)) line += piece;
    b.CodeEditSetText(u"前\r\n" + line + u"\r\n后");
    b.ControlSetFocus();
    const auto marked = [&](intptr_t l) { return (b.SendScintilla(S::SCI_MARKERGET, uintptr_t(l)) & 1) != 0; };
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2));
    const auto caretNote = [&]() -> QLabel* {
        QApplication::processEvents();
        for (QLabel* label : b.Editor()->viewport()->findChildren<QLabel*>())
            if (label->isVisible()) return label;
        return nullptr;
    };
    const auto rowOf = [&](intptr_t at) { return int(b.SendScintilla(S::SCI_POINTYFROMPOSITION, 0, at)); };
    const intptr_t lineStart = b.SendScintilla(S::SCI_POSITIONFROMLINE, 1);
    EXPECT_EQ(caretNote(), nullptr);
    b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(lineStart));
    QLabel* note = caretNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("太长")));
    const int row = rowOf(lineStart), height = int(b.SendScintilla(S::SCI_TEXTHEIGHT, 1));
    EXPECT_GE(note->y(), row);
    EXPECT_LE(note->y(), row + 2 * height);
    // The caret on another line: no note there.
    b.SendScintilla(S::SCI_GOTOPOS, 0);
    EXPECT_EQ(caretNote(), nullptr);
    // At the line's end the note under it is in sight: that one says it.
    b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(b.SendScintilla(S::SCI_GETLINEENDPOSITION, 1)));
    EXPECT_EQ(caretNote(), nullptr);
    // A text without rests: no mark anywhere.
    b.CodeEditSetText(u"前\r\n后");
    EXPECT_FALSE(marked(1));
}

// A key press that carries text goes in as typed text, a character outside the Basic Multilingual
// Plane (an emoji a keyboard layout or a tool types) too: in a box without rests, and in the shown
// text or after the mark of a line shown in part; a read-only box takes none.
TEST(CodeEditBox, AKeyPressOfAnEmojiTypesIt) {
    BoxWithRest w;
    auto& b = w.box;
    b.ControlSetFocus();
    const auto type = [&](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(b.Editor(), &press);
    };
    const size_t lineEnd = w.text.size() - Text(u"\r\n末行").size();
    b.SendScintilla(S::SCI_GOTOPOS, uintptr_t(w.mark + 1));
    type(QStringLiteral("😀"));
    type(QStringLiteral("é"));
    EXPECT_TRUE(b.CodeEditGetText() == w.text.substr(0, lineEnd) + u"😀é" + w.text.substr(lineEnd));
    b.SendScintilla(S::SCI_GOTOPOS, 0);
    type(QStringLiteral("😀"));
    EXPECT_TRUE(b.CodeEditGetText() == u"😀" + w.text.substr(0, lineEnd) + u"😀é" + w.text.substr(lineEnd));
    b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == w.text.substr(0, lineEnd) + u"😀é" + w.text.substr(lineEnd));
    b.CodeEditSetText(u"ab");
    b.SendScintilla(S::SCI_GOTOPOS, 1);
    type(QStringLiteral("😀"));
    EXPECT_EQ(b.CodeEditGetText(), u"a😀b");
    b.CodeEditSetReadOnly(true);
    type(QStringLiteral("😀"));
    EXPECT_EQ(b.CodeEditGetText(), u"a😀b");
}

// A large text taken over goes into a document without styles (no byte per byte of text beside
// it): its overlong line keeps its rest aside, the mark drawn grey by an indicator, and no undo step
// holds the text replaced; the text given is emptied. Later texts set or pasted with an overlong line
// keep their rest aside too, and undo and redo give back each text exactly.
TEST(CodeEditBox, ADocumentWithoutStylesKeepsEveryOverlongLineAside) {
    BoxWithRest w(true);
    auto& b = w.box;
    EXPECT_NE(b.SendScintilla(S::SCI_GETDOCUMENTOPTIONS) & S::SC_DOCUMENTOPTION_STYLES_NONE, 0);
    EXPECT_EQ(b.SendScintilla(S::SCI_CANUNDO), 0);
    EXPECT_NE(b.SendScintilla(S::SCI_INDICATORVALUEAT, CodeEditBox::kMarkIndicator, w.mark), 0);
    EXPECT_EQ(b.SendScintilla(S::SCI_INDICATORVALUEAT, CodeEditBox::kMarkIndicator, w.mark - 1), 0);
    EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, 1), 0);
    Text given = w.text;
    EXPECT_TRUE(b.CodeEditTakeText(std::move(given)));
    EXPECT_TRUE(given.empty());
    EXPECT_TRUE(b.CodeEditGetText() == w.text);

    const Text overlong = u"a" + Text(size_t(CodeEditBox::kShownLineBytes), u'長') + u"z";  // 3 bytes each
    const auto expectAside = [&](intptr_t line, const char* how) {
        SCOPED_TRACE(how);
        const intptr_t start = b.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line));
        const intptr_t end = b.SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line));
        EXPECT_LE(end - start, CodeEditBox::kShownLineBytes + 3);
        EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(end - 1))), CodeEditBox::kRestMark);
        EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(line)), 0);
    };
    // A set text: one undo step, which brings the large text back.
    const Text set = u"行\r\n" + overlong + u"\r\n末";
    EXPECT_TRUE(b.CodeEditSetText(set));
    EXPECT_TRUE(b.CodeEditGetText() == set);
    expectAside(1, "set");
    b.CodeEditUndo();
    EXPECT_TRUE(b.CodeEditGetText() == w.text);
    b.CodeEditRedo();
    EXPECT_TRUE(b.CodeEditGetText() == set);
    // A paste of a few hundred kilobytes in place of it all.
    b.SendScintilla(S::SCI_SELECTALL);
    const Text pasted = u"行\r\n" + overlong + u"\r\n" + overlong;
    b.PasteText(pasted);
    EXPECT_TRUE(b.CodeEditGetText() == pasted);
    expectAside(1, "pasted");
    expectAside(2, "pasted too");
    b.CodeEditUndo();
    while (b.CodeEditHasWorkPending()) QApplication::processEvents();
    EXPECT_TRUE(b.CodeEditGetText() == set);
    b.CodeEditRedo();
    while (b.CodeEditHasWorkPending()) QApplication::processEvents();
    EXPECT_TRUE(b.CodeEditGetText() == pasted);
}

// The editor library's reports for assistive tools count the characters from the start of the text
// to the change or the caret, each time (seconds per key in a text of 100 MB). While no tool
// listens, typed and deleted text makes no such report and the editor's accessible object is a
// plain one the library does not update; once one listens, both are the library's again. A set
// text's overlong line keeps its rest aside either way.
TEST(CodeEditBox, ReportsForAssistiveToolsOnlyWhileOneListens) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    int changeReports = 0;
    QObject::connect(b.Editor(), &QsciScintillaBase::SCN_MODIFIED, b.Editor(),
                     [&](int, int type, const char*, int, int, int, int, int, int, int) {
                         if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT)) ++changeReports;
                     });
    struct Restore {
        ~Restore() { QAccessible::setActive(false); }
    } restore;
    const Utf8Text longLine = ToUtf8(Text(size_t(CodeEditBox::kShownLineBytes) + 10, u'x'));
    for (const bool listening : {false, true, false}) {
        SCOPED_TRACE(listening ? "a tool listens" : "no tool listens");
        QAccessible::setActive(listening);
        b.CodeEditSetText(u"ab");
        b.ControlSetFocus();
        b.SendScintilla(S::SCI_DOCUMENTEND);
        changeReports = 0;
        QTest::keyClick(b.Editor(), Qt::Key_C);
        QTest::keyClick(b.Editor(), Qt::Key_Backspace);
        QTest::keyClick(b.Editor(), Qt::Key_D);
        EXPECT_EQ(b.CodeEditGetText(), u"abd");
        EXPECT_EQ(changeReports, listening ? 3 : 0);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(b.Editor());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->textInterface() != nullptr, listening);
        // An overlong line set keeps its rest aside and has a note, either way.
        b.CodeEditSetText(ToText(longLine) + u"\r\nabd");
        EXPECT_GT(b.SendScintilla(S::SCI_ANNOTATIONGETLINES, 0), 0);
        EXPECT_EQ(char(b.SendScintilla(S::SCI_GETCHARAT, uintptr_t(CodeEditBox::kShownLineBytes))), CodeEditBox::kRestMark);
    }
}

// The text goes in with its length: a NUL character does not cut it short, and the replacement is
// one undo step that brings the old text back.
TEST(CodeEditBox, SetTextKeepsNulCharactersAndIsOneUndoStep) {
    EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
    auto& b = host.box;
    b.CodeEditSetText(u"旧");
    const Text withNul(u"前\0后", 3);
    b.CodeEditSetText(withNul);
    EXPECT_TRUE(b.CodeEditGetText() == withNul);
    EXPECT_EQ(b.SendScintilla(S::SCI_GETCURRENTPOS), 0);
    b.CodeEditCommand(1);
    EXPECT_EQ(b.CodeEditGetText(), u"旧");
}

TEST(CodeEditBox, MessagesWithoutAWindowDoNothing) {
    rg_VarnixHuoHuaBianJiKuang1 box;
    box.CodeEditSetText(u"x");
    EXPECT_EQ(box.CodeEditGetText(), u"");
    box.ReplaceSelection(u"y");
    box.RunMenuCommand(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kSelectAll);
    EXPECT_EQ(box.SendScintilla(S::SCI_GETLENGTH), 0);
    {
        EditorHost<rg_VarnixHuoHuaBianJiKuang1> host;
        host.box.ControlDestroy();
        host.box.CodeEditSetText(u"after");
        EXPECT_EQ(host.box.CodeEditGetText(), u"");
    }
}

TEST(CodeEditBox, MenuDefinitionsParse) {
    std::vector<MenuItemDefinition> items;
    ASSERT_TRUE(ParseMenuDefinition(rg_HuoHuaBianJiKuangYouJianCaiChanLei().GetMenuDefinition(), items));
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[1].caption, u"复制(&O)");
    EXPECT_EQ(items[1].id, 8003);
    EXPECT_TRUE(items[3].separator);
    EXPECT_EQ(items[10].id, 8008);
    ASSERT_TRUE(ParseMenuDefinition(rg_ChaoJiBianJiKuangYouJianCaiChanLei().GetMenuDefinition(), items));
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[1].id, 9001);
    EXPECT_TRUE(items[7].separator);
}

TEST(RichEditBox, MenuStatesAndSelectAll) {
    using M = rg_ChaoJiBianJiKuangYouJianCaiChanLei;
    EditorHost<rg_VarnixChaoJiBianJiKuang1> host;
    auto& b = host.box;
    b.UpdateMenuStates();
    EXPECT_TRUE(b.ContextMenu.MenuIsItemEnabled(M::kSelectAll));  // also in an empty box
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kCopy));
    b.RichEditSetText(u"说明文字\r\n第二行");
    b.RunMenuCommand(M::kSelectAll);
    EXPECT_EQ(b.RichEditStreamText(true), u"说明文字\r\n第二行");
    b.RichEditSetReadOnly(true);
    b.UpdateMenuStates();
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kCut));
    EXPECT_FALSE(b.ContextMenu.MenuIsItemEnabled(M::kDelete));
    EXPECT_TRUE(b.ContextMenu.MenuIsItemEnabled(M::kCopy));
    b.RichEditSetSelection(4, 2);
    EXPECT_EQ(b.RichEditStreamText(true), u"\r\n");
    b.RichEditSetReadOnly(false);
    b.RichEditAppendText(u"。");
    EXPECT_EQ(b.RichEditStreamText(), u"说明文字\r\n第二行。");
}

}  // namespace
