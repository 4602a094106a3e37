/*
 * Runs the modal input box in its real event loop and checks what it returns, what it writes to
 * the caller's text and how it looks while open. RunInputBox blocks, so a test hands RunWhileOpen
 * an action that runs inside the loop, works the controls and closes the box; results are compared
 * after the call returns. The tests share one box instance and one global configuration, so state
 * can carry over from run to run. Message boxes and the clipboard are replaced through platform
 * hooks. Two tests use a child process, where the box has not been shown before.
 */
#include "controls/InputBox.h"

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <Qsci/qsciscintillabase.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/WindowLayer.h"
#include "engine/Config.h"
#include "services/Clocks.h"
#include "support/EventWait.h"

namespace {

// Runs the box with args and action once the box's loop is running; a later timer closes a box left
// open so that a failing test cannot hang. Both timers belong to this call, so that neither can fire
// on a box of a later test.
template <class... Args>
int32_t RunWhileOpen(const std::function<void(rg_VarnixShuRuKuangLei&)>& action, Args&&... args) {
    QObject call;
    // A zero timer cannot fire before an event loop runs, so it is queued ahead of the blocking
    // call. If RunInputBox returns without running a loop, call is destroyed and the action is
    // dropped with it.
    QTimer::singleShot(0, &call, [action] { action(InputBoxInstance()); });
    QTimer::singleShot(kEventWaitMs, &call, [] {
        if (InputBoxInstance().HasWindow()) InputBoxInstance().CloseWithoutResult();
    });
    return RunInputBox(std::forward<Args>(args)...);
}

// Message boxes answered with the next answer of a list (IDCANCEL once it runs out), noted as
// "caption text flags".
class ScriptedBoxes {
  public:
    explicit ScriptedBoxes(std::vector<int32_t> answers)
        : answers_(std::move(answers)), hooks_([this](PlatformHooks& h) {
              h.messageBox = [this](const Text& text, int32_t flags, const Text& caption, void*) {
                  seen.push_back(ToUtf8(caption) + " " + ToUtf8(text) + " " + std::to_string(flags));
                  return next_ < answers_.size() ? answers_[next_++] : IDCANCEL;
              };
          }) {}
    std::vector<std::string> seen;

  private:
    std::vector<int32_t> answers_;
    size_t next_ = 0;
    // Declared last, so the hook is installed once seen, answers_ and next_ exist and is destroyed
    // before them; its callback reaches all three through this.
    ScopedPlatformHooks hooks_;
};

// The user's choice of a row in the command list, as the open list makes it.
void Choose(rg_VarnixShuRuKuangLei& box, int32_t row) {
    // The row is selected before the change is raised, so a handler that asks for the selected row
    // finds the new one.
    box.Commands.SelectIndex(row);
    box.Commands.FireSelectionChanged();
}

std::vector<std::string> Rows(const rg_VarnixShuRuKuangLei& box) {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < box.Commands.ItemCount(); ++i) rows.push_back(ToUtf8(box.Commands.GetItemText(i)));
    return rows;
}

Text StoredCommands(const Text& section) {
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    // ReadText is given only the key, so the section has to be set on the shared configuration
    // first. It stays set afterwards, which is why both helpers set it on every call.
    config.currentSection = section;
    return config.ReadText(u"自定义");
}

void StoreCommands(const Text& section, const Text& value) {
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    config.currentSection = section;
    config.WriteText(u"自定义", value);
}

}  // namespace

TEST(InputBoxTest, ConfirmReturnsOneAndTheTextCancelReturnsZero) {
    Text value = u"旧的";
    const auto confirm = [](rg_VarnixShuRuKuangLei& box) {
        ASSERT_TRUE(box.HasWindow());
        box.Content.RichEditSetText(u"新的\r\n第二行");
        box.OnButtonClicked(box.确定);
    };
    EXPECT_EQ(RunWhileOpen(confirm, u"旧的", u"请输入", Text(), &value, 0, Text(), Text(), Text()), 1);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"新的\r\n第二行"));
    EXPECT_FALSE(InputBoxInstance().HasWindow());

    // value still holds the text confirmed above, while the box opens with 旧的 again. An unchanged
    // value therefore shows that cancel wrote back neither the opening text nor 不要.
    const auto cancel = [](rg_VarnixShuRuKuangLei& box) {
        box.Content.RichEditSetText(u"不要");
        box.OnButtonClicked(box.CloseButton);
    };
    EXPECT_EQ(RunWhileOpen(cancel, u"旧的", u"请输入", Text(), &value, 0, Text(), Text(), Text()), 0);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"新的\r\n第二行")) << "cancel leaves the caller's text";
}

