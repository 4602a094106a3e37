// The function types whose prepare and apply code is built: one row per type, from the engine's
// members through the hook adapters. A row left empty leaves the article unchanged.
#include "engine/RunEngine.h"

FunctionTypeTable BuiltFunctionTypes() {
    FunctionTypeTable table;
    table[kReplaceType] = {PrepareHook<&RunEngine::PrepareReplaceFunction>(),
                           ApplyHook<&RunEngine::ApplyReplaceFunction>()};
    table[kConversionType] = {nullptr, ApplyHook<&RunEngine::ApplyConversionFunction>()};
    table[kDeleteType] = {PrepareHook<&RunEngine::PrepareDeleteFunction>(),
                          ApplyHook<&RunEngine::ApplyDeleteFunction>()};
    table[kWebPageType] = {PrepareHook<&RunEngine::PrepareWebPageFunction>(),
                           ApplyHook<&RunEngine::ApplyWebPageFunction>()};
    table[kKeywordInsertType] = {PrepareHook<&RunEngine::PrepareKeywordInsertFunction>(),
                                 ApplyHook<&RunEngine::ApplyKeywordInsertFunction>()};
    table[kPositionInsertType] = {PrepareHook<&RunEngine::PreparePositionInsertFunction>(),
                                  ApplyHook<&RunEngine::ApplyPositionInsertFunction>()};
    table[kLineInsertType] = {PrepareHook<&RunEngine::PrepareLineInsertFunction>(),
                              ApplyHook<&RunEngine::ApplyLineInsertFunction>()};
    table[kExtractType] = {PrepareHook<&RunEngine::PrepareExtractFunction>(),
                           ApplyHook<&RunEngine::ApplyExtractFunction>()};
    // Word-list replacement runs the replacer that its preparation loads.
    table[kWordListReplaceType].apply = [](RunEngine&, ObjectBase& settings, Text& content, Text&, int32_t) {
        static_cast<rg_CiTiHuanGongNeng&>(settings).WordReplacer.ReplaceInText(content);
    };
    table[kParagraphType] = {PrepareHook<&RunEngine::PrepareParagraphFunction>(),
                             ApplyHook<&RunEngine::ApplyParagraphFunction>()};
    table[kDedupeSortType].apply = ApplyHook<&RunEngine::ApplyDedupeSortFunction>();
    table[kLineBreakPunctType] = {PrepareHook<&RunEngine::PrepareLineBreakPunctFunction>(),
                                  ApplyHook<&RunEngine::ApplyLineBreakPunctFunction>()};
    table[kWordListReplaceType].prepare = PrepareHook<&RunEngine::PrepareWordListReplaceFunction>();
    table[kBlankLineType].apply = ApplyHook<&RunEngine::ApplyBlankLineFunction>();
    table[kImageReplaceType] = {PrepareHook<&RunEngine::PrepareImageReplaceFunction>(),
                                ApplyHook<&RunEngine::ApplyImageReplaceFunction>()};
    return table;
}
