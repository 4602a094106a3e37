/*
 * Builds and runs the tool window that deletes, replaces or extracts the source lines holding a
 * keyword. BuildControls binds the events and makes the controls with sample texts; OnCreated then
 * fills the mode group and loads the saved state over the samples. RunFilter reads the inputs once
 * and hands them to FilterLinesByKeywords, on a worker thread if messages can be pumped. A large
 * saved source is filled in later by FillSavedSource, which also pumps messages. Meanwhile
 * sourceLoading_ holds off runs and saves of that text, and sourceLoads_ lets a fill notice that
 * its window has gone.
 */
#include "windows/LineFilterWindow.h"

#include <sys/stat.h>

#include <QTimer>
#include <Qsci/qsciscintillabase.h>
#include <atomic>
#include <chrono>
#include <future>
#include <utility>

#include "base/core/Charset.h"
#include "base/core/MessagePump.h"
#include "base/core/NativePath.h"
#include "base/ui/ModalServices.h"
#include "functions/KeywordTools.h"
#include "services/Clocks.h"
#include "windows/ControlStateConfig.h"

namespace {

constexpr char16_t kFilterSection[] = u"整行过滤";
// Doubles as the idle mark: RunFilter starts only while the start button shows exactly this
// caption.
constexpr char16_t kFilterStartCaption[] = u"开始过滤";
constexpr char16_t kFilterBusyCaption[] = u"正在过滤..";
constexpr int32_t kFilterLabelColour = 0xE03058;
// The immediate load, the deferred fill and the save must all use this key, or they would not meet
// at the same stored text.
constexpr char16_t kFilterSourceKey[] = u"待处理文本";
// A saved source text of up to this many bytes goes into the box as the window is made.
constexpr int64_t kFilterSourceLoadedAtOnce = 1 << 20;

Text FilterSourceLoadingNote(size_t percent) {
    return u"正在载入上次的原文 " + IntToText(int64_t(percent)) + u"%，其间按下的键在载入完成后生效";
}

}  // namespace

// Of the six sample source lines, four hold one of these keywords and the two ending in .org hold
// none. One line holds both .com and .cn.
const char16_t rg_ZhengHangGuoLuChuangKouLei::kKeywordSample[] = u".gov\r\n.com\r\n.cn";
const char16_t rg_ZhengHangGuoLuChuangKouLei::kSourceSample[] =
    u"www.usa.gov\r\nwww.wikipedia.org\r\nwww.github.com\r\nwww.python.org\r\nwww.people.com.cn\r\nwww.baidu.com";
const char16_t rg_ZhengHangGuoLuChuangKouLei::kNewListSample[] =
    u"新的文本1\r\n新的文本2\r\n新的文本3\r\n新的文本4\r\n新的文本5";

rg_ZhengHangGuoLuChuangKouLei::rg_ZhengHangGuoLuChuangKouLei() {
    ControlSetText(u"整行过滤助手");
}

// The body runs before the members are destroyed, so no bound handler can reach a control that is
// already gone.
rg_ZhengHangGuoLuChuangKouLei::~rg_ZhengHangGuoLuChuangKouLei() {
    events_.Detach();
}

void rg_ZhengHangGuoLuChuangKouLei::BindEvents() {
    BindCloseRequest();
    Created.Bind(events_, [this](LayoutContainer&) { return OnCreated(); });
    Destroyed.Bind(events_, [this](LayoutContainer&) { return OnDestroyed(); });
    for (rg_VarnixAnNiu1* b : {&pasteSourceButton, &copyResultButton, &pasteNewListButton, &pasteKeywordsButton,
                               &startButton, &clearKeywordsButton, &clearNewListButton})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return OnButtonClick(sender); });
    for (rg_VarnixAnNiu1* b : {static_cast<rg_VarnixAnNiu1*>(&replaceModeBox), static_cast<rg_VarnixAnNiu1*>(&extractModeBox),
                               static_cast<rg_VarnixAnNiu1*>(&deleteModeBox)})
        b->ConnectClicked(events_, [this](rg_VarnixAnNiu1& sender) { return OnModeBoxClicked(sender); });
}

