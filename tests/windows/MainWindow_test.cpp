#include "windows/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <Qsci/qsciscintillabase.h>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>

#include "base/core/Files.h"
#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Utf16Bytes.h"
#include "base/ui/Dpi.h"
#include "base/ui/FileDrop.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "controls/TitleTip.h"
#include "engine/GlobalTables.h"
#include "support/EventWait.h"
#include "support/LowArticleLimit.h"
#include "support/TempFolder.h"
#include "text/FileNames.h"
#include "windows/ControlStateConfig.h"

using namespace main_id;

namespace {

// A program folder of its own, the configuration loaded from it, message boxes answered and counted.
struct WindowFixture {
    TempFolder folder;
    std::vector<Text> messages;
    bool ctrlDown = false;
    Text clipboard;
    std::optional<ClipboardContent> clipboardOther;  // what the clipboard holds when that is no text
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t, const Text&, void*) {
            messages.push_back(text);
            return IDOK;
        };
        h.isKeyDown = [this](int32_t key) { return ctrlDown && key == kKeyControl; };
        h.readClipboard = [this](bool, const ClipboardProgress&, uint64_t) {
            return clipboardOther ? *clipboardOther : ClipboardContent::OfText(clipboard);
        };
        h.setClipboardText = [this](const Text& t) { clipboard = t; };
    }};

    WindowFixture() {
        SetProgramFolderForTests(folder.Join());
        Config().LoadFromFile(folder.Join("软件配置.ini"));
        Config().controlKeyCache.clear();
        ForgetTitleTipTitle();
    }
    ~WindowFixture() { SetProgramFolderForTests(Text()); }
    static rg_VarnixMFCZuJianPeiZhiLei& Config() { return ControlStateConfiguration(); }
    Text Value(const Text& key) { return Config().GetValue(u"主界面", key, u"<none>"); }

    template <class W = rg_ZhuChuangKouLei>
    std::unique_ptr<W> Open() {
        auto w = std::make_unique<W>();
        EXPECT_TRUE(w->FormCreate(nullptr, 10, 10, w->DesignWidth(), w->DesignHeight()));
        return w;
    }
};

TEST(rg_ZhuChuangKouLei, IsNeverCopiedAndHasItsCaptionAndDesignSize) {
    WindowFixture f;
    for (double factor : {1.0, 1.5}) {
        ScopedPlatformHooks dpi([&](PlatformHooks& h) { h.dpiFactor = factor; });
        auto w = f.Open();
        // The banner fills in the version.
        Text caption = rg_ZhuChuangKouLei::InitialCaption();
        TextReplace(caption, u"[版本名称]", ProgramVersionText());
        EXPECT_EQ(w->Window()->windowTitle().toStdU16String(), caption);
        EXPECT_EQ(w->Window()->size(), QSize(int(1280 * factor + 0.5), int(720 * factor + 0.5)));
        EXPECT_EQ(w->Clone(), nullptr);
        EXPECT_EQ(w->NewInstance(), nullptr);
        EXPECT_EQ(w->GetClassInfo().name, "rg_Varnix_MingLingJi::rg_ZhuChuangKouLei");
        // The boxes of the hidden batch options panel get their windows after the first paint, or
        // when the panel is first shown; what was chosen in them before stays.
        for (const MainControlRow& s : MainControlTable())
            if (Control* c = w->ControlById(s.id); c && s.parent != kOptionsPanel) {
                EXPECT_TRUE(c->HasWindow()) << s.id;
            }
        EXPECT_EQ(w->batchButton.ControlId(), kBatch);
        EXPECT_FALSE(w->batchOptionsPanel.ControlIsVisible());
        w->outputEncodingCombo.SelectIndex(2);
        w->ShowBatchOptions(w->batchButton);
        for (const MainControlRow& s : MainControlTable())
            if (Control* c = w->ControlById(s.id)) {
                EXPECT_TRUE(c->HasWindow()) << s.id;
            }
        EXPECT_EQ(w->outputEncodingCombo.GetSelectedIndex(), 2);
        EXPECT_EQ(w->outputEncodingCombo.GetText(), w->outputEncodingCombo.GetItemText(2));
    }
}

// Records what the created handler had done when the UI state was loaded (its step 5).
class CreationProbe : public rg_ZhuChuangKouLei {
  public:
    bool pointerSet = false, dropRegistered = true, ready = true;
    void SaveOrLoadUiState(int32_t mode, int32_t skipSource) override {
        if (mode == 0) {
            pointerSet = MainWindowPointer() == this;
            dropRegistered = IsDropRegistered(batchButton.Window());
            ready = windowReady != 0;
        }
        rg_ZhuChuangKouLei::SaveOrLoadUiState(mode, skipSource);
    }
};

TEST(rg_ZhuChuangKouLei, CreatedHandlerRunsItsStepsInOrder) {
    WindowFixture f;
    auto w = f.Open<CreationProbe>();
    EXPECT_TRUE(w->pointerSet);
    EXPECT_FALSE(w->dropRegistered);
    EXPECT_FALSE(w->ready);
    // After the load: the drop target registered, the window ready.
    EXPECT_TRUE(IsDropRegistered(w->batchButton.Window()));
    EXPECT_EQ(w->windowReady, 1);
}

