#include "engine/EngineBatchHost.h"

#include <utility>

void EngineBatchHost::ProcessArticle(Text& content, Text& title, int32_t encodingCode) {
    // The apply pass edits the engine's texts, as the preview's does; the article moves in and out.
    engine_.contentText = std::move(content);
    engine_.titleText = std::move(title);
    engine_.ApplyBatchRunList(encodingCode);
    content = std::move(engine_.contentText);
    engine_.contentText.clear();
    title = engine_.titleText;
}
