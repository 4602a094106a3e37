/*
 * Converts between the list text of a combo box and its rows, and works out row numbers. Parsing
 * cuts the text into lines and the lines into fields as views, and copies them only when a row is
 * filled; the writing functions build lines that parse back the same way. Numbering works from a
 * list of separator row indexes, which has to be built again whenever rows are added, removed or
 * moved.
 */
#include "controls/ComboListText.h"

#include <algorithm>
#include <array>

namespace {

constexpr TextView kCrLf = u"\r\n";

// Lines at CR LF: nothing trimmed, empty lines kept, a CR LF at the end gives an empty last line, an
// empty text gives none.
std::vector<TextView> SplitListLines(TextView text) {
    // The views point into the caller's text, which must outlive them.
    std::vector<TextView> lines;
    if (text.empty()) return lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(kCrLf, start);
        if (at == TextView::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        // After a final CR LF start equals the text's size, where find fails and substr yields the
        // empty last line.
        start = at + 2;
    }
}

// The line's fields at the separator, cut or padded to five. An empty line gives five empty fields;
// an empty separator gives the whole line as the first.
std::array<TextView, 5> SplitFields(TextView line, TextView separator) {
    std::array<TextView, 5> fields{};
    if (line.empty()) return fields;
    if (separator.empty()) {
        fields[0] = line;
        return fields;
    }
    size_t start = 0;
    // The fifth field also ends at the next separator, so anything after it is dropped:
    // "a|1|2|3|0|x" loses the "x".
    for (size_t k = 0; k < fields.size(); ++k) {
        const size_t at = line.find(separator, start);
        if (at == TextView::npos) {
            fields[k] = line.substr(start);
            break;
        }
        fields[k] = line.substr(start, at - start);
        start = at + separator.size();
    }
    return fields;
}

}  // namespace

bool NeedsLinePairJoin(TextView text) {
    // A single CR LF is enough to rule out joining, since JoinLinePairs would cut at both of its
    // characters and put an empty piece between the lines.
    return text.find(kCrLf) == TextView::npos && text.find(u'\n') != TextView::npos;
}

Text JoinLinePairs(TextView text, TextView separator) {
    std::vector<TextView> pieces;
    size_t start = 0;
    // The pass one beyond the last character closes the final piece. "a\n1\n" gives "a", "1" and
    // an empty piece, which has no partner and is left out below.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == u'\r' || text[i] == u'\n') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    Text result;
    for (size_t k = 0; 2 * k + 1 < pieces.size(); ++k) {
        if (!result.empty()) result += kCrLf;
        result.append(pieces[2 * k]).append(separator).append(pieces[2 * k + 1]);
    }
    return result;
}

void ParseListText(TextView listText, Text& separator, int32_t emptyImageOption, ComboRows& rows) {
    // An empty list text therefore leaves no rows, and the separator stays as it was.
    rows.Clear();
    const std::vector<TextView> lines = SplitListLines(listText);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextView line = lines[i];
        // The marker counts only on the first line; further down it is ordinary row text. What
        // follows it may be longer than one character.
        if (i == 0 && line.starts_with(kListSeparatorMarker)) {
            separator = Text(line);
            TextReplace(separator, kListSeparatorMarker, u"");
            continue;
        }
        const auto fields = SplitFields(line, separator);
        auto row = std::make_unique<rg_VarnixXiangMu>();
        row->ItemText = Text(fields[0]);
        // Unescaping has to wait until the line is split, or the restored bar would cut the text:
        // "a{124}b|5" becomes the text "a|b" with value 5.
        TextReplace(row->ItemText, kEscapedBar, u"|");
        row->Value = TextToInt(fields[1]);
        row->ImageIndex = fields[2].empty() && emptyImageOption == 0 ? -1 : TextToInt(fields[2]);
        row->Extra = fields[3].empty() ? -1 : TextToInt(fields[3]);
        row->State = TextToInt(fields[4]);
        rows.AddOwned(std::move(row));
    }
}

Text ListTextHeader(TextView separator) {
    return Text(kListSeparatorMarker) + Text(separator);
}

Text ListTextLine(TextView itemText, int32_t value, int32_t imageIndex, int32_t extra, int32_t state,
                  TextView separator) {
    Text text(itemText);
    // The bar is escaped whatever the separator is, matching ParseListText, which always turns it
    // back.
    TextReplace(text, u"|", kEscapedBar);
    for (int32_t field : {value, imageIndex, extra, state}) text += Text(separator) + IntToText(field);
    return text;
}

int32_t CategoryIndex(TextArray& categories, const Text& category) {
    // This 0 is returned even when the list is empty, so it does not prove that an entry exists.
    if (category.empty()) return 0;
    const auto it = std::find(categories.begin(), categories.end(), category);
    if (it != categories.end()) return int32_t(it - categories.begin());
    categories.push_back(category);
    return int32_t(categories.size()) - 1;
}

int32_t FindSeparatorRow(const ComboRows& rows) {
    for (int32_t i = 0; i < rows.Count(); ++i)
        if (rows[i].IsSeparator()) return i;
    return -1;
}

std::vector<int32_t> SeparatorRowIndexes(const ComboRows& rows) {
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < rows.Count(); ++i)
        if (rows[i].IsSeparator()) indexes.push_back(i);
    return indexes;
}

int32_t RowNumberFrom(const std::vector<int32_t>& separators, int32_t index) {
    // The binary search needs ascending indexes, as SeparatorRowIndexes delivers them. With
    // separators at 2 and 5, row 6 has two before it and gets 6 - 2 + 1 = 5; index 5 itself also
    // gives 5, the number of the row after it.
    const auto before = std::lower_bound(separators.begin(), separators.end(), index) - separators.begin();
    return index - int32_t(before) + 1;
}

Text NumberPrefix(int32_t number, int32_t numberedCount, bool zeroPad) {
    if (number <= 0) return Text();
    const Text digits = IntToText(number);
    Text prefix;
    if (zeroPad) {
        const size_t width = IntToText(numberedCount).size();
        // With 120 numbered rows, 7 becomes "007.". The comparison keeps the unsigned subtraction
        // from wrapping when the number has more digits than the count.
        if (width > digits.size()) prefix.assign(width - digits.size(), u'0');
    }
    return prefix + digits + u".";
}