TEST(rg_ZhuChuangKouLei, RunModeZeroDisablesTheGroupCommandsAndGreysTheTree) {
    WindowFixture f;
    auto w = f.Open();
    for (int32_t mode : {0, 1, 2, 0}) {
        w->SetRunMode(mode);
        EXPECT_EQ(w->currentFunctionBox.Checked + w->functionGroupBox.Checked + w->focusGroupBox.Checked, 1);
        EXPECT_EQ(w->CurrentRunMode(), RunMode(mode));
        for (int32_t id : GroupCommandIds())
            EXPECT_EQ(static_cast<rg_VarnixAnNiu1*>(w->ControlById(id))->State,
                      mode == 0 ? rg_VarnixAnNiu1::kDisabled : rg_VarnixAnNiu1::kNormal)
                << id << " in mode " << mode;
    }
    // The check boxes' clicks reach the same rule.
    w->functionGroupBox.Checked = 1;
    w->OnToggleClick(w->functionGroupBox);
    EXPECT_EQ(w->currentFunctionBox.Checked, 0);
    EXPECT_EQ(w->addButton.State, rg_VarnixAnNiu1::kNormal);
    // Unchecking "新位置保存" greys "删除原文件" out and leaves its check.
    w->deleteSourceBox.Checked = 1;
    w->newLocationBox.Checked = 0;
    w->OnToggleClick(w->newLocationBox);
    EXPECT_EQ(w->deleteSourceBox.State, rg_VarnixAnNiu1::kDisabled);
    EXPECT_EQ(w->deleteSourceBox.Checked, 1);
}

TEST(rg_ZhuChuangKouLei, UiStateRoundTripKeepsEveryKey) {
    WindowFixture f;
    const Text title = u"标题|一\r\n第二行";
    const Text folder = u"/tmp/批量|文件夹\r\n";
    {
        auto w = f.Open();
        w->Window()->setGeometry(40, 30, 700, 500);  // within the offscreen screen (800x600)
        w->SetShownFunctionType(14);
        for (rg_VarnixXuanZhongKuang1* b : {&w->newLocationBox, &w->fixLineBreaksBox, &w->wordWrapBox}) b->Checked = 0;
        for (rg_VarnixXuanZhongKuang1* b : {&w->deleteSourceBox, &w->noBackupBox, &w->recursiveBox}) b->Checked = 1;
        w->batch.rememberedFolder = folder;
        w->sourceBox.CodeEditSetText(u"原文\r\n第二段");
        w->sourceLabel.Name = title;
        w->inputEncodingCombo.SelectIndex(3);
        w->bomCombo.SelectIndex(2);
        w->extensionCombo.SelectText(u"md");
        w->filterCombo.SelectIndex(3);
        w->SaveOrLoadUiState(1, 0);
    }
    const Text position = f.Value(u"窗口位置<DPI1>主窗口");
    EXPECT_NE(position, u"<none>");
    EXPECT_EQ(f.Value(u"Varnix选择夹Varnix选择夹1"), u"14");
    EXPECT_EQ(f.Value(u"组合框输入编码"), u"3");
    EXPECT_EQ(f.Value(u"组合框输出编码"), u"0");
    EXPECT_EQ(f.Value(u"组合框BOM"), u"2");
    EXPECT_EQ(f.Value(u"组合框新扩展名.内容"), u"md");
    EXPECT_EQ(f.Value(u"组合框过滤器.内容"), u"*.*");
    for (const char16_t* key : {u"Varnix选中框新位置保存", u"Varnix选中框自动矫正换行", u"Varnix选中框自动换行"})
        EXPECT_EQ(f.Value(key), u"假") << Text(key).size();
    for (const char16_t* key : {u"Varnix选中框删除原文件", u"Varnix选中框不允许备份", u"Varnix选中框遍历子目录"})
        EXPECT_EQ(f.Value(key), u"真");
    EXPECT_NE(f.Value(u"Varnix按钮批量处理"), u"<none>");
    EXPECT_NE(f.Value(u"预览标题"), u"<none>");
    f.Config().currentSection = u"主界面";
    EXPECT_TRUE(FileExists(f.Config().LongTextPath(u"Varnix火花编辑框原文")));

    // A new process: the file read again, the keys found afresh.
    f.Config().LoadFromFile(f.folder.Join("软件配置.ini"));
    f.Config().controlKeyCache.clear();
    auto w = f.Open();
    EXPECT_EQ(w->ShownFunctionType(), 14);
    EXPECT_EQ(w->newLocationBox.Checked, 0);
    EXPECT_EQ(w->deleteSourceBox.State, rg_VarnixAnNiu1::kDisabled);  // follows 新位置保存
    EXPECT_EQ(w->deleteSourceBox.Checked, 1);
    EXPECT_EQ(w->noBackupBox.Checked, 1);
    EXPECT_EQ(w->recursiveBox.Checked, 1);
    EXPECT_EQ(w->fixLineBreaksBox.Checked, 0);
    EXPECT_EQ(w->wordWrapBox.Checked, 0);
    EXPECT_EQ(w->batch.rememberedFolder, folder);
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"原文\r\n第二段");
    EXPECT_EQ(w->sourceLabel.Name, title);
    // The stored title is in the labels at once, before any preview.
    EXPECT_EQ(w->sourceLabel.GetCaption(), u"预览原文：标题|一");
    EXPECT_EQ(w->resultLabel.GetCaption(), u"预览结果：标题|一");
    // Each title ends before the controls that lie over its label's right end.
    for (auto [label, firstOver] : {std::pair<rg_VarnixBiaoQian13*, Control*>{&w->sourceLabel, &w->wordWrapBox},
                                    std::pair<rg_VarnixBiaoQian13*, Control*>{&w->resultLabel, &w->copyIcon}}) {
        EXPECT_GT(label->TextRightMargin, 0);
        EXPECT_LE(label->ControlGetLeft() + label->ControlGetWidth() - label->TextRightMargin, firstOver->ControlGetLeft());
    }
    EXPECT_EQ(w->Window()->frameGeometry().topLeft(), QPoint(40, 30));
    const BatchOptions o = w->ReadOptions();
    EXPECT_EQ(o.inputEncoding, 3);
    EXPECT_EQ(o.bomMode, 2);
    EXPECT_EQ(o.extension, u"md");
    EXPECT_EQ(o.filePattern, u"*.*");

    // Ctrl held at the start keeps the window where it was made; the rest is restored.
    f.ctrlDown = true;
    f.Config().controlKeyCache.clear();
    auto held = f.Open();
    EXPECT_EQ(held->Window()->pos(), QPoint(10, 10));
    EXPECT_EQ(held->ShownFunctionType(), 14);
}

