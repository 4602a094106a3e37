// The paragraph function: line deletions, edge trimming, paragraph deletions, shuffles, extraction and
// numbering, each switched on by its own setting and run in this order.
#include "base/core/Random.h"
#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"
#include "functions/ParagraphLines.h"
#include "functions/Paragraphs.h"
#include "text/HtmlTagHider.h"

void RunEngine::PrepareParagraphFunction(rg_DuanLaGongNeng& s) {
    s.ContainWordList = SplitLineWordList(s.行包含);
    s.ExcludeWordList = SplitLineWordList(s.行不含);
}

void RunEngine::ApplyParagraphFunction(rg_DuanLaGongNeng& s, Text& content) {
    // What the engine's modes below do not read.
    Text noFormat;
    const Text defaultTags = u"h2|h3";
    if (s.删除行行号) DeleteLineByNumber(content, s.行号, s.行号非空);
    if (s.删除行包含) DeleteLinesByWords(content, s.ContainWordList, false);
    if (s.删除行不含) DeleteLinesByWords(content, s.ExcludeWordList, true);
    // A step whose choice is none (-1) is left out: no comparison, no kind or place of excerpt.
    if (s.删除行字数 && IsChosen(s.行字数大小, 3)) DeleteLinesByLength(content, s.行字数, s.行字数大小, s.行字数忽略空);
    if (s.删除行左右) DeleteLineEdgeChars(content, s.左边删除数, s.右边删除数);
    if (s.删除最后段落) DeleteLastParagraph(content);
    if (s.删除指定段落)
        ProcessParagraphs(content, kDeleteOneParagraph, 50, 3, 0, true, true, noFormat, nullptr, s.指定段落序号,
                          defaultTags, defaultTags);
    if (s.打乱段落)
        ProcessParagraphs(content, kShuffleParagraphs, 50, 3, 0, true, true, noFormat, nullptr, 1, defaultTags,
                          defaultTags);
    if (s.按符号打乱) {
        // The tags stay where they are, in their order, while the text between them moves.
        HiddenTags hidden;
        hidden.Hide(content, u"\u1f20\u1d1e");
        ShuffleBySymbols(content, s.打乱符号);
        hidden.Restore(content, true);
    }
    if (s.摘取段落 && IsChosen(s.摘取类型, 1) && IsChosen(s.摘取位置, 3)) {
        if (s.段落数1 > s.段落数2) std::swap(s.段落数1, s.段落数2);
        const int32_t count = RandomInRange(s.段落数1, s.段落数2);
        ProcessParagraphs(content, s.摘取类型 != 0 ? kKeepParagraphCount : kKeepParagraphPercentage, s.比例值, count,
                          s.摘取位置, true, true, noFormat, nullptr, 1, defaultTags, defaultTags);
    }
    if (s.重置段落序号) {
        Text format = s.自定义序号格式 ? s.序号格式 : Text();
        ProcessParagraphs(content, s.删除行序再添加 ? kRenumberParagraphs : kDeleteParagraphNumbers, 50, 3, 0,
                          s.删除行头空白, s.添加行头缩进, format, &s.NumberCounter, 1, s.忽略标签, s.归零标签);
        if (s.序号每篇重置) s.NumberCounter.value = 0;
    }
}
