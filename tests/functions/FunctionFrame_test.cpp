/*
 * Checks the helpers that turn settings typed as text into counts, separators and lists, and how
 * the engine reports a failing function. The helpers are called directly. The last test swaps in
 * its own apply function and runs it through a FunctionRun.
 */
#include <gtest/gtest.h>

#include "base/core/Files.h"
#include "functions/FunctionFrame.h"
#include "support/FunctionRun.h"
#include "support/TempFolder.h"

// Zero, negative, empty and wordy settings without a number all become -1. Otherwise the number is
// taken out of its words, as 2 from 替换2次.
TEST(FunctionFrame, CountSettings) {
    struct Case {
        const char16_t* text;
        const char16_t* normalised;
        int32_t count;
    } cases[] = {
        {u"全部", u"-1", -1}, {u"替换2次", u"2", 2}, {u"0", u"-1", -1},       {u"-3", u"-1", -1},
        {u"", u"-1", -1},     {u"替换10次", u"10", 10}, {u"1,000", u"1,000", 1},
    };
    for (const auto& c : cases) {
        // A copy, because the call rewrites the text as well as returning the count.
        Text t = c.text;
        EXPECT_EQ(NormalizeCountSetting(t), c.count) << ToUtf8(c.text);
        EXPECT_EQ(t, c.normalised) << ToUtf8(c.text);
    }
}

TEST(FunctionFrame, SeparatorsLineBreakPairsAndTitle) {
    EXPECT_TRUE(IsNoSeparator(u""));
    EXPECT_TRUE(IsNoSeparator(u"没有"));
    EXPECT_FALSE(IsNoSeparator(u"|"));
    EXPECT_EQ(ExpandedLineBreakPairs(u"a\\nb\\n"), u"a\r\nb\r\n");
    EXPECT_EQ(ExpandedLineBreakPairs(u"a\\tb"), u"a\\tb");
    Text t = u"《[标题]》与[标题]";
    ReplaceTitlePlaceholder(t, u"题");
    EXPECT_EQ(t, u"《题》与题");
}

// The last argument of SplitListSetting trims the items and drops empty ones. Even without it an
// empty setting gives no items, not one empty item.
TEST(FunctionFrame, ListSettings) {
    EXPECT_EQ(SplitListSetting(u" a |b||c ", u"|", true), (TextArray{u"a", u"b", u"c"}));
    EXPECT_EQ(SplitListSetting(u" a |b||", u"|", false), (TextArray{u" a ", u"b", u"", u""}));
    EXPECT_TRUE(SplitListSetting(u"", u"|", false).empty());
    EXPECT_EQ(SplitWordListSetting(u"$1$ a ||b", u"|"), (TextArray{u" a ", u"", u"b"}));
    EXPECT_EQ(SplitWordListSetting(u" a \r\n\r\nb", u"\r\n"), (TextArray{u"a", u"b"}));

    // A setting naming an existing file stands for its text; a relative name or a folder does not.
    TempFolder folder;
    const Text dir = folder.Join();
    const Text file = folder.Join("列表.txt");
    // The bytes begin with a UTF-8 byte order mark, which must not show up in the text read back.
    ASSERT_TRUE(WriteFileAtomically(file, ByteBuffer("\xEF\xBB\xBF\xE7\x94\xB2|\xE4\xB9\x99")));
    EXPECT_TRUE(IsListFileSetting(file));
    EXPECT_EQ(ListSettingText(file), u"甲|乙");
    EXPECT_EQ(ListSettingText(dir), dir);
    EXPECT_EQ(ListSettingText(u"列表.txt"), u"列表.txt");
}

TEST(FunctionFrame, AnApplyThatFailsReportsOncePerRun) {
    FunctionRun run;
    FunctionTypeTable table = BuiltFunctionTypes();
    int32_t applied = 0;
    // Reports an error and returns normally, leaving the text alone.
    table[kNoneType].apply = [&](RunEngine& engine, ObjectBase&, Text&, Text&, int32_t) {
        ++applied;
        engine.ReportFunctionError(kNoneType, u"bad");
    };
    run.engine.SetFunctionTypes(table);
    run.Add(kNoneType);
    EXPECT_EQ(run.Apply(u"x"), u"x");
    EXPECT_EQ(run.Apply(u"y"), u"y");
    // The function is still called for the second text; just the repeated report is held back.
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(run.host.runProblems, (std::vector<Text>{u"无：bad"}));
    EXPECT_EQ(run.engine.functionErrors.size(), 1u);
}