TEST(rg_ZhuChuangKouLei, IndexesOutOfRangeInTheSettingsFileAreNotUsed) {
    WindowFixture f;
    auto& c = f.Config();
    c.SetValue(u"主界面", u"Varnix选择夹Varnix选择夹1", u"27");
    c.SetValue(u"主界面", u"窗口位置<DPI1>主窗口", u"-90000,-90000,800,600,0");
    c.SetValue(u"功能组", u"功能数", u"1");
    c.SetValue(u"功能组", u"0_索引", u"0");
    c.SetValue(u"功能组", u"0_启用", u"真");
    c.SetValue(u"功能组", u"功能索引", u"99");
    c.SetValue(u"功能组", u"功能组选中项", u"55");
    auto w = f.Open();
    EXPECT_GE(w->ShownFunctionType(), 0);
    EXPECT_LE(w->ShownFunctionType(), 14);
    EXPECT_EQ(w->TreeSelectedRow(), -1);
    EXPECT_EQ(w->entryList.Count(), 1);
    // A place on no screen is not used: the window stays where it was made.
    EXPECT_EQ(w->Window()->pos(), QPoint(10, 10));
}

TEST(rg_ZhuChuangKouLei, AStoredPlaceThatShowsNoWindowIsNotUsed) {
    // Made at its design size where the fixture puts it; a stored place that would show a strip, a
    // sliver or nothing leaves it so.
    for (const char16_t* stored : {u"100,100,1280,5,0", u"100,100,1280,30,0", u"100,100,5,720,0", u"100,100,0,0,0",
                                   u"100,100", u"-90000,-90000,800,600,0"}) {
        WindowFixture f;
        f.Config().SetValue(u"主界面", u"窗口位置<DPI1>主窗口", stored);
        auto w = f.Open();
        EXPECT_EQ(w->Window()->pos(), QPoint(10, 10)) << ToUtf8(stored);
        EXPECT_EQ(w->Window()->size(), QSize(w->DesignWidth(), w->DesignHeight())) << ToUtf8(stored);
    }
    // A usable one is taken.
    WindowFixture f;
    f.Config().SetValue(u"主界面", u"窗口位置<DPI1>主窗口", u"30,20,600,400,0");
    auto w = f.Open();
    EXPECT_EQ(w->Window()->pos(), QPoint(30, 20));
    EXPECT_EQ(w->Window()->frameGeometry().size(), QSize(600, 400));
}

// Follows the close handler's steps.
class CloseProbe : public rg_ZhuChuangKouLei {
  public:
    std::vector<std::string> steps;
    bool hiddenFirst = false;
    bool shownAtSave = false;
    int64_t markAtSave = -1;

  protected:
    void CloseToolWindows() override {
        hiddenFirst = !Window()->isVisible();
        steps.push_back("tool windows");
    }
    void SaveOrLoadUiState(int32_t mode, int32_t skipSource) override {
        if (mode == 1) {
            shownAtSave = Window()->isVisible();
            steps.push_back(skipSource ? "ui state without source" : "ui state");
            markAtSave = entryList.Count() ? entryList[0].sourceMark : -1;
        }
        rg_ZhuChuangKouLei::SaveOrLoadUiState(mode, skipSource);
    }
    void WriteIconCache() override { steps.push_back("icon cache"); }
    void CloseInputBox() override { steps.push_back("input box"); }
};

TEST(rg_ZhuChuangKouLei, CloseHandlerOrder) {
    WindowFixture f;
    auto w = f.Open<CloseProbe>();
    w->Window()->show();
    rg_PaiBanGongNeng source;
    source.sourceMark = 77;  // a source nobody reuses any more
    w->entryList.Add(source);
    EXPECT_EQ(w->OnClose(), 0);
    EXPECT_TRUE(w->hiddenFirst);
    EXPECT_TRUE(w->shownAtSave);  // a failed save is reported while the window is there
    EXPECT_EQ(w->steps, (std::vector<std::string>{"ui state", "tool windows", "icon cache", "input box"}));
    EXPECT_EQ(w->markAtSave, 0);
}

