/*
 * Runs the text filter and the byte filter over the same inputs, first against tables of expected
 * results and then against a reference built from plain searches. ApplyToText rewrites the content
 * in place: mode 0 puts the template in place of each merged hit, mode 1 in place of each line
 * holding a hit, and mode 2 keeps only the lines with hits, joined by CR LF. Draws for "[?]" go
 * through Picker and PickCounter, which live on from one call to the next, so the draw tests
 * depend on the order of their calls. Tests that need repeatable random numbers seed the shared
 * generator first.
 */
#include "text/KeywordFilter.h"

#include <gtest/gtest.h>

#include <set>

#include "base/core/MessagePump.h"
#include "base/core/PlatformHooks.h"
#include "base/core/Utf16Bytes.h"
#include "text/MatchRanges.h"
#include "base/core/Random.h"
#include "support/SanitizerRounds.h"

namespace {

// Order and empty entries are kept, so both filters get the same keyword list. Only lists need
// this form: the byte filter still takes its content and template as Text.
std::vector<ByteBuffer> Bytes(const TextList& texts) {
    std::vector<ByteBuffer> out;
    for (const Text& t : texts) out.push_back(TextToUtf16LeBytes(t));
    return out;
}

struct FilterCase {
    int32_t mode;
    Text templateText;
    TextList keywords;
    Text content;
    Text expected;
    // Empty stands for "same as expected", so a case where the byte filter alone returns an empty
    // text can't be written in this table.
    Text expectedByByteFilter = {};  // when the two filters differ
};

TEST(KeywordFilter, ModesTemplatesAndLineRanges) {
    const FilterCase cases[] = {
        {0, u"([*])", {u"ab", u"bc"}, u"xabcy", u"x(abc)y"},  // overlapping hits merge
        {0, u"([*])", {u"ab", u"cd"}, u"abcd", u"(abcd)"},    // touching hits merge
        {0, u"([*])", {u"aa"}, u"aaaa", u"(aaaa)"},           // overlapping hits of one keyword
        {0, u"", {u"", u"b"}, u"abcb", u"ac"},                // empty template deletes; empty keyword skipped
        {0, u"X", {u"ABC"}, u"abc", u"abc"},                  // case-sensitive
        {0, u"[?]", {u"b"}, u"abcb", u"ac"},                  // "[?]" without replacements deletes
        {0, u"X", {}, u"abc", u"abc"},
        {1, u"X", {u"k"}, u"a\r\nbkb\r\nc", u"a\r\nX\r\nc"},
        {1, u"X", {u"k", u"b"}, u"a\r\nbkb\r\nc", u"a\r\nX\r\nc"},  // one line, one template
        {1, u"X", {u"k"}, u"a\nk\r\nc", u"X\r\nc"},                 // a lone LF is no line break
        {1, u"", {u"k"}, u"a\r\nbkb\r\nc", u"a\r\nc"},
        {1, u"[?]", {u"k"}, u"a\r\nbkb\r\nc", u"a\r\nc"},
        {1, u"", {u"k"}, u"a\r\nbkb", u"a", u"a\r\n"},  // the last line
        {1, u"", {u"k"}, u"bkb", u""},
        {1, u"[*]!", {u"k"}, u"a\r\nbkb\r\nk", u"a\r\nbkb!\r\nk!"},
        {2, u"", {u"k"}, u"k1\r\nx\r\nk2", u"k1\r\nk2"},
        {2, u"X", {u"k", u"1"}, u"k1\r\nx\r\nk2", u"k1\r\nk2"},
        {2, u"", {u"z"}, u"k1\r\nx", u""},
        {2, u"", {}, u"abc", u""},
        {1, u"X", {u"k"}, u"", u""},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " template " << ToUtf8(c.templateText)
                                        << " content " << ToUtf8(c.content));
        rg_VarnixWenBenCiKuGuoLuLei textFilter;
        textFilter.Keywords = c.keywords;
        Text content = c.content;
        textFilter.ApplyToText(content, c.templateText, c.mode);
        EXPECT_EQ(content, c.expected);

        rg_VarnixCiKuGuoLuLei byteFilter;
        byteFilter.Keywords = Bytes(c.keywords);
        content = c.content;
        byteFilter.ApplyToText(content, c.templateText, c.mode);
        EXPECT_EQ(content, c.expectedByByteFilter.empty() ? c.expected : c.expectedByByteFilter);
    }
}

