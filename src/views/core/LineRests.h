// The rests of a code edit box's overlong lines: what stands of a line past its first kShownLineBytes
// bytes of UTF-8 is kept here, outside the editor's document, which holds one mark byte (kRestMark, a
// byte that UTF-8 never has) in its place, so that the editor lays out and draws only the line's
// start. The box's text is the document with every mark replaced by its rest.
//
// A rest holds no line break: when it is made, it runs to the end of its line (LineRestSplitter over
// whole lines, or over the stretch of a line after an earlier mark); text typed or pasted after the
// mark later follows it on its line. Marks are made only by the box's own changes; while the box
// holds any, its editor changes nothing but through the box (see CodeEditBox), which lets through
// only changes that reach no mark or replace the whole text; the changes that meet marks are the
// box's own, whole replacements and the editor's undo and redo of them. LineRests follows every change: marks move with the text before
// them, a recorded deletion keeps the rests it takes for the undo that brings their marks back, and
// an undone insertion keeps them for the redo. Qt-free, so that it is tested alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Text.h"

// The UTF-8 bytes of a line that the editor shows; the rest goes aside.
inline constexpr int64_t kShownLineBytes = 64 * 1024;
// The byte that stands for a rest in the document.
inline constexpr char kRestMark = '\xFF';

struct LineRest {
    intptr_t at = 0;  // its mark's position: in the document, or from the start of a range
    std::string bytes;  // UTF-8
    int64_t units = 0;  // its UTF-16 code units
};

// The UTF-16 code units of valid UTF-8: one a character, two for those of four bytes.
int64_t Utf16UnitsOfUtf8(std::string_view utf8);
// Whether the bytes hold a mark.
bool HoldsRestMark(std::string_view bytes);
// The UTF-8 bytes of `text` (utf8Length of them) that a document holds when its overlong lines keep
// their rest aside: at most a line's shown part, a character more and the mark (see LineRestSplitter).
size_t HeldUtf8Length(TextView text, size_t utf8Length);

// Turns a text's UTF-8, handed in slices that end between characters, into what the document holds:
// each line's part past kShownLineBytes (from a character's start) goes aside as a rest, with a
// kRestMark in its place. Marks are placed as if the first slice went in at position 0, which is
// `lineBytes` bytes into its line.
class LineRestSplitter {
  public:
    explicit LineRestSplitter(int64_t lineBytes = 0) : lineBytes_(lineBytes) {}
    // Rewrites the slice in place; the rests of the lines it ends are added to `rests`.
    void Split(std::string& slice);
    // The text ends: a rest still growing is added.
    void Finish();
    // The document's bytes so far (a mark counts as soon as its rest starts).
    intptr_t Written() const { return written_; }
    std::vector<LineRest> rests;

  private:
    intptr_t written_ = 0;
    int64_t lineBytes_ = 0;  // the shown bytes of the line so far
    bool hiding_ = false;    // the line is past its shown part: its bytes go to rest_
    LineRest rest_;
};

class LineRests {
  public:
    // Who makes a change of the document: the editor for the user (recorded in its history or not),
    // or its undo or redo.
    enum class Change { Recorded, Unrecorded, Undo, Redo };

    bool empty() const { return live_.empty(); }
    const std::vector<LineRest>& Live() const { return live_; }
    // The rests whose marks lie in from..to, and the bytes and code units they add to the document's
    // count (none for a rest of one byte).
    struct Extra {
        int64_t bytes = 0, units = 0, rests = 0;
    };
    Extra ExtraIn(intptr_t from, intptr_t to) const;
    // The bounds of the stretch of document between marks that holds `at`: the position after the
    // last mark in from..at (from when there is none), and the first mark in at..to (to when there
    // is none).
    intptr_t StretchStart(intptr_t from, intptr_t at) const;
    intptr_t StretchEnd(intptr_t at, intptr_t to) const;

    // The editor's report before it inserts `length` bytes at `position`: later marks move. What an
    // undo (or a redo) inserts is looked at once it is in (Settle): its marks get the rests the
    // deletion it undoes (or the insertion it redoes) took from them.
    void BeforeInsert(intptr_t position, intptr_t length, Change change);
    // The editor's report before it deletes from..from+length: later marks move; the rests of the
    // marks deleted are kept for the history when the change is recorded, and go otherwise.
    void BeforeDelete(intptr_t position, intptr_t length, Change change);

    // The box's own change of from..to into `length` bytes whose marks stand for `rests` (their
    // positions counted from `from`). recorded: the editor's history holds it as a deletion and an
    // insertion, and keeps the rests deleted for its undo; else they are handed back (positions
    // counted from `from`) for the box to keep.
    std::vector<LineRest> Replace(intptr_t from, intptr_t to, intptr_t length, std::vector<LineRest> rests,
                                  bool recorded);

    // Rests whose marks the box has put into the document itself, unrecorded, at their positions
    // (handed over: `rests` is left empty).
    void Adopt(std::vector<LineRest>& rests) { Put(0, rests); }
    // The box added a step of its own to the editor's history (a mark of a large paste), which ends
    // the redo history.
    void EndRedo() { redo_.clear(); }
    // Insertions of an undo or a redo not looked at yet.
    bool Unsettled() const { return !pending_.empty(); }
    // Looks at them: `document(from, to)` gives the document's bytes there.
    void Settle(const std::function<std::string_view(intptr_t from, intptr_t to)>& document);
    // The history went (emptied, or the document changed): no rest can come back.
    void ForgetHistory();
    // The document went.
    void Clear();
    // Marks that went in without a rest known for them (none while the box keeps its rule; tests).
    int64_t Unaccounted() const { return unaccounted_; }

  private:
    struct Group {
        intptr_t position = 0, length = 0;
        std::vector<LineRest> rests;  // positions counted from `position`
    };
    void Shift(intptr_t from, intptr_t by);
    void Put(intptr_t offset, std::vector<LineRest>& rests);
    std::vector<LineRest> TakeIn(intptr_t from, intptr_t to);
    std::vector<LineRest> live_;  // in document order
    // The rests of deletions that the editor's undo history holds, the last on top; and those of
    // insertions an undo took, for their redo.
    std::vector<Group> undo_, redo_;
    // Insertions of an undo or a redo, where they are now.
    struct Pending {
        intptr_t position = 0, length = 0;
        Change change = Change::Undo;
    };
    std::vector<Pending> pending_;
    int64_t unaccounted_ = 0;
};
