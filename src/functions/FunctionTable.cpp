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
    // Image replacement: the prepare pass itself prepares it (PreparePass).
    table[kImageReplaceType].apply = ApplyHook<&RunEngine::ApplyImageReplaceFunction>();
    return table;
}
