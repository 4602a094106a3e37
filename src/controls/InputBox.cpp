/*
 * Runs the one modal input and information box and hands its text back to the caller. RunInputBox
 * passes the request to a test answer or to Run, which prepares the controls, creates the window,
 * fills the editor and waits in a nested event loop until that window is destroyed. 确定 leaves its
 * answer in ResultFlag and ResultText and schedules the close; Run reads both after the loop. The
 * user's own commands form the top rows of the command list, OwnCommandCount says how many, and
 * adding, changing or deleting one writes them all to the configuration.
 */
#include "controls/InputBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <Qsci/qsciscintillabase.h>
#include <cmath>

#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/Pictures.h"
#include "base/ui/WindowLayer.h"
#include "controls/ControlHelpers.h"
#include "controls/TitleTip.h"
#include "engine/Config.h"
#include "services/DroppedPaths.h"
#include "text/TextList.h"

namespace {

// The editor's background colour (0xBBGGRR) for the default style and the text style.
void SetEditorBackground(CodeEditBox& box, int32_t colour) {
    for (uintptr_t style : {uintptr_t(QsciScintillaBase::STYLE_DEFAULT), uintptr_t(0)})
        box.SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, style, colour);
}

constexpr char16_t kButtonFont[] = u"微软雅黑, 16, 0, 0, 0, 0, 0";
constexpr char16_t kMeasureFont[] = u"微软雅黑, 13, 0, 0, 0, 0, 0";
constexpr char16_t kCustomLabel[] = u"【自定义】";
constexpr char16_t kCustomKey[] = u"自定义";
constexpr char16_t kInfoCaption[] = u"信息:";

void SetUpPictureButton(rg_VarnixAnNiu1& b, const Text& caption, int32_t resource, int32_t size) {
    b.SetCaption(caption);
    b.SetFontText(kButtonFont);
    b.SourceNormal = LoadResourceData(resource);
    b.PictureWidth = size;
    b.PictureHeight = size;
}

// The height the window system's frame adds to a window: the window's own once it has one, else
// that of its owner's window or of the active window (one desktop frames them alike), else none.
int32_t FrameHeight(const QWidget* window, const QWidget* owner) {
    // The first visible candidate with a measurable frame decides: an outer height of 630 around
    // an inner height of 600 gives 30. Hidden and frameless windows are passed over.
    const QWidget* candidates[] = {window, owner ? owner->window() : nullptr, QApplication::activeWindow()};
    for (const QWidget* w : candidates)
        if (w && w->isVisible())
            if (const int32_t extra = w->frameGeometry().height() - w->height(); extra > 0) return extra;
    return 0;
}

// A command line as a row: its own label kept, else "【自定义】" in front.
Text LabelledCommand(const Text& line) {
    // Undoes what SaveCustomCommands does: there a leading 【自定义】 is dropped, here it comes back
    // when the stored line is read.
    return line.starts_with(u"【") ? line : Text(kCustomLabel) + line;
}

}  // namespace

// "【git】pull" gives "pull", but comes back whole with customOnly; "【自定义】ls" gives "ls" either way.
// An opening mark without a closing one counts as ordinary text.
Text StripCommandLabel(const Text& text, bool customOnly) {
    if (!text.starts_with(u"【")) return text;
    const size_t close = text.find(u'】');
    if (close == Text::npos) return text;
    if (customOnly && text.find(kCustomLabel) == Text::npos) return text;
    return text.substr(close + 1);
}

rg_VarnixShuRuKuangLei& InputBoxInstance() {
    static rg_VarnixShuRuKuangLei box;
    // It outlives the application: its window goes with the window layer.
    static const bool closesWithTheLayer = (AtWindowLayerStop([] {
        if (box.HasWindow()) box.CloseWithoutResult();
    }), true);
    // The static initialiser registers the stop handler once, on the first call; this cast just
    // marks the variable as used.
    static_cast<void>(closesWithTheLayer);
    return box;
}

rg_VarnixShuRuKuangLei::rg_VarnixShuRuKuangLei() {
    FormSetBorderStyle(kBorderResizable);
    FormSetTopMost(true);
}

