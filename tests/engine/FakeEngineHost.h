// A host for the run engine without windows: a tree of rows, a type selector, three run-mode buttons
// and settings pages kept as entries; it records what the engine asks of it.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/RunEngine.h"

struct FakeEngineHost : EngineHost {
    struct Row {
        int32_t parent;
        Text text;
        int32_t tag;
        int32_t check;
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

    int32_t TreeNodeCount() override { return int32_t(rows.size()); }
    int32_t TreeSelectedRow() override { return selected; }
    void SelectTreeRow(int32_t row) override { selected = row; }
    bool InRange(int32_t row) const { return row >= 0 && row < int32_t(rows.size()); }
    int32_t TreeRowTag(int32_t row) override { return InRange(row) ? rows[size_t(row)].tag : -1; }
    int32_t TreeRowParent(int32_t row) override { return InRange(row) ? rows[size_t(row)].parent : -1; }
    int32_t TreeChildCount(int32_t row) override {
        if (row == -1) return int32_t(rows.size());
        int32_t n = 0;
        for (const auto& r : rows) n += r.parent == row;
        return n;
    }
    bool TreeRowChecked(int32_t row) override { return InRange(row) && rows[size_t(row)].check == 1; }
    void ClearTree() override {
        rows.clear();
        selected = -1;
        expanded.clear();
    }
    int32_t InsertTreeRow(int32_t parent, const Text& text, int32_t tag, int32_t checkState) override {
        rows.push_back({parent, text, tag, checkState});
        return int32_t(rows.size()) - 1;
    }
    void SetTreeRedrawOnInsert(bool on) override { redrawOnInsert = on; }
    void ExpandTreeRow(int32_t row) override { expanded.insert(row); }

    int32_t ShownFunctionType() override { return shownType; }
    void SetShownFunctionType(int32_t type) override { shownType = type; }

    bool IsRunModeButtonDown(RunMode mode) override { return modeDown[mode]; }
    void SetRunModeButtonDown(RunMode mode, bool down) override {
        modeDown[mode] = down;
        ++modeRedraws;
    }
    void SetMode(RunMode mode) {
        for (auto& [m, down] : modeDown) down = m == mode;
    }

    bool PageExists(int32_t type) override { return pages.count(type) != 0; }
    void ShowPage(int32_t type) override {
        shownType = type;
        pages[type];
    }
    void ReadPage(int32_t type, rg_PaiBanGongNeng& entry) override {
        entry.SettingsOfType(type)->AssignFrom(*pages[type].SettingsOfType(type));
    }
    void WritePage(int32_t type, const rg_PaiBanGongNeng& entry) override {
        pages[type].SettingsOfType(type)->AssignFrom(*entry.SettingsOfType(type));
    }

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
            if (groupRow < 0 || entry->GetGroupNameOrDefault() != last) {
                last = entry->GetGroupNameOrDefault();
                groupRow = InsertTreeRow(-1, last, 1, 3);
            }
            InsertTreeRow(groupRow, entry->GetDisplayName(), 0, entry->enabled ? 1 : 0);
        }
    }
};

// An entry of a type with a name, enabled unless told otherwise.
inline rg_PaiBanGongNeng MakeEntry(int32_t type, const Text& name = Text(), const Text& group = Text(),
                                   int32_t enabled = 1) {
    rg_PaiBanGongNeng e;
    e.functionType = type;
    e.name = name;
    e.groupName = group;
    e.enabled = enabled;
    return e;
}
