// The main window's start and close as the program makes them: the settings file loaded by start-up
// (an unreadable one set aside and reported once), a large saved source text that goes into the box
// after the first paint, and the preview controls at the right ends of the preview labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <Qsci/qsciscintillabase.h>
#include <cerrno>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <vector>

#include "base/core/Files.h"
#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/PathHelpers.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Utf16Bytes.h"
#include "base/ui/ModalServices.h"
#include "controls/TitleTip.h"
#include "engine/Config.h"
#include "engine/Startup.h"
#include "support/ScopedDpi.h"
#include "support/TempFolder.h"
#include "support/LowArticleLimit.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

namespace {

// A program folder of its own; message boxes answered and noted; start-up run as main() runs it.
struct StartFixture {
    TempFolder folder;
    std::vector<Text> messages;
    Text clipboard;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t, const Text&, void*) {
            messages.push_back(text);
            return IDOK;
        };
        h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) { return ClipboardContent::OfText(clipboard); };
        h.setClipboardText = [this](const Text& t) { clipboard = t; };
        h.isKeyDown = [](int32_t) { return false; };
    }};
    std::unique_ptr<rg_ZhuChuangKouLei> w;

    StartFixture() { SetProgramFolderForTests(folder.Join()); }
    ~StartFixture() {
        w.reset();
        SetProgramFolderForTests(Text());
        SettingsFileNotice().clear();
    }
    Text SettingsPath() const { return folder.Join("软件配置.ini"); }
    Text SourcePath() const { return folder.Join("ini/[主界面]Varnix火花编辑框原文"); }
    // A saved source text as an earlier version leaves it: beside a settings file that records no long
    // texts (those of a settings file that is missing would be set aside at start).
    void PutSavedSource(const ByteBuffer& bytes) {
        (void)CreateFolders(folder.Join("ini"));
        ASSERT_TRUE(WriteFileAtomically(SettingsPath(), ByteBuffer("\xFF\xFE", 2) + TextToUtf16LeBytes(u"[主界面]\r\n标记=1\r\n")));
        ASSERT_TRUE(WriteFileAtomically(SourcePath(), bytes));
    }
    static ByteBuffer Read(const Text& path) {
        ByteBuffer b;
        (void)ReadWholeFile(path, b);
        return b;
    }

    // Start-up, then the window made and shown; returns once it has been painted and is idle.
    void Start() {
        ControlStateConfiguration();
        ControlStateConfiguration().controlKeyCache.clear();
        ForgetTitleTipTitle();
        rg_startup_class program([this] {
            w = std::make_unique<rg_ZhuChuangKouLei>();
            return w->FormCreate(nullptr, 10, 10, w->DesignWidth(), w->DesignHeight());
        });
        ASSERT_EQ(program.StartProgram(), 1);
        ASSERT_TRUE(program.MainWindowCreated());
    }
    void ShowAndSettle() {
        w->FormShow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Window()));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    void Close() {
        EXPECT_EQ(w->OnClose(), 0);
        QApplication::processEvents();
    }
    // While the guard lives, the settings folder takes no new file (its "ini" does): a save of the
    // settings fails as in a folder made read-only.
    ScopedFileErrorForTests FolderTakingNoNewFile() const {
        return ScopedFileErrorForTests([folder = folder.Join()](FileAccess access, const Text& path) {
            return access == FileAccess::Write && GetFolderPart(path) == folder ? EACCES : 0;
        });
    }
    // Closes while the save fails, giving it up (否); the questions asked.
    std::vector<Text> CloseGivingUpTheSave() {
        std::vector<Text> questions;
        ScopedPlatformHooks answers([&](PlatformHooks& h) {
            h.messageBox = [&](const Text& text, int32_t, const Text&, void*) {
                questions.push_back(text);
                return IDNO;
            };
        });
        const ScopedFileErrorForTests failing = FolderTakingNoNewFile();
        Close();
        return questions;
    }
    size_t Warnings() const {
        size_t n = 0;
        for (const Text& m : messages)
            if (m.find(u"设置") != Text::npos) ++n;
        return n;
    }
};