TEST(rg_ZhuChuangKouLei, AFailedSaveOnCloseLetsTheUserRetryLeaveOrStay) {
    // The settings folder is full: every file written into it fails as a full disk does.
    const Text typed = u"上次保存之后写的原文";
    struct Case {
        std::vector<int32_t> answers;  // to the question after each failed save
        int closeResult;
        bool saved;
    };
    const Case cases[] = {
        {{IDCANCEL}, 1, false},     // stays: the window and its text as they were
        {{IDNO}, 0, false},         // closes without saving
        {{IDYES, IDYES}, 0, true},  // room was made before the second retry
    };
    for (const Case& c : cases) {
        WindowFixture f;
        std::vector<int32_t> answers = c.answers;
        bool roomMade = false;
        bool shownAtEveryQuestion = true;
        std::vector<Text> questions;
        std::unique_ptr<rg_ZhuChuangKouLei> w;
        ScopedPlatformHooks boxes([&](PlatformHooks& h) {
            h.messageBox = [&](const Text& text, int32_t flags, const Text&, void*) {
                questions.push_back(text);
                roomMade = questions.size() == 2;  // before the second retry
                shownAtEveryQuestion = shownAtEveryQuestion && w->Window()->isVisible();
                EXPECT_EQ(flags & MB_TYPEMASK, MB_YESNOCANCEL);
                const int32_t answer = answers.empty() ? IDCANCEL : answers.front();
                if (!answers.empty()) answers.erase(answers.begin());
                return answer;
            };
        });
        const Text folder = f.folder.Join();
        ScopedFileErrorForTests full([&](FileAccess access, const Text& path) {
            return access == FileAccess::Write && path.starts_with(folder) && !roomMade ? ENOSPC : 0;
        });
        w = f.Open();
        w->Window()->show();
        w->sourceBox.CodeEditSetText(typed);
        EXPECT_EQ(w->OnClose(), c.closeResult);
        ASSERT_FALSE(questions.empty());
        EXPECT_TRUE(questions[0].starts_with(u"设置未能保存：磁盘空间不足\r\n设置文件夹：" + ShownName(folder)))
            << ToUtf8(questions[0]);
        EXPECT_TRUE(shownAtEveryQuestion);
        EXPECT_EQ(questions.size(), c.answers.size());
        EXPECT_EQ(w->Window()->isVisible(), c.closeResult == 1);
        if (c.closeResult == 1) {
            EXPECT_EQ(w->sourceBox.CodeEditGetText(), typed);
            // A later close asks again.
            answers = {IDCANCEL};
            EXPECT_EQ(w->OnClose(), 1);
        }
        w.reset();
        // What the next start finds.
        f.Config().LoadFromFile(f.folder.Join("软件配置.ini"));
        f.Config().controlKeyCache.clear();
        auto next = f.Open();
        EXPECT_EQ(next->sourceBox.CodeEditGetText() == typed, c.saved);
    }
}

TEST(rg_ZhuChuangKouLei, CloseDuringARunWaitsForIt) {
    WindowFixture f;
    auto w = f.Open();
    w->Window()->show();
    ASSERT_TRUE(w->BeginBatch());
    EXPECT_EQ(w->OnClose(), 1);  // kept open; the run is asked to stop
    EXPECT_EQ(w->stopRequested.load(), 1);
    w->EndBatch();
}

TEST(rg_ZhuChuangKouLei, PreviewCaptionsTitleAndButtonStates) {
    WindowFixture f;
    auto w = f.Open();
    auto add = [&](const char16_t* find, const char16_t* to) {
        rg_PaiBanGongNeng e;
        e.enabled = 1;
        e.functionType = kReplaceType;
        e.replaceSettings.欲替换 = find;
        e.replaceSettings.替换成 = to;
        w->entryList.Add(e);
    };
    add(u"原标题", u"新标题");
    add(u"新标题", u"终标题");
    rg_VarnixPeiZhiLei scratch;
    (void)w->SaveFunctionGroup(scratch, 0);  // only the keys matter here; the scratch store has no side-file folder
    w->LoadFunctionGroup(scratch, 0, -1, 0);
    w->SetRunMode(1);
    w->sourceBox.CodeEditSetText(u"一、原标题1\n二、原标题2");
    w->RunPreview(0);
    EXPECT_FALSE(w->resultBox.CodeEditGetText().empty());
    EXPECT_EQ(w->resultLabel.GetCaption(), u"预览结果：" + DefaultPreviewTitle());
    EXPECT_EQ(w->sourceLabel.GetCaption(), u"预览原文：" + DefaultPreviewTitle());
    EXPECT_EQ(w->previewButton.GetCaption(), u"预览");
    EXPECT_EQ(w->batchButton.State, rg_VarnixAnNiu1::kNormal);
    EXPECT_TRUE(w->contentText.empty());

    w->SelectTreeRow(1);  // the first entry row
    w->RunPreview(1);
    EXPECT_EQ(w->previewButton.GetCaption(), u"预览");
}

