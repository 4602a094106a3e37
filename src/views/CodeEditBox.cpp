#include "views/CodeEditBox.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/core/Charset.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/Dpi.h"
#include "base/core/LargeBuffer.h"
#include "base/core/MessagePump.h"
#include "base/ui/Fonts.h"
#include "base/ui/ModalServices.h"
#include "base/ui/PasteText.h"
#include "base/ui/QtText.h"
#include "text/ArticleLimit.h"
#include "text/TextHelpers.h"

// The editor widget: reports right clicks and file drops to its control.
class CodeEditWidget : public QsciScintillaBase {
  public:
    CodeEditWidget(QWidget* parent, CodeEditBox* owner) : QsciScintillaBase(parent), owner_(owner) {}
    // Whatever the box held for this editor goes with it.
    ~CodeEditWidget() override {
        if (owner_) owner_->ForgetHeldInput();
    }
    CodeEditBox* owner_;

    // Carries out a held event as if it came now (the box is no longer busy then).
    void Replay(const std::shared_ptr<QEvent>& event) { QCoreApplication::sendEvent(this, event.get()); }

  protected:
    // Pasting goes through the box, so that an overlong pasted line shows only its start as a set
    // text does, before the editor lays the line out to show the caret after it. While the box is
    // busy, keys wait until it is done.
    void keyPressEvent(QKeyEvent* e) override {
        if (HoldEvent(e)) return;
        if (owner_ && e->matches(QKeySequence::Paste)) {
            owner_->CodeEditCommand(4);
            e->accept();
            return;
        }
        QsciScintillaBase::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override {
        if (HoldEvent(e)) return;
        QsciScintillaBase::inputMethodEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (IgnoredWhileBusy(e)) {
            // A busy box takes the focus, so that the keys that follow wait in it.
            setFocus(Qt::MouseFocusReason);
            return;
        }
        QClipboard* clipboard = QApplication::clipboard();
        if (owner_ && e->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
            if (!owner_->CodeEditIsReadOnly()) {
                const intptr_t at = owner_->SendScintilla(SCI_POSITIONFROMPOINT, uintptr_t(e->position().x()),
                                                          intptr_t(e->position().y()));
                owner_->PasteFromClipboard(false, nullptr, true, at);
            }
            e->accept();
            return;
        }
        QsciScintillaBase::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!IgnoredWhileBusy(e)) QsciScintillaBase::mouseDoubleClickEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (owner_ && owner_->ContextMenuRequested.Fire(*owner_, e->pos().x(), e->pos().y()) != 0) {
            e->accept();
            return;
        }
        QsciScintillaBase::contextMenuEvent(e);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Nothing is dropped into a busy box.
        if (owner_ && owner_->CodeEditHoldsInput()) {
            e->ignore();
            return;
        }
        if (TakesFiles(e->mimeData())) {
            e->acceptProposedAction();
            return;
        }
        QsciScintillaBase::dragEnterEvent(e);
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (TakesFiles(e->mimeData())) {
            e->acceptProposedAction();
            return;
        }
        QsciScintillaBase::dragMoveEvent(e);
    }
    void dropEvent(QDropEvent* e) override {
        if (!TakesFiles(e->mimeData())) {
            // Dropped text is refused as a paste is when the box would grow past its limits; the
            // refusal is told once the drop has ended.
            if (owner_ && e->mimeData() && e->mimeData()->hasText()) {
                const Text text = owner_->WithBoxLineBreaks(TextFromQString(e->mimeData()->text()));
                if (const CodeEditBox::Length past = owner_->LengthPastLimits(text, 0, 0)) {
                    QDragLeaveEvent leave;
                    QsciScintillaBase::dragLeaveEvent(&leave);
                    e->ignore();
                    owner_->ReportRefusalLater(past);
                    return;
                }
            }
            QsciScintillaBase::dropEvent(e);
            return;
        }
        TextArray paths;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) paths.push_back(TextFromQString(url.toLocalFile()));
        e->acceptProposedAction();
        if (owner_ && !paths.empty()) owner_->FilesDropped.Fire(*owner_, paths);
    }

    // A copied or dragged selection carries the rests kept aside within it.
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override {
        if (owner_ && !rectangular && !owner_->rests_.empty() && owner_->SendScintilla(SCI_GETSELECTIONS) == 1) {
            const intptr_t from = owner_->SendScintilla(SCI_GETSELECTIONSTART);
            const intptr_t to = owner_->SendScintilla(SCI_GETSELECTIONEND);
            if (owner_->RestsExtraIn(from, to).bytes > 0) {
                const std::string whole = owner_->TextBytesIn(from, to);
                return QsciScintillaBase::toMimeData(QByteArray(whole.data(), qsizetype(whole.size())), false);
            }
        }
        return QsciScintillaBase::toMimeData(text, rectangular);
    }

    void resizeEvent(QResizeEvent* e) override {
        QsciScintillaBase::resizeEvent(e);
        if (owner_) owner_->ShowBusyNote();
    }

  private:
    // Keeps the event for later while the box is busy; true when kept.
    bool HoldEvent(QEvent* e) {
        if (!owner_ || !owner_->CodeEditHoldsInput()) return false;
        std::shared_ptr<QEvent> copy(e->clone());
        owner_->Hold([w = QPointer<CodeEditWidget>(this), copy] {
            if (w) w->Replay(copy);
        });
        e->accept();
        return true;
    }
    // While a saved text loads (it only grows at its end), a left click places the caret as usual,
    // until a key waits: the click would otherwise come before that key.
    bool ClickPlacesCaret(const QMouseEvent* e) const {
        return owner_->clicksPlaceCaret_ && owner_->held_.empty() &&
               (e->buttons() | e->button()) == Qt::LeftButton;
    }
    // A mouse event the busy box takes no action on (accepted, so that it goes no further).
    bool IgnoredWhileBusy(QMouseEvent* e) {
        if (!owner_ || !owner_->CodeEditHoldsInput() || ClickPlacesCaret(e)) return false;
        e->accept();
        return true;
    }
    bool TakesFiles(const QMimeData* data) const {
        if (!owner_ || !owner_->acceptFiles_ || !data || !data->hasUrls()) return false;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) return true;
        return false;
    }
};

// ---- reports for assistive tools -----------------------------------------------------------------

// The editor library reports every insertion and deletion, and every update of the view, to
// assistive tools with the character offset of the change or of the caret, counted from the start of
// the text each time: over a second per report in a text of 100 MB, so a key typed at its end held
// the window for seconds. Nobody reads these reports unless an assistive tool listens. Until one
// does, the editor reports no insertion or deletion (the box's own checks take the reports made
// before a change, which count nothing), and the editor's accessible object is a plain one that the
// library does not update.
namespace {

bool assistiveToolListening = false;

QAccessibleInterface* PlainEditorAccessible(const QString&, QObject* object) {
    if (assistiveToolListening || !dynamic_cast<CodeEditWidget*>(object)) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// Follows whether an assistive tool listens, and sets every editor's reports to match.
class AssistiveToolObserver : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override {
        if (active == assistiveToolListening) return;
        assistiveToolListening = active;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* editor = dynamic_cast<CodeEditWidget*>(w);
            if (!editor) continue;
            if (editor->owner_) editor->owner_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                                                              uintptr_t(CodeEditBox::ChangeReportMask()));
            // The accessible object made for the other state goes; the next one asked for fits.
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(editor))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
};

// Once, after the editor library has installed its own factory (it does so as its first editor is
// made): a factory installed later is asked first.
void FollowAssistiveTools() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    assistiveToolListening = QAccessible::isActive();
    QAccessible::installFactory(PlainEditorAccessible);
    static AssistiveToolObserver observer;
    QAccessible::installActivationObserver(&observer);
}

}  // namespace

// ---- CodeEditBox ----------------------------------------------------------------------------------

intptr_t CodeEditBox::ChangeReportMask() {
    using S = QsciScintillaBase;
    // The insertion check comes before every insertion the editor makes of its own (typed, dropped,
    // an input method's): a text that would pass the box's limits is refused there.
    return assistiveToolListening ? intptr_t(S::SC_MODEVENTMASKALL)
                                  : intptr_t(S::SC_MOD_INSERTCHECK | S::SC_MOD_BEFOREINSERT | S::SC_MOD_BEFOREDELETE |
                                             S::SC_MOD_CONTAINER);
}

namespace {
int64_t g_codeEditMostBytes = CodeEditBox::kMostBytes;
}

void CodeEditBox::SetMostBytesForTests(int64_t bytes) {
    g_codeEditMostBytes = bytes > 0 ? std::min(bytes, kMostBytes) : kMostBytes;
}

int64_t CodeEditBox::MostBytes() {
    return g_codeEditMostBytes;
}

CodeEditBox::~CodeEditBox() {
    if (auto* w = dynamic_cast<CodeEditWidget*>(Window()); w && w->owner_ == this) w->owner_ = nullptr;
}

QWidget* CodeEditBox::MakeWindow(QWidget* parent) {
    auto* editor = new CodeEditWidget(parent, this);
    FollowAssistiveTools();
    return editor;
}

QsciScintillaBase* CodeEditBox::Editor() const {
    return qobject_cast<QsciScintillaBase*>(Window());
}