ByteBuffer Noise() {
    ByteBuffer noise;
    for (int i = 0; i < 4096; ++i) noise += char((i * 7919 + 13) % 251);
    return noise;
}

// Random bytes as the settings file: the user hears of it once, with the file's path; what the
// session changes is saved; the bytes are kept under their new name.
TEST(MainWindowStart, AnUnreadableSettingsFileIsReportedOnceAndTheSessionIsSaved) {
    StartFixture f;
    ASSERT_TRUE(WriteFileAtomically(f.SettingsPath(), Noise()));
    f.Start();
    f.ShowAndSettle();
    ASSERT_EQ(f.Warnings(), 1u);
    EXPECT_NE(f.messages[0].find(f.SettingsPath()), Text::npos) << ToUtf8(f.messages[0]);
    f.w->recursiveBox.Checked = 1;
    f.w->RunPreview(0);
    f.Close();
    EXPECT_EQ(f.Warnings(), 1u) << "neither the preview nor the close says it again";
    EXPECT_EQ(f.Read(f.folder.Join("软件配置.未能读出.ini")), Noise());

    // The next start reads what this one saved, and says nothing.
    f.messages.clear();
    f.Start();
    EXPECT_EQ(f.w->recursiveBox.Checked, 1);
    f.ShowAndSettle();
    EXPECT_EQ(f.Warnings(), 0u);
}

// A file that cannot be moved aside stays as it was, and the refused saves are not reported again.
TEST(MainWindowStart, AnUnreadableSettingsFileThatStaysIsReportedOnce) {
    StartFixture f;
    ASSERT_TRUE(WriteFileAtomically(f.SettingsPath(), Noise()));
    ScopedFileErrorForTests refuse([](FileAccess access, const Text& path) {
        return access == FileAccess::Write && path.find(u"未能读出") != Text::npos ? EACCES : 0;
    });
    f.Start();
    f.ShowAndSettle();
    f.w->RunPreview(0);
    f.Close();
    ASSERT_EQ(f.Warnings(), 1u);
    EXPECT_NE(f.messages[0].find(u"不会保存"), Text::npos) << ToUtf8(f.messages[0]);
    EXPECT_EQ(f.Read(f.SettingsPath()), Noise());
}

// A saved source text of more than a megabyte goes into the box after the first paint; until it is
// all there, a close writes nothing over it, a preview takes all of it, and a paste replaces it.
TEST(MainWindowStart, ALargeSavedSourceGoesInAfterTheFirstPaint) {
    Text saved;
    for (int i = 0; saved.size() < 700000; ++i) saved += u"第" + IntToText(i) + u"行原文 text\r\n";
    const ByteBuffer savedBytes = TextToUtf16LeBytes(saved);
    enum class During { Nothing, Close, Preview, Paste };
    for (During during : {During::Nothing, During::Close, During::Preview, During::Paste}) {
        StartFixture f;
        f.PutSavedSource(savedBytes);
        f.clipboard = u"贴上的原文";
        // What the user does while the text goes in: at the hand-over's first pump.
        bool done = false;
        ScopedPlatformHooks pump([&](PlatformHooks& h) {
            h.pumpMessages = [&] {
                QApplication::processEvents();
                if (done || !f.w || !f.w->SavedSourcePending()) return;
                done = true;
                if (during == During::Close) f.w->OnClose();
                if (during == During::Preview) f.w->RunPreview(0);
                if (during == During::Paste) f.w->OnCommandClick(f.w->pasteIcon, 0);
            };
        });
        f.Start();
        EXPECT_TRUE(f.w->SavedSourcePending());
        EXPECT_TRUE(f.w->sourceBox.CodeEditGetText().empty()) << "nothing of it before the first paint";
        f.ShowAndSettle();
        EXPECT_TRUE(done) << "the text went in while messages were handled";
        switch (during) {
            case During::Nothing:
                EXPECT_FALSE(f.w->SavedSourcePending());
                EXPECT_TRUE(f.w->sourceBox.CodeEditGetText() == saved);
                f.Close();
                EXPECT_TRUE(f.Read(f.SourcePath()) == savedBytes);
                break;
            case During::Close:
                EXPECT_TRUE(f.Read(f.SourcePath()) == savedBytes) << "the close wrote a part of it";
                break;
            case During::Preview:
                EXPECT_TRUE(f.w->resultBox.CodeEditGetText() == saved);
                EXPECT_TRUE(f.w->sourceBox.CodeEditGetText() == saved);
                break;
            case During::Paste:
                EXPECT_FALSE(f.w->SavedSourcePending());
                EXPECT_EQ(f.w->sourceBox.CodeEditGetText(), u"贴上的原文");
                EXPECT_FALSE(f.w->sourceBox.CodeEditIsReadOnly());
                f.Close();
                EXPECT_EQ(f.Read(f.SourcePath()), TextToUtf16LeBytes(u"贴上的原文"));
                break;
        }
    }
}

