// The function-group tree's commands and events, without windows: group rows (tag 1, no check box)
// with the rows of their entries (tag 0, checked when enabled) below them, kept in step with the run
// engine's entryList, whose order is the entry rows' order from top to bottom. Every entry's group
// name is its group row's text, except that the entries of the row "默认组" store an empty name.
//
// It works on the tree through the EngineHost tree calls and shows its refusals and questions as
// message boxes (caption "信息:", no owner); the main window shows the tree and routes the group
// tool strip's buttons, its keys and the tree's events here. Ranges: Shift checks and Alt unchecks the
// entries from the previous selection to the new one; Ctrl+Shift unchecks too, since window managers
// take Alt with a click for themselves.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/RunEngine.h"

class GroupTree {
  public:
    explicit GroupTree(RunEngine& engine);

    RunEngine& Engine() { return engine_; }

    // ---- rows and entries ----
    // For an entry row its index in entryList; for a group row the index of its first entry minus 1;
    // -1 for no row. Row -1 is the selected row.
    int32_t TreeRowToEntryIndex(int32_t row);
    // The row of the index-th entry row, -1 when there is none.
    int32_t EntryIndexToTreeRow(int32_t index);
    // The group row of a row: the row itself for a group row, else its parent; -1 when none.
    int32_t GroupRowOf(int32_t row);
    // "新分组" and the group number in Chinese numerals (3: "新分组三").
    static Text NewGroupName(int32_t number);
    // The group name entries of a group row with this text store: empty for "默认组".
    static Text StoredGroupName(const Text& rowText);
    // The name when no group row but exceptRow shows it, else the name with the first number that
    // makes it so: "甲(2)", "甲(3)", ….
    Text FreeGroupName(const Text& name, int32_t exceptRow = -1);
    // Gives each group row from firstRow on whose name a row before firstRow shows, or (firstRow -1) each
    // group row that a load would join to the group before it (its entries follow that group's in
    // entryList under the same name), a free name; the group's entries take it. Returns the renames
    // as old name and new name.
    std::vector<std::pair<Text, Text>> KeepGroupsApart(int32_t firstRow = -1);

    // ---- the group tool strip's commands (variant 1: the right-click form) ----
    void AddGroup();             // 新分组 at the end, selected and opened for renaming
    void InsertGroupBefore();    // 新分组 before the selected row's group
    void AddEntry(int32_t variant);  // the shown page as a new entry: at the group's end, or (1) before the selection
    void ModifyEntry();          // the selected entry takes the shown page's settings
    void DeleteSelection();      // the selected entry, or group with its entries
    void MoveSelectionUp();      // an entry (across groups) or a whole group
    void MoveSelectionDown();
    void CopyEntries(int32_t variant);  // the selected entry or group; variant 1 copies as reuse stubs
    void PasteEntries();         // clones of the copy before the selected entry, or at the group's end

    // ---- the tree's events ----
    // userFlag: the user selected the row (mouse or keys); 0 when the program did. Returns 0.
    int32_t OnTreeRowSelected(int32_t row, int32_t userFlag);
    int32_t OnTreeRowChecked(int32_t row);
    // In-place editing of the row ended with text, which the tree then shows as left here.
    int32_t OnTreeRowRenamed(int32_t row, Text& text);
    // The text colour of a row (red in the low byte): by the entry's reuse state, else storedColour.
    int32_t GetTreeRowColour(int32_t row, int32_t storedColour);
    // Appends the row's reuse marker (" #源", " #复", " #无效复用", " #等待复用") to suffix.
    int32_t GetReuseMarker(int32_t row, Text& suffix);
    // A right click: from a reusing entry to its source, and from there back.
    int32_t OnTreeRowRightClick();

    // ---- state ----
    int32_t selectionAnchorRow = -1;  // the row selected before the current one: a range starts here
    int32_t jumpFromIndex = -1;       // the reusing entry of the last jump
    int32_t jumpSourceIndex = -1;     // the source it reached
    std::array<int32_t, 3> reuseColourCache{};  // "#ab2323", "#7524b3", "#c69e6e", made on first use

  private:
    EngineHost& Host() { return engine_.Host(); }
    int32_t SelectedRow() { return engine_.ValidSelectedRow(); }
    bool IsGroupRow(int32_t row) { return Host().TreeRowTag(row) == 1; }
    bool IsEntryRow(int32_t row) { return Host().TreeRowTag(row) == 0; }
    // The entry at an entry row; nullptr for other rows and indexes outside entryList.
    rg_PaiBanGongNeng* EntryAtRow(int32_t row);
    int32_t GroupRowCount();
    void InsertNewGroupRow(int32_t before);
    void SetEnabledRange(int32_t from, int32_t to, bool enabled);
    // The page shows the settings of the entry at the row (its reuse source's), when it is one.
    void ShowEntryOfRow(int32_t row);

    RunEngine& engine_;
};
