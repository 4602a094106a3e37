// CodeEditBox: the editing component (Scintilla, through QScintilla's QsciScintillaBase) as a control.
// The program's code edit box on top of it is in ProgramCodeEditBox.h. The box's code is split by
// mechanism: the text and its rests (views/core/LineRests: the rests kept aside and how they follow
// the editor's history; CodeEditText.cpp: reading the text, the box's own changes of it, the lock;
// CodeEditReach.cpp: what an editor change reaches, and whether a text with rests takes it),
// the view (CodeEditWidget: the editor widget and its events; CodeEditKeys: the key map;
// CodeEditOverlong.cpp: lines shown in part, their marks and notes), CodeEditLoader.cpp (a text set
// whole, in slices or built aside), CodeEditPaste.cpp, CodeEditUndo.cpp (a large paste's undo step),
// CodeEditHeldInput.cpp (input held while busy, the busy note), and CodeEditBox.cpp (the control, the
// editor's change reports, the limits and settings, the menus' editing commands).
//
// Texts: the program's texts are UTF-16 (Text); the component holds UTF-8. CodeEditSetText and
// CodeEditGetText convert at the boundary (unpaired surrogates become U+FFFD). The end-of-line mode is
// CR LF, so what is typed, pasted or dropped reaches the program with CR LF line breaks; a text given
// to CodeEditSetText keeps its line breaks as they are.
//
// Every editor message is skipped while the editor window does not exist (before creation, after
// destruction): SendScintilla then answers 0.
//
// The editor reports its changes with int positions (QScintilla's change signal): a box never holds
// more UTF-8 bytes than an int counts (kMostBytes), nor more code units than its length limit. A text
// that would make it longer, by any way in (set, pasted, dropped, typed, loaded), is refused and the
// box stays as it was (TextRefused).
#pragma once

#include <QPoint>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/Events.h"
#include "base/core/Utf16Bytes.h"
#include "base/ui/Control.h"
#include "views/core/LineRests.h"

class QLabel;
class QMimeData;
class QsciScintillaBase;
class CodeEditWidget;

class CodeEditBox : public Object<CodeEditBox, Control> {
  public:
    CodeEditBox() = default;
    CodeEditBox(const CodeEditBox& other) = default;
    CodeEditBox& operator=(const CodeEditBox& other) = default;
    ~CodeEditBox() override;

    // Raised once the editor window exists (the look is applied here, before any text is shown).
    EventBinding<CodeEditBox&> EditorCreated;
    // The editor's update report (SCN_UPDATEUI): its updated flags.
    EventBinding<CodeEditBox&, int32_t> UpdateUI;
    // A right click in the editor at x, y (editor coordinates); a non-zero result marks it handled.
    EventBinding<CodeEditBox&, int32_t, int32_t> ContextMenuRequested;
    // Files and folders dropped on the editor (local paths; text drops are the editor's own).
    EventBinding<CodeEditBox&, const TextArray&> FilesDropped;
    // A text refused because the box would be longer than it may be (its length limit, kMostBytes):
    // the UTF-16 code units and UTF-8 bytes it would have had (for typed text the bytes stand for
    // both: the units are not known before the editor takes it). The box is unchanged.
    EventBinding<CodeEditBox&, int64_t, int64_t> TextRefused;
    // A pasted text went in (a paste, a paste button, a middle click): its length in code units.
    EventBinding<CodeEditBox&, int64_t> TextPasted;