// 粘贴 puts the clipboard's text in place of the content; a clipboard without text (a picture only,
// nothing) leaves the content as it was, and the notice under the button says why.
TEST(InputBoxTest, PasteTakesOnlyText) {
    Text clipboard;
    std::optional<ClipboardContent> other;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) {
        // While other is empty the hook answers with the plain text in clipboard; otherwise it
        // returns the content held in other.
        h.readClipboard = [&](bool, const ClipboardProgress&, uint64_t) { return other ? *other : ClipboardContent::OfText(clipboard); };
    });
    ClipboardContent picture;
    picture.kind = ClipboardContent::Kind::NoText;
    std::vector<Text> contents, notices;
    const auto paste = [&](rg_VarnixShuRuKuangLei& box) {
        // Three rounds in one run: a picture, an empty content, then no override, which lets the
        // text through. The refusals come first, so the content must still be 原来的 after two
        // presses.
        for (const std::optional<ClipboardContent>& c : {std::optional(picture), std::optional(ClipboardContent()),
                                                          std::optional<ClipboardContent>()}) {
            other = c;
            clipboard = u"贴上的";
            box.OnButtonClicked(box.粘贴);
            contents.push_back(box.ContentText());
            notices.push_back(ShownNoticeText());
            // Hidden after each round so that the next reading cannot pick up an old notice; the
            // last round expects an empty one.
            if (QWidget* n = RefusalNoticeWindow()) n->hide();
        }
        box.OnButtonClicked(box.CloseButton);
    };
    Text value = u"原来的";
    RunWhileOpen(paste, u"原来的", u"请输入", Text(), &value, 0, Text(), Text(), Text());
    EXPECT_EQ(contents, (std::vector<Text>{u"原来的", u"原来的", u"贴上的"}));
    EXPECT_EQ(notices, (std::vector<Text>{WhyNothingPasted(picture, false), WhyNothingPasted(ClipboardContent(), false), u""}));
}

TEST(InputBoxTest, TypingAddsToTheGivenText) {
    Text value = u"旧标题";
    const auto type = [](rg_VarnixShuRuKuangLei& box) {
        QWidget* editor = box.Content.Window();
        ASSERT_TRUE(editor);
        // Sends the character to the editor widget as an input method would, instead of setting
        // the whole text. The result 旧标题二 needs the caret to start behind the given text with
        // nothing selected: a caret at the front would give 二旧标题, a selection just 二.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("二"));
        QCoreApplication::sendEvent(editor, &commit);
        box.OnButtonClicked(box.确定);
    };
    EXPECT_EQ(RunWhileOpen(type, u"旧标题", u"请输入", Text(), &value, 0, Text(), Text(), Text()), 1);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"旧标题二"));
}

TEST(InputBoxTest, ASecondRunWhileOpenReturnsZeroAtOnce) {
    Text value;
    // Starts at -1 so that the 0 expected below can only come from the nested call. The outer run
    // must still return 1, so the refused call may not disturb the open box.
    int32_t second = -1;
    const auto openASecond = [&second](rg_VarnixShuRuKuangLei& box) {
        Text other = u"x";
        second = RunInputBox(u"", u"", Text(), &other, 0, Text(), Text(), Text());
        box.OnButtonClicked(box.确定);
    };
    EXPECT_EQ(RunWhileOpen(openASecond, u"内容", u"", Text(), &value, 0, Text(), Text(), Text()), 1);
    EXPECT_EQ(second, 0);
}

