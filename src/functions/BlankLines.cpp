// The blank-line function: blank lines, spaces, indentation and paragraph tags, line by line, then the
// spaces of the whole text when they are not handled per line.
#include <algorithm>

#include "engine/RunEngine.h"
#include "text/HtmlText.h"

void RunEngine::ApplyBlankLineFunction(rg_KongHangGongNeng& s, Text& content) {
    // A choice of none (-1, from a stored value outside the options) does nothing, as 0 does.
    const int32_t blankLines = std::max(s.空行处理, 0);
    if (blankLines == 0 && s.空格处理 <= 0 && s.缩进处理 <= 0 && s.加入段落标签 == 0) return;
    // The line formatter's trim modes for "不处理空格", "删除空格", "删除首尾空格", "删除首空格", "删除尾空格".
    static constexpr int32_t kLineTrimModes[] = {0, 4, 3, 1, 2};
    struct Indent {
        int32_t kind, count;
    };
    // Unit kinds: 1 TAB, 2 space, 3 U+3000, 4 "&nbsp;".
    static constexpr Indent kIndents[] = {{0, 0}, {2, 2}, {2, 4}, {2, 8}, {3, 2}, {3, 4}, {4, 2}, {4, 4}, {1, 1}};
    const bool tags = s.加入段落标签 != 0;
    const int32_t trimMode = s.逐行处理 ? kLineTrimModes[std::clamp(s.空格处理, 0, 4)] : 0;
    const Indent indent = kIndents[std::clamp(s.缩进处理, 0, 8)];
    FormatTextLines(content, blankLines, trimMode, indent.kind, indent.count, tags ? u"<p>" : u"", tags ? u"</p>" : u"",
                    Text(), Text());
    if (s.逐行处理 || s.空格处理 <= 0) return;
    switch (s.空格处理) {
        case 1:
            // U+00A0 stays: only what the text shows as plain blanks goes.
            std::erase_if(content, [](char16_t c) { return c <= 32 || c == 0x3000; });
            break;
        case 2: TrimWhitespace(content, 0); break;
        case 3: TrimWhitespace(content, 1); break;
        case 4: TrimWhitespace(content, 2); break;
        default: break;
    }
}