TEST(rg_ZhuChuangKouLei, SingleStepBoundTable) {
    WindowFixture f;
    auto w = f.Open();
    // Two groups: 甲 with three entries, 乙 with two.
    for (const char16_t* group : {u"甲", u"甲", u"甲", u"乙", u"乙"}) {
        rg_PaiBanGongNeng e;
        e.enabled = 1;
        e.groupName = group;
        w->entryList.Add(e);
    }
    rg_VarnixPeiZhiLei scratch;
    (void)w->SaveFunctionGroup(scratch, 0);  // only the keys matter here; the scratch store has no side-file folder
    w->LoadFunctionGroup(scratch, 0, -1, 0);
    ASSERT_EQ(w->TreeNodeCount(), 7);  // 0 甲, 1-3, 4 乙, 5-6
    struct Case {
        int32_t mode, row, bound;
    };
    const Case cases[] = {
        {1, 3, 2},  {1, 1, 0},  {1, 0, -1}, {1, 4, 2}, {1, 6, 4},  // function group: entry index, or before the group
        {2, 6, 1},  {2, 5, 0},  {2, 4, -1}, {2, 2, 1},             // focus group: position in the group
        {0, 3, -1}, {1, -1, -1},                                   // current function, no selection: whole run
    };
    for (const Case& c : cases) {
        w->SetRunMode(c.mode);
        w->SelectTreeRow(c.row);
        EXPECT_EQ(w->SingleStepLastIndex(), c.bound) << "mode " << c.mode << " row " << c.row;
    }
}

TEST(rg_ZhuChuangKouLei, PasteIconTurnsWrapOffForHugeTexts) {
    WindowFixture f;
    auto w = f.Open();
    f.clipboard.assign(10 * 1024 * 1024, u'a');
    w->OnCommandClick(w->pasteIcon, 0);
    EXPECT_EQ(w->wordWrapBox.Checked, 1);
    f.clipboard += u'b';
    w->OnCommandClick(w->pasteIcon, 0);
    EXPECT_EQ(w->wordWrapBox.Checked, 0);
    EXPECT_EQ(w->sourceBox.CodeEditGetText().size(), f.clipboard.size());
    w->resultBox.CodeEditSetText(u"结果");
    w->OnCommandClick(w->copyIcon, 0);
    EXPECT_EQ(f.clipboard, u"结果");
}

// The paste icon puts the clipboard's text in with its own line breaks (the preview's "自动矫正换行"
// decides about them), where the box's own paste gives them the box's form.
TEST(rg_ZhuChuangKouLei, PasteIconKeepsTheTextsLineBreaks) {
    WindowFixture f;
    auto w = f.Open();
    f.clipboard = u"一\n二\r三\r\n四";
    w->OnCommandClick(w->pasteIcon, 0);
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"一\n二\r三\r\n四");
    w->sourceBox.RunMenuCommand(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPasteAll);
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"一\r\n二\r\n三\r\n四");
}

// Past the length an article may hold (lowered for the test), a paste or a drop into the preview
// boxes is refused with a message, by every way in, and the box keeps its text; up to it, it goes in.
TEST(rg_ZhuChuangKouLei, PreviewBoxesRefuseTextsLongerThanAnArticle) {
    const LowArticleLimit lowLimit(10);
    WindowFixture f;
    auto w = f.Open();
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    auto drop = [](CodeEditBox& box, const QString& text) {
        auto* data = new QMimeData;
        data->setText(text);
        QWidget* target = box.Editor()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
        delete data;
    };
    const Text refusal = u"个字符），本程序一篇文章最多 10 个字符（UTF-16 编码单元），未放入预览框。";
    const struct {
        const char* way;
        std::function<void()> act;
        Text clipboard;
        int64_t length;  // the refused length named
    } refused[] = {
        {"paste icon", [&] { w->OnCommandClick(w->pasteIcon, 0); }, Text(11, u'字'), 11},
        {"Ctrl+V", [&] { QTest::keyClick(w->sourceBox.Editor(), Qt::Key_V, Qt::ControlModifier); }, Text(9, u'字'), 11},
        {"menu 粘贴", [&] { w->sourceBox.RunMenuCommand(M::kPaste); }, u"a\nb\nc\nd", 12},  // line breaks become CR LF
        {"menu 粘贴全部", [&] { w->sourceBox.RunMenuCommand(M::kPasteAll); }, Text(11, u'字'), 11},
        {"result box", [&] { w->resultBox.RunMenuCommand(M::kPaste); }, Text(9, u'字'), 11},
        {"text drop", [&] { drop(w->sourceBox, QString(9, QChar(0x5B57))); }, Text(), 11},
        {"files dropped", [&] { w->OnSourceBoxFilesDropped(true, {u"/tmp/a.txt", u"/tmp/b.txt"}); }, Text(), 22},
    };
    for (const auto& r : refused) {
        w->sourceBox.CodeEditSetText(u"原文");
        w->resultBox.CodeEditSetText(u"结果");
        f.clipboard = r.clipboard;
        f.messages.clear();
        r.act();
        ASSERT_EQ(f.messages.size(), 1u) << r.way;
        EXPECT_EQ(f.messages[0], u"文本太长（" + IntToText(r.length) + u" " + refusal) << r.way;
        EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"原文") << r.way;
        EXPECT_EQ(w->resultBox.CodeEditGetText(), u"结果") << r.way;
    }
    // Up to the limit a paste goes in; a selection it replaces does not count.
    f.messages.clear();
    w->sourceBox.CodeEditSetText(u"原文");
    f.clipboard = Text(8, u'字');
    w->sourceBox.RunMenuCommand(M::kPaste);
    EXPECT_EQ(w->sourceBox.CodeEditGetText().size(), 10u);
    w->sourceBox.SendScintilla(QsciScintillaBase::SCI_SELECTALL);
    f.clipboard = Text(10, u'新');
    w->sourceBox.RunMenuCommand(M::kPaste);
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), Text(10, u'新'));
    w->OnCommandClick(w->pasteIcon, 0);
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), Text(10, u'新'));
    EXPECT_TRUE(f.messages.empty());
}

