// File names made from article texts (titles, extensions), and names and paths as messages show them.
#pragma once

#include "base/core/Text.h"

// Makes a title usable as a file name: each of \ / : * ? | < > " becomes its full-width form, the
// control characters U+0000-U+001F (CR, LF and TAB among them) are removed, the result is cut to
// its first 200 code units and then, where needed, shortened until its UTF-8 form fits in 255 bytes;
// an extension (a last "." followed by up to 16 units, none of them a blank) is kept whole. A
// character of two code units is never cut in half. Nothing else changes.
void SanitizeFileName(Text& text);

// True for a character that shows nothing, or nothing a reader can tell apart, when printed: controls,
// spaces and line or paragraph separators, format characters (joiners, marks of direction, the byte
// order mark), nonspacing and enclosing marks (which print on the character before them, so that a
// decomposed "が" looks like the precomposed one), default-ignorable code points, unassigned code
// points, lone surrogates, and the blank braille pattern U+2800. The classes are ICU's.
bool ShowsNothing(char32_t c);

// A name or path as a message shows it, so that two different names never look alike: each
// character that shows nothing appears as its code point ("<U+200B>", "<U+000A>"), and a byte of a
// name on disk that is not UTF-8 (carried as U+DC80-U+DCFF, see NativePath.h) as "<0xFF>". In a word
// (a run of letters and marks) that mixes Latin letters with Cyrillic or Greek ones, which look alike,
// the letters of the scripts other than the word's own (the script of most of its letters, Latin
// where counts are equal) appear as their code points too: "pаth" with a Cyrillic "а" shows as
// "p<U+0430>th", unlike "path"; words of one script show themselves. A plain
// space shows itself except at the end, where only spaces follow it ("tr<U+0020>"), and a "<" shows
// itself except where the name itself goes on like such a form: there it is "<U+003C>", so that the
// name "q<U+000A>z" shows as "q<U+003C>U+000A>z", unlike "q" LF "z". Every other character is
// itself. Each form in a shown text thus stands for one character, and every other character for
// itself: the shown text gives back the name.
Text ShownName(TextView name);

// The name that an edit of its shown form stands for, so that a box can show a name as messages do
// and still hold the name itself. `edited` is ShownName(name) as the user changed it (typed, deleted,
// undone): what came in is read as shown text, so that a code point's form that it makes or completes
// ("<U+000A>" typed or brought back by an undo) stands for its character, and everything else is
// taken as it is, character for character. A code point shown as "<U+...>" or "<0x..>" that the
// change cut into goes whole. *caret, when given, becomes the place in ShownName(result) right after
// what came in.
Text NameFromShownEdit(TextView name, TextView edited, size_t* caret = nullptr);

// The piece of a name that the stretch [from, to) of ShownName(name) shows; a code point the stretch
// cuts into counts whole. What a copy from a box showing the name takes.
Text NamePartShownAt(TextView name, size_t from, size_t to);

// The name after `pasted` replaced the stretch [from, to) of ShownName(name) (a code point it cuts
// into goes whole). A paste is text from elsewhere, taken as it is, character for character; only a
// paste that leaves the shown text as it was leaves the name as it was. *caret, when given, becomes the
// place in ShownName(result) right after what came in.
Text NameFromShownPaste(TextView name, size_t from, size_t to, TextView pasted, size_t* caret = nullptr);