// Copies the base part alone. The members get their default initialisers, so a copy starts with
// fresh controls, zero counts and its own events_, while the defaulted assignment copies member by
// member.
rg_VarnixShuRuKuangLei::rg_VarnixShuRuKuangLei(const rg_VarnixShuRuKuangLei& other)
    : Object<rg_VarnixShuRuKuangLei, Form>(other) {}

int32_t rg_VarnixShuRuKuangLei::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}
int32_t rg_VarnixShuRuKuangLei::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}

void rg_VarnixShuRuKuangLei::BindEvents() {
    Created.Bind(events_, [this](LayoutContainer&) {
        OnCreated();
        return 0;
    });
    Resized.Bind(events_, [this](LayoutContainer&, int32_t, int32_t) {
        OnResized();
        return 0;
    });
    CloseRequest.Bind(events_, [this](Form&) { return OnCloseRequest(); });
    // What the box showed stays for a next run given "-1".
    Destroyed.Bind(events_, [this](LayoutContainer&) {
        // The text lives in the editor's window, so it is fetched while that window still exists;
        // without one KeptContent keeps its earlier value.
        if (Content.HasWindow()) KeptContent = ContentText();
        return 0;
    });
    // The ten buttons share one handler, which tells them apart by address. A new button must be
    // added here and given a branch in OnButtonClicked.
    for (rg_VarnixAnNiu1* b : {&恢复, &清空, &粘贴, &导入内容, &导入路径, &确定, &CloseButton, &添加, &删除, &修改})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) {
            OnButtonClicked(sender);
            return 0;
        });
    Content.FilesDropped.Bind(events_, [this](CodeEditBox&, const TextArray& paths) {
        OnFilesDropped(paths);
        return 0;
    });
    Commands.SelectionChanged.Bind(events_, [this](rg_VarnixZuGeKuang1&) {
        OnCommandChosen();
        return 0;
    });
}

void rg_VarnixShuRuKuangLei::InitChildren() {
    // Binding comes before the first child is created, so events raised during creation already
    // find their handlers.
    BindEvents();
    CreateChild(ButtonStrip, 10, 339, 595, 51);
    struct StripButton {
        rg_VarnixAnNiu1& button;
        const char16_t* caption;
        int32_t resource, left, width, size;
    };
    // Positions are in design units inside the strip. The 96-wide buttons stand 5 apart: 0, 101,
    // 202, then 303 for the first wide one.
    for (const StripButton& s : {StripButton{恢复, u"恢复", 519, 0, 96, 32}, StripButton{清空, u"清空", 520, 101, 96, 28},
                                 StripButton{粘贴, u"粘贴", 521, 202, 96, 28},
                                 StripButton{导入内容, u"导入内容", 522, 303, 136, 28},
                                 StripButton{导入路径, u"导入路径", 523, 445, 136, 28}}) {
        SetUpPictureButton(s.button, s.caption, s.resource, s.size);
        // These buttons are children of the strip, not of the form, so they are created directly
        // and their design values are scaled here.
        s.button.ControlCreate(ButtonStrip, ScaleDesignValue(s.left), 0, ScaleDesignValue(s.width),
                               ScaleDesignValue(45), TakeChildId());
        s.button.ReloadStateImages(false);
    }
    SetUpPictureButton(确定, u"确定", 524, 28);
    CreateChild(确定, 611, 339, 96, 45);
    确定.ReloadStateImages(false);

    Prompt.ControlSetFont(u"微软雅黑, 12, 0, 0, 0, 0, 0");
    Prompt.LabelSetColours(0x008000);
    Prompt.LabelSetWordWrap(true);
    CreateChild(Prompt, 5, 6, 464, 40);

    MeasuringBox.ControlSetFont(kMeasureFont);
    MeasuringBox.ControlSetVisible(false);
    CreateChild(MeasuringBox, 493, 86, 136, 32);

    Content.ControlSetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
    CreateChild(Content, 5, 62, 480, 184);
    Content.CodeEditSetWrapMode(1);
    Content.CodeEditAcceptFiles(true);

    // Run has already chosen 取消 or 关闭 before it creates the window; handing the caption back keeps
    // that choice.
    SetUpPictureButton(CloseButton, CloseButton.GetCaption(), 525, 28);
    CreateChild(CloseButton, 714, 339, 96, 45);
    CloseButton.ReloadStateImages(false);

    Commands.SetItemImage(526, 0);
    Commands.SetItemImage(527, 1);
    CreateChild(Commands, 542, 51, 114, 30);
    for (auto [b, caption, left] : {std::tuple{&添加, u"添加", 663}, std::tuple{&删除, u"删除", 817},
                                    std::tuple{&修改, u"修改", 740}}) {
        b->SetCaption(caption);
        b->SetThemeColour(0x004488);
        CreateChild(*b, left, 51, 70, 30);
    }
}