void rg_ZhengHangGuoLuChuangKouLei::BuildControls() {
    BindEvents();
    auto smallButton = [&](rg_VarnixAnNiu1& b, const char16_t* caption, int32_t theme, int32_t x, int32_t y) {
        SetUpToolButton(b, caption, theme, 0);
        CreateChild(b, x, y, 64, 27);
    };
    // The boxes are not in modeGroup until OnCreated, so nothing here unchecks one box for
    // another: just one call, the one for delete, may pass checked as true.
    auto modeBox = [&](rg_VarnixXuanZhongKuang1& box, const char16_t* caption, const char16_t* tip, int32_t y,
                       int32_t width, bool checked) {
        box.SetCaption(caption);
        box.SetToolTip(tip);
        box.RadioStyle = 1;
        box.Checked = checked ? 1 : 0;
        CreateChild(box, 463, y, width, 22);
    };
    // The result box is made here too and gets the same limit as the inputs, so RunFilter has to
    // handle a result the box refuses.
    auto editBox = [&](rg_VarnixHuoHuaBianJiKuang1& box, int32_t x, int32_t y, int32_t w, int32_t h) {
        box.ControlSetFont(kToolFont11);
        LimitToArticleLength(box, events_);
        CreateChild(box, x, y, w, h);
    };
    smallButton(pasteSourceButton, u"粘贴", 0x004F4F, 73, 7);
    smallButton(copyResultButton, u"复制", 0xFF0000, 679, 7);
    modeBox(replaceModeBox, u"将关键字所在行替换为新列表",
            u"将包含过滤文本的整行替换为新的文本。如果替换文本为空，等同于删除", 409, 232, false);
    smallButton(pasteNewListButton, u"粘贴", 0x004F4F, 1056, 336);
    smallButton(pasteKeywordsButton, u"粘贴", 0x004F4F, 349, 336);
    editBox(keywordListBox, 9, 370, 405, 217);
    keywordListBox.CodeEditSetText(kKeywordSample);
    editBox(newListBox, 734, 370, 388, 217);
    newListBox.ReplaceSelection(kNewListSample);
    editBox(sourceBox, 9, 39, 549, 283);
    sourceBox.CodeEditSetText(kSourceSample);
    SetUpToolButton(startButton, kFilterStartCaption, -1, 501, kToolFont16);
    CreateChild(startButton, 444, 487, 256, 101);
    RenderToolButtonIcon(startButton);
    smallButton(clearKeywordsButton, u"清空", 0xFF0090, 286, 336);
    SetUpToolLabel(keywordListLabel, u"关键字列表", kFilterLabelColour);
    CreateChild(keywordListLabel, 9, 336, 116, 27);
    smallButton(clearNewListButton, u"清空", 0xFF0090, 994, 336);
    SetUpToolLabel(newListLabel, u"新列表", kFilterLabelColour);
    CreateChild(newListLabel, 734, 336, 249, 27);
    modeBox(extractModeBox, u"提取关键字所在行", u"将包含过滤文本的整行提取出来", 445, 232, false);
    modeBox(deleteModeBox, u"删除关键字所在行", u"将包含过滤文本的整行删除", 375, 200, true);
    SetUpToolLabel(sourceLabel, u"原文", kFilterLabelColour);
    CreateChild(sourceLabel, 9, 7, 80, 27);
    SetUpToolLabel(resultLabel, u"结果文本", kFilterLabelColour);
    CreateChild(resultLabel, 573, 7, 128, 27);
    editBox(resultBox, 573, 39, 549, 283);
    // The mode heading frames the three mode boxes: a line under its caption and a bar down its left.
    SetUpToolLabel(modeFrameLabel, u"操作模式", kFilterLabelColour);
    modeFrameLabel.LineMode = 0;
    modeFrameLabel.VerticalLine = 0;
    CreateChild(modeFrameLabel, 444, 336, 256, 139);
    // Headings are created after the buttons in their rows and the boxes they frame; they stay below.
    for (rg_VarnixBiaoQian13* label : {&modeFrameLabel, &sourceLabel, &resultLabel, &keywordListLabel, &newListLabel})
        if (QWidget* w = label->Window()) w->lower();
}