void CodeEditBox::OnWindowCreated() {
    QsciScintillaBase* e = Editor();
    if (!e) return;
    // The program's texts use CR LF; pasted and dropped text is converted to it.
    e->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    e->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_CRLF);
    e->SendScintilla(QsciScintillaBase::SCI_SETPASTECONVERTENDINGS, 1UL);
    SendScintillaText(QsciScintillaBase::SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>("\xFF"), "…");
    // A mark in a document without styles is drawn grey by an indicator (the editor's, not the document's).
    e->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, static_cast<unsigned long>(kMarkIndicator),
                     long(QsciScintillaBase::INDIC_TEXTFORE));
    e->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, static_cast<unsigned long>(kMarkIndicator), 0x808080L);
    ForgetRests();
    collectingHidden_ = false;
    SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    wrapSuspended_ = false;
    ApplyWrapFor(0, true);
    e->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, readOnly_ ? 1UL : 0UL);
    e->setAcceptDrops(true);
    e->viewport()->setAcceptDrops(true);
    QObject::connect(e, &QsciScintillaBase::SCN_UPDATEUI, e, [e](int updated) {
        if (auto* w = static_cast<CodeEditWidget*>(e); w->owner_) w->owner_->UpdateUI.Fire(*w->owner_, updated);
    });
    // Text that comes in another way (a dropped text, an input method) is looked at once the
    // editor has taken it.
    QObject::connect(e, &QsciScintillaBase::SCN_MODIFIED, e,
                     [e](int position, int type, const char*, int length, int, int, int, int, int token, int) {
                         auto* w = static_cast<CodeEditWidget*>(e);
                         CodeEditBox* owner = w->owner_;
                         if (!owner) return;
                         using S = QsciScintillaBase;
                         if (type & S::SC_MOD_CONTAINER) {
                             if (type & (S::SC_PERFORMED_UNDO | S::SC_PERFORMED_REDO))
                                 owner->OnSlicedEditMark(token, (type & S::SC_PERFORMED_UNDO) != 0);
                             return;
                         }
                         // A change can cut the history that leads to a large paste's mark.
                         if (!owner->slicedEdits_.empty() && !owner->reachCheckPosted_ && !owner->replaying_) {
                             owner->reachCheckPosted_ = true;
                             QTimer::singleShot(0, e, [owner, w] {
                                 if (w->owner_ == owner) owner->ForgetUnreachableEdits();
                             });
                         }
                         if (type & S::SC_MOD_INSERTCHECK) {
                             // An int length below 0 is an insertion of 2 GiB or more.
                             const int64_t bytes = length < 0 ? int64_t(uint32_t(length)) : int64_t(length);
                             if (owner->ownInsertion_) return;
                             if (const CodeEditBox::Length past = owner->InsertionPastLimits(bytes)) {
                                 owner->SendScintillaText(S::SCI_CHANGEINSERTION, 0, "");
                                 owner->ReportRefusalLater(past);
                             }
                             return;
                         }
                         // Only the reports made before a change are looked at: the others are
                         // not made while no assistive tool listens (ChangeReportMask).
                         // A text about to pass the wrap limit (typed, dropped, undone) is unwrapped
                         // before the editor takes it; one back under it is wrapped again once the
                         // change is done.
                         // The box's own changes in slices set the wrap themselves (see WrapHold).
                         if ((type & S::SC_MOD_BEFOREINSERT) && !owner->wrapHeld_)
                             owner->ApplyWrapFor(owner->SendScintilla(S::SCI_GETLENGTH) + length);
                         if ((type & S::SC_MOD_BEFOREDELETE) && owner->wrapSuspended_ && !owner->wrapCheckPosted_ &&
                             !owner->wrapHeld_) {
                             owner->wrapCheckPosted_ = true;
                             QTimer::singleShot(0, e, [owner, w] {
                                 if (w->owner_ != owner) return;
                                 owner->wrapCheckPosted_ = false;
                                 if (!owner->wrapHeld_) owner->ApplyWrapFor(owner->SendScintilla(S::SCI_GETLENGTH));
                             });
                         }
                         if (type & S::SC_MOD_BEFOREINSERT) {
                             owner->NoteRestsBeforeInsert(position, length, type);
                             owner->NoteInsertion(position, length);
                         }
                         if (type & S::SC_MOD_BEFOREDELETE) owner->NoteRestsBeforeDelete(position, length, type);
                     });
    EditorCreated.Fire(*this);
}

void CodeEditBox::OnFontApplied(const QFont& font, int32_t) {
    QsciScintillaBase* e = Editor();
    if (!e) return;
    const QByteArray face = font.family().toUtf8();
    // Font texts give pixel heights; the editor takes points (rounded back).
    const int dpi = std::max(1, FontLogPixelsY());
    const int points = font.pointSize() > 0 ? font.pointSize() : std::max(1, (font.pixelSize() * 72 + dpi / 2) / dpi);
    for (unsigned long style : {static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT), 0UL}) {
        e->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, style, face.constData());
        e->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, style, long(points));
        e->SendScintilla(QsciScintillaBase::SCI_STYLESETBOLD, style, long(font.bold()));
        e->SendScintilla(QsciScintillaBase::SCI_STYLESETITALIC, style, long(font.italic()));
    }
}

intptr_t CodeEditBox::SendScintilla(unsigned int message, uintptr_t wParam, intptr_t lParam) const {
    QsciScintillaBase* e = Editor();
    return e ? e->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam)) : 0;
}

intptr_t CodeEditBox::SendScintillaText(unsigned int message, uintptr_t wParam, const char* text) const {
    QsciScintillaBase* e = Editor();
    return e ? e->SendScintilla(message, static_cast<unsigned long>(wParam), text) : 0;
}

bool CodeEditBox::CodeEditSetText(const Text& text) {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (!e) return false;
    if (const Length past = LengthPastLimits(text, 0, SendScintilla(S::SCI_GETLENGTH))) {
        TextRefused.Fire(*this, past.units, past.bytes);
        return false;
    }
    ++textSets_;
    Utf8Text utf8 = ToUtf8(text);
    // Overlong lines keep their rest aside: the editor lays out and draws only what it shows (a
    // document without styles could not hide the rest either).
    RestSplitter aside;
    aside.Split(utf8);
    aside.Finish();
    // The editor widget turns the text of every insertion and deletion it reports into a QString for
    // assistive tools: for a whole new text that is two conversions of megabytes nobody reads unless
    // such a tool listens. Without one, the replacement goes unreported (the update report that the
    // box's events come from is separate and still arrives).
    const bool quiet = !assistiveToolListening;
    if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    // One undo step, as a set-text message makes it; the text goes in with its length, so a NUL
    // character in it does not cut it short.
    SendScintilla(S::SCI_BEGINUNDOACTION);
    // Unreported, the deletion's rests are kept for its undo here.
    if (quiet) NoteRestsBeforeDelete(0, SendScintilla(S::SCI_GETLENGTH), S::SC_PERFORMED_USER);
    SendScintilla(S::SCI_DELETERANGE, 0, SendScintilla(S::SCI_GETLENGTH));
    SendScintilla(S::SCI_SETEMPTYSELECTION, 0);
    // Notes are cleared line by line: on the emptied box that is one line, not every line of a text.
    SendScintilla(S::SCI_ANNOTATIONCLEARALL);
    RestoreCaretBlink();
    ApplyWrapFor(intptr_t(utf8.size()));
    ownInsertion_ = true;
    e->SendScintilla(S::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
    ownInsertion_ = false;
    SendScintilla(S::SCI_ENDUNDOACTION);
    rests_ = std::move(aside.rests);  // the deletion took the old ones
    if (int64_t(utf8.size()) > kShownLineBytes) ShowOverlongLinesInPart(utf8, 0);
    if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    pendingFrom_ = pendingTo_ = -1;
    return true;
}

bool CodeEditBox::CodeEditTakeText(Text&& text) {
    using S = QsciScintillaBase;
    const Text taken = std::move(text);  // goes when this returns
    if (taken.size() <= kBuiltAsideUnits || !Editor()) return CodeEditSetText(taken);
    if (const Length past = LengthPastLimits(taken, 0, SendScintilla(S::SCI_GETLENGTH))) {
        TextRefused.Fire(*this, past.units, past.bytes);
        return false;
    }
    ++textSets_;
    CodeEditSetTextInSlices(taken, nullptr);
    return true;
}

namespace {

// Whether a line of the text takes more than `bytes` bytes in UTF-8.
bool HasLineLongerThan(TextView text, int64_t bytes) {
    int64_t line = 0;
    for (const char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            line = 0;
            continue;
        }
        line += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
        if (line > bytes) return true;
    }
    return false;
}

// The UTF-8 bytes of `text` (utf8Length of them) that a document holds when its overlong lines keep
// their rest aside: at most a line's shown part, a character more and the mark (see RestSplitter).
size_t DocumentUtf8Length(TextView text, size_t utf8Length) {
    const size_t kept = size_t(CodeEditBox::kShownLineBytes) + 4;
    for (size_t start = 0; start < text.size();) {
        size_t end = TextFindEitherUnit(text, start, u'\r', u'\n');
        if (end == TextView::npos) end = text.size();
        // A line of fewer units than a third of the shown part is shown whole.
        if ((end - start) * 3 > kept) {
            const size_t line = Utf8Length(text.substr(start, end - start));
            if (line > kept) utf8Length -= line - kept;
        }
        start = end + 1;
    }
    return utf8Length;
}

// Where the slice of `text` that starts at `from` ends: after its last line break (CR LF kept
// together), else not inside a surrogate pair.
size_t SliceEnd(TextView text, size_t from) {
    size_t end = std::min(text.size(), from + CodeEditBox::kSliceUnits);
    if (end == text.size()) return end;
    size_t cut = end;
    while (cut > from && text[cut - 1] != u'\n' && text[cut - 1] != u'\r') --cut;
    if (cut > from) {
        end = cut;
        if (text[end - 1] == u'\r' && end < text.size() && text[end] == u'\n') ++end;
    } else if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) {
        --end;
    }
    return end;
}

}  // namespace

// The editor's loader (SCI_CREATELOADER): a document that no editor shows yet, which one thread at
// a time may fill, then shown by an editor (SCI_SETDOCPOINTER). Declared as the editor library
// declares it, name included (its header is not installed): the undefined-behaviour sanitizer
// checks each call against the document's real bases by name. Outside any unnamed namespace, or
// the compiler would take it that no class derives from it and call no function of it.
class ILoader {
  public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, ptrdiff_t length) = 0;  // 0: taken
    virtual void* ConvertToDocument() = 0;

  protected:
    ~ILoader() = default;
};

size_t CodeEditBox::CodeEditSetTextInSlices(TextView text,
                                            const std::function<bool(size_t handedOver)>& between) {
    using S = QsciScintillaBase;
    if (!Editor()) return 0;
    // A large text within the limits (three UTF-8 bytes at most per code unit) is built aside.
    if (text.size() > kBuiltAsideUnits && !assistiveToolListening && (unitLimit_ == 0 || text.size() <= unitLimit_) &&
        int64_t(3 * text.size()) <= MostBytes())
        if (const std::optional<size_t> done = SetTextBuiltAside(text, between)) return *done;
    const bool quiet = !assistiveToolListening;
    const bool wasReadOnly = SendScintilla(S::SCI_GETREADONLY) != 0;
    // Each message round sets the editor as the hand-over needs it, since `between` may run anything.
    auto enter = [&] {
        if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, 0);
        SendScintilla(S::SCI_SETREADONLY, 0);
        SendScintilla(S::SCI_SETUNDOCOLLECTION, 0);
    };
    auto leave = [&](bool done) {
        SendScintilla(S::SCI_SETUNDOCOLLECTION, 1);
        SendScintilla(S::SCI_SETREADONLY, done ? uintptr_t(wasReadOnly) : 1);
        if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    };
    enter();
    const size_t utf8Length = Utf8Length(text);
    const WrapHold wrapHold(*this, std::max(SendScintilla(S::SCI_GETLENGTH), intptr_t(utf8Length)));
    SendScintilla(S::SCI_CLEARALL);
    SendScintilla(S::SCI_ANNOTATIONCLEARALL);
    RestoreCaretBlink();
    SendScintilla(S::SCI_EMPTYUNDOBUFFER);
    slicedEdits_.clear();
    ForgetRests();
    // The room for the whole text at once: grown step by step, the editor's buffer would be copied
    // dozens of times, each copy holding the old and the new buffer.
    // Past the box's limits only the whole slices that fit go in.
    Length past;
    if ((unitLimit_ > 0 && text.size() > unitLimit_) || int64_t(utf8Length) > MostBytes())
        past = {int64_t(text.size()), int64_t(utf8Length)};
    // With room to type in: the first key after a hand-over would otherwise have the editor copy
    // the whole text (and its styles) into a larger buffer.
    // Overlong lines keep their rest aside: the editor holds only their start.
    const size_t held = DocumentUtf8Length(text, utf8Length);
    SendScintilla(S::SCI_ALLOCATE, std::min<size_t>(held, size_t(MostBytes())) + 1 + TypingRoom(held));
    Utf8Text utf8;
    size_t done = 0;
    int64_t handedBytes = 0;  // the text's UTF-8 bytes handed over, rests included
    // Overlong lines keep their rests aside as they come (see CodeEditSetText).
    RestSplitter aside;
    intptr_t lineStart = 0;  // the start of the first line not yet looked at for its length
    // The lines from lineStart up to `to` are looked at for overlong ones, each once.
    const auto lookAtLines = [&](intptr_t to) {
        if (to - lineStart > kShownLineBytes) {
            const char* p = static_cast<const char*>(Editor()->SendScintillaPtrResult(S::SCI_GETCHARACTERPOINTER));
            if (p)
                ShowOverlongLinesInPart(std::string_view(p + lineStart, size_t(to - lineStart)),
                                        SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(lineStart)), lineStart);
        }
        if (to > lineStart) lineStart = to;
    };
    bool ended = false;
    while (done < text.size() && !ended) {
        const size_t end = SliceEnd(text, done);
        utf8 = ToUtf8(text.substr(done, end - done));
        if (past && ((unitLimit_ > 0 && end > unitLimit_) || handedBytes + int64_t(utf8.size()) > MostBytes())) {
            lookAtLines(SendScintilla(S::SCI_GETLENGTH));  // what was handed over ends there
            break;
        }
        handedBytes += int64_t(utf8.size());
        aside.Split(utf8);
        for (Rest& r : aside.rests) rests_.push_back(std::move(r));
        aside.rests.clear();
        ownInsertion_ = true;
        Editor()->SendScintilla(S::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
        ownInsertion_ = false;
        done = end;
        // The lines complete so far are looked at for overlong ones, each once.
        const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
        const size_t lastBreak = utf8.find_last_of("\r\n");
        const intptr_t scanTo = done == text.size() ? length
                                : lastBreak == Utf8Text::npos
                                    ? lineStart
                                    : length - intptr_t(utf8.size()) + intptr_t(lastBreak) + 1;
        lookAtLines(scanTo);
        if (done < text.size() && between) {
            leave(false);
            ended = !between(done);
            if (!Editor()) return done;
            enter();
        }
    }
    // The last line's rest, its line looked at already.
    aside.Finish();
    for (Rest& r : aside.rests) {
        ShowRestMark(r.at);
        rests_.push_back(std::move(r));
    }
    leave(true);
    pendingFrom_ = pendingTo_ = -1;
    if (past) TextRefused.Fire(*this, past.units, past.bytes);
    return done;
}

