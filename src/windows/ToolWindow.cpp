#include "windows/ToolWindow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "base/core/MessageBox.h"
#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/TogetherSave.h"
#include "base/ui/BitmapEffects.h"
#include "base/ui/Dpi.h"
#include "base/ui/ModalServices.h"
#include "base/ui/Pictures.h"
#include "base/ui/ScreenPlacement.h"
#include "engine/Startup.h"
#include "text/ArticleLimit.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

namespace {
// The tool windows that exist, so that a new window opens beside those already open.
std::vector<ToolWindow*>& ToolWindowsAlive() {
    static std::vector<ToolWindow*> windows;
    return windows;
}

// Escape pressed anywhere in a tool window closes it, as its close button does. The edit boxes
// would take the key for themselves, so it is looked at before it reaches them.
class ToolWindowEscape : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        for (ToolWindow* w : ToolWindowsAlive())
            if (w->HasWindow() && w->Window() == widget->window()) return w->CloseOnEscape();
        return false;
    }
};
}  // namespace

ToolWindow::ToolWindow() {
    FormSetBorderStyle(kBorderFixedDialog);
    ToolWindowsAlive().push_back(this);
}

ToolWindow::~ToolWindow() {
    eventTarget_.Detach();
    auto& alive = ToolWindowsAlive();
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

QPoint ToolWindow::OpeningPlace() const {
    // Centred on the main window's screen (the primary screen without one), each window already open
    // moving the new one a step down and to the right, so that none hides another completely.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (rg_ZhuChuangKouLei* main = MainWindowPointer(); main && main->Window() && main->Window()->screen())
        screen = main->Window()->screen();
    const QRect area = screen ? AvailableArea(screen) : QRect(0, 0, DesignWidth(), DesignHeight());
    int32_t open = 0;
    for (const ToolWindow* w : ToolWindowsAlive())
        if (w != this && w->HasWindow()) ++open;
    const int32_t step = ScaleDesignValue(32);
    const int32_t x = area.x() + std::max(0, (area.width() - DesignWidth()) / 2) + open * step;
    const int32_t y = area.y() + std::max(0, (area.height() - DesignHeight()) / 2) + open * step;
    // Within the area as far as the window's size lets it.
    return {std::max(area.x(), std::min(x, area.x() + area.width() - DesignWidth())),
            std::max(area.y(), std::min(y, area.y() + area.height() - DesignHeight()))};
}

void ToolWindow::OnWindowCreated() {
    static QPointer<ToolWindowEscape> escape;
    if (!escape && qApp) {
        escape = new ToolWindowEscape(qApp);
        qApp->installEventFilter(escape);
    }
    QScrollArea* scroller = nullptr;
    content_ = MakeDesignScroller(Window(), QSize(DesignWidth(), DesignHeight()), scroller);
    scroller_ = scroller;
    activated_ = false;
    Form::OnWindowCreated();
}

QWidget* ToolWindow::ChildArea() {
    return content_ ? content_.data() : Window();
}

QWidget* ToolWindow::ContentArea() const {
    return content_;
}

QScrollArea* ToolWindow::Scroller() const {
    return scroller_;
}

bool ToolWindow::HandleWindowEvent(QEvent* event) {
    if (event->type() == QEvent::Resize)
        LayOutDesignScroller(Window(), scroller_, content_, QSize(DesignWidth(), DesignHeight()));
    // Once the window manager has framed the window, the frame counts too: the whole window within
    // the screen's free area.
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        KeepInsideScreen(Window());
    }
    return Form::HandleWindowEvent(event);
}

int32_t ToolWindow::DesignWidth() const {
    return ScaleDesignValue(kDesignWidth);
}

int32_t ToolWindow::DesignHeight() const {
    return ScaleDesignValue(kDesignHeight);
}

void ToolWindow::OpenOrRaise() {
    if (HasWindow()) {
        BringWindowToFront(Window());
        return;
    }
    // A window opens with the title it was made with, not the last run's status.
    if (openingTitle_.empty())
        openingTitle_ = ControlGetText();
    else
        ControlSetText(openingTitle_);
    const QPoint place = OpeningPlace();
    if (!FormCreate(nullptr, place.x(), place.y(), DesignWidth(), DesignHeight())) return;
    FormShow();
}

void ToolWindow::CloseWindow() {
    if (!HasWindow()) return;
    FormClose();
}

bool ToolWindow::CloseOnEscape() {
    // While one of its boxes is still taking in a paste, Escape is that box's: the window stays.
    for (CodeEditBox* box : CodeEditBox::BoxesIn(Window()))
        if (box->CodeEditHasWorkPending()) return false;
    // After the key's handling has returned, so that no widget on its way finds its window gone.
    if (QWidget* w = Window()) QTimer::singleShot(0, w, [this] { CloseWindow(); });
    return true;
}

bool ToolWindow::RunRefused(Control& button) {
    if (!NestedLoopsRefused()) return false;
    SayRefusedDuringBatch(button.Window());
    return true;
}

void ToolWindow::BeginRun() {
    ++runDepth_;
}

void ToolWindow::EndRun() {
    if (runDepth_ > 0) --runDepth_;
    CloseOnceIdle();
    if (runEnded) runEnded();
}