// A function that makes the article longer than an article may be (the limit lowered for the test)
// stops the preview with a message naming the entry; the result box shows the source, and no later
// entry has run.
TEST(rg_ZhuChuangKouLei, APreviewPastTheArticleLimitStopsWithAMessage) {
    const LowArticleLimit lowLimit(100);
    WindowFixture f;
    auto w = f.Open();
    for (const char16_t* name : {u"加长", u"再长"}) {
        rg_PaiBanGongNeng e;
        e.enabled = 1;
        e.name = name;
        e.functionType = kReplaceType;
        w->entryList.Add(e);
    }
    rg_VarnixPeiZhiLei scratch;
    (void)w->SaveFunctionGroup(scratch, 0);  // only the keys matter here; the long texts are set below
    w->LoadFunctionGroup(scratch, 0, -1, 0);
    for (auto& e : w->entryList) {
        e->replaceSettings.欲替换 = u"a";
        e->replaceSettings.替换成 = u"aaaa";
    }
    w->SetRunMode(1);
    w->resultBox.CodeEditSetText(u"上次的结果");
    for (const size_t units : {size_t(6), size_t(30)}) {  // 96 after both; 120 after the first
        f.messages.clear();
        w->sourceBox.CodeEditSetText(Text(units, u'a'));
        w->RunPreview(0);
        if (units == 6) {
            EXPECT_EQ(w->resultBox.CodeEditGetText(), Text(96, u'a'));
            EXPECT_TRUE(f.messages.empty());
            continue;
        }
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0], u"功能“加长”处理后，文章太长（120 个字符），本程序一篇文章最多 100 个字符（UTF-16 编码单元）。"
                                 u"预览已停止，预览结果显示的是原文。");
        EXPECT_EQ(w->resultBox.CodeEditGetText(), Text(30, u'a'));
        EXPECT_EQ(w->resultLabel.GetCaption(), u"预览结果：" + DefaultPreviewTitle());
        EXPECT_EQ(w->previewButton.GetCaption(), u"预览");
        EXPECT_FALSE(w->AnyRunActive());
    }
}

// Typed text is refused as a paste is, once the box would pass its length; and no box ever holds
// more UTF-8 bytes than the editor's int positions count (lowered for the test): a paste, a typed
// key or a preview result past them is refused with a message, the box unchanged (a refused result
// leaves the result box empty).
TEST(rg_ZhuChuangKouLei, PreviewBoxesRefuseTypedTextAndTextsPastTheirBytes) {
    WindowFixture f;
    {
        const LowArticleLimit lowLimit(80);  // the sample source text fits
        auto w = f.Open();
        const Text full = u"原文" + Text(78, u'字');
        w->sourceBox.CodeEditSetText(full);
        w->sourceBox.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        QTest::keyClick(w->sourceBox.Editor(), Qt::Key_X);
        QCoreApplication::processEvents();
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0],
                  u"文本太长（81 个字符），本程序一篇文章最多 80 个字符（UTF-16 编码单元），未放入预览框。");
        EXPECT_EQ(w->sourceBox.CodeEditGetText(), full);
        QTest::keyClick(w->sourceBox.Editor(), Qt::Key_Backspace);
        QTest::keyClick(w->sourceBox.Editor(), Qt::Key_X);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"原文" + Text(77, u'字') + u"x");
        EXPECT_EQ(f.messages.size(), 1u);
    }
    struct FewBytes {
        FewBytes() { CodeEditBox::SetMostBytesForTests(60); }
        ~FewBytes() { CodeEditBox::SetMostBytesForTests(0); }
    } fewBytes;
    auto w = f.Open();
    const Text past = u"，预览框最多容纳 60 字节，未放入预览框。";
    f.messages.clear();
    w->sourceBox.CodeEditSetText(Text(20, u'字'));  // 60 bytes
    QTest::keyClick(w->sourceBox.Editor(), Qt::Key_X);
    QCoreApplication::processEvents();
    f.clipboard = u"字";
    w->sourceBox.RunMenuCommand(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPaste);
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(f.messages[0], u"文本太长（UTF-8 编码 61 字节）" + past);
    EXPECT_EQ(f.messages[1], u"文本太长（UTF-8 编码 63 字节）" + past);
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), Text(20, u'字'));

    rg_PaiBanGongNeng twice;
    twice.enabled = 1;
    twice.functionType = kReplaceType;
    w->entryList.Add(twice);
    rg_VarnixPeiZhiLei scratch;
    (void)w->SaveFunctionGroup(scratch, 0);  // only the keys matter here; the long texts are set below
    w->LoadFunctionGroup(scratch, 0, -1, 0);
    w->entryList[0].replaceSettings.欲替换 = u"字";
    w->entryList[0].replaceSettings.替换成 = u"字字";
    w->SetRunMode(1);
    w->resultBox.CodeEditSetText(u"上次的结果");
    f.messages.clear();
    w->RunPreview(0);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], u"文本太长（UTF-8 编码 120 字节）" + past);
    EXPECT_TRUE(w->resultBox.CodeEditGetText().empty());
}

