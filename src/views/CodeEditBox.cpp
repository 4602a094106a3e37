// CodeEditBox as a control: its editor window and the change reports it takes, the box's limits, and
// its settings (fonts, line breaks, wrap, read-only, dropped files, the menus' editing commands).
#include "views/CodeEditBox.h"

#include <Qsci/qsciscintillabase.h>

#include <QTimer>
#include <algorithm>

#include "base/core/Charset.h"
#include "base/ui/Fonts.h"
#include "base/ui/PasteText.h"
#include "text/TextHelpers.h"
#include "views/CodeEditKeys.h"
#include "views/CodeEditWidget.h"

// ---- CodeEditBox ----------------------------------------------------------------------------------

intptr_t CodeEditBox::ChangeReportMask() {
    using S = QsciScintillaBase;
    // The insertion check comes before every insertion the editor makes of its own (typed, dropped,
    // an input method's): a text that would pass the box's limits is refused there.
    return AssistiveToolListening() ? intptr_t(S::SC_MODEVENTMASKALL)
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
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (!e) return;
    // The program's texts use CR LF; pasted and dropped text is converted to it.
    e->SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    e->SendScintilla(S::SCI_SETEOLMODE, S::SC_EOL_CRLF);
    e->SendScintilla(S::SCI_SETPASTECONVERTENDINGS, 1UL);
    SendScintillaText(S::SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>("\xFF"), "…");
    // A mark in a document without styles is drawn grey by an indicator (the editor's, not the document's).
    e->SendScintilla(S::SCI_INDICSETSTYLE, static_cast<unsigned long>(kMarkIndicator), long(S::INDIC_TEXTFORE));
    e->SendScintilla(S::SCI_INDICSETFORE, static_cast<unsigned long>(kMarkIndicator), 0x808080L);
    // The box's key map is its table; the keys of undo and redo and those of the number pad come to
    // the box (see CodeEditWidget).
    SendScintilla(S::SCI_CLEARALLCMDKEYS);
    for (const CodeEditKey& k : CodeEditKeyMap())
        if (k.command != S::SCI_UNDO && k.command != S::SCI_REDO && !k.keypad)
            SendScintilla(S::SCI_ASSIGNCMDKEY, uintptr_t(k.key) | uintptr_t(k.modifiers) << 16, k.command);
    rests_.Clear();
    notedLines_.clear();
    SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    wrapSuspended_ = false;
    ApplyWrapFor(0, true);
    ApplyLock();
    e->setAcceptDrops(true);
    e->viewport()->setAcceptDrops(true);
    // A zoom lays the text out at once, so that a rectangle's lines are those drawn from then on.
    QObject::connect(e, &QsciScintillaBase::SCN_ZOOM, e, [e] { e->SendScintilla(S::SCI_TEXTHEIGHT, 0UL); });
    QObject::connect(e, &QsciScintillaBase::SCN_UPDATEUI, e, [e](int updated) {
        auto* w = static_cast<CodeEditWidget*>(e);
        if (!w->owner_) return;
        if (updated & S::SC_UPDATE_SELECTION) w->owner_->ShowCaretLinesNote();
        w->owner_->PlaceCaretNote();
        if (w->owner_) w->owner_->UpdateUI.Fire(*w->owner_, updated);
    });
    QObject::connect(e, &QsciScintillaBase::SCN_MODIFIED, e,
                     [e](int position, int type, const char*, int length, int, int, int, int, int token, int) {
                         if (CodeEditBox* owner = static_cast<CodeEditWidget*>(e)->owner_)
                             owner->OnEditorChange(position, type, length, token);
                     });
    // Whatever tries to change a text with a line shown in part but the box itself is refused by the
    // editor, which says so here first.
    QObject::connect(e, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, e, [e] {
        CodeEditBox* owner = static_cast<CodeEditWidget*>(e)->owner_;
        if (owner && !owner->rests_.empty() && !owner->readOnly_ && !owner->replaying_ && owner->holds_ == 0)
            owner->RefuseEdit();
    });
    EditorCreated.Fire(*this);
}

