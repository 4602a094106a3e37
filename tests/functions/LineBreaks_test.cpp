/*
 * Drives the engine's line break and punctuation step with literal settings and compares the text
 * it returns. Table cases each get a fresh LineBreakRun, so no setting reaches the next row.
 * Settings are assigned first, Prepare derives count ranges and punctuation lists from them, and
 * Apply then edits the text.
 */
#include <gtest/gtest.h>

#include "base/core/Random.h"
#include "engine/FakeEngineHost.h"

namespace {

struct LineBreakRun {
    FakeEngineHost host;
    RunEngine engine{host};
    rg_HuanHangBiaoDianGongNeng s;
    // Works on its own copy of the content, which the engine edits in place. The title goes
    // through the same call and must come back unchanged, so every use of Apply checks that as
    // well.
    Text Apply(Text content) {
        Text title = u"标题";
        engine.ApplyLineBreakPunctFunction(s, content, title);
        EXPECT_EQ(title, u"标题");
        return content;
    }
    void Prepare() { engine.PrepareLineBreakPunctFunction(s); }
};

TEST(LineBreakPunctFunction, PreparationReadsRangesAndBuildsLists) {
    struct Case {
        const char16_t* sentences;
        const char16_t* breaks;
        int32_t sMin, sMax, bMin, bMax;
    };
    // Reversed bounds are put in order, so 9-3 gives 3 and 9, while a lone 5 means 0 to 5. Text
    // without a number, or an explicit 0 as lower bound, leaves all four counts at 0 even beside a
    // valid 2-3.
    const Case cases[] = {
        {u"将4-7个句子", u"2-3个", 4, 7, 2, 3}, {u"9-3", u"", 3, 9, 0, 0}, {u"5", u"2-2个", 0, 5, 2, 2},
        {u"无操作", u"2-3个", 0, 0, 0, 0},     {u"0-5", u"2-3", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LineBreakRun r;
        r.s.换行操作 = c.sentences;
        r.s.插入换行数 = c.breaks;
        r.Prepare();
        EXPECT_EQ(r.s.SentenceCountMin, c.sMin) << ToUtf8(c.sentences);
        EXPECT_EQ(r.s.SentenceCountMax, c.sMax) << ToUtf8(c.sentences);
        EXPECT_EQ(r.s.BreakCountMin, c.bMin) << ToUtf8(c.sentences);
        EXPECT_EQ(r.s.BreakCountMax, c.bMax) << ToUtf8(c.sentences);
    }
    LineBreakRun r;
    r.s.标点操作 = 1;
    r.s.更多标点 = u"~ ";
    r.s.忽略内置 = u",.";
    r.Prepare();
    EXPECT_EQ(r.s.ExtraPunct, u"|~| ");
    EXPECT_EQ(r.s.ExtraPunctConverted, u"|～|\u3000");
    EXPECT_EQ(r.s.IgnoredPunct, u",|.");
    // Preparing the same settings again rebuilds the converted list instead of adding to it.
    r.s.标点操作 = 2;
    r.s.更多标点 = u"～。";
    r.Prepare();
    EXPECT_EQ(r.s.ExtraPunctConverted, u"|~|.");
}

TEST(LineBreakPunctFunction, ParagraphsOfSentences) {
    SeedRandomForTests(5);
    struct Case {
        const char16_t* sentences;
        const char16_t* breaks;
        int32_t punctuationSentences, english, removeBreaks, addStop;
        const char16_t* content;
        const char16_t* expected;
    };
    // Ranges that take effect have equal ends, so the expected text does not hang on a random
    // draw. The last sentence end found gets no break: 甲。乙。丙 splits after 甲。 but not after 乙。
    const Case cases[] = {
        // Switched off: even the removal of line breaks does nothing.
        {u"无操作", u"2-2", 0, 0, 1, 1, u"一。\r\n二", u"一。\r\n二"},
        {u"0-3", u"2-2", 0, 0, 1, 1, u"一。\r\n二", u"一。\r\n二"},
        {u"1-1", u"1-1", 0, 0, 0, 0, u"甲。乙。丙", u"甲。\r\n乙。丙"},
        {u"2-2", u"1-1", 0, 0, 0, 0, u"前言甲。乙。丙。丁。", u"前言甲。乙。\r\n丙。丁。"},
        {u"1-1", u"", 0, 0, 0, 0, u"甲。乙。", u"甲。乙。"},           // no breaks to put in
        {u"1-1", u"2-2", 0, 0, 0, 0, u"no full stop", u"no full stop"},
        {u"1-1", u"1-1", 1, 0, 0, 0, u"好！！再见，朋友。", u"好！！\r\n再见，\r\n朋友。"},
        // Removing the breaks: a line without closing punctuation gets a full stop, or not.
        {u"9-9", u"1-1", 0, 0, 1, 1, u"第一行\r\n第二行。\r\n第三行", u"第一行。第二行。第三行。"},
        {u"9-9", u"1-1", 0, 0, 1, 0, u"第一行\r\n第二行。\r\n第三行", u"第一行第二行。第三行"},
        {u"1-1", u"1-1", 0, 0, 1, 1, u"一\n二：\r三", u"一。\r\n二：三。"},
        // English: URLs keep their dots, decimals their points; sentence ends become ". ".
        {u"1-1", u"1-1", 0, 1, 0, 0, u"See www.example.com/a.html now. Pi is 3.14 today. End.",
         u"See www.example.com/a.html now. \r\nPi is 3.14 today. End."},
        {u"1-1", u"1-1", 0, 1, 0, 0, u"Go to https://x.org/v1.2 only", u"Go to https://x.org/v1.2 only"},
        {u"1-1", u"1-1", 0, 1, 1, 1, u"One\r\nTwo", u"One. \r\nTwo. "},
    };
    for (const Case& c : cases) {
        LineBreakRun r;
        r.s.换行操作 = c.sentences;
        r.s.插入换行数 = c.breaks;
        r.s.标点句子 = c.punctuationSentences;
        r.s.英文文章 = c.english;
        r.s.删除原文换行 = c.removeBreaks;
        r.s.删除原文换行自动补充句号 = c.addStop;
        r.Prepare();
        EXPECT_EQ(r.Apply(c.content), c.expected) << ToUtf8(c.content) << " / " << ToUtf8(c.sentences);
    }
}

TEST(LineBreakPunctFunction, RandomParagraphSizesStayInRange) {
    SeedRandomForTests(9);
    LineBreakRun r;
    r.s.换行操作 = u"5";
    r.s.插入换行数 = u"2-3个";
    r.Prepare();
    Text content;
    for (int i = 0; i < 200; ++i) content += u"句" + IntToText(i) + u"。";
    const Text out = r.Apply(content);
    Text joined = out;
    std::erase(joined, u'\r');
    std::erase(joined, u'\n');
    EXPECT_EQ(joined, content);
    int32_t sentences = 0, longest = 0;
    bool twoOrThree = true;
    for (size_t i = 0; i < out.size();) {
        // Each step of two passes one CR LF pair, so n is the number of breaks in a row. The gap
        // closes a paragraph, hence its sentence count is saved and restarted.
        if (out[i] == u'\r') {
            size_t n = 0;
            while (i < out.size() && out[i] == u'\r') i += 2, ++n;
            twoOrThree = twoOrThree && (n == 2 || n == 3);
            longest = std::max(longest, sentences);
            sentences = 0;
            continue;
        }
        if (out[i++] == u'。') ++sentences;
    }
    EXPECT_TRUE(twoOrThree);
    // Sentences after the last gap never reach the branch above, so their count joins here. The
    // limit is 5 because the setting 5 is read as 0 to 5.
    EXPECT_LE(std::max(longest, sentences), 5);
}

TEST(LineBreakPunctFunction, PunctuationConversions) {
    struct Case {
        int32_t operation;
        const char16_t* more;
        const char16_t* ignored;
        const char16_t* content;
        const char16_t* expected;
    };
    // Operation 1 turns ASCII marks into full-width ones, 2 does the reverse and 3 cuts a run of
    // marks to its first, so ！！！？ becomes ！. In operation 1 decimals keep an ASCII point (3．5 even
    // turns into 3.5) and attributes inside a tag stay as they are.
    const Case cases[] = {
        {1, u"", u"", u"a,b. Pi is 3.14; 3．5? yes! c:d", u"a，b。 Pi is 3.14； 3.5？ yes！ c：d"},
        {1, u"", u"", u"<a href=\"x.html?a=1,b\" title='t'>Go, \"now\" 'here'.</a>",
         u"<a href=\"x.html?a=1,b\" title='t'>Go， “now” ‘here’。</a>"},
        {1, u"", u",", u"a,b.", u"a,b。"},
        {1, u"~", u"", u"a~b", u"a～b"},
        {2, u"", u"", u"你好，世界。“引号”‘单’；：？！", u"你好,世界.\"引号\"'单';:?!"},
        {2, u"～", u"。", u"甲～乙。", u"甲~乙。"},
        {3, u"", u"", u"好！！！？再见。。行", u"好！再见。行"},
        {3, u"~", u"", u"a~~b!!,c", u"a~b!c"},
        {3, u"", u"", u"single. marks, only!", u"single. marks, only!"},
    };
    for (const Case& c : cases) {
        LineBreakRun r;
        r.s.标点操作 = c.operation;
        r.s.更多标点 = c.more;
        r.s.忽略内置 = c.ignored;
        r.Prepare();
        EXPECT_EQ(r.Apply(c.content), c.expected) << ToUtf8(c.content);
    }
}

}  // namespace