std::optional<size_t> CodeEditBox::SetTextBuiltAside(TextView text, const std::function<bool(size_t)>& between) {
    using S = QsciScintillaBase;
    // The editor's room for hundreds of megabytes, zero-filled, takes it most of a second, and
    // taking in the lines seconds more: a document is made and filled on a worker while this
    // thread handles messages, and the editor then shows it in place of its own. An editor that
    // nothing else uses makes it, on the worker (making a document touches nothing of an editor's).
    std::unique_ptr<QsciScintillaBase> maker;
    try {
        maker = std::make_unique<QsciScintillaBase>();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Without styles: the editor would keep a byte for each byte of text (overlong lines keep their
    // rest aside instead of hiding it by style).
    const intptr_t options = SendScintilla(S::SCI_GETDOCUMENTOPTIONS) | S::SC_DOCUMENTOPTION_STYLES_NONE;
    const bool wasReadOnly = SendScintilla(S::SCI_GETREADONLY) != 0;
    const intptr_t eolMode = SendScintilla(S::SCI_GETEOLMODE);
    // The box empties at once and is read-only until the text shows. The old document, its buffers
    // and its history go now, before the new one takes its room.
    SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    SendScintilla(S::SCI_SETDOCPOINTER, 0, 0);
    SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    SendScintilla(S::SCI_SETEOLMODE, uintptr_t(eolMode));
    RestoreCaretBlink();
    SendScintilla(S::SCI_SETREADONLY, 1);
    SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    slicedEdits_.clear();
    ForgetRests();
    pendingFrom_ = pendingTo_ = -1;

    // The worker makes the document with its room once (the text's bytes, and room to type in),
    // then converts and adds the text slice by slice, noting where overlong lines start.
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        size_t taken = 0;  // code units in the document
        bool finished = false;
    } shared;
    std::atomic<bool> stop{false};
    ILoader* loader = nullptr;
    intptr_t length = 0;  // bytes in the document
    bool failed = false;
    std::vector<intptr_t> overlongStarts;
    RestSplitter aside;
    std::thread worker([&] {
        size_t at = 0;
        try {
            const size_t bytes = DocumentUtf8Length(text, Utf8Length(text));  // rests go aside
            loader = reinterpret_cast<ILoader*>(
                maker->SendScintilla(S::SCI_CREATELOADER, static_cast<unsigned long>(bytes + TypingRoom(bytes)), options));
            failed = !loader;
            intptr_t lineStart = 0;
            // At least one slice goes in, as with the editor's own buffer, however early the end.
            while (!failed && at < text.size() && (at == 0 || !stop.load())) {
                const size_t end = SliceEnd(text, at);
                Utf8Text utf8 = ToUtf8(text.substr(at, end - at));
                aside.Split(utf8);
                for (size_t i = 0; i < utf8.size(); ++i)
                    if (utf8[i] == '\r' || utf8[i] == '\n') {
                        if (length + intptr_t(i) - lineStart > kShownLineBytes) overlongStarts.push_back(lineStart);
                        lineStart = length + intptr_t(i) + 1;
                    }
                failed = loader->AddData(utf8.data(), ptrdiff_t(utf8.size())) != 0;
                length += intptr_t(utf8.size());
                at = end;
                std::lock_guard<std::mutex> hold(shared.lock);
                shared.taken = at;
                shared.changed.notify_one();
            }
            if (length - lineStart > kShownLineBytes) overlongStarts.push_back(lineStart);
            aside.Finish();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.taken = at;
        shared.finished = true;
        shared.changed.notify_one();
    });
    // Until the worker ends, `between` is called after every slice it added, and at least every
    // 50 ms; a false from it ends the text after the slice in hand.
    size_t reported = 0, taken = 0;
    for (;;) {
        std::unique_lock<std::mutex> hold(shared.lock);
        if (!between) {
            shared.changed.wait(hold, [&] { return shared.finished; });
        } else {
            shared.changed.wait_for(hold, std::chrono::milliseconds(50),
                                    [&] { return shared.finished || shared.taken != reported; });
        }
        taken = shared.taken;
        if (shared.finished) break;
        reported = taken;
        hold.unlock();
        if (!stop.load() && !between(reported)) stop = true;
    }
    worker.join();
    maker.reset();
    if (failed || !Editor()) {
        if (loader) loader->Release();
        if (!Editor()) return taken;
        SendScintilla(S::SCI_SETREADONLY, uintptr_t(wasReadOnly));
        return std::nullopt;  // no room for it aside: the editor's own buffer is tried
    }
    SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    ApplyWrapFor(length);
    void* document = loader->ConvertToDocument();
    SendScintilla(S::SCI_SETDOCPOINTER, 0, reinterpret_cast<intptr_t>(document));
    SendScintilla(S::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<intptr_t>(document));  // the editor's now
    // What the box set on its own document, the new one takes.
    SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    SendScintillaText(S::SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>("\xFF"), "…");
    SendScintilla(S::SCI_SETEOLMODE, uintptr_t(eolMode));
    SendScintilla(S::SCI_SETUNDOCOLLECTION, 1);
    rests_ = std::move(aside.rests);
    if (!overlongStarts.empty()) {
        const char* p = static_cast<const char*>(Editor()->SendScintillaPtrResult(S::SCI_GETCHARACTERPOINTER));
        for (const intptr_t start : overlongStarts) {
            const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(start));
            const intptr_t end = SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line));
            if (p) ShowOverlongLinesInPart(std::string_view(p + start, size_t(end - start)), line, start);
        }
    }
    SendScintilla(S::SCI_SETREADONLY, uintptr_t(wasReadOnly));
    SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    // A document shown in place of another is no change to the editor, which then reports none:
    // the box says that its content changed as the editor would after an insertion.
    UpdateUI.Fire(*this, S::SC_UPDATE_CONTENT);
    return taken;
}

Text CodeEditBox::WithBoxLineBreaks(Text text) const {
    const int32_t mode = CodeEditGetEolMode();
    NormalizeLineBreaks(text, mode == 1 ? u"\r" : mode == 2 ? u"\n" : u"\r\n");
    return text;
}

CodeEditBox::Length CodeEditBox::LengthPastLimits(TextView text, intptr_t from, intptr_t to, int64_t utf8Bytes) const {
    using S = QsciScintillaBase;
    const int64_t length = SendScintilla(S::SCI_GETLENGTH);
    from = std::clamp<intptr_t>(from, 0, length);
    to = std::clamp<intptr_t>(to, from, length);
    // The rests kept aside outside from..to count with the kept text.
    const RestExtra outside{RestsExtraIn(0, from).bytes + RestsExtraIn(to, length).bytes,
                            RestsExtraIn(0, from).units + RestsExtraIn(to, length).units};
    const int64_t keptBytes = length - (to - from) + outside.bytes, units = int64_t(text.size());
    // UTF-8 takes one to three bytes per UTF-16 code unit: the exact counts are taken only near a
    // limit.
    const auto exactBytes = [&] { return keptBytes + (utf8Bytes >= 0 ? utf8Bytes : int64_t(Utf8Length(text))); };
    int64_t bytes = utf8Bytes >= 0 ? exactBytes() : keptBytes + 3 * units;
    if (bytes > MostBytes()) bytes = exactBytes();
    const int64_t unitLimit = unitLimit_ > 0 ? int64_t(unitLimit_) : INT64_MAX;
    const bool pastBytes = bytes > MostBytes();
    if (!pastBytes && keptBytes + units <= unitLimit) return {};
    const int64_t keptUnits = SendScintilla(S::SCI_COUNTCODEUNITS, 0, from) +
                              SendScintilla(S::SCI_COUNTCODEUNITS, uintptr_t(to), length) + outside.units;
    if (!pastBytes && keptUnits + units <= unitLimit) return {};
    if (!pastBytes) bytes = exactBytes();
    return {keptUnits + units, bytes};
}

CodeEditBox::Length CodeEditBox::InsertionPastLimits(int64_t bytes) const {
    using S = QsciScintillaBase;
    const int64_t length = SendScintilla(S::SCI_GETLENGTH);
    const RestExtra rests = RestsExtraIn(0, length);
    const int64_t total = length + rests.bytes + bytes;
    const bool pastBytes = total > MostBytes();
    if (!pastBytes && (unitLimit_ == 0 || total <= int64_t(unitLimit_))) return {};
    const int64_t units = SendScintilla(S::SCI_COUNTCODEUNITS, 0, length) + rests.units + bytes;
    if (!pastBytes && units <= int64_t(unitLimit_)) return {};
    return {units, total};
}

void CodeEditBox::ReportRefusalLater(Length length) {
    if (!Editor()) return;
    QTimer::singleShot(0, Editor(), [this, w = Editor(), length] {
        if (static_cast<CodeEditWidget*>(w)->owner_ == this) TextRefused.Fire(*this, length.units, length.bytes);
    });
}