TEST(InputBoxTest, OwnerDestroyedWhileOpenReturnsZero) {
    // On the heap because the action deletes it while the box is open. The content is edited
    // first, so an unchanged value shows that the edit was discarded along with the owner.
    auto* owner = new QWidget;
    Text value = u"原样";
    const auto destroyOwner = [owner](rg_VarnixShuRuKuangLei& box) {
        box.Content.RichEditSetText(u"改了");
        delete owner;
    };
    EXPECT_EQ(RunWhileOpen(destroyOwner, u"原样", u"", Text(), &value, 0, Text(), Text(), Text(), owner), 0);
    EXPECT_EQ(ToUtf8(value), ToUtf8(u"原样"));
    EXPECT_FALSE(InputBoxInstance().HasWindow());
}

TEST(InputBoxTest, ClosingAnEditedTextAsksFirst) {
    const std::string question = "信息: 内容已经修改，确认要放弃？ " + std::to_string(0x3001);
    Text value = u"原文";
    // One answer for each FormClose call below: the first refuses the close, the second allows it.
    ScriptedBoxes boxes({IDCANCEL, IDOK});
    bool keptAfterCancel = false;
    Text contentAfterCancel;
    const auto editAndClose = [&](rg_VarnixShuRuKuangLei& box) {
        box.Content.RichEditSetText(u"改过");
        EXPECT_FALSE(box.FormClose()) << "Cancel refuses the close";
        // Noted inside the action, since the window is gone by the time RunWhileOpen returns.
        keptAfterCancel = box.HasWindow();
        contentAfterCancel = box.ContentText();
        EXPECT_TRUE(box.FormClose()) << "OK lets it close";
    };
    EXPECT_EQ(RunWhileOpen(editAndClose, u"原文", u"", Text(), &value, 0, Text(), Text(), Text()), 0);
    EXPECT_TRUE(keptAfterCancel);
    EXPECT_EQ(ToUtf8(contentAfterCancel), "改过") << "Cancel keeps the edit";
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{question, question}));
    EXPECT_EQ(ToUtf8(value), "原文");
    EXPECT_FALSE(InputBoxInstance().HasWindow());

    // Edited back to the starting text: no question.
    boxes.seen.clear();
    // Both scripted answers are used up by now, so a question here would be answered IDCANCEL and
    // make FormClose fail, besides turning up in seen.
    const auto editBackAndClose = [](rg_VarnixShuRuKuangLei& box) {
        box.Content.RichEditSetText(u"别的");
        box.OnButtonClicked(box.恢复);
        EXPECT_EQ(ToUtf8(box.ContentText()), "原文");
        EXPECT_TRUE(box.FormClose());
    };
    EXPECT_EQ(RunWhileOpen(editBackAndClose, u"原文", u"", Text(), &value, 0, Text(), Text(), Text()), 0);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST(InputBoxTest, InformationModeOnlyShowsTheText) {
    ScriptedBoxes boxes({});
    struct Seen {
        std::string title, caption;
        // Each start value is the opposite of what the first run expects, so an action that never
        // ran cannot pass.
        bool ok = true, strip = true, readOnly = false;
        intptr_t background = 0;
    } seen;
    const auto noteLook = [&seen](rg_VarnixShuRuKuangLei& box) {
        seen.title = box.Window()->windowTitle().toStdString();
        seen.caption = ToUtf8(box.CloseButton.GetCaption());
        seen.ok = box.确定.ControlIsVisible();
        seen.strip = box.ButtonStrip.ControlIsVisible();
        seen.readOnly = box.Content.RichEditIsReadOnly();
        // Asks the editor itself for its colour. Scintilla keeps red in the low byte, but the grey
        // and white expected here read the same in either byte order.
        seen.background = box.Content.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT);
        // Even a text changed by the program closes without a question: nothing of the user's is lost.
        box.Content.RichEditSetText(u"程序改的");
        EXPECT_TRUE(box.FormClose());
    };
    // nullptr stands where the other calls pass &value: there is no text to hand back, and the box
    // opens in information mode.
    EXPECT_EQ(RunWhileOpen(noteLook, u"帮助文字", u"说明", Text(), nullptr, 0, Text(), Text(), Text()), 0);
    EXPECT_EQ(seen.title, "信息：");
    EXPECT_EQ(seen.caption, "关闭");
    EXPECT_FALSE(seen.ok);
    EXPECT_FALSE(seen.strip);
    EXPECT_TRUE(seen.readOnly);
    EXPECT_EQ(seen.background, 0xECECEC);
    EXPECT_TRUE(boxes.seen.empty());

    // An input box of the same instance afterwards is editable again, white, with 取消 and 确定.
    Text value;
    // Writes into the same seen, whose fields still hold the information mode's values. Each field
    // checked below has to change, so a look left over from the first run is caught.
    const auto noteLookAgain = [&seen](rg_VarnixShuRuKuangLei& box) {
        seen.title = box.Window()->windowTitle().toStdString();
        seen.caption = ToUtf8(box.CloseButton.GetCaption());
        seen.ok = box.确定.ControlIsVisible();
        seen.readOnly = box.Content.RichEditIsReadOnly();
        seen.background = box.Content.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT);
        box.OnButtonClicked(box.CloseButton);
    };
    EXPECT_EQ(RunWhileOpen(noteLookAgain, u"", u"", Text(), &value, 0, Text(), Text(), Text()), 0);
    EXPECT_EQ(seen.title, "输入：");
    EXPECT_EQ(seen.caption, "取消");
    EXPECT_TRUE(seen.ok);
    EXPECT_FALSE(seen.readOnly);
    EXPECT_EQ(seen.background, 0xFFFFFF);
}