// The filters' ranges, found by scanning for line breaks around every hit as the rules read.
Text ReferenceFilter(const Text& content, const Text& templateText, int32_t mode, const TextList& keywords,
                     bool textFilter) {
    // Only an empty template in mode 1 takes the line break away with the line. Mode 2 ignores the
    // template, so its ranges must stay free of breaks even when the template is empty.
    const bool deleteLines = mode == 1 && templateText.empty();
    IntArray starts, lengths;
    for (const Text& k : keywords) {
        if (k.empty()) continue;
        // Searching on from p + 1 and not from the end of the hit finds overlapping hits too: "aa"
        // in "aaaa" is found at 0, 1 and 2.
        for (int32_t p = TextFind(content, k); p >= 0; p = TextFind(content, k, p + 1)) {
            int32_t start = p, last = p + int32_t(k.size()) - 1;
            if (mode != 0) {
                // The filters differ when a keyword ends in CR. For "b\r" in "b\r\nk" the hit ends
                // at 1: the text filter searches from 1, finds the break there and ends the line
                // at 0, while the byte filter searches from 2, finds none and runs to the end of
                // the content.
                const int32_t q = TextFind(content, u"\r\n", textFilter ? last : last + 1);
                last = q < 0 ? int32_t(content.size()) - 1 : (deleteLines ? q + 1 : q - 1);
                // A two-unit break that ends before the hit can start at p - 2 at the latest, and
                // for p below 2 there is no room for one. In "a\r\nbkb" the hit is at 4, the break
                // at 1, and the line starts at 3.
                const int32_t r = p >= 2 ? TextFindLast(content, u"\r\n", p - 2) : -1;
                start = r < 0 ? 0 : r + 2;
                // The last line has no break after it, so the text filter deletes the one before
                // it: "a\r\nbkb" becomes "a". The byte filter leaves "a\r\n". With no earlier
                // break r is -1 and the range starts at 0.
                if (deleteLines && q < 0 && textFilter) start = std::max(r, 0);
            }
            starts.push_back(start);
            // A range can be empty: for the keyword "\r" in "\r\n" the text filter's rule gives
            // start 0, last -1 and length 0 when lines are not deleted.
            lengths.push_back(std::max(0, last - start + 1));
        }
    }
    // Two hits in one line give the same range twice. Merging leaves one, so the line gets one
    // template and the loop below can copy forward through sorted ranges that don't overlap.
    ResolveMatchRanges(starts, lengths, 0, 0, nullptr);
    Text out;
    size_t done = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
        const Text range = content.substr(size_t(starts[i]), size_t(lengths[i]));
        if (mode == 2) {
            out += (i ? u"\r\n" : u"") + range;
            continue;
        }
        out += content.substr(done, size_t(starts[i]) - done);
        Text piece = templateText;
        TextReplace(piece, u"[*]", range);
        out += piece;
        done = size_t(starts[i] + lengths[i]);
    }
    // With no hit done is still 0 and the whole content comes back, while mode 2 returns an empty
    // text.
    if (mode != 2) out += content.substr(std::min(done, content.size()));
    return out;
}

TEST(KeywordFilter, AgreesWithALiteralScanOnRandomTexts) {
    SeedRandomForTests(77);
    // CR and LF are separate letters here, so the texts hold lone ones as well as pairs, and
    // keywords can begin or end inside a line break.
    const Text alphabet = u"ab\r\nk";
    auto randomText = [&](int32_t maxLength) {
        Text t;
        for (int32_t n = RandomInRange(0, maxLength); n > 0; --n) t += alphabet[size_t(RandomInRange(0, 4))];
        return t;
    };
    for (int trial = 0; trial < RoundsUnderSanitizers(3000); ++trial) {
        const Text content = randomText(24);
        TextList keywords;
        // The list may be empty, and it may hold empty or repeated keywords.
        for (int n = RandomInRange(0, 3); n > 0; --n) keywords.push_back(randomText(3));
        const int32_t mode = RandomInRange(0, 2);
        const Text templateText = RandomInRange(0, 1) ? Text(u"<[*]>") : Text();
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << mode);

        rg_VarnixWenBenCiKuGuoLuLei textFilter;
        textFilter.Keywords = keywords;
        Text result = content;
        textFilter.ApplyToText(result, templateText, mode);
        ASSERT_EQ(result, ReferenceFilter(content, templateText, mode, keywords, true));

        rg_VarnixCiKuGuoLuLei byteFilter;
        byteFilter.Keywords = Bytes(keywords);
        result = content;
        byteFilter.ApplyToText(result, templateText, mode);
        ASSERT_EQ(result, ReferenceFilter(content, templateText, mode, keywords, false));
    }
}

