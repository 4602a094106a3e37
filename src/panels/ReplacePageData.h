// The fixed texts of the replace page: the preset expressions and the regular-expression syntax of
// its two insertion lists (combo list texts), and the help text of its engines.
#pragma once

#include <vector>

#include "base/core/Text.h"

// One row of the preset list: a name and its expression; a section row has no expression.
struct PresetExpression {
    Text name;
    Text expression;
    bool IsSection() const { return expression.empty(); }
};

// The preset rows in list order, six section rows among them.
const std::vector<PresetExpression>& PresetExpressions();
// The list text of the preset combo box: the separator line "{参数分隔符}[sm]", then one line per row
// (a section row as " ----- 精选 ----- [sm][sm]1[sm][sm]1", an item as name, two U+3000, expression).
const Text& PresetListText();

// The syntax rows: token and explanation, in list order.
struct SyntaxRow {
    Text token;
    Text explanation;
};
const std::vector<SyntaxRow>& SyntaxRows();
// The list text of the syntax combo box: "{参数分隔符}其它分隔符", then token, two U+3000, explanation.
const Text& SyntaxListText();

// The text the help button shows.
const Text& ReplaceEngineHelpText();

// The separator of name and expression (token and explanation) inside a row: two U+3000.
inline constexpr char16_t kRowPieceSeparator[] = u"\u3000\u3000";