void CodeEditBox::ReplaceWithPastedText(Text text) {
    if (!Editor()) return;
    if (holds_ > 0) {
        Hold([this, text = std::move(text)]() mutable { ReplaceWithPastedText(std::move(text)); });
        return;
    }
    InsertPasted(std::move(text), 0, SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void CodeEditBox::PasteText(Text text) {
    using S = QsciScintillaBase;
    if (!Editor()) return;
    if (holds_ > 0) {
        Hold([this, text = std::move(text)]() mutable { PasteText(std::move(text)); });
        return;
    }
    InsertPasted(std::move(text), SendScintilla(S::SCI_GETSELECTIONSTART), SendScintilla(S::SCI_GETSELECTIONEND));
}

void CodeEditBox::PasteFromClipboard(bool replaceAll, QWidget* noticeNear, bool selection, intptr_t at,
                                     bool asGiven) {
    using S = QsciScintillaBase;
    if (!Editor()) return;
    if (holds_ > 0) {
        const QPointer<QWidget> near = noticeNear;
        Hold([this, replaceAll, near, selection, at, asGiven] {
            PasteFromClipboard(replaceAll, near, selection, at, asGiven);
        });
        return;
    }
    if (CodeEditIsReadOnly()) return;
    const QPointer<QsciScintillaBase> editor = Editor();
    const std::optional<QPoint> caret = noticeNear ? std::nullopt : CaretNoticePoint();
    // A large text takes a while to come: the box is busy meanwhile, and the read's note over it
    // says how much has come (with 取消).
    pasting_ = true;
    stopWork_ = false;
    CodeEditHoldInput(Text());
    std::optional<Text> text = TextToPaste(
        noticeNear ? noticeNear : editor.data(), selection,
        [this, editor](uint64_t) { return editor && !stopWork_; }, caret,
        unitLimit_ > 0 ? unitLimit_ : ArticleUnitLimit(), editor.data());
    if (!editor) return;
    if (text && !stopWork_) {
        intptr_t from = SendScintilla(S::SCI_GETSELECTIONSTART), to = SendScintilla(S::SCI_GETSELECTIONEND);
        if (replaceAll) {
            from = 0;
            to = SendScintilla(S::SCI_GETLENGTH);
        } else if (at >= 0) {
            from = to = std::min<intptr_t>(at, SendScintilla(S::SCI_GETLENGTH));
            SendScintilla(S::SCI_SETEMPTYSELECTION, uintptr_t(from));
        }
        InsertPasted(std::move(*text), from, to, asGiven);
        if (!editor) return;
    }
    pasting_ = false;
    CodeEditReleaseInput();
}

void CodeEditBox::InsertPasted(Text text, intptr_t from, intptr_t to, bool asGiven) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    if (!editor || CodeEditIsReadOnly()) return;
    const int32_t mode = CodeEditGetEolMode();
    const TextView lineBreak = asGiven ? TextView() : mode == 1 ? u"\r" : mode == 2 ? u"\n" : u"\r\n";
    // A text that may go in slice by slice (UTF-8 takes at most three bytes per UTF-16 code unit)
    // holds input from the start: its line breaks are set and its bytes counted in parts, while
    // messages are handled.
    // A document without styles cannot hide the rest of an overlong line: such a text goes in slice
    // by slice too, which keeps the rests aside.
    const bool restsAside = !HasStyles() && HasLineLongerThan(text, kShownLineBytes);
    const bool large = text.size() > kPastedAtOnceBytes / 3 || restsAside;
    const bool holding = holds_ > 0 || !large;
    const auto release = [&] {
        if (!holding) CodeEditReleaseInput();
    };
    if (!holding) CodeEditHoldInput(Text());
    // Memory made ready for the editor's room and not taken goes back however the paste ends.
    struct ForgetPrepared {
        ~ForgetPrepared() { ForgetPreparedBuffers(); }
    } forgetPrepared;
    size_t utf8Length = 0;
    if (large) {
        const std::optional<size_t> counted = PreparePasted(text, lineBreak);
        if (!editor) return;
        if (!counted) {
            release();
            return;
        }
        utf8Length = *counted;
        const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
        from = std::clamp<intptr_t>(from, 0, length);
        to = std::clamp<intptr_t>(to, from, length);
    } else {
        if (!lineBreak.empty()) NormalizeLineBreaks(text, lineBreak);
        utf8Length = Utf8Length(text);
    }
    if (const Length past = LengthPastLimits(text, from, to, int64_t(utf8Length))) {
        release();
        TextRefused.Fire(*this, past.units, past.bytes);
        return;
    }
    ApplyWrapFor(SendScintilla(S::SCI_GETLENGTH) - (to - from) + intptr_t(utf8Length));
    if (utf8Length <= kPastedAtOnceBytes && !restsAside) {
        // The target replacement takes the text with its length and moves neither the caret nor the
        // view: the new lines are guarded before the caret goes after them.
        SendScintilla(S::SCI_BEGINUNDOACTION);
        const Utf8Text utf8 = ToUtf8(text);
        SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(from), to);
        ownInsertion_ = true;
        SendScintilla(S::SCI_REPLACETARGET, uintptr_t(utf8.size()), reinterpret_cast<intptr_t>(utf8.data()));
        ownInsertion_ = false;
        GuardInsertedLines();
        PlaceCaretAfterChange(from + intptr_t(utf8.size()));
        SendScintilla(S::SCI_ENDUNDOACTION);
        TextPasted.Fire(*this, int64_t(text.size()));
        release();
        return;
    }
    // Slice by slice, each converted on its own, while messages are handled; input waits. The
    // editor gets its room once, rather than growing its buffer (a copy of it) again and again. Its
    // undo history gets a mark in place of the texts (see SlicedEdit).
    const WrapHold wrapHold(*this, std::max(SendScintilla(S::SCI_GETLENGTH),
                                            SendScintilla(S::SCI_GETLENGTH) - (to - from) + intptr_t(utf8Length)));
    SlicedEdit edit;
    edit.from = from;
    edit.removed = TextBytesIn(from, to);
    edit.removedLength = to - from;
    CollectUndo(false);
    SendScintilla(S::SCI_DELETERANGE, uintptr_t(from), to - from);
    SendScintilla(S::SCI_ALLOCATE, uintptr_t(SendScintilla(S::SCI_GETLENGTH)) + utf8Length + 1 + TypingRoom(utf8Length));
    ForgetPreparedBuffers();
    CollectUndo(true);
    const uint64_t sets = textSets_;
    // The text is not drawn meanwhile: a line that grows by megabytes would be laid out again at
    // every round of messages. The note says how far the paste has come.
    editor->viewport()->setUpdatesEnabled(false);
    // The lines' hidden parts are noted as they come, and kept aside slice by slice.
    collectingHidden_ = true;
    hiddenStarts_.clear();
    struct StopCollecting {
        CodeEditBox& box;
        const QPointer<QsciScintillaBase>& editor;
        ~StopCollecting() {
            if (editor) box.collectingHidden_ = false;  // else the box may have gone with it
        }
    } stopCollecting{*this, editor};
    intptr_t end = from;
    size_t done = 0;
    int64_t lastPump = 0, shownPercent = -1;
    bool ended = false;
    while (done < text.size()) {
        size_t cut = std::min(text.size(), done + kSliceUnits);
        if (cut < text.size() && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        const Utf8Text utf8 = ToUtf8(TextView(text).substr(done, cut - done));
        SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(end), end);
        CollectUndo(false);
        ownInsertion_ = true;  // the whole text was checked above
        SendScintilla(S::SCI_REPLACETARGET, uintptr_t(utf8.size()), reinterpret_cast<intptr_t>(utf8.data()));
        ownInsertion_ = false;
        CollectUndo(true);
        // Each slice's lines are looked at as they come, rather than the whole text at the end, and
        // their hidden parts are kept aside.
        GuardInsertedLines();
        end = MoveHiddenPartsAside(end, end + intptr_t(utf8.size()));
        done = cut;
        // Messages are handled every 50 ms, and whenever the note has a new percentage to show.
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        const int64_t percent = kPreparedPercent + int64_t(done * (100 - kPreparedPercent) / text.size());
        if (done < text.size() && (now - lastPump >= 50 || percent != shownPercent)) {
            shownPercent = percent;
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(percent) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            // The box went, or the program set a text of its own meanwhile: the paste ends there.
            if (!editor) return;
            if (textSets_ != sets) {
                ended = true;
                break;
            }
        }
    }
    editor->viewport()->setUpdatesEnabled(true);
    if (ended) {
        // The history holds the new text's step after a part of the paste it does not know.
        SendScintilla(S::SCI_EMPTYUNDOBUFFER);
        slicedEdits_.clear();
        ForgetRests(false);
    } else {
        edit.insertedLength = end - from;
        const intptr_t token = nextEditToken_++;
        slicedEdits_.emplace(token, std::move(edit));
        SendScintilla(S::SCI_ADDUNDOACTION, uintptr_t(token), 0);
    }
    // The last line goes on into the text after the paste.
    pendingFrom_ = pendingTo_ = end;
    GuardInsertedLines();
    PlaceCaretAfterChange(end);
    TextPasted.Fire(*this, int64_t(text.size()));
    release();
}

std::optional<size_t> CodeEditBox::PreparePasted(Text& text, TextView lineBreak) {
    const QPointer<QsciScintillaBase> editor = Editor();
    const uint64_t sets = textSets_;
    const size_t n = text.size();
    Text changed;  // the text with its line breaks set, once one of them changes
    bool changing = false;
    size_t bytes = 0, counted = 0;  // the UTF-8 bytes of the result's first `counted` units
    int64_t lastPump = 0;
    for (size_t done = 0; done < n;) {
        size_t cut = std::min(n, done + kPreparedUnits);
        if (cut < n && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
        if (changing) {
            AppendWithLineBreaks(text, done, cut, lineBreak, changed);
        } else if (!lineBreak.empty()) {
            if (const size_t lone = FindLoneLineBreak(text, done, cut); lone < cut) {
                changing = true;
                changed.reserve(n + n / 16);
                changed.append(text, 0, lone);
                AppendWithLineBreaks(text, lone, cut, lineBreak, changed);
            }
        }
        const TextView result = changing ? TextView(changed) : TextView(text).substr(0, cut);
        bytes += Utf8Length(result.substr(counted));
        counted = result.size();
        done = cut;
        if (done < n && QDateTime::currentMSecsSinceEpoch() - lastPump >= 50) {
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(int64_t(done * (kPreparedPercent / 2) / n)) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            if (!editor || textSets_ != sets) return std::nullopt;
        }
    }
    if (changing) text.swap(changed);
    // The editor zero-fills its room for the whole text in one call, two buffers (the text and its
    // styles), and their page faults would hold the window most of a second: their memory is made
    // ready here instead, a piece at a time, while messages are handled and the note moves.
    if (bytes > kPastedAtOnceBytes) {
        using S = QsciScintillaBase;
        const size_t room = size_t(SendScintilla(S::SCI_GETLENGTH)) + bytes + 1 + TypingRoom(bytes);
        const int buffers = (SendScintilla(S::SCI_GETDOCUMENTOPTIONS) & S::SC_DOCUMENTOPTION_STYLES_NONE) ? 1 : 2;
        const size_t parts = size_t(buffers) * (room / kPreparedMemoryStep + 1);
        size_t part = 0;
        bool gone = false;
        PrepareNextLargeBuffers(room, buffers, [&] {
            ++part;
            if (QDateTime::currentMSecsSinceEpoch() - lastPump < 50) return true;
            const int64_t half = kPreparedPercent / 2;
            CodeEditSetBusyNote(u"正在粘贴…… " + IntToText(half + int64_t(std::min(part, parts) * size_t(half) / parts)) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            gone = !editor || textSets_ != sets;
            return !gone;
        });
        if (gone) return std::nullopt;
    }
    return bytes;
}

void CodeEditBox::CollectUndo(bool collect) {
    SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, collect ? 1 : 0);
}

void CodeEditBox::OnSlicedEditMark(intptr_t token, bool undo) {
    // The editor's report comes while it changes its history: the texts are replaced once it is done.
    if (!slicedEdits_.count(token) || !Editor()) return;
    replaying_ = true;
    CodeEditHoldInput(undo ? u"正在撤销粘贴…… 0%" : u"正在重做粘贴…… 0%");
    // Nothing else changes the text until then, not even another undo sent to the editor directly.
    SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1);
    QTimer::singleShot(0, Editor(), [this, w = Editor(), token, undo] {
        if (static_cast<CodeEditWidget*>(w)->owner_ == this) ReplaySlicedEdit(token, undo);
    });
}