TEST(KeywordFilter, DrawsRunThroughTheReplacementsWithoutRepeats) {
    SeedRandomForTests(21);
    rg_VarnixWenBenCiKuGuoLuLei filter;
    filter.Keywords = {u"k"};
    filter.Replacements = {u"A", u"B", u"C"};
    Text content = u"k,k,k";
    filter.ApplyToText(content, u"[?]-[?]", 0);
    // Both markers of one hit get the same draw; three hits get three different replacements.
    const TextList pieces = TextSplit(content, u",");
    ASSERT_EQ(pieces.size(), 3u);
    std::set<Text> seen;
    for (const Text& p : pieces) {
        // This has to stop the test on failure, because the next line indexes the first and third
        // unit.
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0], p[2]);
        seen.insert(p);
    }
    EXPECT_EQ(seen, (std::set<Text>{u"A-A", u"B-B", u"C-C"}));
    // The counter counts draws and not markers: three hits with two markers each add 3.
    EXPECT_EQ(filter.PickCounter, 3);

    // A copy continues the shuffled order where the original stands.
    filter.Replacements = {u"1", u"2", u"3", u"4", u"5"};
    // The list grew from three entries to five, so the old cycle is dropped. The single draw that
    // follows puts the picker in the middle of a new one, which makes the copy depend on the pool
    // and the position being carried over.
    filter.Picker.Reset();
    filter.PickReplacement();
    rg_VarnixWenBenCiKuGuoLuLei copy;
    copy.Assign(filter);
    // One draw is already made, so four more use up the cycle of five. Going further would need a
    // new shuffle in each filter, and the two orders could then differ.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.PickReplacement(), filter.PickReplacement());
    // Three draws from the first text, one before the copy and four in the loop make 8. Resetting
    // the picker leaves the counter alone, and the copy's draws don't count here.
    EXPECT_EQ(filter.PickCounter, 8);

    rg_VarnixCiKuGuoLuLei bytes;
    bytes.Keywords = Bytes({u"k"});
    bytes.Replacements = Bytes({u"甲"});
    content = u"k.k";
    bytes.ApplyToText(content, u"<[?]>", 0);
    EXPECT_EQ(content, u"<甲>.<甲>");
    EXPECT_EQ(bytes.PickCounter, 2);
}

// A draw cycle from a longer replacement list (the list was replaced afterwards, or a stream
// carried such a cycle) holds numbers beyond the list: a new cycle starts instead.
TEST(KeywordFilter, ACycleOfALongerListNeverIndexesPastTheList) {
    SeedRandomForTests(4);
    rg_VarnixWenBenCiKuGuoLuLei filter;
    filter.Keywords = {u"k"};
    filter.Replacements = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"};
    Text content = u"k";
    filter.ApplyToText(content, u"[?]", 0);
    filter.Picker.Pool = {0, 7, 6, 5, 4, 3, 2, 1};  // the second number is certain to be too large
    filter.Replacements = {u"x", u"y"};
    content = u"k,k";
    filter.ApplyToText(content, u"[?]", 0);
    // The new cycle is shuffled, so either order is right, but a repeat such as "x,x" is not.
    EXPECT_TRUE(content == u"x,y" || content == u"y,x") << ToUtf8(content);

    // The same state read from a stream, with a position beyond the pool too.
    for (int32_t last : {0, 9}) {
        rg_VarnixCiKuGuoLuLei bytes;
        bytes.Replacements = Bytes({u"x", u"y"});
        // Neither 7 nor 6 is an index into a list of two, so reading has to drop the pool while
        // still succeeding.
        bytes.Picker.Pool = {7, 6};
        bytes.Picker.LastIndex = last;
        BinaryStream out;
        bytes.WriteTo(out);
        rg_VarnixCiKuGuoLuLei read;
        BinaryStream in(out.Buffer());
        if (last < -1) {
            // A last index below -1 is no state the picker can be in: the read is refused.
            EXPECT_FALSE(read.ReadFrom(in));
            EXPECT_TRUE(read.Replacements.empty());
            continue;
        }
        ASSERT_TRUE(read.ReadFrom(in)) << last;
        EXPECT_TRUE(read.Picker.Pool.empty()) << last;
        // Two draws are one full cycle over two entries, so the set must hold both, in whatever
        // order they came.
        const std::set<ByteBuffer> drawn{read.PickReplacement(), read.PickReplacement()};
        EXPECT_EQ(drawn, (std::set<ByteBuffer>{bytes.Replacements[0], bytes.Replacements[1]})) << last;
    }
}

