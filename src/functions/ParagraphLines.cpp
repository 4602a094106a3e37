#include "functions/ParagraphLines.h"

#include <algorithm>
#include <optional>

#include "functions/FunctionFrame.h"
#include "text/LineReaders.h"
#include "text/NonRepeatingRandom.h"
#include "text/TextHelpers.h"

namespace {

// Rewrites the lines of text, read as the line reader reads them with the line break the text uses
// (CR LF when it holds one anywhere, else CR, else LF; a break at the very end ends the last line):
// keep(line) gives the piece of each line that stays, or nothing to drop the line, and the pieces
// are joined by CR LF. With CR LF breaks the text is rewritten in place, since no piece outgrows its
// line; otherwise the result is made at its most possible size beside it.
template <class Keep>
void RewriteLines(Text& text, const Keep& keep) {
    const TextView lineBreak = LineBreakOf(text);
    const size_t n = text.size();
    const bool inPlace = lineBreak.size() == 2;
    Text out;
    if (!inPlace) {
        size_t breaks = 0;
        for (const char16_t c : text) breaks += c == lineBreak[0];
        out.reserve(n + breaks);
    }
    size_t written = 0, from = 0;
    bool any = false;
    while (from < n) {
        const int32_t at = TextFind(text, lineBreak, int32_t(from));
        const size_t end = at < 0 ? n : size_t(at);
        const std::optional<TextView> piece = keep(TextView(text).substr(from, end - from));
        from = end + lineBreak.size();
        if (!piece) continue;
        if (inPlace) {
            // Nothing before `from` is read again, and the piece lies at or after the write position.
            if (any) {
                text[written++] = u'\r';
                text[written++] = u'\n';
            }
            std::char_traits<char16_t>::move(text.data() + written, piece->data(), piece->size());
            written += piece->size();
        } else {
            if (any) out += u"\r\n";
            out += *piece;
        }
        any = true;
    }
    if (inPlace)
        text.resize(written);
    else
        text = std::move(out);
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
        int32_t counted = 0;
        bool deleted = false;
        RewriteLines(text, [&](TextView line) -> std::optional<TextView> {
            if (!(nonBlankOnly && IsBlankLine(line)) && !deleted && ++counted == number) {
                deleted = true;
                return std::nullopt;
            }
            return line;
        });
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
    RewriteLines(text, [&](TextView line) -> std::optional<TextView> {
        const bool contains = std::any_of(words.begin(), words.end(), [&](const Text& w) {
            return w.empty() || line.find(w) != TextView::npos;
        });
        if (contains != keepContaining) return std::nullopt;
        return line;
    });
}

void DeleteLinesByLength(Text& text, int32_t length, int32_t comparison, bool trimEnds) {
    RewriteLines(text, [&](TextView line) -> std::optional<TextView> {
        if (trimEnds) {
            while (!line.empty() && IsTrimUnit(line.front())) line.remove_prefix(1);
            while (!line.empty() && IsTrimUnit(line.back())) line.remove_suffix(1);
        }
        const int64_t n = int64_t(line.size());
        const bool drop = comparison <= 0   ? n > length
                          : comparison == 1 ? n < length
                          : comparison == 2 ? n == length
                                            : n != length;
        if (drop) return std::nullopt;
        return line;
    });
}

void DeleteLineEdgeChars(Text& text, int32_t left, int32_t right) {
    RewriteLines(text, [&](TextView line) -> std::optional<TextView> {
        if (left > 0) line.remove_prefix(std::min(line.size(), size_t(left)));
        if (right > 0) line.remove_suffix(std::min(line.size(), size_t(right)));
        return line;
    });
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