void ToolWindow::BindCloseRequest() {
    CloseRequest.Bind(eventTarget_, [this](Form&) {
        // A paste going into one of the window's boxes ends first, as a run does (one still reading
        // the clipboard gives up): its box is saved whole, not halfway.
        bool boxWorks = false;
        for (CodeEditBox* box : CodeEditBox::BoxesIn(Window())) {
            if (!box->CodeEditHasWorkPending()) continue;
            boxWorks = true;
            box->CodeEditStopWork();
            box->CodeEditWhenIdle([this] { CloseOnceIdle(); });
        }
        if (runDepth_ == 0 && !boxWorks) return SaveStateOnClose() ? 0 : 1;
        stopRequest = 1;
        closeWhenStopped_ = true;
        return 1;
    });
}

bool ToolWindow::SaveStateOnClose() {
    rg_ZhuChuangKouLei* main = MainWindowPointer();
    // A message handled while the settings are being saved: the close comes once that save is done.
    if (main && main->SavingSettings()) {
        if (QWidget* w = Window()) QTimer::singleShot(100, w, [this] { CloseWindow(); });
        return false;
    }
    for (;;) {
        const FileResult saved = main ? main->SaveSettingsWithToolWindow(*this) : SaveStateWithSettingsFile();
        // A session whose settings are never saved has said so at start-up.
        if (saved || SettingsSaveRefused()) return true;
        const int32_t answer = ShowMessageBox(
            SettingsSaveFailureText(saved) +
                u"\r\n\r\n【是】再保存一次\r\n【否】不保存，关闭窗口（这个窗口中上次保存之后的改动将会丢失）\r\n"
                u"【取消】不关闭窗口",
            MB_YESNOCANCEL | MB_ICONWARNING, u"信息:", Window());
        if (answer == IDNO) return true;
        if (answer != IDYES) return false;
    }
}

FileResult ToolWindow::SaveStateWithSettingsFile() {
    rg_VarnixMFCZuJianPeiZhiLei& config = ControlStateConfiguration();
    SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
    config.saveBatch = &files;
    SaveOrLoadState(1, 1);
    config.saveBatch = nullptr;
    FileResult saved = config.TakeWriteFailure();
    Text path;
    if (saved) saved = config.SaveToFile(path, files);
    if (saved) saved = files.Commit();
    if (!saved) config.ForgetStagedSideFiles();
    return saved;
}

void ToolWindow::SayTextsSetAside(const Text& section) {
    QWidget* w = Window();
    if (!w) return;  // said by the window that shows them
    const Text lines = ControlStateConfiguration().TakeSectionMismatchText(section);
    if (lines.empty()) return;
    // Once the window shows, so that the message stands beside what it speaks of.
    const Text text = u"这个窗口的以下内容没有载入（相应的框中是默认内容），因为它们的文件与设置文件中的记录不符：\r\n" +
                      lines + u"\r\n\r\n改名的文件原样留在 ini 文件夹中。";
    QTimer::singleShot(0, w, [this, text] { ShowMessageBox(text, MB_OK | MB_ICONWARNING, u"信息:", Window()); });
}

void ToolWindow::CloseOnceIdle() {
    if (!closeWhenStopped_ || runDepth_ > 0) return;
    closeWhenStopped_ = false;
    // After the handler on the stack has returned, so that no caller finds its window gone.
    if (QWidget* w = Window()) QTimer::singleShot(0, w, [this] { FormClose(); });
}

// ---- helpers ------------------------------------------------------------------------------------------

void LimitToArticleLength(CodeEditBox& box, const EventTargetRef& receiver) {
    box.CodeEditSetLengthLimit(ArticleUnitLimit());
    box.TextRefused.Bind(receiver, [](CodeEditBox&, int64_t units, int64_t bytes) {
        ShowMessageBox(TextTooLongMessage(units, bytes, u"文本框"), MB_OK | MB_ICONWARNING, u"信息:");
        return 0;
    });
}

Text TextTooLongMessage(int64_t units, int64_t bytes, const Text& box) {
    const Text why = units > int64_t(ArticleUnitLimit())
                         ? ArticleTooLongText(u"文本", uint64_t(units))
                         : u"文本太长（UTF-8 编码 " + IntToText(bytes) + u" 字节），" + box + u"最多容纳 " +
                               IntToText(CodeEditBox::MostBytes()) + u" 字节";
    return why + u"，未放入" + box + u"。";
}

Text MegabytesText(uint64_t bytes) {
    return IntToText(int64_t((bytes + (1u << 20) - 1) >> 20));
}

void ToolSetClipboardText(const Text& text) {
    const auto hooks = CurrentPlatformHooks();
    if (hooks->setClipboardText) hooks->setClipboardText(text);
}

void SetUpToolButton(rg_VarnixAnNiu1& button, const Text& caption, int32_t theme, int32_t resource,
                     const Text& fontText) {
    button.SetCaption(caption);
    if (theme >= 0) button.DeriveStateColours(theme);
    if (!fontText.empty()) button.SetFontText(fontText);
    if (resource > 0) button.SourceNormal = LoadResourceData(resource);
}

void RenderToolButtonIcon(rg_VarnixAnNiu1& button) {
    if (button.SourceNormal.empty()) return;
    button.SetImageFromData(button.SourceNormal, button.PictureNormal, false);
    button.PictureDisabled = GreyedBitmap(button.PictureNormal);
}

void SetUpToolLabel(rg_VarnixBiaoQian13& label, const Text& caption, int32_t textColour, const Text& fontText) {
    label.SetCaption(caption);
    label.SetFontText(fontText);
    label.TextColour = textColour;
    label.LineMode = -1;
}

void FlashCopied(rg_VarnixAnNiu1& button, const Text& caption) {
    button.SetCaption(u"OK");
    WaitWithMessagePump(nullptr, 500);
    button.SetCaption(caption);
}