// The group must be filled before the load, which selects the saved mode through it, and the
// caption is updated last because the load can change the mode.
int rg_ZhengHangGuoLuChuangKouLei::OnCreated() {
    // A window made again comes through here again; without the clear the group would hold each
    // box twice. The order of adding gives the mode numbers: delete 0, replace 1, extract 2, which
    // is not the order on screen.
    modeGroup.Members.clear();
    for (rg_VarnixAnNiu1* b : {static_cast<rg_VarnixAnNiu1*>(&deleteModeBox), static_cast<rg_VarnixAnNiu1*>(&replaceModeBox),
                               static_cast<rg_VarnixAnNiu1*>(&extractModeBox)})
        modeGroup.AddMember(*b);
    SaveOrLoadState(0, 0);
    SayTextsSetAside(kFilterSection);
    UpdateNewListCaption();
    return 0;
}

int rg_ZhengHangGuoLuChuangKouLei::OnDestroyed() {
    // The state was saved by the close (the window's own, or the main window's), or given up with it.
    sourceLoading_ = false;
    // Outdates a pending timer and a fill that is still pumping messages. A fill begun as number 1
    // finds 2 here and returns without touching the box.
    ++sourceLoads_;
    return 0;
}

// With save 0 the controls are loaded, with save 1 they are stored; a nonzero noFileWrite then
// skips the write to the file. The configuration object is shared, so its section and direction
// are set before any control is handed to it.
void rg_ZhengHangGuoLuChuangKouLei::SaveOrLoadState(int32_t save, int32_t noFileWrite) {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    config.currentSection = kFilterSection;
    config.saveMode = save;
    config.SaveOrLoadCodeEditBox(keywordListBox, u"过滤文本", true);
    config.SaveOrLoadCodeEditBox(newListBox, u"替换文本", true);
    if (save == 0)
        LoadSavedSource(config);
    else if (!sourceLoading_)  // a text still loading is in its side file as it was
        config.SaveOrLoadCodeEditBox(sourceBox, kFilterSourceKey, true);
    if (save == 1) {
        config.WriteInt(u"过滤模式", FilterMode());
        if (noFileWrite == 0) static_cast<void>(config.SaveToFile());
    } else {
        // A stored mode outside the three keeps the current one.
        const int32_t mode = config.ReadInt(u"过滤模式", FilterMode());
        // The new list box is not updated here; OnCreated does that after the load.
        if (mode >= 0 && mode <= 2) modeGroup.SelectIndex(mode);
    }
}

// Chooses between loading now and loading later. A side file of exactly 1048576 bytes still loads
// at once, one byte more defers it. A missing file, an empty path or a box without a window also
// takes the immediate way.
void rg_ZhengHangGuoLuChuangKouLei::LoadSavedSource(rg_VarnixMFCZuJianPeiZhiLei& config) {
    const Text key = config.ResolveKey(&sourceBox, kCodeEditPrefix, kFilterSourceKey, sourceBox.Name);
    struct stat st {};
    const Text path = config.LongTextPath(key);
    const bool large = !path.empty() && ::stat(PathToNative(path).c_str(), &st) == 0 &&
                       int64_t(st.st_size) > kFilterSourceLoadedAtOnce;
    if (!large || !sourceBox.HasWindow()) {
        config.SaveOrLoadCodeEditBox(sourceBox, kFilterSourceKey, true);
        return;
    }
    // Keys typed meanwhile wait in the box and land where they would in the whole text.
    sourceLoading_ = true;
    // Input is held before the timer is set, so keys typed before the fill starts are kept as
    // well.
    sourceBox.CodeEditHoldInput(FilterSourceLoadingNote(0), true);
    // The number is raised now, as the lambda is made, not when the timer fires. The box's window
    // is the timer's context, so Qt drops the call if that window is destroyed first.
    QTimer::singleShot(0, sourceBox.Window(), [this, load = ++sourceLoads_] {
        if (load == sourceLoads_) FillSavedSource();
    });
}

