#include "text/ListSource.h"

#include "base/core/Files.h"
#include "text/Encoding.h"

bool IsListFilePath(const Text& text) {
    return !text.empty() && text[0] == u'/' && text.find_first_of(u"\r\n") == Text::npos && FileExists(text);
}

Text ReadListSource(const Text& source) {
    if (!IsListFilePath(source)) return source;
    return ReadTextFile(source);
}