void CodeEditBox::ReplaySlicedEdit(intptr_t token, bool undo) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    const auto found = slicedEdits_.find(token);
    if (found != slicedEdits_.end()) {
        SlicedEdit& edit = found->second;
        const Text note = undo ? u"正在撤销粘贴…… " : u"正在重做粘贴…… ";
        const size_t total = size_t(edit.insertedLength) + edit.removed.size();
        int64_t lastPump = QDateTime::currentMSecsSinceEpoch(), shownPercent = 0;
        const auto progress = [&](size_t done) {
            const int64_t now = QDateTime::currentMSecsSinceEpoch();
            const int64_t percent = int64_t(done * 100 / std::max<size_t>(total, 1));
            if (now - lastPump < 50 && percent == shownPercent) return true;
            shownPercent = percent;
            CodeEditSetBusyNote(note + IntToText(percent) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            return !editor.isNull();
        };
        std::vector<std::string_view> pieces;
        intptr_t end = edit.from;
        bool whole = false;
        if (undo) {
            // The pasted text goes (kept for a redo), the replaced one comes back.
            edit.insertedTail.clear();
            pieces.push_back(edit.removed);
            whole = ReplaceInSlices(
                edit.from, edit.insertedLength, [&](std::string_view part) { edit.insertedTail.emplace_back(part); },
                pieces, progress, end);
            if (whole) edit.removedLength = end - edit.from;
        } else {
            for (auto it = edit.insertedTail.rbegin(); it != edit.insertedTail.rend(); ++it) pieces.push_back(*it);
            whole = ReplaceInSlices(edit.from, edit.removedLength, nullptr, pieces, progress, end);
            if (whole) {
                edit.insertedTail = {};
                edit.insertedLength = end - edit.from;
            }
        }
        if (!editor) return;
        if (whole) {
            // The lines that went in were looked at slice by slice; the ends join the text around.
            for (const intptr_t at : {edit.from, end}) {
                pendingFrom_ = pendingTo_ = at;
                GuardInsertedLines();
            }
            PlaceCaretAfterChange(end);
        }
    }
    replaying_ = false;
    SendScintilla(S::SCI_SETREADONLY, readOnly_ ? 1 : 0);
    CodeEditReleaseInput();
}

bool CodeEditBox::ReplaceInSlices(intptr_t from, intptr_t length, const std::function<void(std::string_view)>& take,
                                  const std::vector<std::string_view>& pieces,
                                  const std::function<bool(size_t)>& progress, intptr_t& end) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    if (!editor) return false;
    constexpr intptr_t kSliceBytes = 1 << 20;
    intptr_t coming = 0;
    for (const std::string_view piece : pieces) coming += intptr_t(piece.size());
    const intptr_t before = SendScintilla(S::SCI_GETLENGTH);
    const WrapHold wrapHold(*this, std::max(before, before - length + coming));
    editor->viewport()->setUpdatesEnabled(false);
    // Read-only (as the box is while it replays) but for the box's own changes.
    const auto change = [&](auto&& apply) {
        SendScintilla(S::SCI_SETREADONLY, 0);
        CollectUndo(false);
        ownInsertion_ = true;  // the texts were in the box before
        apply();
        ownInsertion_ = false;
        CollectUndo(true);
        SendScintilla(S::SCI_SETREADONLY, 1);
    };
    size_t done = 0;
    intptr_t left = length;
    bool going = true;
    while (left > 0 && going) {
        intptr_t start = std::max<intptr_t>(left - kSliceBytes, 0);
        // A slice starts at the start of a character.
        const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(from + start), left - start));
        if (!p) break;
        while (start > 0 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) {
            --start;
            --p;
        }
        // The slice is taken with the rests kept aside within it.
        if (take && RestsExtraIn(from + start, from + left).bytes > 0)
            take(TextBytesIn(from + start, from + left));
        else if (take)
            take(std::string_view(p, size_t(left - start)));
        change([&] { SendScintilla(S::SCI_DELETERANGE, uintptr_t(from + start), left - start); });
        done += size_t(left - start);
        left = start;
        going = progress(done);
    }
    intptr_t at = from;
    collectingHidden_ = true;
    hiddenStarts_.clear();
    for (size_t i = 0; i < pieces.size() && going; ++i) {
        for (size_t offset = 0; offset < pieces[i].size() && going;) {
            size_t n = std::min(pieces[i].size() - offset, size_t(kSliceBytes));
            while (offset + n < pieces[i].size() && (static_cast<unsigned char>(pieces[i][offset + n]) & 0xC0) == 0x80) ++n;
            change([&] {
                SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(at), at);
                SendScintilla(S::SCI_REPLACETARGET, n, reinterpret_cast<intptr_t>(pieces[i].data() + offset));
            });
            GuardInsertedLines();
            at = MoveHiddenPartsAside(at, at + intptr_t(n));
            offset += n;
            done += n;
            going = progress(done);
        }
    }
    if (!editor) return false;
    collectingHidden_ = false;
    end = at;
    editor->viewport()->setUpdatesEnabled(true);
    return going;
}

void CodeEditBox::ForgetUnreachableEdits() {
    using S = QsciScintillaBase;
    reachCheckPosted_ = false;
    if (replaying_) return;
    const bool canUndo = SendScintilla(S::SCI_CANUNDO) != 0, canRedo = SendScintilla(S::SCI_CANREDO) != 0;
    // A mark that is undone waits in the redo history, one that is done in the undo history.
    for (auto it = slicedEdits_.begin(); it != slicedEdits_.end();) {
        const bool undone = !it->second.insertedTail.empty() || it->second.insertedLength == 0;
        if (undone ? !canRedo : !canUndo)
            it = slicedEdits_.erase(it);
        else
            ++it;
    }
}

void CodeEditBox::StopCaretBlink() {
    if (caretPeriod_ >= 0) return;
    caretPeriod_ = SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0);
}

void CodeEditBox::RestoreCaretBlink() {
    if (caretPeriod_ < 0) return;
    SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, uintptr_t(caretPeriod_));
    caretPeriod_ = -1;
}

// ---- input held while the box is busy -------------------------------------------------------------

void CodeEditBox::CodeEditHoldInput(const Text& note, bool clicks) {
    if (holds_++ == 0) clicksPlaceCaret_ = clicks;
    if (!note.empty() || holds_ == 1) CodeEditSetBusyNote(note);
}

void CodeEditBox::CodeEditReleaseInput() {
    if (holds_ == 0 || --holds_ > 0) return;
    clicksPlaceCaret_ = false;
    CodeEditSetBusyNote(Text());
    CarryOutHeldInput();
}

void CodeEditBox::CodeEditSetBusyNote(const Text& note) {
    busyNote_ = note;
    ShowBusyNote();
}

void CodeEditBox::ShowBusyNote() {
    QsciScintillaBase* e = Editor();
    const bool show = e && holds_ > 0 && !busyNote_.empty();
    if (!show) {
        if (busyLabel_ && busyLabel_->parent() == e) busyLabel_->hide();
        return;
    }
    if (!busyLabel_ || busyLabel_->parent() != e) {
        busyLabel_ = new QLabel(e);
        busyLabel_->setTextFormat(Qt::PlainText);
        busyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        busyLabel_->setStyleSheet(QStringLiteral("QLabel { background: #FFF8DC; color: #804000; border: 1px solid #C0A060; padding: 3px 6px; }"));
    }
    busyLabel_->setText(ToQString(busyNote_));
    busyLabel_->adjustSize();
    // At the top right of the text area, clear of the vertical scroll bar.
    const QRect area = e->viewport()->geometry();
    const int32_t margin = ScaleDesignValue(6);
    busyLabel_->move(std::max(area.left(), area.right() - busyLabel_->width() - margin), area.top() + margin);
    busyLabel_->show();
    busyLabel_->raise();
}

void CodeEditBox::ForgetHeldInput() {
    holds_ = 0;
    held_.clear();
    pasting_ = false;
    clicksPlaceCaret_ = false;
}

void CodeEditBox::Hold(std::function<void()> action) {
    held_.push_back(std::move(action));
}

void CodeEditBox::CodeEditWhenIdle(std::function<void()> action) {
    if (holds_ > 0 || carryingOut_ || !held_.empty()) {
        Hold(std::move(action));
        return;
    }
    action();
}

void CodeEditBox::CarryOutHeldInput() {
    // One at a time, in order, while the box is not busy again: a held paste can make it busy, and
    // what follows it waits for that paste.
    if (carryingOut_) return;
    carryingOut_ = true;
    while (!held_.empty() && holds_ == 0) {
        std::function<void()> action = std::move(held_.front());
        held_.pop_front();
        action();
    }
    carryingOut_ = false;
}

std::optional<QPoint> CodeEditBox::CaretNoticePoint() const {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (!e || !e->isVisible()) return std::nullopt;
    const intptr_t caret = SendScintilla(S::SCI_GETCURRENTPOS);
    const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(caret));
    QPoint at(int(SendScintilla(S::SCI_POINTXFROMPOSITION, 0, caret)),
              int(SendScintilla(S::SCI_POINTYFROMPOSITION, 0, caret) + SendScintilla(S::SCI_TEXTHEIGHT, uintptr_t(line))));
    // A caret scrolled out of sight: the notice goes to the text area's top left instead.
    if (!e->viewport()->rect().contains(at)) at = QPoint(0, 0);
    return e->viewport()->mapToGlobal(at);
}

std::vector<CodeEditBox*> CodeEditBox::BoxesIn(QWidget* window) {
    std::vector<CodeEditBox*> boxes;
    if (!window) return boxes;
    for (QsciScintillaBase* e : window->findChildren<QsciScintillaBase*>())
        if (auto* w = dynamic_cast<CodeEditWidget*>(e); w && w->owner_) boxes.push_back(w->owner_);
    return boxes;
}