void rg_VarnixShuRuKuangLei::OnCreated() {
    Text font = kMeasureFont;
    const int32_t a = MeasureTextWidth(MeasuringBox, u"A", font);
    const int32_t cjk = MeasureTextWidth(MeasuringBox, u"中", font);
    // One narrow and one CJK character are taken as three half-width columns, rounded up: widths
    // of 9 and 13 give 22 / 3, so 8.
    CharWidth = int32_t(std::ceil((a + cjk) / 3.0));
    LineHeight = MeasureTextHeight(MeasuringBox, u"中", kMeasureFont) + 1;
    // The strip shrinks to the right edge and height of its last button. OnResized uses this
    // height to place the editor and the closing buttons.
    ButtonStrip.ControlMove(kKeepPosition, kKeepPosition, 导入路径.ControlGetLeft() + 导入路径.ControlGetWidth(),
                            导入路径.ControlGetHeight());
    Content.ControlSetFocus();
}

void rg_VarnixShuRuKuangLei::OnResized() {
    QWidget* w = Window();
    // A resize can arrive before the children exist, and there is nothing to lay out then.
    if (!w || !Prompt.HasWindow()) return;
    const int32_t width = w->width(), height = w->height();
    // The prompt as high as its wrapped text.
    int32_t promptHeight = LineHeight;
    // Measured 2 pixels narrower than the label will be, so that a line which barely fits is
    // counted as wrapped. LineHeight is the lower bound for an empty prompt.
    if (auto* label = Prompt.Window()) promptHeight = std::max(LineHeight, label->heightForWidth(width - 12));
    Prompt.ControlMove(5, 5, width - 10, promptHeight);
    int32_t bottom = Prompt.ControlGetTop() + Prompt.ControlGetHeight();
    if (Commands.ControlIsVisible()) {
        // At a window width of 884 with 70-pixel buttons the combo box gets 874 - 210 - 5 = 659.
        // 添加 then starts at 671, 修改 at 740 and 删除 at 809, which ends at 879, 5 short of the edge.
        // The buttons overlap by one pixel so that their borders merge.
        const int32_t comboWidth = Prompt.ControlGetWidth() - 3 * 添加.ControlGetWidth() - 5;
        Commands.ControlMove(5, bottom + 5, comboWidth, -1);
        const int32_t top = Commands.ControlGetTop();
        添加.ControlMove(Commands.ControlGetLeft() + comboWidth + 7, top);
        修改.ControlMove(添加.ControlGetLeft() + 添加.ControlGetWidth() - 1, top);
        删除.ControlMove(修改.ControlGetLeft() + 修改.ControlGetWidth() - 1, top);
        bottom = top + Commands.ControlGetHeight();
    }
    // The 15 is three gaps of 5: above the editor, below it and under the strip. With height 610,
    // bottom 25 and a strip of 45 the editor runs from 30 to 555 and the strip from 560 to 605.
    Content.ControlMove(5, bottom + 5, Prompt.ControlGetWidth(), height - ButtonStrip.ControlGetHeight() - bottom - 15);
    ButtonStrip.ControlMove(5, Content.ControlGetTop() + Content.ControlGetHeight() + 5);
    CloseButton.ControlMove(width - CloseButton.ControlGetWidth() - 5, kKeepPosition);
    // Placed from the close button's left edge, so the close button has to be moved first.
    确定.ControlMove(CloseButton.ControlGetLeft() - 5 - 确定.ControlGetWidth(), kKeepPosition);
    // Both buttons are centred on the strip's middle line. The strip keeps its place in the layout
    // in information mode too, when it is hidden.
    const int32_t top =
        ButtonStrip.ControlGetTop() + ButtonStrip.ControlGetHeight() / 2 - CloseButton.ControlGetHeight() / 2;
    CloseButton.ControlMove(kKeepPosition, top);
    确定.ControlMove(kKeepPosition, top);
}

