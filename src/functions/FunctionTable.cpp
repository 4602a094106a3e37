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
    // Word-list replacement runs the replacer that its preparation loads.
    table[kWordListReplaceType].apply = [](RunEngine&, ObjectBase& settings, Text& content, Text&, int32_t) {
        static_cast<rg_CiTiHuanGongNeng&>(settings).WordReplacer.ReplaceInText(content);
    };
    table[kImageReplaceType] = {PrepareHook<&RunEngine::PrepareImageReplaceFunction>(),
                                ApplyHook<&RunEngine::ApplyImageReplaceFunction>()};
    return table;
}
