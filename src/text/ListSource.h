// Settings that hold a list may instead name a file that holds it.
#pragma once

#include <exception>
#include <string>

#include "base/core/Text.h"

// True when text is an absolute path of an existing regular file. Anything else (relative names,
// folders, several lines) is list text.
bool IsListFilePath(const Text& text);

// A list file whose encoding detection cannot decide (Korean, Japanese or Latin-1 bytes, a word that
// GBK and Big5 both read as Chinese; a list of words is judged by them): its list is not taken in a guessed encoding. A preview stops
// with the message, which says what the file looks like and the way out (UTF-8, which is always read
// clearly); a batch names it for each article. reason: UndecidedReason, empty when nothing can be said.
class ListFileUndecided : public std::exception {
  public:
    ListFileUndecided(const Text& path, const Text& reason);
    const Text& Message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

  private:
    Text message_;
    std::string utf8_;
};

// The list a setting stands for: the content of the file it names (encoding detected; an unreadable
// file gives an empty text; one whose encoding cannot be decided throws ListFileUndecided), or the
// setting itself.
Text ReadListSource(const Text& source);
