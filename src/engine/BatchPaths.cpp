/*
 * Supplies the naming rules of a batch: encoding entries become names and codes, paths are split
 * and joined at a base folder, and the file name of a result is built. A result name comes
 * together in steps: ResultTitle gives the stem, ResultExtension the ending, and ResultFileName
 * joins the two with a number and cuts the stem to fit the disk's limit. The functions here keep
 * no state between calls.
 */
#include "engine/BatchPaths.h"

#include "base/core/Files.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "engine/BatchOptions.h"
#include "text/FileNames.h"
#include "text/HtmlText.h"

namespace {

bool IsLeadSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsTrailSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// An empty text passes too, so a title that lost every character counts as having nothing left.
bool OnlyDotsAndBlanks(TextView text) {
    for (char16_t c : text)
        if (c != u'.' && !IsTrimUnit(c)) return false;
    return true;
}

}  // namespace

Text BatchEncodingName(int32_t index) {
    switch (index) {
        case 1:
            return u"ANSI";
        case 2:
            return u"UTF-8";
        case 3:
            return u"UTF-16";
        case 4:
            return u"UTF-16BE";
        case 5:
            return u"BIG5";
        default:
            return Text();
    }
}

// Case does not matter, so the names of BatchEncodingName fit as they are: "UTF-16BE" gives 3.
// "ANSI", "BIG5" and the empty name all give 0.
int32_t ArticleEncodingCode(const Text& encodingName) {
    const Text name = AsciiLowerText(encodingName);
    if (name == u"utf-8" || name == u"utf8") return 1;
    if (name == u"utf-16" || name == u"utf-16le") return 2;
    if (name == u"utf-16be") return 3;
    return 0;
}

bool RelativePathUnder(const Text& folder, const Text& path, Text& relative) {
    TextView base(folder);
    while (base.size() > 1 && base.back() == u'/') base.remove_suffix(1);
    // The loop above stops at one character, so "/" and "//" both arrive as "/" and only an empty
    // folder is refused here.
    if (base.empty()) return false;
    if (base == u"/") {
        if (path.size() < 2 || path[0] != u'/') return false;
        relative = path.substr(1);
        return true;
    }
    // The path needs a slash and at least one more character: for "/data/in", 8 units long, it
    // must have 10 or more. The length test also keeps the index below in range. On false,
    // relative is left as it was.
    if (path.size() <= base.size() + 1 || TextView(path).substr(0, base.size()) != base ||
        path[base.size()] != u'/')
        return false;
    relative = path.substr(base.size() + 1);
    return true;
}

Text JoinPath(const Text& folder, const Text& relative) {
    if (relative.empty()) return folder;
    if (folder.empty()) return relative;
    return folder.back() == u'/' ? folder + relative : folder + u"/" + relative;
}

Text ResultTitle(const Text& processedTitle, const Text& fileTitle) {
    if (processedTitle == fileTitle) return fileTitle;
    Text title = processedTitle;
    if (title.find(u'<') != Text::npos) RemoveHtmlTags(title, Text(), Text(), Text(), Text());
    SanitizeFileName(title);
    // Control characters have no place in a file name here (NUL cannot even be written).
    Text clean;
    clean.reserve(title.size());
    for (char16_t c : title)
        if (c >= 32 && c != 0x7F) clean += c;
    return OnlyDotsAndBlanks(clean) ? fileTitle : clean;
}

Text ResultExtension(const Text& optionText, const Text& sourcePath) {
    if (optionText.empty() || optionText == u"自动") return GetFileExtension(sourcePath);
    Text extension = optionText;
    SanitizeFileName(extension);
    size_t dots = 0;
    while (dots < extension.size() && extension[dots] == u'.') ++dots;
    // A text of nothing but dots leaves an empty extension, and ResultFileName then adds no dot.
    return extension.substr(dots);
}

size_t FileNameBytes(TextView name) {
    return PathToNative(name).size();
}

// The tail is kept whole and the stem pays for the length: number 2 with "txt" makes " (2).txt", 8
// bytes, which leaves 247 for the stem.
Text ResultFileName(const Text& stem, const Text& extension, int32_t number) {
    constexpr size_t kMaxNameBytes = 255;
    Text tail = number > 1 ? u" (" + IntToText(number) + u")" : Text();
    if (!extension.empty()) tail += u"." + extension;
    Text name = stem;
    if (name.empty() && tail.empty()) name = u"_";
    if (name + tail == u"." || name + tail == u"..") name = u"_";
    const size_t tailBytes = FileNameBytes(tail);
    size_t bytes = FileNameBytes(name);
    while (!name.empty() && bytes + tailBytes > kMaxNameBytes) {
        // Both halves of a surrogate pair go together, since half a pair is no character and has
        // no proper form on disk.
        size_t cut = 1;
        if (name.size() >= 2 && IsTrailSurrogate(name.back()) && IsLeadSurrogate(name[name.size() - 2])) cut = 2;
        name.resize(name.size() - cut);
        bytes = FileNameBytes(name);
    }
    name += tail;
    // Only an absurdly long extension is left to cut.
    while (FileNameBytes(name) > kMaxNameBytes) name.pop_back();
    return name;
}