void CodeEditBox::NoteInsertion(intptr_t position, intptr_t length) {
    const bool wasPending = pendingFrom_ >= 0;
    if (!wasPending) {
        pendingFrom_ = position;
        pendingTo_ = position + length;
    } else {
        // Later insertions before the noted range move it.
        if (position <= pendingFrom_) {
            pendingFrom_ = position;
            pendingTo_ += length;
        } else {
            pendingTo_ = std::max(pendingTo_ + (position <= pendingTo_ ? length : 0), position + length);
        }
    }
    if (!wasPending && Editor())
        QTimer::singleShot(0, Editor(), [this, w = Editor()] {
            if (static_cast<CodeEditWidget*>(w)->owner_ == this) GuardInsertedLines();
        });
}

void CodeEditBox::GuardInsertedLines() {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
    const intptr_t from = std::clamp<intptr_t>(pendingFrom_, 0, length), to = std::clamp<intptr_t>(pendingTo_, 0, length);
    const bool pending = pendingFrom_ >= 0;
    pendingFrom_ = pendingTo_ = -1;
    if (!e || !pending) return;
    intptr_t firstLine = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(from));
    const intptr_t lastLine = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(to));
    intptr_t start = SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(firstLine));
    const intptr_t end = SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(lastLine));
    // Text inserted into the hidden rest of an overlong line (a large paste's slices, one
    // after another) leaves the line's shown start and note as they are: only the line from the
    // insertion on is hidden, rather than the whole line styled and looked at again at every slice.
    // The text before the insertion is hidden already where both its ends are.
    if (from - start > kShownLineBytes && SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(firstLine)) > 0 &&
        SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(from - 1)) == kHiddenStyle) {
        intptr_t hideFrom = start + kShownLineBytes;
        while (hideFrom < from && (SendScintilla(S::SCI_GETCHARAT, uintptr_t(hideFrom)) & 0xC0) == 0x80) ++hideFrom;
        if (hideFrom < from && SendScintilla(S::SCI_GETSTYLEAT, uintptr_t(hideFrom)) == kHiddenStyle) {
            const intptr_t firstEnd = SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(firstLine));
            SendScintilla(S::SCI_STARTSTYLING, uintptr_t(from));
            SendScintilla(S::SCI_SETSTYLING, uintptr_t(firstEnd - from), kHiddenStyle);
            if (lastLine == firstLine) return;
            start = SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(++firstLine));
        }
    }
    // The lines' old note and hidden parts go (lines the insertion made are new and have no note;
    // an old note stays with the first line), then the lines are looked at as a set text's are.
    e->SendScintilla(S::SCI_ANNOTATIONSETTEXT, static_cast<unsigned long>(firstLine), static_cast<const char*>(nullptr));
    SendScintilla(S::SCI_STARTSTYLING, uintptr_t(start));
    SendScintilla(S::SCI_SETSTYLING, uintptr_t(end - start), 0);
    if (!HasStyles()) {
        SendScintilla(S::SCI_SETINDICATORCURRENT, kMarkIndicator);
        SendScintilla(S::SCI_INDICATORCLEARRANGE, uintptr_t(start), end - start);
    }
    if (end - start <= kShownLineBytes) return;
    // The lines' own range: the editor's gap, after the insertion, moves to their start at most
    // rather than to the end of the text.
    const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(start), end - start));
    // Hidden parts after the insertion lie in text that was there before: only the inserted text's are noted.
    hiddenBefore_ = to;
    if (p) ShowOverlongLinesInPart(std::string_view(p, size_t(end - start)), firstLine, start);
}

void CodeEditBox::PlaceCaretAfterChange(intptr_t position) {
    using S = QsciScintillaBase;
    const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(position));
    const uintptr_t before = uintptr_t(position > 0 ? position - 1 : 0);
    if (position - SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line)) <= kShownLineBytes ||
        (SendScintilla(S::SCI_GETSTYLEAT, before) != kHiddenStyle &&
         char(SendScintilla(S::SCI_GETCHARAT, before)) != kRestMark)) {
        SendScintilla(S::SCI_GOTOPOS, uintptr_t(position));
        return;
    }
    // To scroll sideways to the caret the editor would measure where it lies, laying out the whole
    // line (about 0.3 s for 25 MB): the caret is only placed, and the line is brought into view from
    // its start.
    SendScintilla(S::SCI_SETEMPTYSELECTION, uintptr_t(position));
    SendScintilla(S::SCI_SETXOFFSET, 0);
    const intptr_t shown = SendScintilla(S::SCI_VISIBLEFROMDOCLINE, uintptr_t(line));
    const intptr_t top = SendScintilla(S::SCI_GETFIRSTVISIBLELINE), rows = SendScintilla(S::SCI_LINESONSCREEN);
    if (shown < top || shown >= top + std::max<intptr_t>(rows, 1))
        SendScintilla(S::SCI_SETFIRSTVISIBLELINE, uintptr_t(std::max<intptr_t>(0, shown - rows / 2)));
}

void CodeEditBox::ShowOverlongLinesInPart(std::string_view utf8, intptr_t firstLine, intptr_t firstPosition) {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (!e) return;
    // The editor measures every character of a line before it draws any of it, a few seconds per
    // megabyte: a line of many megabytes would hold the window for minutes. Such a line shows its
    // first part; the rest stays in the text, in a style that is not drawn (and so not measured),
    // and a note under the line says so.
    bool styled = false;
    size_t start = 0;
    intptr_t line = firstLine;
    // The next CR and the next LF, each searched again only once passed (one fast scan per byte
    // value instead of a test against both at every byte).
    const auto find = [&](char c, size_t from) {
        const void* p = std::memchr(utf8.data() + from, c, utf8.size() - from);
        return p ? size_t(static_cast<const char*>(p) - utf8.data()) : std::string_view::npos;
    };
    size_t nextCr = find('\r', 0), nextLf = find('\n', 0);
    const auto next = [&](char c, size_t& at) {
        if (at != std::string_view::npos && at < start) at = find(c, start);
        return at;
    };
    while (start <= utf8.size()) {
        size_t end = std::min(next('\r', nextCr), next('\n', nextLf));
        if (end == std::string_view::npos) end = utf8.size();
        // The first byte not shown: the start of a character (UTF-8 continuation bytes skipped).
        size_t hideFrom = std::min(end, start + size_t(kShownLineBytes));
        while (hideFrom < end && (static_cast<unsigned char>(utf8[hideFrom]) & 0xC0) == 0x80) ++hideFrom;
        if (hideFrom < end) {
            if (!styled) {
                SendScintilla(S::SCI_STYLESETVISIBLE, kHiddenStyle, 0);
                const intptr_t size = SendScintilla(S::SCI_STYLEGETSIZE, 0);
                char face[256] = {};
                if (SendScintilla(S::SCI_STYLEGETFONT, 0, 0) < intptr_t(sizeof face))
                    e->SendScintilla(S::SCI_STYLEGETFONT, 0UL, face);
                e->SendScintilla(S::SCI_STYLESETFONT, static_cast<uintptr_t>(kNoteStyle), face);
                SendScintilla(S::SCI_STYLESETSIZE, kNoteStyle, size);
                SendScintilla(S::SCI_STYLESETFORE, kNoteStyle, 0x808080);
                SendScintilla(S::SCI_ANNOTATIONSETVISIBLE, S::ANNOTATION_STANDARD);
                StopCaretBlink();
                styled = true;
            }
            SendScintilla(S::SCI_STARTSTYLING, uintptr_t(firstPosition) + hideFrom);
            SendScintilla(S::SCI_SETSTYLING, end - hideFrom, kHiddenStyle);
            if (collectingHidden_ && firstPosition + intptr_t(hideFrom) < hiddenBefore_)
                hiddenStarts_.push_back(firstPosition + intptr_t(hideFrom));
            // The marks of rests kept aside show, as the line's start does.
            for (const Rest& r : rests_)
                if (r.at >= firstPosition + intptr_t(hideFrom) && r.at < firstPosition + intptr_t(end))
                    ShowRestMark(r.at);
            const Utf8Text note = ToUtf8(u"（这一行太长，只显示了开头部分；其余内容仍完整保留在框中）");
            e->SendScintilla(S::SCI_ANNOTATIONSETTEXT, static_cast<uintptr_t>(line), note.c_str());
            SendScintilla(S::SCI_ANNOTATIONSETSTYLE, line, kNoteStyle);
        }
        if (end >= utf8.size()) break;
        start = end + (utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n' ? 2 : 1);
        ++line;
    }
}

Text CodeEditBox::CodeEditGetText() const {
    if (!Editor()) return Text();
    const intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return CodeEditGetTextRange(0, length);
}

Utf16LePieces CodeEditBox::CodeEditTextPieces() const {
    using S = QsciScintillaBase;
    Utf16LePieces pieces;
    pieces.empty = SendScintilla(S::SCI_GETLENGTH) == 0;
    pieces.each = [this](const std::function<bool(std::string_view)>& take) {
        // Each range read in place: the editor closes its gap only where a range spans it, which
        // moves at most a range's bytes (the whole-text pointer would move all behind the gap).
        const auto documentRange = [this](size_t from, size_t size) {
            const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, from, intptr_t(size)));
            return p ? std::string_view(p, size) : std::string_view();
        };
        const size_t length = size_t(SendScintilla(S::SCI_GETLENGTH));
        if (rests_.empty()) {
            DecodeUtf8InPieces(length, documentRange, take);
            return;
        }
        // The text as parts in order: the document's between the marks, and the rests in their place.
        struct Part {
            size_t start;        // in the text
            size_t at;           // in the document, for a part of it
            const Rest* rest;    // or the rest
            size_t size;
        };
        std::vector<Part> parts;
        size_t start = 0, at = 0;
        for (const Rest& r : rests_) {
            if (size_t(r.at) > at) parts.push_back({start, at, nullptr, size_t(r.at) - at});
            start += size_t(r.at) - at;
            parts.push_back({start, 0, &r, r.bytes.size()});
            start += r.bytes.size();
            at = size_t(r.at) + 1;
        }
        if (length > at) parts.push_back({start, at, nullptr, length - at});
        const size_t total = start + (length > at ? length - at : 0);
        std::string joined;  // a range that spans two parts
        const auto range = [&](size_t from, size_t size) {
            auto part = std::upper_bound(parts.begin(), parts.end(), from,
                                         [](size_t f, const Part& p) { return f < p.start; });
            if (part == parts.begin()) return std::string_view();
            --part;
            const auto view = [&](const Part& p, size_t offset, size_t n) {
                return p.rest ? std::string_view(p.rest->bytes).substr(offset, n) : documentRange(p.at + offset, n);
            };
            if (from + size <= part->start + part->size) return view(*part, from - part->start, size);
            joined.clear();
            for (; part != parts.end() && joined.size() < size; ++part) {
                const size_t offset = from + joined.size() - part->start;
                joined += view(*part, offset, std::min(part->size - offset, size - joined.size()));
            }
            return std::string_view(joined);
        };
        DecodeUtf8InPieces(total, range, take);
    };
    return pieces;
}