Text rg_VarnixShuRuKuangLei::ContentText() const {
    return Content.RichEditStreamText();
}

void rg_VarnixShuRuKuangLei::SetContentText(const Text& text) {
    Content.RichEditSetText(text);
}

// One complete run: state and captions first, then the window, the text, the placing and the wait.
// The controls outlive the window, so whatever an earlier run may have left in them is set anew
// here.
int32_t rg_VarnixShuRuKuangLei::Run(const Text& content, const Text& prompt, const Text& title, Text* inOut,
                                    int32_t height, const Text& commandList, const Text& commandTitle,
                                    const Text& commandSection, QWidget* owner) {
    // Refused before anything is touched, so a nested call can't disturb the prompt, result or
    // content of the run that is waiting.
    if (HasWindow()) return 0;
    const bool inputMode = inOut != nullptr;
    Prompt.ControlSetText(prompt);
    // Cleared so that a 1 from an earlier run is not reported when this one is cancelled.
    ResultFlag = 0;
    // The editor holds no text without its window: the text goes in once the window exists.
    if (content != u"-1") KeptContent = content;
    // The editor's Name serves as storage for StartingContent, which 恢复 and the close check read.
    Content.Name = inputMode ? content : Text();
    Text windowTitle = title.empty() ? Text(inputMode ? u"输入：" : u"信息：") : title;

    导入内容.ControlSetVisible(false);
    导入路径.ControlSetVisible(false);
    确定.ControlSetVisible(inputMode);
    ButtonStrip.ControlSetVisible(inputMode);
    SetEditorBackground(Content, inputMode ? 0xFFFFFF : 0xECECEC);
    Content.RichEditSetReadOnly(!inputMode);
    CloseButton.SetCaption(inputMode ? u"取消" : u"关闭");

    // The guarded pointer becomes null when the owner is destroyed; hadOwner remembers that there
    // was one, which a null pointer alone can't tell after the wait.
    QPointer<QWidget> ownerWindow = owner;
    const bool hadOwner = owner != nullptr;
    BuildCommandRow(commandList, commandTitle, commandSection);
    if (!FormCreate(nullptr, 0, 0, DesignWidth(), DesignHeight())) return 0;
    QPointer<QWidget> window = Window();
    window->setWindowTitle(QString::fromStdU16String(windowTitle));
    // A read-only Scintilla document refuses changes, so the lock is lifted for the text and set
    // again afterwards according to the mode.
    Content.RichEditSetReadOnly(false);
    SetContentText(KeptContent);
    SetEditorBackground(Content, inputMode ? 0xFFFFFF : 0xECECEC);
    Content.RichEditSetReadOnly(!inputMode);
    // Typing adds to the given text: the caret after it, not before.
    if (inputMode) Content.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    // The height asked for is the window's outer height, frame included: the frame is known once the
    // window is shown, and guessed from the owner's before.
    const auto place = [&window, &ownerWindow, height] {
        // An outer height of 400 with a frame of 30 gives a client height of 370. The lower bound
        // of 1 covers a request smaller than the frame.
        if (height > 0) window->resize(window->width(), std::max(1, height - FrameHeight(window, ownerWindow)));
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    };
    place();
    // Lays the children out directly, so the first picture is right whether or not the move and
    // resize raised an event.
    OnResized();
    // Modal: no other window takes a click or a key while the box waits, so nothing behind it can
    // change what its answer is for (another entry's page, say), nor open a box of its own beneath it.
    window->setWindowModality(Qt::ApplicationModal);
    FormShow();
    // Now the real frame can be measured; when the guess missed the requested outer height, the
    // window is sized and centred once more.
    if (height > 0 && window && window->frameGeometry().height() != height) place();

    // Waits until the window is gone: 确定, the close button, an accepted close, the main window
    // closing it, or the owner going away (which closes it too).
    QEventLoop loop;
    // The loop ends with the window's destruction, not with a button, so each way of closing it
    // ends the wait.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QMetaObject::Connection ownerGone;
    if (ownerWindow)
        ownerGone = QObject::connect(ownerWindow, &QObject::destroyed, &loop, [this] { CloseWithoutResult(); });
    // The loop is entered only while the window exists: if showing it already led to its end, no
    // destroyed signal would be left to stop the loop.
    if (window) loop.exec();
    QObject::disconnect(ownerGone);

    Content.SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION,
                          uintptr_t(Content.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
    if (hadOwner && !ownerWindow) return 0;  // the caller went away; its in/out text with it
    // The caller's text is written after 确定 alone; on any other close it stays as it was.
    if (ResultFlag == 1 && inOut) *inOut = ResultText;
    return ResultFlag;
}

// The window is the timer's context object, so the pending call is dropped if the window goes
// earlier by another way.
void rg_VarnixShuRuKuangLei::CloseAfterThisEvent() {
    // The button's own mouse event is still being delivered: its window goes once that is done.
    if (QWidget* window = Window()) QTimer::singleShot(0, window, [this] { ControlDestroy(); });
}

void rg_VarnixShuRuKuangLei::CloseWithoutResult() {
    // Also withdraws a 确定 whose delayed close has not run yet.
    ResultFlag = 0;
    ControlDestroy();
}

// Builds the list from the bottom up: the caller's rows, then the "[-]" row above them, then the
// user's own commands on top. Without a caller's list the four controls are hidden and no own
// commands are loaded.
void rg_VarnixShuRuKuangLei::BuildCommandRow(const Text& commandList, const Text& commandTitle,
                                            const Text& commandSection) {
    OwnCommandCount = 0;
    OwnSeparator = 0;
    if (commandList.empty()) {
        Commands.Numbering = 0;
        Commands.Redraw();
        Commands.SetListText(Text());
        for (Control* c : {static_cast<Control*>(&Commands), static_cast<Control*>(&添加),
                           static_cast<Control*>(&修改), static_cast<Control*>(&删除)})
            c->ControlSetVisible(false);
        return;
    }
    Commands.Numbering = 1;
    Commands.Redraw();
    Commands.SetListText(commandList);
    if (!commandSection.empty()) {
        CustomSection = commandSection;
        rg_VarnixPeiZhiLei& config = GlobalConfiguration();
        // The section is state of the shared configuration object, so it is set right before the
        // read here and before the write in SaveCustomCommands.
        config.currentSection = commandSection;
        CustomCommands = config.ReadText(kCustomKey, Text());
        if (!CustomCommands.empty()) {
            Commands.AddItem(u"[-]", -1, Text());
            OwnSeparator = 1;
            const TextList pieces = TextSplitChars(CustomCommands, u"\r\n", true, true);
            // Each row goes in at the top, so the lines are taken last to first: stored A, B, C
            // end up as rows 0, 1, 2 in that order.
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) AddOwnRowAtTop(*it);
        }
    }
    // Starts with no row selected and an empty edit field, so 修改 and 删除 ask for a selection first.
    Commands.SelectedIndex = -1;
    Commands.LastRequestedIndex = -1;
    Commands.EditPart.ControlSetText(Text());
    Commands.Redraw();
    if (!commandTitle.empty()) Commands.SetTitle(commandTitle);
    for (Control* c : {static_cast<Control*>(&Commands), static_cast<Control*>(&添加), static_cast<Control*>(&修改),
                       static_cast<Control*>(&删除)})
        c->ControlSetVisible(true);
    // The insert mode goes back to replacing whenever a list is built; a mode set before the run
    // does not last.
    InsertMode = 0;
}