void rg_ZhengHangGuoLuChuangKouLei::FillSavedSource() {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    // The section is borrowed only to resolve the key and start the read. It is put back before
    // messages are pumped, since handlers run by the pump may use the same configuration object.
    const Text section = std::exchange(config.currentSection, Text(kFilterSection));
    const Text key = config.ResolveKey(&sourceBox, kCodeEditPrefix, kFilterSourceKey, sourceBox.Name);
    rg_VarnixPeiZhiLei::LongTextRead pending = config.StartLongTextRead(key);
    config.currentSection = section;
    // Taken before the first pump, so that a close or a new load during the read shows as a
    // difference.
    const uint64_t load = sourceLoads_;
    // Read, decoded and hashed on a worker (seconds for hundreds of megabytes) while the window
    // answers.
    rg_VarnixPeiZhiLei::ReadLongTextFileWhilePumping(pending);
    const Text text = ControlStateConfiguration().TakeLongTextRead(std::move(pending), sourceBox.CodeEditGetText());
    // The pumped messages may have closed the window or made it again; the text read is then
    // dropped.
    if (load != sourceLoads_ || !sourceBox.HasWindow()) return;
    SayTextsSetAside(kFilterSection);
    bool whole = true;
    // On a refusal whole stays true, so the loading state ends and the held input is released
    // below.
    if (sourceBox.LengthPastLimits(text, 0, sourceBox.SendScintilla(QsciScintillaBase::SCI_GETLENGTH))) {
        sourceBox.CodeEditSetText(text);  // refused: the box keeps its text and says why
    } else {
        // The callback pumps first and checks afterwards, because the pump itself can close the
        // window. Returning false ends the fill early, and the count returned then falls short of
        // the text's size. The note shows whole percents: 50 million of 200 million units gives
        // 25.
        whole = sourceBox.CodeEditSetTextInSlices(text, [this, load, size = text.size()](size_t done) {
            sourceBox.CodeEditSetBusyNote(FilterSourceLoadingNote(done * 100 / size));
            ProcessPendingMessages();
            return load == sourceLoads_ && sourceBox.HasWindow() && !ClosePending();
        }) == text.size();
    }
    // A window closed (or made again) meanwhile: what it shows no longer matters.
    if (load != sourceLoads_ || !sourceBox.HasWindow()) return;
    // A fill cut short by a pending close leaves the flag set, so SaveOrLoadState skips the box
    // and the partial text does not replace the complete one in the side file.
    sourceLoading_ = !whole;
    if (!whole) return;
    sourceBox.CodeEditReleaseInput();
}

// Reads the mode from modeGroup, so it has to be called after each change of the selection.
void rg_ZhengHangGuoLuChuangKouLei::UpdateNewListCaption() {
    const bool enabled = FilterMode() == kLineFilterReplace;
    newListBox.ControlSetEnabled(enabled);
    newListLabel.SetCaption(enabled ? u"新列表" : u"新列表（无需设置）");
}

int rg_ZhengHangGuoLuChuangKouLei::OnModeBoxClicked(rg_VarnixAnNiu1& sender) {
    if (&sender != &deleteModeBox && &sender != &replaceModeBox && &sender != &extractModeBox) return 0;
    // The selection comes first, as the caption update reads it. The focus comes last, because the
    // new list box cannot take it while disabled.
    modeGroup.SelectButton(&sender);
    UpdateNewListCaption();
    if (&sender == &replaceModeBox && newListBox.HasWindow()) newListBox.ControlSetFocus();
    return 0;
}

