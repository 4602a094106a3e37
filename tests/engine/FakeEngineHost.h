// A host for the run engine without windows: a tree of rows, a type selector, three run-mode buttons
// and settings pages kept as entries; it records what the engine asks of it.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/RunEngine.h"

// Stands in for the program's windows while the run engine is driven from a test. The overrides
// work on plain in-memory state or note the request in a list, counter or flag; a test sets that
// state up first and inspects it afterwards. The tree is one flat vector in display order: edits
// inside it rely on order and level, and Reparent then derives the parent numbers again. Settings
// pass between an entry and the page of its type through ReadPage and WritePage, while ShowGroup
// fills the tree from a list of entries.
struct FakeEngineHost : EngineHost {
    struct Row {
        int32_t parent;
        Text text;
        int32_t tag;
        int32_t check;
        // Depth, 0 at the top. Position and level together define the tree; parent is derived from
        // them, so code that moves rows must carry the level along.
        int32_t level = 0;
    };
    std::vector<Row> rows;
    int32_t selected = -1;
    bool redrawOnInsert = true;
    std::set<int32_t> expanded;
    int32_t shownType = 0;
    std::map<RunMode, bool> modeDown{{RunMode::CurrentFunction, true}, {RunMode::FunctionGroup, false},
                                     {RunMode::FocusGroup, false}};
    int32_t modeRedraws = 0;
    std::map<int32_t, rg_PaiBanGongNeng> pages;  // created pages: page t holds the settings of type t
    int32_t uiStateSaves = 0;
    std::vector<Text> titleTips;
    std::vector<Text> runProblems;
    int32_t editedRow = -1;  // the row last opened for editing in place
    int32_t treeRedraws = 0;
    int32_t swaps = 0;
    std::vector<std::pair<int32_t, Text>> captions;  // temporary captions: button, caption
    std::vector<Text> inputBoxes;                   // their window captions
    // Answers an input box: 1 with inOut set, or 0; none: cancelled.
    std::function<int32_t(const Text& content, Text& inOut)> inputBoxAnswer;
    std::vector<Text> menus;  // popped-up menu definitions
    int32_t menuChoice = 0;
    bool windowReady = true;