void rg_VarnixShuRuKuangLei::AddOwnRowAtTop(const Text& line) {
    Commands.AddItem(LabelledCommand(line), 1, Text());
    ++OwnCommandCount;
}

TextList rg_VarnixShuRuKuangLei::ContentLines() const {
    return TextSplitChars(ContentText(), u"\r\n", true, true);
}

int32_t rg_VarnixShuRuKuangLei::SelectedOwnRow() const {
    const int32_t i = Commands.GetSelectedIndex();
    // With two own commands, rows 0 and 1 are accepted; row 2, the separator, and the caller's
    // rows below it give -1, which protects them from 修改 and 删除.
    return i >= 0 && i < OwnCommandCount ? i : -1;
}

void rg_VarnixShuRuKuangLei::SaveCustomCommands() {
    CustomCommands.clear();
    // Rebuilds the stored text from the rows, so OwnCommandCount must already be right. "【自定义】ls"
    // and "【git】pull" are stored as "ls" and "【git】pull", the second keeping its label because it
    // is not the default one.
    for (int32_t i = 0; i < OwnCommandCount; ++i) {
        if (!CustomCommands.empty()) CustomCommands += u"\r\n";
        CustomCommands += StripCommandLabel(Commands.GetItemText(i), true);
    }
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    config.currentSection = CustomSection;
    config.WriteText(kCustomKey, CustomCommands);
}

