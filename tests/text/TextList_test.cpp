/*
 * Checks two classes that hold a list of texts and hand them out in order or at random. The first
 * packs its items into one buffer with an offset table and adds ItemPrefix when an item is read;
 * the second keeps an array of items. Both have a Position, which is -1 before the first take, and
 * a Picker for random draws, and a stop setting decides whether a used-up list starts over or
 * gives empty texts. This state must survive streams, and for the first class copies too, so the
 * tests compare later draws as well as contents.
 */
#include "text/TextList.h"

#include <gtest/gtest.h>

#include <set>

#include "base/core/Random.h"

namespace {

// Reads through GetItem, so a prefix left in the list would show up in each text returned.
TextList Items(const rg_VarnixWenBenShuZuLei& list) {
    TextList out;
    for (int32_t i = 0; i < list.ItemCount(); ++i) out.push_back(list.GetItem(i));
    return out;
}

TEST(TextList, LoadersSplitTrimAndDropEmptyPieces) {
    // With anyChar the separator is a set of characters, otherwise one whole string: "--" cuts
    // "x--y-z" into x, y, z in the first case and into x and y-z in the second.
    struct Case {
        bool anyChar;
        Text source, separator;
        TextList expected;
    };
    const Case cases[] = {
        {true, u"a\r\n\r\n b \r\nc", u"\r\n", {u"a", u"b", u"c"}},
        {true, u"$1$ a ,b", u",", {u" a ", u"b"}},  // raw mode keeps the blanks
        {true, u"$1$", u",", {}},
        {true, u"$1, x", u",", {u"$1", u"x"}},  // two units are no raw marker
        {false, u"x--y-z", u"--", {u"x", u"y-z"}},
        {true, u"x--y-z", u"--", {u"x", u"y", u"z"}},
        {false, u"a\rb\nc", u"", {u"a", u"b\nc"}},  // detected separator: the lone CR
        {false, u"a\nb\r\nc\n", u"\r\n", {u"a\nb", u"c"}},
        {false, u"a\nb\n", u"", {u"a", u"b"}},
        {true, u"\u3000\ta\u3000,\u00a0b\u00a0", u",", {u"a", u"\u00a0b\u00a0"}},  // U+00A0 stays
        {false, u",,a,,", u",", {u"a"}},
        {true, u"", u",", {}},
    };
    for (const Case& c : cases) {
        rg_VarnixWenBenShuZuLei list;
        // Loading has to clear this prefix, or the items would come back as "old/a" and so on.
        list.ItemPrefix = u"old/";
        if (c.anyChar)
            list.LoadSplitAtAnyChar(c.source, c.separator);
        else
            list.LoadSplitAtSeparator(c.source, c.separator);
        EXPECT_EQ(Items(list), c.expected) << ToUtf8(c.source) << (c.anyChar ? " any" : " whole");
        EXPECT_EQ(list.TotalLength, int32_t(list.ItemBuffer.size()));
    }
}

TEST(TextList, OffsetTableAndPrefix) {
    rg_VarnixWenBenShuZuLei list;
    list.LoadFromTextArray({u"ab", u"", u"中文"});
    EXPECT_EQ(list.ItemCount(), 3);  // empty texts stay items
    EXPECT_EQ(list.ItemBuffer, u"ab中文");
    // Each item takes 8 bytes, its start and its length as little-endian 32-bit numbers: 0 and 2,
    // 2 and 0, 2 and 2. The explicit 24 is needed because the literal contains zero bytes.
    EXPECT_EQ(list.OffsetTable, ByteBuffer("\0\0\0\0\2\0\0\0\2\0\0\0\0\0\0\0\2\0\0\0\2\0\0\0", 24));
    EXPECT_EQ(list.LastLength, 2);
    list.ItemPrefix = u"/p/";
    // The prefix was set after loading and still applies, as it is added on reading and isn't part
    // of the buffer.
    EXPECT_EQ(list.GetItem(2), u"/p/中文");
    EXPECT_EQ(list.GetItem(3), u"/p/");  // past the end: the prefix alone
    EXPECT_EQ(list.GetItem(-1), u"/p/");
    list.ItemPrefix.clear();
    EXPECT_EQ(list.GetItem(3), u"");
}

TEST(TextList, TakingInOrderAndAtRandom) {
    SeedRandomForTests(5);
    struct Case {
        bool inOrder;
        int32_t stopFlag;
    };
    for (const Case c : {Case{true, 0}, Case{true, 1}, Case{false, 0}, Case{false, 1}}) {
        rg_VarnixWenBenShuZuLei list;
        list.LoadFromTextArray({u"a", u"b", u"c"});
        list.StopFlag = c.stopFlag;
        TextList taken;
        // Nine takes are three full runs over the three items, enough to show what follows when
        // the list is used up.
        for (int i = 0; i < 9; ++i) taken.push_back(list.TakeNextItem(c.inOrder));
        SCOPED_TRACE(testing::Message() << "inOrder " << c.inOrder << " stop " << c.stopFlag);
        if (c.inOrder && !c.stopFlag) {
            EXPECT_EQ(taken, (TextList{u"a", u"b", u"c", u"a", u"b", u"c", u"a", u"b", u"c"}));
        }
        if (c.inOrder && c.stopFlag) {
            EXPECT_EQ(taken, (TextList{u"a", u"b", u"c", u"", u"", u"", u"", u"", u""}));
        }
        if (!c.inOrder) {
            // Each run of three hands out every item once; with the stop flag only the first run.
            for (int run = 0; run < 3; ++run) {
                // Three takes that fill a set of three can't contain a repeat. After a stop the
                // three empty texts collapse into a single entry.
                std::set<Text> seen(taken.begin() + run * 3, taken.begin() + run * 3 + 3);
                if (c.stopFlag && run > 0)
                    EXPECT_EQ(seen, (std::set<Text>{u""}));
                else
                    EXPECT_EQ(seen, (std::set<Text>{u"a", u"b", u"c"}));
            }
        }
    }
    rg_VarnixWenBenShuZuLei empty;
    EXPECT_EQ(empty.TakeNextItem(true), u"");
    EXPECT_EQ(empty.TakeNextItem(false), u"");
    // Taking from an empty list doesn't move the position.
    EXPECT_EQ(empty.Position, -1);
}

TEST(TextList, CopiesAndStreamsContinueTheRandomSequence) {
    SeedRandomForTests(9);
    rg_VarnixWenBenShuZuLei list;
    list.LoadSplitAtAnyChar(u"1,2,3,4,5,6,7,8", u",");
    list.IntSet = {4, 2};
    // One take of each kind, so that the copy and the stream have to carry a list in mid-use and
    // not a fresh one.
    list.TakeNextItem(false);
    list.TakeNextItem(true);

    rg_VarnixWenBenShuZuLei copy;
    copy.Assign(list);
    BinaryStream out;
    list.WriteTo(out);
    rg_VarnixWenBenShuZuLei read;
    BinaryStream in(out.Buffer());
    ASSERT_TRUE(read.ReadFrom(in));
    // The reader must consume exactly what was written, or data following in the same stream would
    // be read from the wrong place.
    EXPECT_EQ(in.ReadPosition(), out.Buffer().size());
    EXPECT_EQ(read.IntSet, list.IntSet);
    // One random draw out of eight is done, so these seven complete the run. They agree only if
    // the rest of the shuffled order was carried over.
    for (int i = 0; i < 7; ++i) {
        const Text next = list.TakeNextItem(false);
        EXPECT_EQ(copy.TakeNextItem(false), next);
        EXPECT_EQ(read.TakeNextItem(false), next);
    }
    // The copy has the same items and made the same draws, yet it isn't equal: a list here equals
    // itself, not its contents.
    EXPECT_FALSE(copy.Equals(list));
    EXPECT_TRUE(list.Equals(list));

    // Loading again starts over: position -1, a fresh shuffle, the int set emptied.
    list.LoadSplitAtAnyChar(u"x", u",");
    EXPECT_EQ(list.Position, -1);
    EXPECT_TRUE(list.Picker.Pool.empty());
    EXPECT_TRUE(list.IntSet.empty());
    EXPECT_EQ(list.TakeNextItem(false), u"x");
}

TEST(TakeOutGroup, StopModeOneHandsOutEachItemOncePerWay) {
    SeedRandomForTests(1);
    rg_VarnixWenBenZuQuChuLei group;
    group.SetItemsFromText(u" a \r\n\r\n\u3000b\n");
    ASSERT_EQ(group.Items, (TextArray{u"a", u"b"}));
    group.StopMode = 1;
    EXPECT_EQ(group.TakeNextItem(), u"a");
    // Random takes are counted apart from takes in order: "a" has already been handed out above
    // and still comes up here, and "b" is still next in order afterwards.
    std::set<Text> random{group.TakeRandomItem(), group.TakeRandomItem()};
    EXPECT_EQ(random, (std::set<Text>{u"a", u"b"}));
    EXPECT_EQ(group.TakeRandomItem(), u"");
    EXPECT_EQ(group.TakeNextItem(), u"b");
    EXPECT_EQ(group.TakeNextItem(), u"");
    EXPECT_EQ(group.TakeNextItem(), u"");

    // Refilling resets the position but not the random count.
    group.SetItemsFromText(u"x\ry");
    EXPECT_EQ(group.TakeNextItem(), u"x");
    // Two random takes were made before the refill and the new list has two items, so the count is
    // already used up.
    EXPECT_EQ(group.TakeRandomItem(), u"");
    group.StopMode = 0;
    EXPECT_EQ(group.TakeNextItem(), u"y");
    // With mode 0 the position wraps from "y" back to "x", and the random count no longer blocks a
    // draw.
    EXPECT_EQ(group.TakeNextItem(), u"x");
    EXPECT_NE(group.TakeRandomItem(), u"");
}

}  // namespace

