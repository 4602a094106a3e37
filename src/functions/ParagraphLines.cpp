#include "functions/ParagraphLines.h"

#include <algorithm>

#include "functions/FunctionFrame.h"
#include "text/LineReaders.h"
#include "text/NonRepeatingRandom.h"
#include "text/TextHelpers.h"

namespace {

TextList ReadLines(const Text& text) {
    rg_VarnixDouRuYiHangLei reader;
    reader.Source = text;
    reader.SetSeparator(Text());
    TextList lines;
    Text line;
    while (reader.Position <= reader.LastIndex) {
        reader.ReadLine(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

Text JoinLines(const TextList& lines) {
    size_t size = 0;
    for (const Text& l : lines) size += l.size() + 2;
    Text out;
    out.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += u"\r\n";
        out += lines[i];
    }
    return out;
}

bool IsBlankLine(TextView line) {
    return std::all_of(line.begin(), line.end(), IsTrimUnit);
}

}  // namespace

TextArray SplitLineWordList(const Text& list) {
    // The "$1$" mark alone holds no word (not one empty word, which would be in every line).
    if (list == u"$1$") return {};
    return SplitWordListSetting(list, u"|");
}

void DeleteLineByNumber(Text& text, int32_t number, bool nonBlankOnly) {
    if (number >= 0) {
        TextList lines = ReadLines(text);
        TextList kept;
        kept.reserve(lines.size());
        int32_t counted = 0;
        bool deleted = false;
        for (Text& line : lines) {
            if (!(nonBlankOnly && IsBlankLine(line)) && !deleted && ++counted == number) {
                deleted = true;
                continue;
            }
            kept.push_back(std::move(line));
        }
        text = JoinLines(kept);
        return;
    }
    TextList lines = TextSplit(text, u"\r\n");
    int32_t counted = 0;
    for (size_t i = lines.size(); i-- > 0;) {
        if (nonBlankOnly && IsBlankLine(lines[i])) continue;
        if (++counted == -int64_t(number)) {
            lines.erase(lines.begin() + int64_t(i));
            text = JoinLines(lines);
            return;
        }
    }
}

void DeleteLinesByWords(Text& text, const TextArray& words, bool keepContaining) {
    TextList kept;
    for (Text& line : ReadLines(text)) {
        const bool contains = std::any_of(words.begin(), words.end(), [&](const Text& w) {
            return w.empty() || line.find(w) != Text::npos;
        });
        if (contains == keepContaining) kept.push_back(std::move(line));
    }
    text = JoinLines(kept);
}

void DeleteLinesByLength(Text& text, int32_t length, int32_t comparison, bool trimEnds) {
    TextList kept;
    for (Text& line : ReadLines(text)) {
        if (trimEnds) TrimWhitespace(line);
        const int64_t n = int64_t(line.size());
        const bool drop = comparison <= 0   ? n > length
                          : comparison == 1 ? n < length
                          : comparison == 2 ? n == length
                                            : n != length;
        if (!drop) kept.push_back(std::move(line));
    }
    text = JoinLines(kept);
}

void DeleteLineEdgeChars(Text& text, int32_t left, int32_t right) {
    TextList lines = ReadLines(text);
    for (Text& line : lines) {
        if (left > 0) line.erase(0, std::min(line.size(), size_t(left)));
        if (right > 0) line.resize(line.size() - std::min(line.size(), size_t(right)));
    }
    text = JoinLines(lines);
}

void DeleteLastParagraph(Text& text) {
    auto lastBreakTag = [&] {
        const int32_t b = TextFindLast(text, u"<br>", -1, true);
        return b >= 0 ? b : TextFindLast(text, u"<br />", -1, true);
    };
    int32_t cut = -1;
    const int32_t p = TextFindLast(text, u"<p", -1, true);
    if (p >= 0) {
        const int32_t b = lastBreakTag();
        cut = p;
        if (b > p) {
            const int32_t e = TextFind(text, u"</p>", p, true);
            if (e >= 0 && b > e) cut = b;
        }
    } else {
        cut = lastBreakTag();
    }
    if (cut < 0) {
        // The last line that is not blank goes, with the line break before it.
        int32_t limit = int32_t(text.size());
        while (true) {
            int32_t at = limit >= 2 ? TextFindLast(text, u"\r\n", limit - 2) : -1;
            if (at < 0 && limit >= 1) at = TextFindLast(text, u"\r", limit - 1);
            if (at < 0 && limit >= 1) at = TextFindLast(text, u"\n", limit - 1);
            if (at < 0) return;
            if (!IsBlankLine(TextView(text).substr(size_t(at)))) {
                cut = at;
                break;
            }
            limit = at - 1;
            if (limit < 0) return;
        }
    }
    const Text removed = text.substr(size_t(cut));
    text.resize(size_t(cut));
    if (TextFind(removed, u"</div>", 0, true) >= 0 && TextFind(removed, u"<div", 0, true) < 0) text += u"</div>";
}

void ShuffleBySymbols(Text& text, Text& symbols) {
    ExpandLineBreakPairs(symbols);
    // The reader takes an empty text or CR LF as CR and LF each, and passes over empty pieces, which
    // would match everywhere without moving on.
    rg_VarnixDouRuYiHangLei reader;
    reader.Source = text;
    reader.SetSeparator(symbols, true);
    struct Piece {
        Text text, separator;
    };
    std::vector<Piece> pieces;
    TextArray pool;
    while (reader.Position <= reader.LastIndex) {
        Piece piece;
        reader.ReadLine(piece.text, &piece.separator);
        if (!IsBlankLine(piece.text)) pool.push_back(piece.text);
        pieces.push_back(std::move(piece));
    }
    rg_VarnixSuiJiShuBuChongFuLei picker;
    Text out;
    out.reserve(text.size());
    for (const Piece& piece : pieces) {
        out += IsBlankLine(piece.text) ? piece.text : PickRandomTextNoRepeat(pool, picker);
        out += piece.separator;
    }
    text = std::move(out);
}