namespace {

// The UTF-16 code units of valid UTF-8: one a character, two for those of four bytes.
int64_t Utf16Units(std::string_view utf8) {
    int64_t units = 0;
    for (const char c : utf8) units += int64_t((uint8_t(c) & 0xC0) != 0x80) + int64_t(uint8_t(c) >= 0xF0);
    return units;
}

}  // namespace

void CodeEditBox::RestSplitter::Split(std::string& slice) {
    const size_t n = slice.size();
    size_t read = 0, write = 0, markAt = std::string::npos;
    const auto find = [&](char c) {
        const void* p = std::memchr(slice.data() + read, c, n - read);
        return p ? size_t(static_cast<const char*>(p) - slice.data()) : n;
    };
    // The next CR and LF, each searched again only once passed.
    size_t nextCr = find('\r'), nextLf = find('\n');
    while (read < n) {
        if (nextCr < read) nextCr = find('\r');
        if (nextLf < read) nextLf = find('\n');
        const size_t lineEnd = std::min(nextCr, nextLf);
        if (!hiding_) {
            // The shown part ends at the first character that starts kShownLineBytes into the line.
            size_t cut = read + size_t(std::min<int64_t>(std::max<int64_t>(kShownLineBytes - lineBytes_, 0),
                                                         int64_t(lineEnd - read)));
            while (cut < lineEnd && (uint8_t(slice[cut]) & 0xC0) == 0x80) ++cut;
            if (write < read) std::memmove(slice.data() + write, slice.data() + read, cut - read);
            write += cut - read;
            written_ += intptr_t(cut - read);
            lineBytes_ += int64_t(cut - read);
            read = cut;
            if (read < lineEnd) {
                hiding_ = true;
                rest_ = Rest();
                rest_.at = written_++;
                markAt = write++;
            }
        }
        if (hiding_ && read < lineEnd) {
            const std::string_view part(slice.data() + read, lineEnd - read);
            rest_.bytes += part;
            rest_.units += Utf16Units(part);
            read = lineEnd;
        }
        // The mark goes in once the bytes it may overwrite are aside.
        if (markAt != std::string::npos) slice[markAt] = kRestMark;
        markAt = std::string::npos;
        if (read < n) {  // a line break
            if (hiding_) rests.push_back(std::move(rest_));
            hiding_ = false;
            lineBytes_ = 0;
            slice[write++] = slice[read++];
            ++written_;
        }
    }
    slice.resize(write);
}

void CodeEditBox::RestSplitter::Finish() {
    if (hiding_) rests.push_back(std::move(rest_));
    hiding_ = false;
}

bool CodeEditBox::HasStyles() const {
    return (SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS) & QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

void CodeEditBox::ShowRestMark(intptr_t at) {
    using S = QsciScintillaBase;
    if (HasStyles()) {
        SendScintilla(S::SCI_STARTSTYLING, uintptr_t(at));
        SendScintilla(S::SCI_SETSTYLING, 1, kNoteStyle);
        return;
    }
    SendScintilla(S::SCI_SETINDICATORCURRENT, kMarkIndicator);
    SendScintilla(S::SCI_INDICATORFILLRANGE, uintptr_t(at), 1);
}

CodeEditBox::RestExtra CodeEditBox::RestsExtraIn(intptr_t from, intptr_t to) const {
    RestExtra extra;
    for (const Rest& r : rests_)
        if (r.at >= from && r.at < to) {
            extra.bytes += int64_t(r.bytes.size()) - 1;
            extra.units += r.units - 1;
        }
    return extra;
}

std::string CodeEditBox::TextBytesIn(intptr_t from, intptr_t to) const {
    using S = QsciScintillaBase;
    std::string out;
    if (to <= from) return out;
    out.reserve(size_t(to - from + RestsExtraIn(from, to).bytes));
    const auto append = [&](intptr_t a, intptr_t b) {
        if (b <= a) return;
        const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(a), b - a));
        if (p) out.append(p, size_t(b - a));
    };
    intptr_t at = from;
    for (const Rest& r : rests_) {
        if (r.at < from || r.at >= to) continue;
        append(at, r.at);
        out += r.bytes;
        at = r.at + 1;
    }
    append(at, to);
    return out;
}

void CodeEditBox::NoteRestsBeforeInsert(intptr_t position, intptr_t length, int type) {
    using S = QsciScintillaBase;
    if (rests_.empty() && restsForUndo_.empty() && restsForRedo_.empty()) return;
    for (Rest& r : rests_)
        if (r.at >= position) r.at += length;
    const bool undo = (type & S::SC_PERFORMED_UNDO) != 0, redo = (type & S::SC_PERFORMED_REDO) != 0;
    if (!undo && !redo) {
        // A new recorded change: the editor's redo history ends here.
        if (SendScintilla(S::SCI_GETUNDOCOLLECTION) != 0) restsForRedo_.clear();
        return;
    }
    // Text that the history brings back, where a deletion it undoes (or an insertion it redoes) took
    // marks: they get their rests again.
    auto& kept = undo ? restsForUndo_ : restsForRedo_;
    if (kept.empty() || kept.back().position != position || kept.back().length != length) return;
    RestGroup group = std::move(kept.back());
    kept.pop_back();
    for (Rest& r : group.rests) {
        r.at += position;
        rests_.insert(std::upper_bound(rests_.begin(), rests_.end(), r.at,
                                       [](intptr_t a, const Rest& x) { return a < x.at; }),
                      std::move(r));
    }
}

void CodeEditBox::NoteRestsBeforeDelete(intptr_t position, intptr_t length, int type) {
    using S = QsciScintillaBase;
    const bool undo = (type & S::SC_PERFORMED_UNDO) != 0, redo = (type & S::SC_PERFORMED_REDO) != 0;
    const bool recorded = undo || redo || SendScintilla(S::SCI_GETUNDOCOLLECTION) != 0;
    if (!undo && !redo && recorded && !restsForRedo_.empty()) restsForRedo_.clear();
    if (rests_.empty()) return;
    RestGroup gone{position, length, {}};
    for (auto it = rests_.begin(); it != rests_.end();) {
        if (it->at >= position + length) {
            it->at -= length;
            ++it;
        } else if (it->at >= position) {
            gone.rests.push_back(std::move(*it));
            gone.rests.back().at -= position;
            it = rests_.erase(it);
        } else {
            ++it;
        }
    }
    // A change the box makes without the history (its own slices) keeps what it removes itself.
    if (gone.rests.empty() || !recorded) return;
    (undo ? restsForRedo_ : restsForUndo_).push_back(std::move(gone));
}

intptr_t CodeEditBox::MoveHiddenPartsAside(intptr_t from, intptr_t to) {
    using S = QsciScintillaBase;
    if (hiddenStarts_.empty()) return to;
    std::vector<intptr_t> starts;
    starts.swap(hiddenStarts_);
    // From the last to the first, so that the positions before each stay as they were noted.
    std::sort(starts.begin(), starts.end(), std::greater<>());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A box that replays an undo is read-only but for its own changes.
    const intptr_t readOnly = SendScintilla(S::SCI_GETREADONLY);
    SendScintilla(S::SCI_SETREADONLY, 0);
    for (const intptr_t start : starts) {
        if (start >= to) continue;
        const intptr_t line = SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(start));
        const intptr_t cutFrom = std::max(start, from);
        const intptr_t cutTo = std::min(SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line)), to);
        if (cutTo <= cutFrom) continue;
        Rest r;
        r.bytes = TextBytesIn(cutFrom, cutTo);
        r.at = cutFrom;
        r.units = Utf16Units(r.bytes);
        // Right after the mark of a rest (the same line's, a slice before): the rest grows.
        const size_t before = size_t(std::find_if(rests_.begin(), rests_.end(), [&](const Rest& x) { return x.at == cutFrom - 1; }) -
                                     rests_.begin());
        if (before < rests_.size()) {
            CollectUndo(false);
            SendScintilla(S::SCI_DELETERANGE, uintptr_t(cutFrom), cutTo - cutFrom);
            CollectUndo(true);
            rests_[before].bytes += r.bytes;
            rests_[before].units += r.units;
            to -= cutTo - cutFrom;
            continue;
        }
        if (cutTo - cutFrom < 2) continue;  // a mark in place of one byte saves nothing
        CollectUndo(false);
        ownInsertion_ = true;
        SendScintilla(S::SCI_DELETERANGE, uintptr_t(cutFrom), cutTo - cutFrom);
        SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(cutFrom), cutFrom);
        SendScintillaText(S::SCI_REPLACETARGET, 1, &kRestMark);
        ownInsertion_ = false;
        CollectUndo(true);
        if (char(SendScintilla(S::SCI_GETCHARAT, uintptr_t(cutFrom))) != kRestMark) break;  // not taken: kept as it was
        // The mark shows (as a short sign): a hidden one could be neither deleted nor typed over.
        ShowRestMark(cutFrom);
        rests_.insert(std::upper_bound(rests_.begin(), rests_.end(), r.at,
                                       [](intptr_t a, const Rest& x) { return a < x.at; }),
                      std::move(r));
        to -= cutTo - cutFrom - 1;
    }
    SendScintilla(S::SCI_SETREADONLY, uintptr_t(readOnly));
    return to;
}

void CodeEditBox::ForgetRests(bool live) {
    if (live) rests_.clear();
    restsForUndo_.clear();
    restsForRedo_.clear();
}

Text CodeEditBox::CodeEditGetTextRange(intptr_t start, intptr_t end) const {
    QsciScintillaBase* e = Editor();
    if (!e || end <= start) return Text();
    // The document's own buffer: no copy through a message's buffer.
    const intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    start = std::clamp<intptr_t>(start, 0, length);
    end = std::clamp<intptr_t>(end, start, length);
    if (const RestExtra extra = RestsExtraIn(start, end); extra.bytes > 0) {
        // Decoded part by part (a rest, or the document's text between marks), without a whole UTF-8
        // copy; every part starts and ends between characters. The room is the decoders' most.
        Text out;
        out.reserve(size_t(end - start + extra.bytes));
        const auto decode = [&](std::string_view part) {
            Utf16Writer writer(out);
            DecodeUtf8(part, writer);
        };
        const auto document = [&](intptr_t a, intptr_t b) {
            if (b <= a) return;
            const char* p = reinterpret_cast<const char*>(
                SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, uintptr_t(a), b - a));
            if (p) decode(std::string_view(p, size_t(b - a)));
        };
        intptr_t at = start;
        for (const Rest& r : rests_) {
            if (r.at < start || r.at >= end) continue;
            document(at, r.at);
            decode(r.bytes);
            at = r.at + 1;
        }
        document(at, end);
        return out;
    }
    const char* p = static_cast<const char*>(
        e->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    if (!p) return Text();
    return ToText(std::string_view(p + start, size_t(end - start)));
}

void CodeEditBox::CodeEditSetStyleFont(int32_t style, const Text& face) {
    const Utf8Text utf8 = ToUtf8(face);
    SendScintillaText(QsciScintillaBase::SCI_STYLESETFONT, uintptr_t(style), utf8.c_str());
}

int32_t CodeEditBox::CodeEditGetEolMode() const {
    return Editor() ? int32_t(SendScintilla(QsciScintillaBase::SCI_GETEOLMODE)) : 0;
}

void CodeEditBox::CodeEditSetEolMode(int32_t mode) {
    SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, uintptr_t(mode));
}