    int32_t TreeNodeCount() override { return int32_t(rows.size()); }
    int32_t TreeSelectedRow() override { return selected; }
    void SelectTreeRow(int32_t row) override { selected = row; }
    // Lets the row getters answer a bad row number, such as -1 for no selection, with -1, false or
    // an empty text instead of indexing outside the vector.
    bool InRange(int32_t row) const { return row >= 0 && row < int32_t(rows.size()); }
    int32_t TreeRowTag(int32_t row) override { return InRange(row) ? rows[size_t(row)].tag : -1; }
    int32_t TreeRowParent(int32_t row) override { return InRange(row) ? rows[size_t(row)].parent : -1; }
    int32_t TreeChildCount(int32_t row) override {
        // For -1 the answer is the whole tree, not just the top rows: one group with two entries
        // gives 3, while row 0 gives 2.
        if (row == -1) return int32_t(rows.size());
        int32_t n = 0;
        for (const auto& r : rows) n += r.parent == row;
        return n;
    }
    // Only state 1 counts as checked, so the group rows that ShowGroup inserts with state 3 read
    // as unchecked.
    bool TreeRowChecked(int32_t row) override { return InRange(row) && rows[size_t(row)].check == 1; }
    void ClearTree() override {
        rows.clear();
        selected = -1;
        expanded.clear();
    }
    int32_t InsertTreeRow(int32_t parent, const Text& text, int32_t tag, int32_t checkState) override {
        if (parent < 0) {
            // A top row added at the very end shifts no other row, so the parent numbers stay
            // valid without Reparent.
            rows.push_back({-1, text, tag, checkState, 0});
            return int32_t(rows.size()) - 1;
        }
        if (!InRange(parent)) return -1;
        // With levels 0,1,1,0 and parent 0, the scan stops at 3; the new row goes there with level
        // 1 and the old row 3 becomes row 4.
        size_t at = size_t(parent) + 1;  // after the parent's last descendant
        while (at < rows.size() && rows[at].level > rows[size_t(parent)].level) ++at;
        rows.insert(rows.begin() + ptrdiff_t(at), {parent, text, tag, checkState, rows[size_t(parent)].level + 1});
        Reparent();
        return int32_t(at);
    }
    // As the tree box inserts before a node: at its level; past the end at the level of the last row.
    int32_t InsertTreeRowBefore(int32_t before, const Text& text, int32_t tag, int32_t checkState) override {
        if (before < 0 || before > int32_t(rows.size())) return -1;
        const int32_t level = InRange(before) ? rows[size_t(before)].level : rows.empty() ? 0 : rows.back().level;
        // The parent of -1 is a placeholder that Reparent replaces. With levels 0,1 and before =
        // 2, the new row gets level 1 and then parent 0.
        rows.insert(rows.begin() + before, {-1, text, tag, checkState, level});
        Reparent();
        return before;
    }
    // Descendants follow their row directly and have deeper levels, so the first row at the same
    // or a lower level ends the span.
    int32_t SpanEnd(int32_t row) const {  // one past the row's last descendant
        size_t end = size_t(row) + 1;
        while (end < rows.size() && rows[end].level > rows[size_t(row)].level) ++end;
        return int32_t(end);
    }
    void RemoveTreeRow(int32_t row) override {
        if (!InRange(row)) return;
        rows.erase(rows.begin() + row, rows.begin() + SpanEnd(row));
        Reparent();
    }
    void SwapTreeRows(int32_t a, int32_t b, bool withChildren) override {
        if (!InRange(a) || !InRange(b) || a == b) return;
        if (a > b) std::swap(a, b);
        // Without children, just the two rows trade places and each one's former children stay
        // put, coming under the row that took its place.
        const int32_t aEnd = withChildren ? SpanEnd(a) : a + 1;
        const int32_t bEnd = withChildren ? SpanEnd(b) : b + 1;
        // Happens when b lies among a's descendants; the tree is left as it is and the swap is not
        // counted.
        if (aEnd > b) return;  // overlapping spans
        // Rebuilt in five pieces: rows before a, b's span, the rows between, a's span, the rest.
        // Levels 0,1,0,1,1 with rows 0 and 2 swapped with children give the old rows in the order
        // 2,3,4,0,1.
        std::vector<Row> out(rows.begin(), rows.begin() + a);
        out.insert(out.end(), rows.begin() + b, rows.begin() + bEnd);
        out.insert(out.end(), rows.begin() + aEnd, rows.begin() + b);
        out.insert(out.end(), rows.begin() + a, rows.begin() + aEnd);
        out.insert(out.end(), rows.begin() + bEnd, rows.end());
        rows = std::move(out);
        Reparent();
        ++swaps;
    }
    void Reparent() {
        std::vector<int32_t> lastAtLevel;
        for (size_t r = 0; r < rows.size(); ++r) {
            const int32_t level = rows[r].level;
            // Shrinking drops deeper rows of an earlier branch, so they cannot be taken as parents
            // later. Levels 0,1,0,1 give parents -1,0,-1,2.
            lastAtLevel.resize(size_t(level) + 1, -1);
            rows[r].parent = level == 0 ? -1 : lastAtLevel[size_t(level) - 1];
            lastAtLevel[size_t(level)] = int32_t(r);
        }
    }
    Text TreeRowText(int32_t row) override { return InRange(row) ? rows[size_t(row)].text : Text(); }
    void SetTreeRowText(int32_t row, const Text& text, bool) override {
        if (InRange(row)) rows[size_t(row)].text = text;
    }
    void SetTreeRowChecked(int32_t row, bool checked, bool) override {
        if (InRange(row)) rows[size_t(row)].check = checked ? 1 : 0;
    }
    void BeginEditTreeRow(int32_t row) override { editedRow = row; }
    void RedrawTree() override { ++treeRedraws; }