void CodeEditBox::OnEditorChange(int position, int type, int length, int token) {
    using S = QsciScintillaBase;
    QsciScintillaBase* e = Editor();
    if (type & S::SC_MOD_CONTAINER) {
        if (type & (S::SC_PERFORMED_UNDO | S::SC_PERFORMED_REDO))
            OnSlicedEditMark(token, (type & S::SC_PERFORMED_UNDO) != 0);
        return;
    }
    // An int length below 0 is a change of 2 GiB or more.
    const int64_t bytes = length < 0 ? int64_t(uint32_t(length)) : int64_t(length);
    if (type & S::SC_MOD_INSERTCHECK) {
        if (ownInsertion_) return;
        if (const Length past = InsertionPastLimits(bytes)) {
            SendScintillaText(S::SCI_CHANGEINSERTION, 0, "");
            ReportRefusalLater(past);
        }
        return;
    }
    // Only the reports made before a change are looked at: the others are not made while no
    // assistive tool listens (ChangeReportMask).
    // A text about to pass the wrap limit (typed, dropped, undone) is unwrapped before the editor
    // takes it; one back under it is wrapped again once the change is done.
    // The box's own changes in slices set the wrap themselves (see WrapHold).
    if ((type & S::SC_MOD_BEFOREINSERT) && !wrapHeld_) ApplyWrapFor(SendScintilla(S::SCI_GETLENGTH) + intptr_t(bytes));
    if ((type & S::SC_MOD_BEFOREDELETE) && wrapSuspended_ && !wrapCheckPosted_ && !wrapHeld_) {
        wrapCheckPosted_ = true;
        QTimer::singleShot(0, e, [this, w = QPointer<QsciScintillaBase>(e)] {
            if (!w || static_cast<CodeEditWidget*>(w.data())->owner_ != this) return;
            wrapCheckPosted_ = false;
            if (!wrapHeld_) ApplyWrapFor(SendScintilla(S::SCI_GETLENGTH));
        });
    }
    if (!(type & (S::SC_MOD_BEFOREINSERT | S::SC_MOD_BEFOREDELETE))) return;
    using Change = LineRests::Change;
    const Change change = (type & S::SC_PERFORMED_UNDO)                ? Change::Undo
                          : (type & S::SC_PERFORMED_REDO)              ? Change::Redo
                          : SendScintilla(S::SCI_GETUNDOCOLLECTION) != 0 ? Change::Recorded
                                                                         : Change::Unrecorded;
    // A change the editor records is a new step of its history, after which nothing can be redone.
    if (change == Change::Recorded) ForgetUndoneEdits();
    // The rests follow the editor's changes, but for the box's own, which keep them in step themselves.
    if (ownRests_) return;
    // What an undo or a redo put in is looked at once it is in, before anything else changes.
    if (change != Change::Undo && change != Change::Redo) SettleRests();
    if (type & S::SC_MOD_BEFOREINSERT)
        rests_.BeforeInsert(position, intptr_t(bytes), change);
    else
        rests_.BeforeDelete(position, intptr_t(bytes), change);
    if (rests_.Unsettled() && !settlePosted_) {
        settlePosted_ = true;
        QTimer::singleShot(0, e, [this, w = QPointer<QsciScintillaBase>(e)] {
            if (!w || static_cast<CodeEditWidget*>(w.data())->owner_ != this) return;
            settlePosted_ = false;
            if (!rests_.Unsettled()) return;
            const OwnChange own(*this);
            SettleRests();
        });
    }
}

void CodeEditBox::SettleRests() {
    if (!rests_.Unsettled()) return;
    rests_.Settle([this](intptr_t from, intptr_t to) {
        const char* p = reinterpret_cast<const char*>(SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, uintptr_t(from), to - from));
        return p ? std::string_view(p, size_t(to - from)) : std::string_view();
    });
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

Text CodeEditBox::WithBoxLineBreaks(Text text) const {
    const int32_t mode = CodeEditGetEolMode();
    NormalizeLineBreaks(text, mode == 1 ? u"\r" : mode == 2 ? u"\n" : u"\r\n");
    return text;
}

CodeEditBox::Length CodeEditBox::LengthPastLimits(TextView text, intptr_t from, intptr_t to, int64_t utf8Bytes) const {
    // UTF-8 takes one to three bytes per UTF-16 code unit: the exact count is taken only near a limit.
    if (utf8Bytes < 0 && LengthPastLimits(int64_t(text.size()), 3 * int64_t(text.size()), from, to))
        utf8Bytes = int64_t(Utf8Length(text));
    return LengthPastLimits(int64_t(text.size()), std::max<int64_t>(utf8Bytes, int64_t(text.size())), from, to);
}