int32_t rg_VarnixShuRuKuangLei::ShowInformation(const Text& text, const Text& caption) {
    return ShowMessageBox(text, MB_ICONINFORMATION, caption, Window());
}

void rg_VarnixShuRuKuangLei::OnCommandChosen() {
    // Swallows the one selection event that 添加 causes itself; otherwise selecting the new row
    // would overwrite the editor's content.
    if (ChoiceGuard == 1) {
        ChoiceGuard = 0;
        return;
    }
    // Here any label goes, the caller's as well as the user's: it is for display in the list and
    // not part of the command.
    const Text t = StripCommandLabel(Commands.GetText(), false);
    if (InsertMode == 1)
        Content.RichEditAppendText(u"\r\n" + t);
    else if (InsertMode == 2)
        Content.RichEditReplaceSelection(t);
    else
        SetContentText(t);
    Content.ControlSetFocus();
}

void rg_VarnixShuRuKuangLei::OnButtonClicked(rg_VarnixAnNiu1& b) {
    if (&b == &恢复) {
        SetContentText(StartingContent());
    } else if (&b == &清空) {
        SetContentText(Text());
    } else if (&b == &粘贴) {
        // A clipboard without text leaves the content as it was, and says why.
        if (std::optional<Text> text = TextToPaste(b.Window())) SetContentText(*text);
    } else if (&b == &确定) {
        // The text is taken now, while the editor still has its window; Run reads these two
        // members after the window is gone.
        ResultFlag = 1;
        ResultText = ContentText();
        CloseAfterThisEvent();
    } else if (&b == &CloseButton) {
        // ResultFlag still holds the 0 that Run set, so the caller sees a cancel.
        CloseAfterThisEvent();
    } else if (&b == &添加) {
        const TextList lines = ContentLines();
        if (lines.empty()) {
            ShowInformation(u"指令为空，不能添加！", kInfoCaption);
            return;
        }
        // The separator has to go in before the first own row so that it ends up beneath it.
        if (!OwnSeparator) {
            Commands.AddItem(u"[-]", -1, Text());
            OwnSeparator = 1;
        }
        // Each non-empty line becomes its own command; going backwards keeps the editor's order in
        // the list.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) AddOwnRowAtTop(*it);
        SaveCustomCommands();
        ChoiceGuard = 1;
        Commands.SelectIndex(0);
        // Cleared again in case the selection raised no event; a guard left at 1 would swallow the
        // user's next choice.
        ChoiceGuard = 0;
    } else if (&b == &修改) {
        const int32_t row = SelectedOwnRow();
        if (row < 0) {
            ShowInformation(u"请先选择一个你自己的添加的指令才能修改！", kInfoCaption);
            return;
        }
        const TextList lines = ContentLines();
        if (lines.empty()) {
            ShowInformation(u"指令为空，不能修改！", kInfoCaption);
            return;
        }
        // Only the first line is used, since one row holds one command.
        const Text& line = lines[0];
        const Text item = Commands.GetItemText(row);
        Text label;
        // A line without its own label inherits the row's: "push" over "【git】pull" becomes
        // "【git】push". A line that brings a label replaces the row entirely.
        if (!line.starts_with(u"【")) {
            const size_t close = item.find(u'】');
            label = item.starts_with(u"【") && close != Text::npos ? item.substr(0, close + 1) : Text(kCustomLabel);
        }
        // The row is changed in place, which keeps its position and the count; the redraw shows
        // it.
        Commands.Rows[row].ItemText = label + line;
        Commands.Redraw();
        SaveCustomCommands();
    } else if (&b == &删除) {
        const int32_t row = SelectedOwnRow();
        if (row < 0) {
            ShowInformation(u"请先选择一个你自己的添加的指令才能删除！", kInfoCaption);
            return;
        }
        Commands.RemoveItem(row);
        // Counted down before saving, or the save would take the row after the last own command as
        // one of them.
        --OwnCommandCount;
        SaveCustomCommands();
        // With the last own command gone the separator has moved up to row 0 and goes too.
        // Clearing the flag lets the next 添加 put it back.
        if (OwnCommandCount == 0 && OwnSeparator && Commands.GetItemText(0) == u"[-]") {
            Commands.RemoveItem(0);
            OwnSeparator = 0;
        }
    }
}

