// What a change of the editor reaches, and whether a box with a line shown in part takes it: every
// change that reaches no mark (the hidden rest of a line stands there) goes through, as does one that
// replaces the whole text; a change that would cut into a hidden rest, delete it or copy its mark is
// refused whole. The ranges are those the editor's commands act on; where a command's own reach
// depends on more than the selection (the words and lines around the caret), the lines it may touch
// stand for it.
#include <Qsci/qsciscintillabase.h>

#include <algorithm>

#include "views/CodeEditBox.h"

using S = QsciScintillaBase;

CodeEditBox::Reach CodeEditBox::ReachOfSelections() const {
    Reach reach;
    const intptr_t count = SendScintilla(S::SCI_GETSELECTIONS);
    for (intptr_t i = 0; i < count; ++i)
        reach.ranges.emplace_back(SendScintilla(S::SCI_GETSELECTIONNSTART, uintptr_t(i)),
                                  SendScintilla(S::SCI_GETSELECTIONNEND, uintptr_t(i)));
    return reach;
}

CodeEditBox::Reach CodeEditBox::ReachOfTyping(intptr_t characters) const {
    Reach reach = ReachOfSelections();
    // Typing over (overtype): the editor puts the text in a character at a time, the first in place
    // of the selection, and each that goes in where nothing is selected replaces the character after
    // it, up to the line's end.
    if (SendScintilla(S::SCI_GETOVERTYPE) == 0) return reach;
    for (size_t i = 0; i < reach.ranges.size(); ++i) {
        auto& [from, to] = reach.ranges[i];
        if (SendScintilla(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, i) > 0) continue;
        const intptr_t over = from == to ? characters : characters - 1;
        if (over <= 0) continue;
        const intptr_t lineEnd = SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(to))));
        const intptr_t after = SendScintilla(S::SCI_POSITIONRELATIVE, uintptr_t(to), over);
        const intptr_t end = std::max(to, std::min(lineEnd, after > 0 ? after : lineEnd));
        // Typed over, the characters are replaced one by one, not as a selection is.
        if (end != to) reach.replaces = false;
        to = end;
    }
    return reach;
}

CodeEditBox::Reach CodeEditBox::ReachOfCommand(uint32_t command) const {
    Reach reach = ReachOfSelections();
    const auto lineOf = [this](intptr_t at) { return SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(at)); };
    const auto lineStart = [this](intptr_t line) { return SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line)); };
    const intptr_t lines = SendScintilla(S::SCI_GETLINECOUNT);
    const auto emptyLine = [&](intptr_t line) {
        return SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line)) == lineStart(line);
    };
    // Whole lines from `first` to `last`, line breaks included.
    const auto wholeLines = [&](intptr_t first, intptr_t last) {
        return std::pair<intptr_t, intptr_t>(lineStart(std::max<intptr_t>(first, 0)),
                                             last + 1 < lines ? lineStart(last + 1) : SendScintilla(S::SCI_GETLENGTH));
    };
    // The lines each selection spans, widened by `before` and `after` lines (-1: to the next line
    // that is not empty, as a word deletion runs over empty lines).
    const auto linesOfSelections = [&](intptr_t before, intptr_t after) {
        Reach lineReach;
        lineReach.replaces = false;
        for (const auto& [from, to] : reach.ranges) {
            intptr_t first = lineOf(from), last = lineOf(to);
            if (before < 0)
                while (first > 0 && emptyLine(--first)) {}
            else
                first -= before;
            if (after < 0)
                while (last + 1 < lines && emptyLine(++last)) {}
            else
                last = std::min(lines - 1, last + after);
            lineReach.ranges.push_back(wholeLines(first, last));
        }
        return lineReach;
    };
    const auto caretOf = [this](size_t i) { return SendScintilla(S::SCI_GETSELECTIONNCARET, i); };
    switch (command) {
        // These replace each selection (and put in a line break, or nothing).
        case S::SCI_NEWLINE:
        case S::SCI_CUT:
            return reach;
        // With an empty selection, the character before the caret (none in virtual space) or after it:
        // a character deleted, not a selection replaced.
        case S::SCI_DELETEBACK:
        case S::SCI_CLEAR:
            for (size_t i = 0; i < reach.ranges.size(); ++i) {
                auto& [from, to] = reach.ranges[i];
                if (from != to) continue;
                if (command == S::SCI_CLEAR)
                    to = SendScintilla(S::SCI_POSITIONAFTER, uintptr_t(to));
                else if (SendScintilla(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, i) == 0)
                    from = SendScintilla(S::SCI_POSITIONBEFORE, uintptr_t(from));
                if (from != to) reach.replaces = false;
            }
            return reach;
        // A line cut takes the lines the selection spans; a line deletion the caret's line.
        case S::SCI_LINECUT: {
            intptr_t first = lines, last = 0;
            for (const auto& [from, to] : reach.ranges) {
                first = std::min(first, lineOf(from));
                last = std::max(last, lineOf(to));
            }
            Reach cut;
            cut.ranges.push_back(wholeLines(first, last));
            // More than the selection: lines taken, not a selection replaced.
            cut.replaces = cut.ranges == reach.ranges;
            return cut;
        }
        case S::SCI_LINEDELETE: {
            Reach deleted;
            for (size_t i = 0; i < reach.ranges.size(); ++i) deleted.ranges.push_back(wholeLines(lineOf(caretOf(i)), lineOf(caretOf(i))));
            deleted.replaces = deleted.ranges == reach.ranges;
            return deleted;
        }
        // A tab replaces a selection within a line; over several lines it indents them.
        case S::SCI_TAB:
            if (std::all_of(reach.ranges.begin(), reach.ranges.end(), [&](const auto& r) { return lineOf(r.first) == lineOf(r.second); }))
                return reach;
            return linesOfSelections(0, 0);
        case S::SCI_BACKTAB:
        case S::SCI_DELLINELEFT:
        case S::SCI_DELLINERIGHT:
        case S::SCI_LOWERCASE:
        case S::SCI_UPPERCASE:
        case S::SCI_SELECTIONDUPLICATE:
            return linesOfSelections(0, 0);
        case S::SCI_DELWORDLEFT:
            return linesOfSelections(-1, 0);
        case S::SCI_DELWORDRIGHT:
            return linesOfSelections(0, -1);
        case S::SCI_LINETRANSPOSE:
            return linesOfSelections(1, 0);
        default:
            return Reach();
    }
}

// A change that replaces the whole text as selected (not one that reaches it by a character typed
// over or deleted, or a line taken) is taken whatever it holds.
bool CodeEditBox::TakesChange(const Reach& reach) const {
    if (rests_.empty()) return true;
    const intptr_t length = SendScintilla(S::SCI_GETLENGTH);
    if (reach.replaces && reach.ranges.size() == 1 && reach.ranges[0].first <= 0 && reach.ranges[0].second >= length)
        return true;
    return std::none_of(reach.ranges.begin(), reach.ranges.end(),
                        [this](const auto& r) { return rests_.ExtraIn(r.first, r.second).rests > 0; });
}