// Serves all seven push buttons and tells them apart by address; an unknown sender does nothing.
int rg_ZhengHangGuoLuChuangKouLei::OnButtonClick(rg_VarnixAnNiu1& sender) {
    if (&sender == &startButton) {
        // Returns only when the run is over. Messages are pumped meanwhile, so this handler can be
        // entered again during a run.
        RunFilter();
    } else if (&sender == &copyResultButton) {
        ToolSetClipboardText(resultBox.CodeEditGetText());
    } else if (&sender == &pasteSourceButton) {
        sourceBox.PasteFromClipboard(true, sender.Window());
    } else if (&sender == &pasteNewListButton) {
        newListBox.PasteFromClipboard(true, sender.Window());
    } else if (&sender == &pasteKeywordsButton) {
        keywordListBox.PasteFromClipboard(true, sender.Window());
    } else if (&sender == &clearKeywordsButton) {
        keywordListBox.CodeEditSetText(Text());
    } else if (&sender == &clearNewListButton) {
        newListBox.CodeEditSetText(Text());
    }
    return 0;
}

void rg_ZhengHangGuoLuChuangKouLei::RunFilter() {
    // Turns away a second click that arrives through the message pump while a run is still going.
    if (startButton.GetCaption() != kFilterStartCaption || RunRefused(startButton)) return;
    // Checked before BeginRun, so this early return has no run to end.
    if (sourceLoading_) {
        ShowNotice(u"上次的原文还在载入，载入完成后再开始过滤。", startButton.Window());
        return;
    }
    BeginRun();
    startButton.SetCaption(kFilterBusyCaption);
    rg_VarnixShiJianCeLiangLei clock;
    // Mode and texts are read on this thread before the worker starts, so edits made while it runs
    // do not affect it.
    const int32_t mode = FilterMode();
    Text source = sourceBox.CodeEditGetText();  // moved into the filter, which keeps the lines in its buffer
    const Text keywords = keywordListBox.CodeEditGetText();
    // Outside replace mode the box is disabled but may still hold text, which is left out here.
    const Text newList = mode == kLineFilterReplace ? newListBox.CodeEditGetText() : Text();
    Text result;
    // Atomic because this thread sets it while the worker reads it.
    std::atomic<bool> stop{false};
    if (CanPumpMessages()) {
        // The filter works on a worker while this thread keeps the window responsive; a stop asked
        // for meanwhile (the window or the program closing) is passed on, and the worker soon ends.
        stopRequest = 0;
        // The lambda captures locals by reference, so this function must not leave the block
        // before the worker ends; the loop and get() see to that.
        std::future<Text> job = std::async(std::launch::async, [&] {
            return FilterLinesByKeywords(std::move(source), keywords, newList, mode, &stop);
        });
        // A wait of zero only asks whether the job is done; the actual waiting happens in the
        // pump, which keeps the window answering.
        while (job.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            if (stopRequest) stop = true;
            WaitWithMessagePump(20);
        }
        result = job.get();
    } else {
        // Without a pump no stop request can be passed on, so stop remains false and the result is
        // always shown or refused below.
        result = FilterLinesByKeywords(std::move(source), keywords, newList, mode);
    }
    // A stopped run leaves the result box as it was, and its result is discarded.
    if (stop) {
        ControlSetText(u"过滤已停止。");
    } else if (!resultBox.CodeEditSetText(result)) {
        // More than a box holds: the result box shows nothing rather than the last result.
        resultBox.CodeEditSetText(Text());
        // The size is given in UTF-8 bytes, the unit of the box's limit. A common Chinese
        // character is one UTF-16 unit but three such bytes, so a count of units would look too
        // small.
        ControlSetText(u"过滤完成，但结果太长（UTF-8 编码 " + IntToText(int64_t(Utf8Length(result))) +
                       u" 字节），结果框最多容纳 " + IntToText(CodeEditBox::MostBytes()) + u" 字节，未显示。");
    } else {
        ControlSetText(u"过滤完成。" + clock.Lap(Text()));
    }
    // Reached on all three outcomes; without the idle caption the check at the top would refuse
    // every later run.
    startButton.SetCaption(kFilterStartCaption);
    EndRun();
}
