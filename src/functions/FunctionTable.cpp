// The function types whose prepare and apply code is built. A row left empty leaves the article
// unchanged. Rows come from the engine's members through the hook adapters, for example:
//     table[kReplaceType] = {PrepareHook<&RunEngine::PrepareReplaceFunction>(),
//                            ApplyHook<&RunEngine::ApplyReplaceFunction>()};
#include "engine/RunEngine.h"

FunctionTypeTable BuiltFunctionTypes() {
    FunctionTypeTable table;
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
    return table;
}
