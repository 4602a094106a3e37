#include "text/ArticleLimit.h"

#include <atomic>

namespace {

std::atomic<size_t> g_articleUnitLimit{kArticleUnitLimit};

Text LimitClause() {
    return u"本程序一篇文章最多 " + IntToText(int64_t(ArticleUnitLimit())) + u" 个字符（UTF-16 编码单元）";
}

}  // namespace

size_t ArticleUnitLimit() {
    return g_articleUnitLimit.load(std::memory_order_relaxed);
}

void SetArticleUnitLimitForTests(size_t units) {
    g_articleUnitLimit.store(units == 0 ? kArticleUnitLimit : units, std::memory_order_relaxed);
}

void CheckGrownLength(uint64_t units) {
    if (units > ArticleUnitLimit()) throw TextPastLimit(units);
}

Text ArticleTooLongText(const Text& what, uint64_t units) {
    return what + u"太长（" + IntToText(int64_t(units)) + u" 个字符），" + LimitClause();
}

Text ArticleFileTooLargeText(uint64_t bytes) {
    return u"文件太大（" + IntToText(int64_t(bytes)) + u" 字节），" + LimitClause();
}