// A saved source text longer than the preview box may hold (the limit lowered for the test) does not
// go in: the user is told once, the box stays empty, and a close keeps the side file as it was. So for
// a small one, put in as the window is made, and a large one, after the first paint.
TEST(MainWindowStart, ASavedSourcePastTheLimitIsRefusedAndKept) {
    const LowArticleLimit lowLimit(80);  // the sample source text fits
    for (const size_t units : {size_t(81), size_t(700000)}) {
        SCOPED_TRACE(units);
        StartFixture f;
        const ByteBuffer saved = TextToUtf16LeBytes(Text(units, u'原'));
        f.PutSavedSource(saved);
        f.Start();
        f.ShowAndSettle();
        std::erase_if(f.messages, [](const Text& m) { return m.find(u"批量处理选项") != Text::npos; });  // first start
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0], u"文本太长（" + IntToText(int64_t(units)) +
                                     u" 个字符），本程序一篇文章最多 80 个字符（UTF-16 编码单元），未放入预览框。");
        EXPECT_FALSE(f.w->SavedSourcePending());
        EXPECT_TRUE(f.w->sourceBox.CodeEditGetText().empty());
        f.w->RunPreview(0);  // takes the empty box without asking for the saved text again
        EXPECT_EQ(f.messages.size(), 1u);
        f.Close();
        EXPECT_TRUE(f.Read(f.SourcePath()) == saved);
    }
}

// Keys typed while a large saved source text goes in wait for all of it, and the box says that it is
// loading: Ctrl+End then reaches the end of the whole text and the key typed after it lands there,
// whether the keys come before the first paint, at the first slice or at a later one. A close asked
// for right after the keys waits for them, and saves the text with them.
TEST(MainWindowStart, KeysTypedWhileTheSavedSourceGoesInLandInTheWholeText) {
    Text saved;
    for (int i = 0; saved.size() < 700000; ++i) saved += u"第" + IntToText(i) + u"行原文 text\r\n";
    enum class When { BeforeFirstPaint, FirstSlice, LaterSlice };
    for (When when : {When::BeforeFirstPaint, When::FirstSlice, When::LaterSlice}) {
        for (bool close : {false, true}) {
            SCOPED_TRACE(std::to_string(int(when)) + (close ? " and close" : ""));
            StartFixture f;
            f.PutSavedSource(TextToUtf16LeBytes(saved));
            Text note;
            int closeAnswer = -1;
            const auto typeKeys = [&] {
                QsciScintillaBase* editor = f.w->sourceBox.Editor();
                if (editor->isVisible())
                    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClick(editor, Qt::Key_Y);
                note = f.w->sourceBox.CodeEditBusyNote();
                if (close) closeAnswer = f.w->OnClose();
            };
            int slices = 0;
            ScopedPlatformHooks pump([&](PlatformHooks& h) {
                h.pumpMessages = [&, real = h.pumpMessages] {
                    real();
                    if (!f.w || !f.w->SavedSourcePending()) return;
                    ++slices;
                    if ((when == When::FirstSlice && slices == 1) || (when == When::LaterSlice && slices == 2)) typeKeys();
                };
            });
            f.Start();
            if (when == When::BeforeFirstPaint) typeKeys();
            f.ShowAndSettle();
            for (int i = 0; i < 20; ++i) QApplication::processEvents();
            EXPECT_TRUE(TextStartsWith(note, u"正在载入上次的原文")) << ToUtf8(note);
            EXPECT_EQ(closeAnswer, close ? 1 : -1) << "the close waits";
            EXPECT_FALSE(f.w->SavedSourcePending());
            if (close) {
                EXPECT_FALSE(f.w->HasWindow()) << "closed once the keys were in";
                EXPECT_TRUE(f.Read(f.SourcePath()) == TextToUtf16LeBytes(saved + u"y"));
            } else {
                EXPECT_FALSE(f.w->sourceBox.CodeEditHoldsInput());
                EXPECT_TRUE(f.w->sourceBox.CodeEditGetText() == saved + u"y");
            }
        }
    }
}

