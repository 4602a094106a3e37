#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/core/LineRests.h"

namespace {

// A document as the editor holds it, with its rests: the text it stands for.
std::string Whole(const std::string& document, const LineRests& rests) {
    std::string out;
    size_t at = 0;
    for (const LineRest& r : rests.Live()) {
        out.append(document, at, size_t(r.at) - at);
        out += r.bytes;
        at = size_t(r.at) + 1;
    }
    return out + document.substr(at);
}

// Splits a text handed in slices of `slice` bytes (cut between characters) after `lineBytes` bytes
// of its first line.
std::string SplitInSlices(const std::string& text, size_t slice, int64_t lineBytes, std::vector<LineRest>& rests) {
    LineRestSplitter splitter(lineBytes);
    std::string document;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + slice);
        while (end < text.size() && (uint8_t(text[end]) & 0xC0) == 0x80) ++end;
        std::string part = text.substr(at, end - at);
        splitter.Split(part);
        document += part;
        at = end;
    }
    splitter.Finish();
    EXPECT_EQ(splitter.Written(), intptr_t(document.size()));
    rests = std::move(splitter.rests);
    return document;
}

// Each line's shown part ends at the first character that starts kShownLineBytes into it (counted
// from `lineBytes` for the first line); the rest runs to the line's end, a mark in its place; the
// text comes back whole however it was cut into slices.
TEST(LineRests, OverlongLinesKeepTheirRestAsideToTheirEnd) {
    const std::string x(size_t(kShownLineBytes), 'x');
    const struct Case {
        const char* name;
        std::string text;
        int64_t lineBytes;
        std::vector<size_t> shown;  // the shown bytes of each overlong line, in order
    } cases[] = {
        {"exactly the bound", x + "\r\n" + x, 0, {}},
        {"one byte over", x + "y", 0, {size_t(kShownLineBytes)}},
        {"a character across the bound", x.substr(1) + "中z\nshort\r" + x + "😀", 0,
         {size_t(kShownLineBytes) + 2, size_t(kShownLineBytes)}},
        {"counted from inside its line", x.substr(10) + "abcdefghijk\r\nnext", 10, {size_t(kShownLineBytes) - 10}},
        {"already past the bound", "abc\nd", kShownLineBytes, {0}},
    };
    for (const Case& c : cases) {
        for (const size_t slice : {size_t(7), size_t(4096), c.text.size()}) {
            SCOPED_TRACE(testing::Message() << c.name << ", slices of " << slice);
            std::vector<LineRest> found;
            const std::string document = SplitInSlices(c.text, slice, c.lineBytes, found);
            LineRests rests;
            rests.Replace(0, 0, intptr_t(document.size()), found, false);
            EXPECT_EQ(Whole(document, rests), c.text);
            ASSERT_EQ(rests.Live().size(), c.shown.size());
            size_t lineStart = 0, k = 0;
            for (size_t i = 0; i <= document.size(); ++i) {
                if (i < document.size() && document[i] != '\r' && document[i] != '\n') continue;
                if (i > lineStart && document[i - 1] == kRestMark) {
                    EXPECT_EQ(i - 1 - lineStart, c.shown[k++]);
                }
                lineStart = i + 1;
            }
        }
    }
}

// The rests follow the editor's history: a recorded deletion keeps its rests for the undo that puts
// the same marks back, and only for it: an undo that puts back text of no mark at the same place and
// of the same length takes none, and the marks of a redo get the rests its undo took.
TEST(LineRests, UndoAndRedoGiveTheMarksTheirRests) {
    LineRests rests;
    std::string document = "ab\xFF\ncd";
    rests.Replace(0, 0, intptr_t(document.size()), {{2, "REST", 4}}, false);
    const auto settle = [&] {
        rests.Settle([&](intptr_t from, intptr_t to) { return std::string_view(document).substr(size_t(from), size_t(to - from)); });
    };
    // The whole text deleted (recorded), then text of the same length typed and deleted.
    rests.BeforeDelete(0, 6, LineRests::Change::Recorded);
    document.clear();
    EXPECT_TRUE(rests.empty());
    rests.BeforeInsert(0, 6, LineRests::Change::Recorded);
    document = "xxxxxx";
    rests.BeforeDelete(0, 6, LineRests::Change::Recorded);
    document.clear();
    // Undo of the second deletion: no mark, no rest.
    rests.BeforeInsert(0, 6, LineRests::Change::Undo);
    document = "xxxxxx";
    settle();
    EXPECT_TRUE(rests.empty());
    rests.BeforeDelete(0, 6, LineRests::Change::Undo);
    document.clear();
    // Undo of the first: its rest comes back.
    rests.BeforeInsert(0, 6, LineRests::Change::Undo);
    document = "ab\xFF\ncd";
    settle();
    EXPECT_EQ(Whole(document, rests), "abREST\ncd");
    // Its redo takes it again, a second undo brings it back again.
    rests.BeforeDelete(0, 6, LineRests::Change::Redo);
    document.clear();
    rests.BeforeInsert(0, 6, LineRests::Change::Undo);
    document = "ab\xFF\ncd";
    settle();
    EXPECT_EQ(Whole(document, rests), "abREST\ncd");
    // Text inserted before the mark moves it.
    rests.BeforeInsert(0, 2, LineRests::Change::Recorded);
    document = "zz" + document;
    EXPECT_EQ(Whole(document, rests), "zzabREST\ncd");
    EXPECT_EQ(rests.Unaccounted(), 0);
}

}  // namespace