    // Scintilla messages; 0 without an editor window.
    intptr_t SendScintilla(unsigned int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    intptr_t SendScintillaText(unsigned int message, uintptr_t wParam, const char* text) const;

    // Replaces the text (one undo step). A line longer than kShownLineBytes (UTF-8) shows only its
    // start, with a note under it; its rest is kept aside (see kRestMark) and comes back from every
    // reading of the text. False, the box unchanged, when the text is past the box's limits
    // (TextRefused is raised).
    bool CodeEditSetText(const Text& text);
    static constexpr int64_t kShownLineBytes = ::kShownLineBytes;
    // Replaces the text as CodeEditSetText does, taking it over: its memory goes as soon as the
    // editor holds it. A text of more than kBuiltAsideUnits goes in as CodeEditSetTextInSlices puts
    // it (slice by slice, no whole UTF-8 copy, its document without styles), and keeps no undo step:
    // the step would hold the replaced text.
    bool CodeEditTakeText(Text&& text);
    // Replaces the text as CodeEditSetText does, for texts of hundreds of megabytes: the editor gets
    // its room once, then the text slice by slice, each converted on its own (no whole UTF-8 copy),
    // and `between` is called after every slice with the code units handed over so far; it may pump
    // messages, and returns false to end the hand-over there. A slice ends after a line break where
    // the slice has one, so an early end leaves whole lines. The box is read-only meanwhile, and no
    // undo step is kept (it would hold the text a second time). Returns the code units handed over.
    // A text past the box's limits is handed over as far as whole slices fit, and TextRefused is raised.
    // A text of more than kBuiltAsideUnits goes into a document of its own on a worker, which the
    // box shows once the hand-over ends; `between` is then called as slices go in, and at least
    // every 50 ms. That document keeps no styles (a byte per byte of text).
    size_t CodeEditSetTextInSlices(TextView text, const std::function<bool(size_t handedOver)>& between);
    static constexpr size_t kSliceUnits = 1 << 18;
    // Room for a text of more code units than this, and its lines, would hold the editor a while.
    static constexpr size_t kBuiltAsideUnits = 16 * kSliceUnits;
    // A large pasted text is made ready (its line breaks set, its UTF-8 made) this many code units at
    // a time.
    static constexpr size_t kPreparedUnits = 4 * kSliceUnits;
    // The room (UTF-8 bytes) the editor gets beyond a handed-over text of `bytes`, so that typing into
    // it does not make the editor grow its buffers (a copy of the whole text) at the first key.
    static constexpr size_t TypingRoom(size_t bytes) { return std::max<size_t>(bytes / 16, 64 * 1024); }
    // The style of a mark, and of the note under its line.
    static constexpr int32_t kNoteStyle = 2;
    // A line of a text set, loaded or pasted that is longer than kShownLineBytes keeps its rest (the
    // part past its first kShownLineBytes, up to its end) outside the editor's document, which holds
    // this one byte in its place (a byte that UTF-8 never has): the editor lays out and draws only
    // what it shows. Every reading of the box's text (CodeEditGetText, CodeEditGetTextRange,
    // CodeEditTextPieces, the limits, copying and dragging) gives the rest back where the byte stands;
    // editor positions count the byte as one.
    //
    // The box's text has one owner: while it holds a rest (CodeEditHasOverlongLines), the editor is
    // read-only to everything but the box, which lets through only changes that keep every rest
    // exactly: typing, Enter, BackSpace, Delete, cuts, an input method's text, pastes and drops in the
    // shown text and after a mark (at the end of its line: typed there, text follows the hidden rest),
    // and the commands that change words, lines, the case or indents on lines without a mark; a change
    // of the whole text (everything selected, 粘贴全部, the program's calls); undo and redo, which give
    // back the texts before and after each step. A change that would cut into a hidden rest, delete
    // its mark or copy it (BackSpace right after the mark, Delete right before it, a selection across
    // it, a line command on its line) is refused whole, with a notice at the caret that says why and
    // what can be done; nothing is half done. Lines made long by typing stay whole in the editor and
    // show whole.
    static constexpr char kRestMark = ::kRestMark;
    // The indicator that draws a mark grey in a document without styles.
    static constexpr int32_t kMarkIndicator = 8;
    // True while the text holds a line shown in part, its rest kept aside: the box then takes only
    // changes that keep every rest (see kRestMark).
    bool CodeEditHasOverlongLines() const { return !rests_.empty(); }
    // Whether the box takes an edit of from..to (editor positions): it is not read-only, and from..to
    // holds no rest's mark or is the whole text.
    bool CodeEditTakesEdit(intptr_t from, intptr_t to) const;
    // The notice that says why an edit of a text with a line shown in part was refused.
    static const char16_t kPartEditRefused[];
    // Undo and redo of the box's history; the editor's keys for them come here too.
    void CodeEditUndo();
    void CodeEditRedo();
    // Appends text at the end of the text as it is (one undo step, a large text in slices as a paste
    // goes in); taken whatever the rests, an overlong line it makes kept aside as a paste's is.
    void CodeEditAppendText(const Text& text);
    // Tests: marks that went into the document without a rest known for them (none while the box
    // keeps its rule).
    int64_t CodeEditMarksWithoutRest() const { return rests_.Unaccounted(); }
    // The UTF-8 offset in the box's text (the rests counted) of editor position `at`.
    int64_t CodeEditTextOffset(intptr_t at) const { return int64_t(at) + rests_.ExtraIn(0, at).bytes; }
    Text CodeEditGetText() const;
    // Where the main caret is (editor position). The editor's "current position" is not it: after
    // typing into a rectangle it is a corner that the editor no longer moves, and can lie past the end.
    intptr_t CodeEditCaret() const;
    // The text as CodeEditGetText gives it, as UTF-16LE bytes handed over in pieces straight from the
    // editor's storage, each slice of it converted on its own: a text of hundreds of megabytes is
    // never copied whole. The pieces are those of the text at the time they are gone through, which
    // must be before the box goes.
    Utf16LePieces CodeEditTextPieces() const;
    // The text from start to end (UTF-8 byte positions of the editor).
    Text CodeEditGetTextRange(intptr_t start, intptr_t end) const;
    void CodeEditSetStyleFont(int32_t style, const Text& face);
    // 0 CR LF, 1 CR, 2 LF.
    int32_t CodeEditGetEolMode() const;
    void CodeEditSetEolMode(int32_t mode);
    // 0 no wrapping, 1 at word boundaries, 2 anywhere. The mode asked for; a text longer than
    // kWrapLimitBytes (UTF-8) is shown unwrapped meanwhile (see CodeEditWrapSuspended).
    void CodeEditSetWrapMode(int32_t mode);
    int32_t CodeEditGetWrapMode() const;
    // The editor lays out every line of a wrapped text to place the caret or a scroll position in it,
    // about half a second per megabyte: above this size a wrapped box would hold the window for
    // seconds at a click or a key. Such a text is shown unwrapped; the wrap comes back once the text
    // is this size or less again.
    static constexpr intptr_t kWrapLimitBytes = 2 << 20;
    // True while a wrap mode was asked for and the text is too long for it.
    bool CodeEditWrapSuspended() const { return wrapSuspended_; }
    // Raised when CodeEditWrapSuspended changes.
    EventBinding<CodeEditBox&> WrapSuspendedChanged;
    void CodeEditClearAll();
    // The editing commands of both menus: 1 undo, 2 cut, 3 copy, 4 paste, 5 delete the selection.
    // False (nothing done) for other numbers. A paste replaces the selection with the clipboard's text
    // through PasteFromClipboard. In a box with a line shown in part, a cut or a delete that reaches
    // a rest's mark, and is not of the whole text, is refused with a notice.
    bool CodeEditCommand(int32_t command);
    // Puts the whole text on the clipboard (the platform's setClipboardText), a large one made while
    // messages are handled, with a note (TextFromUtf8Aside).
    void CodeEditCopyAll();
    // Replaces the selection with text, its line breaks made the box's; an overlong line in the
    // result shows only its start, as with CodeEditSetText (the whole of each line the paste touches,
    // from the line's start or the mark before the paste to its end or the mark after, then goes
    // through the rest's split). The caret goes after the text. Nothing happens in a read-only box; a
    // box with a line shown in part takes it where the selection holds no mark. A text
    // of more than kPastedAtOnceBytes (UTF-8) goes in slice by
    // slice while messages are handled: the box is busy meanwhile (see CodeEditHoldInput), and says
    // how far it has come; it is one undo step all the same. Undoing and redoing such a paste go
    // slice by slice too, the box busy and saying how far it has come, and give back exactly the
    // texts before and after it.
    void PasteText(Text text);
    static constexpr size_t kPastedAtOnceBytes = 4 << 20;
    // The text with every line break (CR LF, lone CR, lone LF) in the box's end-of-line form, as a
    // paste puts it in.
    Text WithBoxLineBreaks(Text text) const;
    // Replaces the whole text with a pasted one, its line breaks made the box's, as PasteText does.
    void ReplaceWithPastedText(Text text);
    // A paste from the clipboard (selection: the primary selection) in place of the selection, or of
    // the whole text (replaceAll: 粘贴全部 and the 粘贴 buttons), or at the editor position `at`. A
    // large text arrives while messages are handled, the box busy meanwhile. A clipboard without text,
    // or whose text cannot be had, leaves the box and its selection as they were, and a notice under
    // `noticeNear` (null: at the caret) says why.
    // asGiven: the text keeps its own line breaks (the main window's paste icon puts the clipboard's
    // text in as it is).
    // dropped: the data of a drop from another program, whose text is pasted at `at` in place of the
    // clipboard's, while the drop lasts (nothing when the box is busy).
    void PasteFromClipboard(bool replaceAll, QWidget* noticeNear = nullptr, bool selection = false,
                            intptr_t at = -1, bool asGiven = false, const QMimeData* dropped = nullptr);

    // While the box is busy (a text going in slice by slice while messages are handled: a saved text
    // loading, a large paste), it takes no input: keys, typed text and editing commands are held,
    // and carried out in order once it is done, so that each lands where it would in the whole text.
    // A note over the box says what is going on. A click in the text places the caret (clicks: the
    // text only grows at its end meanwhile) until a key is held; after that, and while a paste runs,
    // it only gives the box the focus. Holds nest; the last release carries the input out.
    void CodeEditHoldInput(const Text& note, bool clicks = false);
    void CodeEditReleaseInput();
    bool CodeEditHoldsInput() const { return holds_ > 0; }
    // The note shown while the box is busy.
    void CodeEditSetBusyNote(const Text& note);
    Text CodeEditBusyNote() const { return busyNote_; }
    // A paste, undo or redo of the box's own runs, or held input waits to be carried out: a close
    // waits for it.
    bool CodeEditHasWorkPending() const { return pasting_ || replaying_ || !held_.empty(); }
    // Asks a paste that is still reading the clipboard to give up (a close): it pastes nothing.
    void CodeEditStopWork() { stopWork_ = true; }
    // Runs `action` now when the box is not busy, else once it is done and its held input has been
    // carried out.
    void CodeEditWhenIdle(std::function<void()> action);
    // The code edit boxes whose editors lie in `window`.
    static std::vector<CodeEditBox*> BoxesIn(QWidget* window);
    // The program's read-only state (a box with a line shown in part is read-only to the editor's own
    // changes besides; see kRestMark).
    void CodeEditSetReadOnly(bool readOnly);
    bool CodeEditIsReadOnly() const { return readOnly_; }
    // Whether dropped files are reported through FilesDropped (and not opened as text).
    void CodeEditAcceptFiles(bool accept);
    // The longest text (UTF-16 code units) the box may hold; 0: no limit but kMostBytes.
    void CodeEditSetLengthLimit(size_t units) { unitLimit_ = units; }
    // The most UTF-8 bytes a box holds: what the int positions of the editor's change reports count.
    static constexpr int64_t kMostBytes = INT32_MAX;
    // Tests: a lower byte limit for every box (0 restores kMostBytes), so that no test needs gigabytes.
    static void SetMostBytesForTests(int64_t bytes);
    static int64_t MostBytes();
    // The length the box would have with text in place of its part from `from` to `to` (editor
    // positions), when that is past one of its limits; {0, 0} when it fits.
    struct Length {
        int64_t units = 0, bytes = 0;
        explicit operator bool() const { return units > 0 || bytes > 0; }
    };
    // utf8Bytes, when not below 0, is text's UTF-8 length, counted already.
    Length LengthPastLimits(TextView text, intptr_t from, intptr_t to, int64_t utf8Bytes = -1) const;
    // The same for a text of `units` code units and `utf8Bytes` UTF-8 bytes.
    Length LengthPastLimits(int64_t units, int64_t utf8Bytes, intptr_t from, intptr_t to) const;

    QsciScintillaBase* Editor() const;
    // The editor's change reports (SCI_SETMODEVENTMASK) while no assistive tool listens: only those
    // made before an insertion or a deletion (the others count characters from the start of the
    // text); all of them while one listens.
    static intptr_t ChangeReportMask();

    ZT_OBJECT(, CodeEditBox)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    void OnWindowCreated() override;
    void OnFontApplied(const QFont& font, int32_t angle) override;
    bool WidgetTakesKeys() const override { return true; }
    // What an editor change reaches: document ranges it replaces as they are selected (replaces), or
    // changes in another way (characters typed over or deleted around the caret, words, lines, the
    // case, copies of lines).
    struct Reach {
        std::vector<std::pair<intptr_t, intptr_t>> ranges;
        bool replaces = true;
    };
    // Runs `edit`, an editor change: at once in a box without rests; in one with a line shown in part
    // only when what it reaches (asked once the text is laid out) holds no mark or is the whole text
    // replaced, else it is refused whole with the notice. False when nothing was done (also in a
    // read-only box).
    bool RunEdit(const std::function<void()>& edit, const std::function<Reach()>& reach);
    // The selections, each replaced (a typed text, a paste, the program's insertion).
    Reach ReachOfSelections() const;

  private:
    friend class CodeEditWidget;
    // ---- the text and its rests (CodeEditText.cpp) ----
    // The box's text (UTF-8) from `from` to `to` (editor positions), rests included.
    std::string TextBytesIn(intptr_t from, intptr_t to) const;
    // A text the editor copies (a selection, a rectangle's ranges, whole lines) with its marks'
    // rests in their place; empty when it holds no mark.
    std::string WithRests(std::string_view copied) const;
    // The document's own bytes from `from` to `to` (marks as they stand).
    std::string DocumentBytesIn(intptr_t from, intptr_t to) const;
    // The box's own change of the document's from..to into `bytes`, whose marks stand for `rests`
    // (their positions counted from `from`); recorded: one step of the editor's history (the caller
    // groups it), else the history does not see it and the rests of from..to are handed back. The
    // change is taken whatever the editor's read-only state (see OwnChange).
    std::vector<LineRest> ReplaceOwn(intptr_t from, intptr_t to, std::string_view bytes, std::vector<LineRest> rests,
                                     bool recorded);
    // While one lives, the box changes its own text: the editor takes the changes, the marks' notes
    // and look are set again at its end, and the box is locked again when it holds a rest (see
    // CodeEditHasOverlongLines). Scopes nest.
    class OwnChange {
      public:
        explicit OwnChange(CodeEditBox& box);
        ~OwnChange();
        OwnChange(const OwnChange&) = delete;
        OwnChange& operator=(const OwnChange&) = delete;

      private:
        CodeEditBox& box_;
        QPointer<QWidget> editor_;
    };
    // The editor's read-only state: the program's, or the box's while it holds a rest or replays.
    void ApplyLock();
    // Each mark shows as a short grey sign with a note under its line and the line's number marked
    // in the margin (ShowRestNotes: the marks not shown yet); ClearRestNotes takes notes and margin
    // marks away again, before a change moves their lines, and ForgetRestNotes forgets them when
    // their document went.
    void DropLineLayouts();
    void ClearRestNotes();
    void ShowRestNotes();
    void ForgetRestNotes();
    // Whether the document keeps styles (a document made without them cannot style a mark).
    bool HasStyles() const;
    // Shows the mark at `at` as a short grey sign: by style, or by indicator without styles.
    void ShowRestMark(intptr_t at);
    // Tells the user, at the caret, that a change of a hidden rest was refused.
    // at: where on the screen (a drop's point); else at the caret.
    void RefuseEdit(std::optional<QPoint> at = std::nullopt) const;
    LineRests rests_;
    int32_t ownDepth_ = 0;
    bool ownRests_ = false;  // the box keeps the rests of the change the editor reports itself
    std::vector<intptr_t> notedLines_;  // the lines whose notes ShowRestNotes set
    size_t notedRests_ = 0;             // the rests shown so far
    // ---- what a change reaches (CodeEditReach.cpp) ----
    // Typed text (or an input method's) of `characters` characters: the selections, with overtype
    // widened to the characters it types over.
    Reach ReachOfTyping(intptr_t characters) const;
    // A command of the key map (see CodeEditKeyEffect): none for one that changes no text.
    Reach ReachOfCommand(uint32_t command) const;
    // Whether the box takes a change that reaches `reach` (see RunEdit).
    bool TakesChange(const Reach& reach) const;
    // ---- whole texts (CodeEditLoader.cpp) ----
    // CodeEditSetTextInSlices for a large text within the box's limits; nothing when the editor
    // could not make the document aside (the box is then as it was).
    std::optional<size_t> SetTextBuiltAside(TextView text, const std::function<bool(size_t)>& between);
    // ---- pastes (CodeEditPaste.cpp) ----
    // Replaces the editor's range from..to with text (its line breaks the box's, unless asGiven); see
    // PasteText. pasted: a paste, taken only where the box takes an edit; else the program's own
    // insertion, taken whatever the rests.
    void InsertPasted(Text text, intptr_t from, intptr_t to, bool asGiven = false, bool pasted = true);
    // A pasted text made ready for the editor: its UTF-8 in pieces (its line breaks the box's), and
    // what is known of it, counted as it is made: its code units and UTF-8 bytes, the bytes of its
    // first line (npos: it has one line) and of its last, whether a line between them is overlong,
    // and the bytes the document holds of it when each overlong line keeps only its start.
    struct Pasted {
        std::vector<std::string> pieces;
        size_t units = 0;
        size_t bytes = 0;
        size_t firstLine = std::string::npos;
        size_t lastLine = 0;
        bool overlongInside = false;
        size_t held = 0;
    };
    class PastedLines;
    // Makes a pasted text ready, taking it over: its line breaks in the box's form (none when
    // lineBreak is empty), then its UTF-8, a part at a time; the UTF-16 text goes once it is
    // converted, so that a large paste never holds it beside the editor's room. pump: messages are
    // handled between parts, with the note; nothing then when the box went or the program set a
    // text of its own meanwhile. Past mostBytes the pieces are let go and only counted (the paste is
    // refused).
    std::optional<Pasted> PreparePasted(Text&& text, TextView lineBreak, bool pump, size_t mostBytes);
    static constexpr int64_t kPreparedPercent = 10;  // the share of the note's percentage it takes
    // The editor zero-fills its room for a large paste in one call, two buffers (the text and its
    // styles), and their page faults would hold the window most of a second: their memory is made
    // ready beforehand, a piece at a time, while messages are handled and the note moves. False when
    // the box went or the program set a text meanwhile.
    bool PrepareRoom(size_t room);
    // How much of the editor's room is made ready between two looks at messages (see PrepareNextLargeBuffers).
    static constexpr size_t kPreparedMemoryStep = size_t(32) << 20;
    // Where a notice about a paste goes when no control is named: under the caret.
    std::optional<QPoint> CaretNoticePoint() const;
    // ---- a large paste's undo step (CodeEditUndo.cpp) ----
    // The editor keeps a mark (a container action) in its undo history in place of the paste's texts,
    // and the box replaces the texts itself, slice by slice, when the mark is undone or redone (the
    // editor itself would hold the window for seconds, without a word).
    struct SlicedEdit {
        intptr_t from = 0;
        intptr_t length = 0;  // the document bytes of the text that is in the box
        // The other text (the replaced one while the paste is done, the pasted one while it is
        // undone) as the document held it, in pieces, and the rests of its marks.
        std::vector<std::string> kept;
        std::vector<LineRest> keptRests;
        bool undone = false;
    };
    // Turns the editor's undo collection off (false) or on again around a change the box records itself.
    void CollectUndo(bool collect);
    // The editor undid (undo) or redid a mark: the box is busy until the texts are replaced.
    void OnSlicedEditMark(intptr_t token, bool undo);
    void ReplaySlicedEdit(intptr_t token, bool undo);
    // Replaces from..from+length with `pieces` (whose marks stand for `rests`, counted from `from`),
    // unrecorded, slice by slice: the range goes from its end, its bytes and rests to `took` and
    // `tookRests`, then the pieces come in. `progress` is called with the bytes done so far and may
    // pump messages; `end` gets where the pieces end. False when the editor went.
    bool ReplaceInSlices(intptr_t from, intptr_t length, std::vector<std::string>& took,
                         std::vector<LineRest>& tookRests, const std::vector<std::string>& pieces,
                         std::vector<LineRest> rests, const std::function<bool(size_t)>& progress, intptr_t& end);
    // The editor's redo history ends where a new step goes in (a change recorded in its history, or
    // a mark added): the marks waiting there to be redone go. The box follows the history by its own
    // record of the steps: the editor answers no question about its history while it is read-only.
    void ForgetUndoneEdits();
    bool replaying_ = false;
    intptr_t nextEditToken_ = 1;
    std::map<intptr_t, SlicedEdit> slicedEdits_;
    // ---- held input (CodeEditHeldInput.cpp) ----
    // Keeps `action` for when the box is no longer busy.
    void Hold(std::function<void()> action);
    // The editor went: the box is no longer busy, and nothing is held.
    void ForgetHeldInput();
    // Carries out the held input while the box is not busy.
    void CarryOutHeldInput();
    void ShowBusyNote();
    int32_t holds_ = 0;
    bool clicksPlaceCaret_ = false;
    bool pasting_ = false;
    bool stopWork_ = false;
    bool carryingOut_ = false;
    Text busyNote_;
    std::deque<std::function<void()>> held_;
    QPointer<QLabel> busyLabel_;
    // ---- overlong lines in view (CodeEditOverlong.cpp) ----
    // The caret stops blinking while the text holds a line shown in part: every blink redraws the
    // line.
    void StopCaretBlink();
    void RestoreCaretBlink();
    // Moves the caret to `position` and the view with it, unless that would have the editor lay out
    // a line of more than kShownLineBytes (made long by editing): the caret is then only placed, and
    // the view shows the line from its start.
    void PlaceCaretAfterChange(intptr_t position);
    // The caret moved: when its line carries a note, the view scrolls (no further than keeps the
    // caret in sight) so that the note shows whole; the editor brings only the caret into view.
    void ShowCaretLinesNote();
    // The view changed: while the caret is on a line shown in part and the note under the line is
    // out of sight, a note at the caret's row says so.
    void PlaceCaretNote();
    // The margin's mark of a line shown in part (the program's line-number margin shows marker 0).
    static constexpr int32_t kCutLineMarker = 0;
    intptr_t caretPeriod_ = -1;  // the blink period while the caret is kept from blinking; -1: it blinks
    QPointer<QLabel> caretNote_;
    // ---- the control (CodeEditBox.cpp) ----
    // Sets the editor's wrap mode for a text of `length` bytes: the mode asked for, or none above
    // the limit. Only a change is sent, unless forced.
    void ApplyWrapFor(intptr_t length, bool force = false);
    // While the box changes its text in slices with messages handled between them, it sets the wrap
    // for the largest text on the way before the first slice and for the result after the last; the
    // editor's reports of the slices leave it alone meanwhile (a text that crosses the limit only
    // after a few slices would otherwise be wrapped, its lines laid out at every slice).
    class WrapHold {
      public:
        WrapHold(CodeEditBox& box, intptr_t largest);
        ~WrapHold();
        WrapHold(const WrapHold&) = delete;
        WrapHold& operator=(const WrapHold&) = delete;

      private:
        CodeEditBox& box_;
        QPointer<QWidget> editor_;
        bool held_;
    };
    // The length past the limits for an insertion of `bytes` UTF-8 bytes at the editor's report,
    // before it takes them (SC_MOD_INSERTCHECK): the units are counted as bytes, an upper bound.
    Length InsertionPastLimits(int64_t bytes) const;
    // Raises TextRefused once the editor's current message is done (a message box must not open
    // inside the editor's report).
    void ReportRefusalLater(Length length);
    // The editor's report of a change it is about to make (SCN_MODIFIED).
    void OnEditorChange(int position, int type, int length, int token);
    // An undo or a redo of the box's history, as the box's own change (held while the box is busy).
    void UndoOrRedo(bool undo);
    // Gives the marks an undo or a redo brought back their rests (see LineRests::Settle).
    void SettleRests();
    bool settlePosted_ = false;
    size_t unitLimit_ = 0;
    bool ownInsertion_ = false;  // the box itself inserts a text it has checked
    uint64_t textSets_ = 0;  // counts CodeEditSetText calls: a sliced paste ends when one comes between
    bool acceptFiles_ = false;
    int32_t wrapMode_ = 0;
    bool wrapSuspended_ = false;
    bool wrapCheckPosted_ = false;
    bool wrapHeld_ = false;  // see WrapHold
    bool readOnly_ = false;
};