int32_t rg_VarnixShuRuKuangLei::OnCloseRequest() {
    // 0 lets the window close, 1 keeps it open. The read-only test comes first because information
    // mode has an empty starting content, which would make its text look edited.
    if (Content.RichEditIsReadOnly() || ContentText() == StartingContent()) return 0;
    return ShowMessageBox(u"内容已经修改，确认要放弃？", 0x3001, kInfoCaption, Window()) == IDOK ? 0 : 1;
}

void rg_VarnixShuRuKuangLei::OnFilesDropped(const TextArray& paths) {
    rg_VarnixWenBenShuZuLei list;
    list.LoadFromTextArray(paths);
    int32_t choice = kDroppedFoldersAsk;
    Text result;
    CollectDroppedPaths(choice, list, result, u"*.*", Window(), IsKeyDown(0x11));
    // The choice goes in as "ask" and is looked at again after the call; for the tree choice the
    // title tip is then set to empty texts.
    if (choice == kDroppedFoldersTree) SetTitleTip(Text(), Text());
    SetContentText(result);
}

// The refusal comes first, so that no nested loop starts during a batch, with a test answer or
// without.
int32_t RunInputBox(const Text& content, const Text& prompt, const Text& title, Text* inOut, int32_t height,
                    const Text& commandList, const Text& commandTitle, const Text& commandSection, QWidget* owner) {
    if (NestedLoopsRefused()) {
        SayRefusedDuringBatch();
        return 0;
    }
    if (const auto& answer = CurrentModalServices().inputBox) {
        InputBoxRequest request{content, prompt, title, inOut != nullptr, height, commandList, commandTitle,
                                commandSection};
        // The answer works on a copy, which is written back only for result 1, the same promise
        // the real box keeps.
        Text reply = inOut ? *inOut : Text();
        const int32_t result = answer(request, reply);
        if (result == 1 && inOut) *inOut = reply;
        return result;
    }
    return InputBoxInstance().Run(content, prompt, title, inOut, height, commandList, commandTitle, commandSection,
                                  owner);
}

int32_t ShowInputBoxSimple(const Text& content, const Text& prompt, const Text& title, Text* inOut, int32_t height,
                           const Text& commandList, const Text& commandTitle, const Text& commandSection) {
    return RunInputBox(content, prompt, title, inOut, height, commandList, commandTitle, commandSection);
}