    void ShowTemporaryCaption(int32_t buttonId, const Text& caption, int32_t afterMs) override {
        captions.push_back({buttonId, caption});
    }
    int32_t RunInputBox(const Text& content, const Text& description, const Text& caption, Text& inOut,
                        int32_t height) override {
        // The caption is noted even when no answer function is set and the box counts as
        // cancelled.
        inputBoxes.push_back(caption);
        if (!inputBoxAnswer) return 0;
        return inputBoxAnswer(content, inOut);
    }
    int32_t PopUpMenu(const Text& definition) override {
        menus.push_back(definition);
        return menuChoice;
    }
    bool WindowReady() override { return windowReady; }
    void SetTreeRedrawOnInsert(bool on) override { redrawOnInsert = on; }
    void ExpandTreeRow(int32_t row) override { expanded.insert(row); }

    int32_t ShownFunctionType() override { return shownType; }
    void SetShownFunctionType(int32_t type) override { shownType = type; }

    bool IsRunModeButtonDown(RunMode mode) override { return modeDown[mode]; }
    void SetRunModeButtonDown(RunMode mode, bool down) override {
        modeDown[mode] = down;
        ++modeRedraws;
    }
    // Test setup: puts one button down and releases the others without adding to modeRedraws,
    // unlike SetRunModeButtonDown, which changes a single button and counts it.
    void SetMode(RunMode mode) {
        for (auto& [m, down] : modeDown) down = m == mode;
    }

    bool PageExists(int32_t type) override { return pages.count(type) != 0; }
    void ShowPage(int32_t type) override {
        shownType = type;
        // Indexing the map creates the page if it is missing, after which PageExists is true for
        // the type; an existing page keeps its settings.
        pages[type];
    }
    void ReadPage(int32_t type, rg_PaiBanGongNeng& entry) override {
        // Copies just the settings of this type, leaving the entry's name, group and other fields
        // alone.
        entry.SettingsOfType(type)->AssignFrom(*pages[type].SettingsOfType(type));
    }
    void WritePage(int32_t type, const rg_PaiBanGongNeng& entry) override {
        pages[type].SettingsOfType(type)->AssignFrom(*entry.SettingsOfType(type));
    }

    // Counts calls with mode 1 only; other modes leave no trace.
    void SaveOrLoadUiState(int32_t mode, int32_t) override { uiStateSaves += mode == 1; }
    void SetTitleTip(const Text& tip) override { titleTips.push_back(tip); }
    void ReportRunProblem(const Text& message) override { runProblems.push_back(message); }

    // The tree rows of a group as the engine builds them: a group row whenever the shown group name
    // changes, the entry rows under it.
    void ShowGroup(EntryList& group) {
        ClearTree();
        Text last;
        int32_t groupRow = -1;
        for (auto& entry : group) {
            // The test on groupRow gives the first entry a group row even if its group name is
            // empty like last. Names are compared with the previous entry only, so groups A,B,A
            // produce three group rows.
            if (groupRow < 0 || entry->GetGroupNameOrDefault() != last) {
                last = entry->GetGroupNameOrDefault();
                groupRow = InsertTreeRow(-1, last, 1, 3);
            }
            // The current group is the last top row, so its entries land at the end and groupRow
            // stays valid.
            InsertTreeRow(groupRow, entry->GetDisplayName(group), 0, entry->enabled ? 1 : 0);
        }
    }
};

// An entry of a type with a name, enabled unless told otherwise.
inline rg_PaiBanGongNeng MakeEntry(int32_t type, const Text& name = Text(), const Text& group = Text(),
                                   int32_t enabled = 1) {
    // Fields not set below keep what a new entry starts with, including the settings of its type.
    rg_PaiBanGongNeng e;
    e.functionType = type;
    e.name = name;
    e.groupName = group;
    e.enabled = enabled;
    return e;
}
