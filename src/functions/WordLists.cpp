// The word-list replacement function's preparation: the two lists and the separator of alternatives go
// into the settings' replacer, whose words are indexed once; the apply runs it over each article.
#include "engine/RunEngine.h"
#include "functions/FunctionFrame.h"

void RunEngine::PrepareWordListReplaceFunction(rg_CiTiHuanGongNeng& s) {
    s.WordReplacer.Separator = IsNoSeparator(s.子分隔符) ? Text() : s.子分隔符;
    s.WordReplacer.LoadSourceWords(s.原始词, u"\r\n");
    s.WordReplacer.LoadReplacementWords(s.替换词, u"\r\n");
    // Indexed once here; the copies that run the articles share the index.
    s.WordReplacer.PrepareIndex();
}
