#include "text/ListSource.h"

#include "base/core/Files.h"
#include "text/Encoding.h"

bool IsListFilePath(const Text& text) {
    return !text.empty() && text[0] == u'/' && text.find_first_of(u"\r\n") == Text::npos && FileExists(text);
}

ListFileUndecided::ListFileUndecided(const Text& path)
    : message_(u"列表文件“" + path + u"”未能确定编码（请存为 UTF-8 或 GBK）"), utf8_(ToUtf8(message_)) {}

Text ReadListSource(const Text& source) {
    if (!IsListFilePath(source)) return source;
    Text name;
    Text list = ReadTextFile(source, name);
    if (name.empty()) throw ListFileUndecided(source);
    return list;
}
