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
    if (command == 3 && Editor() && static_cast<CodeEditWidget*>(Editor())->CopySelection()) return true;
    SendScintilla(kMessages[command - 1]);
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
    SendScintilla(QsciScintillaBase::SCI_SETREADONLY, readOnly ? 1 : 0);
}

bool CodeEditBox::CodeEditIsReadOnly() const {
    return Editor() ? SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0 : readOnly_;
}

void CodeEditBox::CodeEditAcceptFiles(bool accept) {
    acceptFiles_ = accept;
}