TEST(InputBoxTest, OwnCommandsListAboveTheCallersAndFillTheContent) {
    const Text section = u"输入框测试指令";
    // A stored line without a label is listed under 【自定义】, while one with its own label, such as
    // 【L】y, is listed as it stands.
    StoreCommands(section, u"x\r\n【L】y");
    ScriptedBoxes boxes({});
    std::vector<std::string> rows;
    std::vector<std::string> picked;
    const auto pickCommands = [&](rg_VarnixShuRuKuangLei& box) {
        rows = Rows(box);
        // Row 2 is the "[-]" row between the two groups, so the caller's first command is row 3.
        // Choosing 【L】y puts y in the content: the label is not part of the command's text.
        for (int32_t row : {0, 1, 3}) {
            Choose(box, row);
            picked.push_back(ToUtf8(box.ContentText()));
        }
        box.OnButtonClicked(box.CloseButton);
    };
    Text value;
    RunWhileOpen(pickCommands, u"开始", u"", Text(), &value, 0, u"甲命令\r\n乙命令", Text(), section);
    EXPECT_EQ(rows, (std::vector<std::string>{"【自定义】x", "【L】y", "[-]", "甲命令", "乙命令"}));
    EXPECT_EQ(picked, (std::vector<std::string>{"x", "y", "甲命令"}));
    // Emptied again because the configuration is shared by the whole process.
    StoreCommands(section, Text());
}