// The paste icon, the word wrap box and the copy icon lie at the right ends of the preview labels;
// a click at their centres reaches them, not the label (whose click opens the preview title box).
TEST(MainWindowStart, ThePreviewLabelsLeaveTheirIconsClickable) {
    StartFixture f;
    f.Start();
    f.ShowAndSettle();
    auto& w = *f.w;
    int titleBoxes = 0;
    ModalServices modal;
    modal.inputBox = [&](const InputBoxRequest&, Text&) {
        ++titleBoxes;
        return 0;
    };
    ScopedModalServices answers(modal);
    auto clickCentre = [&](Control& c) {
        QWidget* top = w.Window();
        // The test screen is smaller than the window's design: the window scrolls.
        w.Scroller()->ensureWidgetVisible(c.Window());
        const QPoint centre = c.Window()->mapTo(top, c.Window()->rect().center());
        QWidget* found = top->childAt(centre);
        ASSERT_NE(found, nullptr);
        QTest::mouseClick(found, Qt::LeftButton, Qt::NoModifier, found->mapFrom(top, centre));
    };
    clickCentre(w.wordWrapBox);
    EXPECT_EQ(w.wordWrapBox.Checked, 0);
    f.clipboard = u"贴";
    clickCentre(w.pasteIcon);
    EXPECT_EQ(w.sourceBox.CodeEditGetText(), u"贴");
    w.resultBox.CodeEditSetText(u"果");
    clickCentre(w.copyIcon);
    EXPECT_EQ(f.clipboard, u"果");
    EXPECT_EQ(titleBoxes, 0);
}

// The filter box shows the whole of its first pattern at the window's design size.
TEST(MainWindowStart, TheFilterBoxShowsItsWholeFirstPattern) {
    for (double factor : {1.0, 1.25, 1.5}) {
        ScopedDpiFactor dpi(factor);
        StartFixture f;
        f.Start();
        f.ShowAndSettle();
        f.w->Window()->resize(f.w->DesignWidth(), f.w->DesignHeight());
        QApplication::processEvents();
        auto* edit = qobject_cast<QLineEdit*>(f.w->filterCombo.EditPart.Window());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->text(), QStringLiteral("*.htm|*.html|*.txt"));
        // A line edit keeps a few pixels free on each side of its text.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 6, edit->contentsRect().width())
            << "at factor " << factor;
    }
}

