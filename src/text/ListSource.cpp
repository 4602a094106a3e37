/*
 * Turns a setting into list text: a setting that names an existing file is replaced by the file's
 * decoded content, any other is returned unchanged.
 */
#include "text/ListSource.h"

#include "base/core/Files.h"
#include "text/Encoding.h"

bool IsListFilePath(const Text& text) {
    // The cheap tests come first, so the file system is asked only about single-line texts
    // starting with "/".
    return !text.empty() && text[0] == u'/' && text.find_first_of(u"\r\n") == Text::npos && FileExists(text);
}

// message_ is declared before utf8_ and therefore complete when its UTF-8 copy is made.
ListFileUndecided::ListFileUndecided(const Text& path, const Text& reason)
    : message_(u"列表文件“" + path + u"”" + (reason.empty() ? Text(u"未能确定编码") : reason) + u"（请把它另存为 UTF-8）"),
      utf8_(ToUtf8(message_)) {}

Text ReadListSource(const Text& source) {
    if (!IsListFilePath(source)) return source;
    FileBytes file;
    (void)file.Read(source);  // an unreadable file gives an empty list
    const TextFinding found = FindTextEncoding(file.View());
    // An empty encoding name means undecided, so nothing is decoded on a guess.
    if (found.name.empty()) throw ListFileUndecided(source, UndecidedReason(file.View(), found));
    Text name = found.name;
    return DecodeTextFile(file.View(), name, nullptr, Text(), &file);
}
