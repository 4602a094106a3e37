// Process-wide constant texts and the shared regular-expression objects that the function types, the
// controls and the services read. Each is built on first use and lives until the process ends.
//
// Objects that belong to a class of their own (the global configuration, the product description, the
// last dialog path, the code-page and entity tables, the pinyin and segmentation tables, the clocks'
// timer map, the default User-Agent of web access, the input box) live with that class.
#pragma once

#include "base/core/Text.h"
#include "text/ScriptRegex.h"

// "测aA高": the sample whose height the controls measure as one line.
const Text& LineHeightSampleText();

// The 2,500 common characters of the 1988 Modern Chinese Common Character List, in that list's order
// (embedded data 600).
const Text& CommonCharacterList();

// Paragraph numbering: the pattern that finds a paragraph number, and its character sets.
const Text& ParagraphNumberPattern();
const Text& NumeralChars();                 // digits, 一 to 十, Ⅰ to Ⅻ
const Text& NumberSymbolChars();            // the 60 enclosed numerals
const Text& NumberPunctuationChars();       // ".、()（）【】[],，。．"
const Text& DottedNumberChars();            // ⒈ to ⒛
const Text& ParenthesizedNumberChars();     // ⑴ to ⒇
const Text& ParenthesizedIdeographChars();  // ㈠ to ㈩
const Text& CircledNumberChars();           // ① to ⑩
const Text& RomanNumeralChars();            // Ⅰ to Ⅻ
// Elements whose content is not visible text, every other tag, and runs of blanks.
const Text& VisibleTextStripPattern();

// Delete function: web addresses (with a scheme, and starting "www."), phone numbers, e-mail
// addresses, sentence punctuation and the 42 common symbols.
const Text& WebAddressPattern();
const Text& BareWebAddressPattern();
const Text& PhoneNumberPattern();
const Text& EmailAddressPattern();
const Text& SentencePunctuationChars();
const Text& CommonSymbolChars();

// The help of the keyword input panel: the placeholders a keyword recombination may use.
const Text& PlaceholderHelpText();
// The title a preview uses when the user has set none.
const Text& DefaultPreviewTitle();
// The group an entry with an empty group name belongs to.
const Text& DefaultGroupName();

// Shared regular-expression objects, not compiled: their users compile them on first use (Create
// takes the object's own lock).
rg_VarnixZhengZeBiaoDaShiLei& VisibleTextStripRegex();
rg_VarnixZhengZeBiaoDaShiLei& NonBlankCharRegex();
