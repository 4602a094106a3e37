// The article limit (text/ArticleLimit.h) lowered for the length of a test, so that texts past it
// need not be gigabytes; the program's limit comes back at its end.
#pragma once

#include <cstddef>

#include "text/ArticleLimit.h"

struct LowArticleLimit {
    explicit LowArticleLimit(size_t units) { SetArticleUnitLimitForTests(units); }
    ~LowArticleLimit() { SetArticleUnitLimitForTests(0); }
    LowArticleLimit(const LowArticleLimit&) = delete;
    LowArticleLimit& operator=(const LowArticleLimit&) = delete;
};