namespace {

// A position below -1 cannot come from taking items: a stream holding one is refused (also through
// the random picker inside), and a value set directly starts over at the first item.
TEST(TakeOutGroup, NegativePositionIsRefusedOrStartsOver) {
    rg_VarnixWenBenZuQuChuLei group;
    group.SetItemsFromText(u"a\nb");
    BinaryStream out;
    ASSERT_TRUE(group.WriteTo(out));
    const ByteBuffer good = out.Buffer();
    // Items (4 + 2 × 8 bytes), picker pool (4) and last index (4), then the position.
    const size_t positionAt = 4 + 2 * 8 + 4 + 4;
    // The offset works out as 4 + 16 + 4 + 4 = 28. Finding the bytes of -1 there confirms it
    // before the cases below overwrite that place.
    ASSERT_EQ(good.substr(positionAt, 4), ByteBuffer("\xFF\xFF\xFF\xFF", 4));
    const struct {
        const char* what;
        size_t at;
        const char* value;
    } bad[] = {{"position -2", positionAt, "\xFE\xFF\xFF\xFF"},
               {"position INT32_MIN", positionAt, "\x00\x00\x00\x80"},
               {"picker index -3", positionAt - 4, "\xFD\xFF\xFF\xFF"}};
    for (const auto& c : bad) {
        ByteBuffer bytes = good;
        // One number is swapped and the length stays the same, so a refusal must come from the
        // value. The explicit 4 is needed because one of the values starts with zero bytes.
        bytes.replace(c.at, 4, c.value, 4);
        rg_VarnixWenBenZuQuChuLei read;
        BinaryStream in(bytes);
        EXPECT_FALSE(read.ReadFrom(in)) << c.what;
        EXPECT_EQ(read.Position, -1) << c.what;
        EXPECT_EQ(read.Picker.LastIndex, -1) << c.what;
    }
    // One step on from such a value is still negative, for instance -7 to -6, so moving ahead by
    // one isn't enough to reach a usable index.
    for (int32_t position : {-2, -7, INT32_MIN}) {
        group.Position = position;
        EXPECT_EQ(group.TakeNextItem(), u"a") << position;
        EXPECT_EQ(group.TakeNextItem(), u"b") << position;
    }
}

TEST(TextList, ContainsAnyItemIn) {
    rg_VarnixWenBenShuZuLei list;
    // The empty item must be skipped in the search: each text contains the empty string, so "abc"
    // would otherwise count as a match.
    list.LoadFromTextArray({u"", u"ABC", u"中文"});
    struct Case {
        Text text;
        bool expected;
    };
    const Case cases[] = {
        {u"一段中文。", true}, {u"xxABCxx", true}, {u"abc", false}, {u"", false}, {u"中 文", false}};
    for (const Case& c : cases) EXPECT_EQ(list.ContainsAnyItemIn(c.text), c.expected) << ToUtf8(c.text);

    rg_VarnixWenBenShuZuLei onlyEmpty;
    onlyEmpty.LoadFromTextArray({u""});
    EXPECT_FALSE(onlyEmpty.ContainsAnyItemIn(u"anything"));
    onlyEmpty.ItemPrefix = u"any";  // items are looked up as GetItem gives them
    EXPECT_TRUE(onlyEmpty.ContainsAnyItemIn(u"anything"));
}

}  // namespace