TEST(InputBoxTest, AddChangeAndDeleteOwnCommands) {
    const Text section = u"输入框测试增删";
    StoreCommands(section, Text());
    ScriptedBoxes boxes({});
    std::vector<std::vector<std::string>> rows;
    std::vector<Text> stored;
    std::string contentAfterAdd;
    int32_t selectedAfterAdd = -1;
    const auto editCommands = [&](rg_VarnixShuRuKuangLei& box) {
        // A caller's command selected: neither changed nor deleted.
        Choose(box, 0);
        box.OnButtonClicked(box.修改);
        box.OnButtonClicked(box.删除);
        // Choosing the row has put 甲命令 in the content, so it must be emptied for 添加 to be refused.
        box.Content.RichEditSetText(Text());
        box.OnButtonClicked(box.添加);
        rows.push_back(Rows(box));

        // Three lines with blank ones between: three commands at the top, in content order.
        box.Content.RichEditSetText(u"一\r\n\r\n  【M】二  \r\n\r\n三");
        box.OnButtonClicked(box.添加);
        rows.push_back(Rows(box));
        // Blank lines are skipped and outer spaces trimmed, giving 一, 【M】二 and 三. The 【自定义】 label
        // appears in the list but is not stored.
        stored.push_back(StoredCommands(section));
        contentAfterAdd = ToUtf8(box.ContentText());
        selectedAfterAdd = box.Commands.GetSelectedIndex();

        // 修改 keeps the item's label unless the content brings its own.
        Choose(box, 1);
        box.Content.RichEditSetText(u"z");
        box.OnButtonClicked(box.修改);
        Choose(box, 0);
        // Only the first line replaces the command: the item becomes 【N】w and 不用 is dropped.
        box.Content.RichEditSetText(u"【N】w\r\n不用");
        box.OnButtonClicked(box.修改);
        Choose(box, 2);
        // Row 2 has no label of its own, so it is stored as plain q and listed as 【自定义】q.
        box.Content.RichEditSetText(u"q");
        box.OnButtonClicked(box.修改);
        rows.push_back(Rows(box));
        stored.push_back(StoredCommands(section));

        // Deleting the last own command takes the "[-]" row with it.
        for (int i = 0; i < 3; ++i) {
            // Row 0 each time, because the remaining commands move up after a deletion. Exactly
            // three rounds: after them row 0 is the caller's 甲命令, whose deletion is refused with a
            // message.
            Choose(box, 0);
            box.OnButtonClicked(box.删除);
        }
        rows.push_back(Rows(box));
        stored.push_back(StoredCommands(section));
        box.OnButtonClicked(box.CloseButton);
    };
    Text value;
    RunWhileOpen(editCommands, u"", u"", Text(), &value, 0, u"甲命令", Text(), section);
    // The whole list is compared, so it also shows that the later additions, changes and deletions
    // raised no message box.
    EXPECT_EQ(boxes.seen, (std::vector<std::string>{"信息: 请先选择一个你自己的添加的指令才能修改！ 64",
                                                    "信息: 请先选择一个你自己的添加的指令才能删除！ 64",
                                                    "信息: 指令为空，不能添加！ 64"}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"甲命令"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"【自定义】一", "【M】二", "【自定义】三", "[-]", "甲命令"}));
    EXPECT_EQ(contentAfterAdd, "一\r\n\r\n  【M】二  \r\n\r\n三") << "添加 leaves the content alone";
    EXPECT_EQ(selectedAfterAdd, 0);
    EXPECT_EQ(rows[2], (std::vector<std::string>{"【N】w", "【M】z", "【自定义】q", "[-]", "甲命令"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"甲命令"}));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(ToUtf8(stored[0]), "一\r\n【M】二\r\n三");
    EXPECT_EQ(ToUtf8(stored[1]), "【N】w\r\n【M】z\r\nq");
    EXPECT_TRUE(stored[2].empty());
}