TEST(KeywordFilter, MarkersInsideHitsAndEmptyDraws) {
    rg_VarnixWenBenCiKuGuoLuLei filter;
    filter.Keywords = {u"[?]"};
    filter.Replacements = {u"R"};
    Text content = u"x[?]y";
    // "[*]" is filled in first, giving "<[?]|[?]>", and only then does each "[?]" become R.
    filter.ApplyToText(content, u"<[*]|[?]>", 0);
    EXPECT_EQ(content, u"x<R|R>y");  // the "[?]" step runs over the inserted hit too

    // An empty replacement can be drawn: the hit line becomes an empty line, its breaks stay.
    filter.Keywords = {u"k"};
    filter.Replacements = {u""};
    content = u"a\r\nbkb\r\nc";
    filter.ApplyToText(content, u"[?]", 1);
    EXPECT_EQ(content, u"a\r\n\r\nc");
}

TEST(KeywordFilter, OnlyTheTextFilterPumpsMessagesPerKeyword) {
    int pumps = 0;
    ScopedPlatformHooks hooks([&](PlatformHooks& h) { h.pumpMessages = [&] { ++pumps; }; });
    rg_VarnixWenBenCiKuGuoLuLei textFilter;
    textFilter.Keywords = {u"a", u"", u"b"};
    Text content = u"ab";
    textFilter.ApplyToText(content, u"", 0);
    // The empty keyword finds nothing but still pumps once, hence 3 and not 2.
    EXPECT_EQ(pumps, 3);
    rg_VarnixCiKuGuoLuLei byteFilter;
    byteFilter.Keywords = Bytes(textFilter.Keywords);
    content = u"ab";
    byteFilter.ApplyToText(content, u"", 0);
    // The count is not set back in between, so an unchanged 3 means the byte filter pumped
    // nothing.
    EXPECT_EQ(pumps, 3);
}

TEST(KeywordFilter, StreamFormKeepsListsCounterAndPicker) {
    rg_VarnixCiKuGuoLuLei filter;
    filter.Keywords = Bytes({u"a", u"中"});
    filter.Replacements = Bytes({u"x"});
    // One draw before writing gives the stream a counter of 1 and a pool in use to carry, not just
    // the values of a new filter.
    filter.PickReplacement();
    BinaryStream out;
    filter.WriteTo(out);
    rg_VarnixCiKuGuoLuLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.Keywords, filter.Keywords);
    EXPECT_EQ(read.Replacements, filter.Replacements);
    EXPECT_EQ(read.PickCounter, 1);
    EXPECT_EQ(read.Picker.Pool, filter.Picker.Pool);
    EXPECT_FALSE(read.Equals(filter));

    // Cutting six bytes off the end leaves the stream too short for its last values. The read must
    // return false and also leave the error on the stream.
    BinaryStream truncated(ByteBuffer(out.Buffer(), 0, out.Buffer().size() - 6));
    EXPECT_FALSE(read.ReadFrom(truncated));
    EXPECT_EQ(truncated.Error(), BinaryStream::kReadError);
}

}  // namespace