// A click on a row of the group tree to the right of its text selects that row, so that the
// single-step preview runs to the row the user pointed at.
TEST(MainWindowStart, AClickRightOfATreeRowsTextSelectsTheRow) {
    StartFixture f;
    f.Start();
    auto& w = *f.w;
    for (int i = 0; i < 2; ++i) w.entryList.Add(rg_PaiBanGongNeng());
    rg_VarnixPeiZhiLei scratch;
    (void)w.SaveFunctionGroup(scratch, 0);
    w.LoadFunctionGroup(scratch, 0, -1, 0);
    w.SetRunMode(1);
    w.ExpandTreeRow(0);
    w.SelectTreeRow(1);
    f.ShowAndSettle();
    rg_VarnixShuXingKuang& t = w.groupTree;
    QWidget* canvas = t.VisibleCanvas.Window();
    ASSERT_NE(canvas, nullptr);
    ASSERT_GE(t.RowHitEnd.size(), 3u);
    const int32_t y = 2 * (t.LastRowHeight + t.RowGap) + t.RowMargin + t.LastRowHeight / 2;
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas->width() - 12, y));
    EXPECT_EQ(w.TreeSelectedRow(), 2);
    EXPECT_EQ(w.SingleStepLastIndex(), 1);
}

// The three tool windows, opened one after the other from the banner, do not open on top of each other.
TEST(MainWindowStart, ToolWindowsOpenApartOnTheScreen) {
    StartFixture f;
    f.Start();
    f.ShowAndSettle();
    std::vector<QPoint> places;
    for (int32_t i = 0; i < 3; ++i) {
        f.w->OnBannerToolButton(i);
        QApplication::processEvents();
    }
    const QRect screen = f.w->Window()->screen()->availableGeometry();
    for (ToolWindow* t : {static_cast<ToolWindow*>(&f.w->keywordCombinationWindow),
                          static_cast<ToolWindow*>(&f.w->lineFilterWindow),
                          static_cast<ToolWindow*>(&f.w->templateSynthesisWindow)}) {
        ASSERT_TRUE(t->HasWindow());
        const QPoint at = t->Window()->geometry().topLeft();
        EXPECT_TRUE(screen.contains(at)) << at.x() << ", " << at.y();
        for (const QPoint& other : places) EXPECT_NE(at, other);
        places.push_back(at);
    }
    for (ToolWindow* t : {static_cast<ToolWindow*>(&f.w->keywordCombinationWindow),
                          static_cast<ToolWindow*>(&f.w->lineFilterWindow),
                          static_cast<ToolWindow*>(&f.w->templateSynthesisWindow)})
        t->CloseWindow();
    QApplication::processEvents();
}

// At the close, a large saved source changed at its end and in its middle is saved whole, read
// straight out of the box slice by slice (the editor's gap left in the middle by the last change).
TEST(MainWindowStart, TheCloseSavesALargeEditedSourceWhole) {
    std::vector<Text> lines;
    size_t units = 0;
    for (int i = 0; units < 700000; ++i) units += lines.emplace_back(u"第" + IntToText(i) + u"行原文 😀 text\r\n").size();
    Text saved, expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        saved += lines[i];
        expected += (i == lines.size() / 2 ? u"中间" : u"") + lines[i];
    }
    expected += u"末尾";
    StartFixture f;
    f.PutSavedSource(TextToUtf16LeBytes(saved));
    f.Start();
    f.ShowAndSettle();
    ASSERT_FALSE(f.w->SavedSourcePending());
    auto& box = f.w->sourceBox;
    box.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    box.ReplaceSelection(u"末尾");
    box.SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                      uintptr_t(box.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lines.size() / 2)));
    box.ReplaceSelection(u"中间");
    f.Close();
    EXPECT_TRUE(f.Read(f.SourcePath()) == TextToUtf16LeBytes(expected));
}