// A clipboard with a picture only (or nothing, or a text that could not be had) leaves both preview
// boxes and their selections as they were, by the paste icon, Ctrl+V and the menus, and a notice says
// why: under the paste icon when that was used.
TEST(rg_ZhuChuangKouLei, APasteWithoutTextLeavesThePreviewBoxesAndSaysWhy) {
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    WindowFixture f;
    auto w = f.Open();
    w->Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Window()));
    w->Scroller()->ensureWidgetVisible(w->pasteIcon.Window());
    ClipboardContent picture, failed;
    picture.kind = ClipboardContent::Kind::NoText;
    failed.kind = ClipboardContent::Kind::Unreadable;
    const struct {
        const char* way;
        CodeEditBox* box;
        std::function<void()> paste;
    } ways[] = {
        {"paste icon", &w->sourceBox, [&] { w->OnCommandClick(w->pasteIcon, 0); }},
        {"Ctrl+V", &w->sourceBox, [&] { QTest::keyClick(w->sourceBox.Editor(), Qt::Key_V, Qt::ControlModifier); }},
        {"menu 粘贴全部", &w->sourceBox, [&] { w->sourceBox.RunMenuCommand(M::kPasteAll); }},
        {"result box Ctrl+V", &w->resultBox, [&] { QTest::keyClick(w->resultBox.Editor(), Qt::Key_V, Qt::ControlModifier); }},
    };
    for (const ClipboardContent& content : {picture, ClipboardContent(), failed}) {
        f.clipboardOther = content;
        for (const auto& way : ways) {
            SCOPED_TRACE(way.way);
            way.box->CodeEditSetText(u"第一行\r\n第二行");
            way.box->SendScintilla(QsciScintillaBase::SCI_SELECTALL);
            if (QWidget* n = RefusalNoticeWindow()) n->hide();
            way.paste();
            EXPECT_EQ(way.box->CodeEditGetText(), u"第一行\r\n第二行");
            EXPECT_EQ(way.box->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 0);
            EXPECT_EQ(way.box->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND),
                      way.box->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            EXPECT_EQ(ShownNoticeText(), WhyNothingPasted(content, false));
            EXPECT_TRUE(f.messages.empty());
            if (way.box == &w->sourceBox && std::string(way.way) == "paste icon") {
                const QWidget* notice = RefusalNoticeWindow();
                const QWidget* icon = w->pasteIcon.Window();
                ASSERT_NE(notice, nullptr);
                EXPECT_GE(notice->y(), icon->mapToGlobal(QPoint(0, icon->height())).y());
            }
        }
    }
    // The source text, closed on, is the one before the paste.
    w->sourceBox.CodeEditSetText(u"原文");
    f.clipboardOther = picture;
    w->OnCommandClick(w->pasteIcon, 0);
    EXPECT_EQ(w->OnClose(), 0);
    ByteBuffer saved;
    EXPECT_TRUE(ReadWholeFile(f.folder.Join("ini/[主界面]Varnix火花编辑框原文"), saved));
    EXPECT_EQ(saved, TextToUtf16LeBytes(u"原文"));
}

// Icon buttons that are disabled (the group commands in the mode "当前一个功能", or during a run)
// show their icon greyed, as captioned buttons show a grey caption; enabled, they show it in colour.
TEST(rg_ZhuChuangKouLei, DisabledIconButtonsLookDisabled) {
    WindowFixture f;
    auto w = f.Open();
    w->Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Window()));
    const auto look = [&](int32_t id) {
        auto* b = static_cast<rg_VarnixAnNiu1*>(w->ControlById(id));
        b->Redraw();
        return b->Window()->grab().toImage();
    };
    for (int32_t id : {kQuickImport, kQuickExport, kAddGroup, kSingleStep}) {
        w->SetRunMode(1);
        const QImage usable = look(id);
        w->SetRunMode(0);
        EXPECT_EQ(static_cast<rg_VarnixAnNiu1*>(w->ControlById(id))->State, rg_VarnixAnNiu1::kDisabled) << id;
        const QImage disabled = look(id);
        EXPECT_NE(usable, disabled) << id << " looks the same disabled";
        // Greyed: inside the frame (the icon's place), strong colours are gone; enabled, they show.
        const auto coloured = [](const QImage& image) {
            int n = 0;
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
                    if (image.pixelColor(x, y).saturation() > 120 && image.pixelColor(x, y).value() > 60) ++n;
            return n;
        };
        EXPECT_GT(coloured(usable), 0) << id;
        EXPECT_EQ(coloured(disabled), 0) << id;
    }
}

TEST(rg_ZhuChuangKouLei, RightClickOnAddWithoutSelectionSaysSo) {
    WindowFixture f;
    auto w = f.Open();
    w->SetRunMode(1);
    w->OnCommandRightClick(w->addButton);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], u"选中功能组中的已有功能，才能在该功能后面插入新功能");
    EXPECT_EQ(w->entryList.Count(), 0);
    w->OnCommandRightClick(w->previewButton);  // nothing
    EXPECT_EQ(f.messages.size(), 1u);
}

TEST(rg_ZhuChuangKouLei, FilesDroppedOnTheSourceBox) {
    WindowFixture f;
    auto w = f.Open();
    w->OnSourceBoxFilesDropped(true, {u"/d/x.txt", u"/d/y.htm"});
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"/d/x.txt\r\n/d/y.htm");
    f.ctrlDown = true;
    w->OnSourceBoxFilesDropped(true, {u"/d/x.txt", u"/d/y.htm"});
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"x\r\ny");
    w->OnSourceBoxFilesDropped(false, {u"/d/z.txt"});  // only the source box takes drops
    EXPECT_EQ(w->sourceBox.CodeEditGetText(), u"x\r\ny");
}