CodeEditBox::Length CodeEditBox::LengthPastLimits(int64_t units, int64_t utf8Bytes, intptr_t from, intptr_t to) const {
    using S = QsciScintillaBase;
    const int64_t length = SendScintilla(S::SCI_GETLENGTH);
    from = std::clamp<intptr_t>(from, 0, length);
    to = std::clamp<intptr_t>(to, from, length);
    // The rests kept aside outside from..to count with the kept text.
    const LineRests::Extra before = rests_.ExtraIn(0, from), after = rests_.ExtraIn(to, length);
    const LineRests::Extra outside{before.bytes + after.bytes, before.units + after.units};
    const int64_t keptBytes = length - (to - from) + outside.bytes;
    const int64_t bytes = keptBytes + utf8Bytes;
    const int64_t unitLimit = unitLimit_ > 0 ? int64_t(unitLimit_) : INT64_MAX;
    const bool pastBytes = bytes > MostBytes();
    if (!pastBytes && keptBytes + units <= unitLimit) return {};
    const int64_t keptUnits = SendScintilla(S::SCI_COUNTCODEUNITS, 0, from) +
                              SendScintilla(S::SCI_COUNTCODEUNITS, uintptr_t(to), length) + outside.units;
    if (!pastBytes && keptUnits + units <= unitLimit) return {};
    return {keptUnits + units, bytes};
}

CodeEditBox::Length CodeEditBox::InsertionPastLimits(int64_t bytes) const {
    using S = QsciScintillaBase;
    const int64_t length = SendScintilla(S::SCI_GETLENGTH);
    const LineRests::Extra rests = rests_.ExtraIn(0, length);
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
    if (!Editor() || readOnly_) return;
    const OwnChange own(*this);
    SendScintilla(QsciScintillaBase::SCI_CLEARALL);
}

void CodeEditBox::CodeEditAppendText(const Text& text) {
    if (!Editor() || readOnly_) return;
    if (holds_ > 0) {
        Hold([this, text] { CodeEditAppendText(text); });
        return;
    }
    const intptr_t end = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    InsertPasted(text, end, end, true, false);
}

bool CodeEditBox::RunEdit(const std::function<void()>& edit, const std::function<Reach()>& reach) {
    if (!Editor() || readOnly_) return false;
    // A rectangle's lines as they are drawn (see CodeEditWidget::LayOutAnew).
    SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT);
    if (rests_.empty()) {
        edit();
        return true;
    }
    // A text with a line shown in part takes a change that reaches no hidden rest, or replaces the
    // whole text; the editor makes it, and the rests follow (see OnEditorChange).
    if (!TakesChange(reach())) {
        RefuseEdit();
        return false;
    }
    {
        const OwnChange own(*this);
        edit();
    }
    // The editor brought the caret into view while the notes under the lines were away; where the
    // notes coming back push it out of sight, the view follows it.
    SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    return true;
}

void CodeEditBox::CodeEditUndo() {
    UndoOrRedo(true);
}

void CodeEditBox::CodeEditRedo() {
    UndoOrRedo(false);
}

void CodeEditBox::UndoOrRedo(bool undo) {
    if (!Editor()) return;
    if (holds_ > 0) {
        Hold([this, undo] { UndoOrRedo(undo); });
        return;
    }
    if (readOnly_ || replaying_) return;
    const OwnChange own(*this);
    SendScintilla(undo ? QsciScintillaBase::SCI_UNDO : QsciScintillaBase::SCI_REDO);
    SettleRests();
}

bool CodeEditBox::CodeEditCommand(int32_t command) {
    using S = QsciScintillaBase;
    if (command == 4) {
        PasteFromClipboard(false);
        return true;
    }
    if (command < 1 || command > 5) return false;
    // Editing waits while the box is busy (copying too, which then copies what is selected after it).
    if (holds_ > 0) {
        Hold([this, command] { CodeEditCommand(command); });
        return true;
    }
    if (command == 1) {
        CodeEditUndo();
    } else if (command == 3) {
        // The selection with the rests within it, copied at once (the editor copies a rectangle or
        // several ranges itself).
        auto* widget = static_cast<CodeEditWidget*>(Editor());
        if (!widget || !widget->CopySelection()) SendScintilla(S::SCI_COPY);
    } else {
        const unsigned int message = command == 2 ? S::SCI_CUT : S::SCI_CLEAR;
        RunEdit([this, message] { SendScintilla(message); }, [this, message] { return ReachOfCommand(message); });
    }
    return true;
}

void CodeEditBox::CodeEditCopyAll() {
    const auto hooks = CurrentPlatformHooks();
    if (!Editor() || !hooks || !hooks->setClipboardText) return;
    // The editor's bytes are taken at once; their text is made aside.
    if (std::optional<Text> text =
            TextFromUtf8Aside(TextBytesIn(0, SendScintilla(QsciScintillaBase::SCI_GETLENGTH)), Editor()))
        hooks->setClipboardText(*text);
}

void CodeEditBox::CodeEditSetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    ApplyLock();
}

void CodeEditBox::CodeEditAcceptFiles(bool accept) {
    acceptFiles_ = accept;
}