void CodeEditBox::CodeEditSetWrapMode(int32_t mode) {
    wrapMode_ = mode;
    ApplyWrapFor(SendScintilla(QsciScintillaBase::SCI_GETLENGTH), true);
}

CodeEditBox::WrapHold::WrapHold(CodeEditBox& box, intptr_t largest)
    : box_(box), editor_(box.Editor()), held_(box.wrapHeld_) {
    box.ApplyWrapFor(largest);
    box.wrapHeld_ = true;
}

CodeEditBox::WrapHold::~WrapHold() {
    // The box may have gone with its editor.
    if (!editor_) return;
    box_.wrapHeld_ = held_;
    if (!held_) box_.ApplyWrapFor(box_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void CodeEditBox::ApplyWrapFor(intptr_t length, bool force) {
    const bool suspend = wrapMode_ != 0 && length > kWrapLimitBytes;
    const bool changed = suspend != wrapSuspended_;
    if (!changed && !force) return;
    wrapSuspended_ = suspend;
    SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, uintptr_t(suspend ? 0 : wrapMode_));
    if (changed) WrapSuspendedChanged.Fire(*this);
}

int32_t CodeEditBox::CodeEditGetWrapMode() const {
    return wrapMode_;
}

void CodeEditBox::CodeEditClearAll() {
    SendScintilla(QsciScintillaBase::SCI_CLEARALL);
}

bool CodeEditBox::CodeEditCommand(int32_t command) {
    if (command == 4) {
        PasteFromClipboard(false);
        return true;
    }
    // Editing waits while the box is busy (copying too, which then copies what is selected after it).
    if (holds_ > 0 && command >= 1 && command <= 5) {
        Hold([this, command] { CodeEditCommand(command); });
        return true;
    }
    static constexpr unsigned int kMessages[] = {QsciScintillaBase::SCI_UNDO, QsciScintillaBase::SCI_CUT,
                                                 QsciScintillaBase::SCI_COPY, QsciScintillaBase::SCI_PASTE,
                                                 QsciScintillaBase::SCI_CLEAR};
    if (command < 1 || command > 5) return false;
    SendScintilla(kMessages[command - 1]);
    return true;
}

void CodeEditBox::CodeEditSetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    SendScintilla(QsciScintillaBase::SCI_SETREADONLY, readOnly ? 1 : 0);
}

bool CodeEditBox::CodeEditIsReadOnly() const {
    return Editor() ? SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0 : readOnly_;
}

void CodeEditBox::CodeEditAcceptFiles(bool accept) {
    acceptFiles_ = accept;
}

// ---- the code edit box's menu ---------------------------------------------------------------------

Text MakeMenuDefinition(int32_t format, std::initializer_list<MenuDefinitionRow> rows) {
    // Appended field by field: a chain of temporaries here makes GCC 12 at -O3 warn falsely.
    Text out = IntToText(format);
    const auto line = [&out](TextView field) {
        out += u'\n';
        out += field;
    };
    for (const MenuDefinitionRow& r : rows) {
        const bool separator = r.caption[0] == 0;
        line(IntToText(r.level));
        line(r.caption);
        line(r.name);
        line(IntToText(r.id));
        for (TextView field : {u"", u"", u"0", u"0"}) line(field);
        line(separator ? u"1" : u"0");
        line(u"0");
        line(u"0");
        if (format == 2) line(u"-1");
    }
    return out;
}

Text rg_HuoHuaBianJiKuangYouJianCaiChanLei::GetMenuDefinition() const {
    return MakeMenuDefinition(2, {{0, u"顶级菜单", u"顶级菜单", 8000},
                                  {1, u"复制(&O)", u"复制", kCopy},
                                  {1, u"粘贴(&P)", u"粘贴", kPaste},
                                  {1, u"", u"", 0},
                                  {1, u"剪切(&C)", u"剪切", kCut},
                                  {1, u"删除(&D)", u"删除", kDelete},
                                  {1, u"撤销(&U)", u"撤销", kUndo},
                                  {1, u"全选(&A)", u"全选", kSelectAll},
                                  {1, u"", u"", 0},
                                  {1, u"复制全部", u"复制全部", kCopyAll},
                                  {1, u"粘贴全部", u"粘贴全部", kPasteAll}});
}

// ---- rg_VarnixHuoHuaBianJiKuang1 ---------------------------------------------------------------------

rg_VarnixHuoHuaBianJiKuang1::rg_VarnixHuoHuaBianJiKuang1() {
    BindOwnEvents();
}

rg_VarnixHuoHuaBianJiKuang1::rg_VarnixHuoHuaBianJiKuang1(const rg_VarnixHuoHuaBianJiKuang1& other)
    : Object(other) {
    BindOwnEvents();
}

rg_VarnixHuoHuaBianJiKuang1& rg_VarnixHuoHuaBianJiKuang1::operator=(const rg_VarnixHuoHuaBianJiKuang1& other) {
    Object::operator=(other);
    return *this;
}

rg_VarnixHuoHuaBianJiKuang1::~rg_VarnixHuoHuaBianJiKuang1() {
    Destroy();
}

void rg_VarnixHuoHuaBianJiKuang1::BindOwnEvents() {
    ContextMenuRequested.Bind(events_, [this](CodeEditBox&, int32_t, int32_t) { return ShowContextMenu(); });
    UpdateUI.Bind(events_, [this](CodeEditBox&, int32_t updated) { return OnUpdateUI(updated), 0; });
    EditorCreated.Bind(events_, [this](CodeEditBox&) { return ApplyDefaultStyle(), 0; });
    MenuCommand.Bind(events_, [this](Control&, int32_t id) { return RunMenuCommand(id), 0; });
}

void rg_VarnixHuoHuaBianJiKuang1::AssignFields(const rg_VarnixHuoHuaBianJiKuang1& other) {
    CodeEditBox::operator=(other);
    IntProperty = other.IntProperty;
    ContextMenu = other.ContextMenu;
}

void rg_VarnixHuoHuaBianJiKuang1::Destroy() {
    if (flags & kBeingDestroyed) return;
    flags |= kBeingDestroyed;
    events_.Detach();
    TextUpdated.Unbind();
    CaretUpdated.Unbind();
    ContextMenu.MenuRelease();
}

void rg_VarnixHuoHuaBianJiKuang1::ReplaceSelection(const Text& text) {
    if (!Editor()) return;
    const Utf8Text utf8 = ToUtf8(text);
    const intptr_t start = SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const intptr_t end = SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    if (start < end)
        SendScintillaText(QsciScintillaBase::SCI_REPLACESEL, 0, utf8.c_str());
    else
        SendScintillaText(QsciScintillaBase::SCI_INSERTTEXT,
                          uintptr_t(SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)), utf8.c_str());
}

void rg_VarnixHuoHuaBianJiKuang1::ApplyDefaultStyle() {
    using S = QsciScintillaBase;
    if (!Editor()) return;
    SendScintilla(S::SCI_SETMARGINTYPEN, 1, S::SC_MARGIN_NUMBER);
    SendScintilla(S::SCI_SETMARGINBACKN, 1, 0x808080);
    SendScintilla(S::SCI_SETMARGINMASKN, 1, 1);
    SendScintilla(S::SCI_STYLESETBACK, S::STYLE_LINENUMBER, 0x808080);
    SendScintilla(S::SCI_STYLESETFORE, S::STYLE_LINENUMBER, 0x00FFFF);
    CodeEditSetStyleFont(S::STYLE_LINENUMBER, u"微软雅黑");
    SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_LINENUMBER, 11);
    CodeEditSetStyleFont(S::STYLE_DEFAULT, u"微软雅黑");
    SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 11);
    // Text without a lexer is drawn in style 0: it takes the same face and size.
    CodeEditSetStyleFont(0, u"微软雅黑");
    SendScintilla(S::SCI_STYLESETSIZE, 0, 11);
    SendScintilla(S::SCI_SETCARETLINEVISIBLE, 1);
    SendScintilla(S::SCI_SETCARETLINEBACK, 0xECECEC);
    SendScintilla(S::SCI_SETCARETLINEVISIBLEALWAYS, 1);
    SendScintilla(S::SCI_SETSELFORE, 1, 0xECECEC);
    SendScintilla(S::SCI_SETSELBACK, 1, 0xC06000);
    SendScintilla(S::SCI_SETSCROLLWIDTHTRACKING, 1);
    const auto clear = [this](int key, int modifiers) {
        SendScintilla(S::SCI_CLEARCMDKEY, uintptr_t(key + modifiers * 65536));
    };
    for (int key : {'S', 'N'}) {
        clear(key, S::SCMOD_CTRL);
        clear(key, S::SCMOD_CTRL | S::SCMOD_SHIFT);
    }
    for (int key : {'F', 'H', 'G'}) clear(key, S::SCMOD_CTRL);
}

void rg_VarnixHuoHuaBianJiKuang1::OnUpdateUI(int32_t updated) {
    if (updated == 2) {
        CaretUpdated.Fire(*this);
        return;
    }
    if (updated == 4 || updated == 8) return;
    const double f = std::max(1.0, DpiFactor());
    int64_t lines = std::max<int64_t>(1, SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    int32_t digits = 0;
    for (; lines > 0; lines /= 10) ++digits;
    SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 1, digits * int32_t(9 * f) + int32_t(5 * f));
    TextUpdated.Fire(*this);
    CaretUpdated.Fire(*this);
}

void rg_VarnixHuoHuaBianJiKuang1::UpdateMenuStates() {
    using S = QsciScintillaBase;
    const bool selection = Editor() && SendScintilla(S::SCI_GETSELECTIONEMPTY) == 0;
    const bool writable = !CodeEditIsReadOnly();
    // Whether the clipboard offers text, without fetching a text that may be large.
    const auto hooks = CurrentPlatformHooks();
    const bool clipboardHasText = hooks && hooks->clipboardHasText && hooks->clipboardHasText();
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kUndo, true);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kCut, selection && writable);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kCopy, selection);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kPaste, clipboardHasText);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kDelete, selection && writable);
    ContextMenu.MenuSetItemEnabled(rg_HuoHuaBianJiKuangYouJianCaiChanLei::kSelectAll, true);
}

int32_t rg_VarnixHuoHuaBianJiKuang1::ShowContextMenu() {
    if (!Editor()) return 1;
    UpdateMenuStates();
    ControlSetFocus();
    const QPoint at = QCursor::pos();
    // The chosen command comes back through MenuCommand.
    ContextMenu.MenuPopup(*this, at.x() + 3, at.y() + 3);
    return 1;
}

void rg_VarnixHuoHuaBianJiKuang1::RunMenuCommand(int32_t id) {
    using S = QsciScintillaBase;
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    if (!Editor()) return;
    if (CodeEditCommand(id - 8000)) return;
    switch (id) {
        case M::kSelectAll:
            CodeEditWhenIdle([this] { SendScintilla(S::SCI_SELECTALL); });
            break;
        case M::kCopyAll: {
            auto hooks = CurrentPlatformHooks();
            if (hooks && hooks->setClipboardText) hooks->setClipboardText(CodeEditGetText());
            break;
        }
        case M::kPasteAll:
            PasteFromClipboard(true);
            break;
        default:
            break;
    }
}