// A scheme of two groups imported in the default run mode shows both groups open.
// A close whose save fails (the settings folder takes no new file, its "ini" does) and that the
// user gives up (否) leaves the source text of the last whole save for the next start, without a
// word: whether that save held a source text or no long text at all.
TEST(MainWindowStart, ASourceTextWhoseSaveWasGivenUpDoesNotComeBack) {
    for (const bool lastSaveHadText : {true, false}) {
        SCOPED_TRACE(lastSaveHadText ? "the last save had a source text" : "the last save had no long text");
        StartFixture f;
        if (lastSaveHadText) {
            f.Start();
            f.ShowAndSettle();
            f.w->sourceBox.CodeEditSetText(u"上次保存的原文");
            f.Close();
            ASSERT_EQ(f.Read(f.SourcePath()), TextToUtf16LeBytes(u"上次保存的原文"));
        } else {
            rg_VarnixPeiZhiLei settings;
            settings.LoadFromFile(f.SettingsPath());
            settings.SetValue(u"主界面", u"预览标题", u"");
            ASSERT_TRUE(settings.SaveToFile());
        }
        f.Start();
        f.ShowAndSettle();
        const Text lastSaved = f.w->sourceBox.CodeEditGetText();  // with no long text: the box's own
        if (lastSaveHadText) {
            EXPECT_EQ(lastSaved, u"上次保存的原文");
        }
        f.w->sourceBox.CodeEditSetText(u"没有保存的原文");
        const std::vector<Text> questions = f.CloseGivingUpTheSave();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].starts_with(u"设置未能保存：")) << ToUtf8(questions[0]);
        f.w.reset();
        f.messages.clear();
        f.Start();
        f.ShowAndSettle();
        EXPECT_EQ(f.w->sourceBox.CodeEditGetText(), lastSaved);
        EXPECT_TRUE(f.messages.empty()) << ToUtf8(f.messages.front());
        for (const auto& e : std::filesystem::directory_iterator(ToUtf8(f.folder.Join("ini"))))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

TEST(MainWindowStart, AnImportedSchemeShowsItsGroupsOpen) {
    StartFixture f;
    f.Start();
    auto& w = *f.w;
    for (const char16_t* group : {u"甲", u"甲", u"乙", u"乙"}) {
        rg_PaiBanGongNeng e;
        e.groupName = group;
        w.entryList.Add(e);
    }
    rg_VarnixPeiZhiLei scheme;
    scheme.LoadFromFile(f.folder.Join("方案.ini"));
    ASSERT_TRUE(w.SaveFunctionGroup(scheme, 0));
    ASSERT_TRUE(scheme.SaveToFile());
    w.entryList.Clear();
    ASSERT_TRUE(w.schemes.ImportSchemeFile(f.folder.Join("方案.ini")));
    ASSERT_EQ(w.TreeNodeCount(), 6);
    for (int32_t row : {0, 3}) {
        EXPECT_EQ(w.TreeRowTag(row), 1);
        EXPECT_GE(w.groupTreeNodes.GetNodeExpandState(row), 2) << "row " << row;
    }
}

// The tool windows and the box of each that keeps a long text in a side file of its own.
struct ToolBox {
    const char* what;
    ToolWindow& (*window)(rg_ZhuChuangKouLei&);
    rg_VarnixHuoHuaBianJiKuang1& (*box)(rg_ZhuChuangKouLei&);
};
const ToolBox kToolBoxes[] = {
    {"keyword combination", [](rg_ZhuChuangKouLei& w) -> ToolWindow& { return w.keywordCombinationWindow; },
     [](rg_ZhuChuangKouLei& w) -> rg_VarnixHuoHuaBianJiKuang1& { return w.keywordCombinationWindow.group3Box; }},
    {"line filter", [](rg_ZhuChuangKouLei& w) -> ToolWindow& { return w.lineFilterWindow; },
     [](rg_ZhuChuangKouLei& w) -> rg_VarnixHuoHuaBianJiKuang1& { return w.lineFilterWindow.keywordListBox; }},
    {"template synthesis", [](rg_ZhuChuangKouLei& w) -> ToolWindow& { return w.templateSynthesisWindow; },
     [](rg_ZhuChuangKouLei& w) -> rg_VarnixHuoHuaBianJiKuang1& {
         return w.templateSynthesisWindow.GetGroupInputPanel(0)->keywordBox;
     }},
};