TEST(rg_ZhuChuangKouLei, FirstActivationNoticeOnce) {
    WindowFixture f;
    auto w = f.Open();
    w->OnFirstActivated();
    w->OnFirstActivated();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.Value(u"已提醒_右上角选项"), u"1");
}

// On the first start the notice comes once the shown window has been painted, not before.
TEST(rg_ZhuChuangKouLei, FirstStartNoticeFollowsTheFirstPaint) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override { return paints += e->type() == QEvent::Paint, false; }
    } counter;
    WindowFixture f;
    int paintsAtNotice = -1;
    ScopedPlatformHooks box([&](PlatformHooks& h) {
        h.messageBox = [&](const Text& text, int32_t, const Text&, void*) {
            f.messages.push_back(text);
            paintsAtNotice = counter.paints;
            return IDOK;
        };
    });
    auto w = f.Open();
    w->Window()->installEventFilter(&counter);
    QTest::qWait(20);
    EXPECT_TRUE(f.messages.empty()) << "nothing before the window is shown";
    w->FormShow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Window()));
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), size_t(1), kEventWaitMs);
    EXPECT_GT(paintsAtNotice, 0);
    w->Window()->update();
    QTest::qWait(20);
    EXPECT_EQ(f.messages.size(), 1u);
}

TEST(rg_ZhuChuangKouLei, TypeTabsShowTheirPagesWhenFirstShownAndTheTreeHoldsTheGroup) {
    WindowFixture f;
    auto w = f.Open();
    EXPECT_EQ(w->typeTabs.CellCount(), 15);
    EXPECT_EQ(w->typeTabs.GetCellCaption(14), u"空行");
    // A type without a page shows nothing; the blank-lines page is made when it is first shown.
    w->SetShownFunctionType(0);
    EXPECT_FALSE(w->pageHost.Pages().ExistingPage(14));
    w->SetShownFunctionType(14);
    EXPECT_EQ(w->typeTabs.SelectedIndex, 14);
    PageFrame* page = w->pageHost.Pages().ExistingPage(14);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->HasWindow());
    EXPECT_TRUE(w->PageExists(14));
    // The group's rows live in the tree box, with check boxes.
    const int32_t group = w->InsertTreeRow(-1, u"组", 0, 1);
    w->InsertTreeRow(group, u"空行", 14, 0);
    EXPECT_EQ(w->groupTree.NodeCount, 2);
    EXPECT_EQ(w->groupTree.CheckBoxes, 1);
    EXPECT_TRUE(w->TreeRowChecked(group));
    EXPECT_FALSE(w->TreeRowChecked(group + 1));
    w->SetRunMode(0);
    EXPECT_EQ(w->groupTree.DisabledLook, 1);
    w->SetRunMode(1);
    EXPECT_EQ(w->groupTree.DisabledLook, 0);
}

TEST(rg_ZhuChuangKouLei, TitleTipsAreSpacedOutAndTheRestoreComesAtOnce) {
    WindowFixture f;
    auto w = f.Open();
    const Text title = w->ControlGetText();
    const int wait = int(3 * rg_ZhuChuangKouLei::kTitleTipInterval.count());
    // Tips in quick succession: the first at once, the newest of the rest when its time is up (at
    // once too, should this thread lose its core between them for longer than the interval).
    w->SetTitleTip(u"第一");
    EXPECT_EQ(w->ControlGetText(), title + u" - 第一");
    w->SetTitleTip(u"第二");
    w->SetTitleTip(u"第三");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->ControlGetText() == title + u" - 第三"; }, kEventWaitMs))
        << ToUtf8(w->ControlGetText());
    // A tip held back never covers the restored title or a run problem shown after it.
    w->SetTitleTip(u"第四");
    w->SetTitleTip(Text());
    QTest::qWait(wait);
    EXPECT_EQ(w->ControlGetText(), title);
    w->SetTitleTip(u"第五");
    w->SetTitleTip(u"第六");
    w->ReportRunProblem(u"出错了");
    QTest::qWait(wait);
    EXPECT_EQ(w->ControlGetText(), title + u" - 出错了");
}

TEST(rg_ZhuChuangKouLei, BatchOptionsFromThePanel) {
    const BatchOptions o = rg_ZhuChuangKouLei::OptionsFromPanel(9, 2, true, true, false, true, true, -1, u"txt", u"");
    EXPECT_EQ(o.inputEncoding, 0);
    EXPECT_EQ(o.outputEncoding, 2);
    EXPECT_FALSE(o.deleteSource);  // greyed out without 新位置保存
    EXPECT_EQ(o.bomMode, 0);
    EXPECT_EQ(o.filePattern, u"*.*");
    // Big5 is a choice of 读入编码 only, after the others.
    EXPECT_EQ(rg_ZhuChuangKouLei::OptionsFromPanel(5, 5, true, true, true, false, false, 0, u"", u"").inputEncoding, 5);
    EXPECT_EQ(rg_ZhuChuangKouLei::OptionsFromPanel(6, 5, true, true, true, false, false, 0, u"", u"").outputEncoding, 0);
    EXPECT_EQ(BatchEncodingName(5), u"BIG5");
}

}  // namespace