namespace {

// The box's first runs in this process, as a caller makes them: what each was given, seen in the
// box and returned after 确定 pressed without an edit; noted as one line per run for the parent.
int FirstRunsOfTheBox() {
    std::string seen;
    Text value = u"原来的值\r\n第二行";
    const auto confirmUnedited = [&seen](rg_VarnixShuRuKuangLei& box) {
        seen += "shown=" + ToUtf8(box.ContentText()) + ";";
        box.OnButtonClicked(box.确定);
    };
    // The opening text is a separate copy because value is also the target of the result.
    const int32_t result =
        RunWhileOpen(confirmUnedited, Text(value), u"请输入", Text(), &value, 0, Text(), Text(), Text());
    seen += " result=" + std::to_string(result) + " value=" + ToUtf8(value) + "\n";
    const auto closeHelp = [&seen](rg_VarnixShuRuKuangLei& box) {
        seen += "shown=" + ToUtf8(box.ContentText()) + "\n";
        box.OnButtonClicked(box.CloseButton);
    };
    RunWhileOpen(closeHelp, u"帮助文字", u"", Text(), nullptr, 0, Text(), Text(), Text());
    // Goes to stderr, which the death test captures and prints if the exit code is not the
    // expected one.
    std::fputs(seen.c_str(), stderr);
    return seen == "shown=原来的值\r\n第二行; result=1 value=原来的值\r\n第二行\nshown=帮助文字\n" ? 0 : 1;
}

// The box's command row hovered, the box closed with its hover clock still running; then the window
// layer stops and the process ends, as the program's main does.
int HoveredBoxThenExit() {
    Text value;
    const auto hoverCommands = [](rg_VarnixShuRuKuangLei& box) {
        // A point inside the command row starts the tracking, and with it the clock, before the
        // box closes.
        box.Commands.HoverSource.TrackMouseEnter(box.Commands, 2, 2);
        box.OnButtonClicked(box.CloseButton);
    };
    RunWhileOpen(hoverCommands, u"", u"", Text(), &value, 0, u"甲命令", Text(), Text());
    rg_VarnixShuRuKuangLei& box = InputBoxInstance();
    // Still tracked when the window went (its ticks may have stopped it since).
    box.Commands.HoverSource.TrackMouseEnter(box.Commands, 2, 2);
    // 2 means that no clock was running, so stopping the layer would prove nothing; 3 means that a
    // clock outlived StopWindowLayer.
    if (RunningClockCount() == 0) return 2;
    StopWindowLayer();
    return RunningClockCount() == 0 ? 0 : 3;
}

}  // namespace

// Run in a fresh process (the death test's child), so the box has never been shown before.
TEST(InputBoxFirstRunTest, ShowsTheGivenTextAndReturnsItUnedited) {
    // The threadsafe style starts the test program anew for the child instead of only forking. A
    // fork would copy a box that earlier tests in this process may already have shown.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(FirstRunsOfTheBox()), testing::ExitedWithCode(0), "");
}

TEST(InputBoxFirstRunTest, ProcessEndsCleanlyAfterTheCommandRowWasHovered) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The code is checked after std::exit has run the static destructors, so a crash during that
    // teardown fails the test even though the function returned 0.
    EXPECT_EXIT(std::exit(HoveredBoxThenExit()), testing::ExitedWithCode(0), "");
}

TEST(InputBoxTest, HeightIsTheWindowsOuterHeight) {
    int32_t outer = 0, inner = 0;
    const auto measure = [&](rg_VarnixShuRuKuangLei& box) {
        // frameGeometry includes the title bar and borders, height only the area within them. With
        // a frame just one of them can be 200, which tells an outer height from an inner one.
        outer = box.Window()->frameGeometry().height();
        inner = box.Window()->height();
        box.OnButtonClicked(box.CloseButton);
    };
    Text value;
    RunWhileOpen(measure, u"名称", u"", Text(), &value, 200, Text(), Text(), Text());
    EXPECT_EQ(outer, 200);
    EXPECT_LT(inner, 200) << "the platform gives the window no frame: the test shows nothing";
}

TEST(InputBoxTest, WhileOpenOtherWindowsTakeNoInput) {
    QWidget behind;
    behind.resize(300, 200);
    behind.show();
    // The window must really be on screen first; otherwise a missing press could just mean that it
    // was not shown yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++presses;
            // Returning false lets the event go on to the widget: the filter counts presses and
            // blocks nothing.
            return false;
        }
    } counter;
    behind.installEventFilter(&counter);
    const auto clickBehind = [&](rg_VarnixShuRuKuangLei& box) {
        // Clicking the window handle sends the press along the path of a platform mouse event,
        // where Qt holds back input for windows blocked by a modal one. A click sent straight to
        // the widget would bypass that check.
        QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        box.OnButtonClicked(box.CloseButton);
    };
    Text value;
    RunWhileOpen(clickBehind, u"", u"", Text(), &value, 0, Text(), Text(), Text());
    EXPECT_EQ(counter.presses, 0) << "the window behind the open box took the click";
    // The same click at the same point is the counter-check: it shows that the filter and position
    // work. A count of 1, not 2, also shows that the blocked press was not delivered late.
    QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(counter.presses, 1) << "once the box is closed, the click arrives";
}