void OpenTool(ToolWindow& t) {
    t.OpenOrRaise();
    ASSERT_TRUE(t.HasWindow());
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void SettleClose() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// A close whose save fails and that the user gives up (否) leaves every tool window's text of the last
// whole save: the next start opens it with that text, without a word.
TEST(MainWindowStart, AToolWindowTextWhoseSaveWasGivenUpDoesNotComeBack) {
    for (const ToolBox& c : kToolBoxes) {
        SCOPED_TRACE(c.what);
        StartFixture f;
        f.Start();
        f.ShowAndSettle();
        OpenTool(c.window(*f.w));
        c.box(*f.w).CodeEditSetText(u"上次保存的词");
        f.Close();
        f.w.reset();
        f.Start();
        f.ShowAndSettle();
        OpenTool(c.window(*f.w));
        ASSERT_EQ(c.box(*f.w).CodeEditGetText(), u"上次保存的词");
        c.box(*f.w).CodeEditSetText(u"没有保存的词");
        ASSERT_EQ(f.CloseGivingUpTheSave().size(), 1u);
        f.w.reset();
        f.messages.clear();
        f.Start();
        f.ShowAndSettle();
        OpenTool(c.window(*f.w));
        EXPECT_EQ(c.box(*f.w).CodeEditGetText(), u"上次保存的词");
        EXPECT_TRUE(f.messages.empty()) << ToUtf8(f.messages.front());
    }
}

// A tool window closed while its texts cannot be saved asks: 取消 keeps it open as it is, 否 closes it
// and leaves the text of the last save; closed once they can be, it saves them with the settings.
TEST(MainWindowStart, AToolWindowWhoseTextsCannotBeSavedAsksBeforeItCloses) {
    StartFixture f;
    f.Start();
    f.ShowAndSettle();
    ToolWindow& tool = f.w->keywordCombinationWindow;
    rg_VarnixHuoHuaBianJiKuang1& box = f.w->keywordCombinationWindow.group3Box;
    OpenTool(tool);
    box.CodeEditSetText(u"上次保存的词");
    tool.CloseWindow();
    SettleClose();
    ASSERT_FALSE(tool.HasWindow());
    const Text side = f.folder.Join("ini/[关键词组合]Varnix火花编辑框关键词组3");
    ASSERT_EQ(f.Read(side), TextToUtf16LeBytes(u"上次保存的词"));
    OpenTool(tool);
    box.CodeEditSetText(u"改了的词");
    std::vector<Text> questions;
    std::vector<int32_t> answers = {IDCANCEL, IDNO};
    {
        ScopedPlatformHooks asked([&](PlatformHooks& h) {
            h.messageBox = [&](const Text& text, int32_t flags, const Text&, void*) {
                questions.push_back(text);
                EXPECT_EQ(flags & MB_TYPEMASK, MB_YESNOCANCEL);
                const int32_t answer = answers.front();
                answers.erase(answers.begin());
                return answer;
            };
        });
        const ScopedFileErrorForTests failing = f.FolderTakingNoNewFile();
        tool.CloseWindow();
        SettleClose();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].starts_with(u"设置未能保存：")) << ToUtf8(questions[0]);
        EXPECT_NE(questions[0].find(u"不保存，关闭窗口"), Text::npos) << ToUtf8(questions[0]);
        ASSERT_TRUE(tool.HasWindow()) << "取消 keeps the window";
        EXPECT_EQ(box.CodeEditGetText(), u"改了的词");
        tool.CloseWindow();
        SettleClose();
        EXPECT_EQ(questions.size(), 2u);
        EXPECT_FALSE(tool.HasWindow()) << "否 closes it";
    }
    EXPECT_EQ(f.Read(side), TextToUtf16LeBytes(u"上次保存的词"));
    OpenTool(tool);
    EXPECT_EQ(box.CodeEditGetText(), u"上次保存的词");
    box.CodeEditSetText(u"再改的词");
    tool.CloseWindow();
    SettleClose();
    EXPECT_EQ(f.Read(side), TextToUtf16LeBytes(u"再改的词"));
    rg_VarnixPeiZhiLei onDisk;  // recorded by the settings file it was saved with
    onDisk.LoadFromFile(f.SettingsPath());
    onDisk.currentSection = u"关键词组合";
    EXPECT_EQ(onDisk.ReadLongText(u"Varnix火花编辑框关键词组3"), u"再改的词");
    EXPECT_TRUE(onDisk.TakeSideFileMismatchText().empty());
}

