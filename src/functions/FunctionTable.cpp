// The function types whose prepare and apply code is built: one row per type, from the engine's
// members through the hook adapters. A row left empty leaves the article unchanged.
#include "engine/RunEngine.h"

FunctionTypeTable BuiltFunctionTypes() {
    FunctionTypeTable table;
    // Rows are prepare, apply, concurrent; the last is set below.
    table[kReplaceType] = {PrepareHook<&RunEngine::PrepareReplaceFunction>(),
                           ApplyHook<&RunEngine::ApplyReplaceFunction>(), nullptr};
    table[kConversionType] = {nullptr, ApplyHook<&RunEngine::ApplyConversionFunction>(), nullptr};
    table[kDeleteType] = {PrepareHook<&RunEngine::PrepareDeleteFunction>(),
                          ApplyHook<&RunEngine::ApplyDeleteFunction>(), nullptr};
    table[kWebPageType] = {PrepareHook<&RunEngine::PrepareWebPageFunction>(),
                           ApplyHook<&RunEngine::ApplyWebPageFunction>(), nullptr};
    table[kKeywordInsertType] = {PrepareHook<&RunEngine::PrepareKeywordInsertFunction>(),
                                 ApplyHook<&RunEngine::ApplyKeywordInsertFunction>(), nullptr};
    table[kPositionInsertType] = {PrepareHook<&RunEngine::PreparePositionInsertFunction>(),
                                  ApplyHook<&RunEngine::ApplyPositionInsertFunction>(), nullptr};
    table[kLineInsertType] = {PrepareHook<&RunEngine::PrepareLineInsertFunction>(),
                              ApplyHook<&RunEngine::ApplyLineInsertFunction>(), nullptr};
    table[kExtractType] = {PrepareHook<&RunEngine::PrepareExtractFunction>(),
                           ApplyHook<&RunEngine::ApplyExtractFunction>(), nullptr};
    // Word-list replacement runs the replacer that its preparation loads.
    table[kWordListReplaceType].apply = [](RunEngine&, ObjectBase& settings, Text& content, Text&, int32_t) {
        static_cast<rg_CiTiHuanGongNeng&>(settings).WordReplacer.ReplaceInText(content);
    };
    table[kParagraphType] = {PrepareHook<&RunEngine::PrepareParagraphFunction>(),
                             ApplyHook<&RunEngine::ApplyParagraphFunction>(), nullptr};
    table[kDedupeSortType].apply = ApplyHook<&RunEngine::ApplyDedupeSortFunction>();
    table[kLineBreakPunctType] = {PrepareHook<&RunEngine::PrepareLineBreakPunctFunction>(),
                                  ApplyHook<&RunEngine::ApplyLineBreakPunctFunction>(), nullptr};
    table[kWordListReplaceType].prepare = PrepareHook<&RunEngine::PrepareWordListReplaceFunction>();
    table[kBlankLineType].apply = ApplyHook<&RunEngine::ApplyBlankLineFunction>();
    table[kImageReplaceType] = {PrepareHook<&RunEngine::PrepareImageReplaceFunction>(),
                                ApplyHook<&RunEngine::ApplyImageReplaceFunction>(), nullptr};

    // When a batch may run several articles at once through copies of the prepared settings: always
    // for the types that keep nothing between articles; for the others, unless the settings use what
    // they carry from one article to the next (pickers that avoid repeats, items taken in turn,
    // numbers counted on). Line insertion, dedupe and image replacement go one article at a time.
    const auto always = [](const ObjectBase&) { return true; };
    for (int32_t type : {kConversionType, kDeleteType, kExtractType, kLineBreakPunctType, kWordListReplaceType,
                         kBlankLineType})
        table[size_t(type)].concurrent = always;
    table[kReplaceType].concurrent = [](const ObjectBase& settings) {
        const auto& s = static_cast<const rg_TiHuanGongNeng&>(settings);
        // Random words and line replacement pick from their list without repeats; a filter does
        // when its combination asks for a pick.
        if (s.替换引擎 == 6 || s.替换引擎 == 8) return false;
        return s.替换引擎 != 1 || s.替换组合.find(u"[?]") == Text::npos;
    };
    table[kWebPageType].concurrent = [](const ObjectBase& settings) {
        return static_cast<const rg_WangYeGongNeng&>(settings).替换锚链 == 0;  // anchors go in turn
    };
    table[kKeywordInsertType].concurrent = [](const ObjectBase& settings) {
        return static_cast<const rg_CiChaGongNeng&>(settings).取词自 > 0;  // a list of its own per article
    };
    table[kPositionInsertType].concurrent = [](const ObjectBase& settings) {
        const int32_t source = static_cast<const rg_WeiChaGongNeng&>(settings).数据来源;
        return source != 1 && source != 2;  // items picked without repeats, or in turn
    };
    table[kParagraphType].concurrent = [](const ObjectBase& settings) {
        const auto& s = static_cast<const rg_DuanLaGongNeng&>(settings);
        // Paragraph numbers that go on from article to article.
        return !s.重置段落序号 || (s.序号每篇重置 && s.NumberCounter.value == 0) || !s.删除行序再添加;
    };
    return table;
}