// The main window's and a tool window's texts both changed on disk (the tool window's to one of the
// same size): the start-up notice names both, and the tool window, which opens without its text,
// says so too.
TEST(MainWindowStart, TextsChangedOnDiskAreNamedAtStartAndByTheirToolWindow) {
    StartFixture f;
    f.Start();
    f.ShowAndSettle();
    OpenTool(f.w->keywordCombinationWindow);
    f.w->keywordCombinationWindow.group3Box.CodeEditSetText(u"词一");
    f.w->sourceBox.CodeEditSetText(u"上次的原文");
    f.Close();
    f.w.reset();
    ASSERT_TRUE(WriteFileAtomically(f.folder.Join("ini/[关键词组合]Varnix火花编辑框关键词组3"), TextToUtf16LeBytes(u"词二")));
    ASSERT_TRUE(WriteFileAtomically(f.SourcePath(), TextToUtf16LeBytes(u"别处改过的原文")));

    f.messages.clear();
    f.Start();
    f.ShowAndSettle();
    ASSERT_EQ(f.Warnings(), 1u);
    for (const char16_t* name : {u"[主界面]Varnix火花编辑框原文", u"[关键词组合]Varnix火花编辑框关键词组3"})
        EXPECT_NE(f.messages[0].find(name), Text::npos) << ToUtf8(name) << "\n" << ToUtf8(f.messages[0]);
    f.messages.clear();
    OpenTool(f.w->keywordCombinationWindow);
    EXPECT_EQ(f.w->keywordCombinationWindow.group3Box.CodeEditGetText(), u"");
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find(u"没有载入"), Text::npos) << ToUtf8(f.messages[0]);
    EXPECT_NE(f.messages[0].find(u"关键词组3"), Text::npos) << ToUtf8(f.messages[0]);
    // Said once: opened again, the window says nothing.
    f.w->keywordCombinationWindow.CloseWindow();
    SettleClose();
    f.messages.clear();
    OpenTool(f.w->keywordCombinationWindow);
    EXPECT_TRUE(f.messages.empty()) << ToUtf8(f.messages.front());
}

// A settings file made read-only is not replaced: the first save that it refuses says why and how to
// allow it, later previews say nothing more, and the close asks.
TEST(MainWindowStart, AReadOnlySettingsFileIsSaidOnceAndTheCloseAsks) {
    StartFixture f;
    f.Start();
    f.ShowAndSettle();
    f.Close();
    f.w.reset();
    ASSERT_EQ(::chmod(ToUtf8(f.SettingsPath()).c_str(), 0444), 0);
    const ByteBuffer kept = f.Read(f.SettingsPath());
    f.Start();
    f.ShowAndSettle();
    f.messages.clear();
    for (const int32_t checked : {1, 0}) {
        f.w->recursiveBox.Checked = checked;
        f.w->RunPreview(0);
    }
    ASSERT_EQ(f.Warnings(), 1u);
    EXPECT_NE(f.messages[0].find(u"只读"), Text::npos) << ToUtf8(f.messages[0]);
    EXPECT_NE(f.messages[0].find(u"chmod u+w"), Text::npos) << ToUtf8(f.messages[0]);
    f.w->recursiveBox.Checked = 1;
    std::vector<Text> questions;
    {
        ScopedPlatformHooks answers([&](PlatformHooks& h) {
            h.messageBox = [&](const Text& text, int32_t, const Text&, void*) {
                questions.push_back(text);
                return IDNO;
            };
        });
        f.Close();
    }
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(u"只读"), Text::npos) << ToUtf8(questions[0]);
    EXPECT_EQ(f.Read(f.SettingsPath()), kept);
    ::chmod(ToUtf8(f.SettingsPath()).c_str(), 0644);
}

}  // namespace
