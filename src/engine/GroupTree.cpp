/*
 * Carries out the function group's commands and tree events by changing two parallel structures
 * together: the host's tree rows and the engine's entryList. Only position ties a row to its
 * entry, so indexes are worked out while the rows still stand as they were, and list and tree then
 * change alike. Entries carry just a group name, so deleting and moving also run KeepGroupsApart:
 * neighbouring groups of one name would otherwise read as one. Commands that add, change, move or
 * remove entries return at once while a run is active.
 */
#include "engine/GroupTree.h"

#include <algorithm>

#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "engine/GlobalTables.h"
#include "text/NumberText.h"
#include "text/TextHelpers.h"

namespace {

const Text kCaption = u"信息:";

void Say(const Text& text) {
    ShowMessageBox(text, MB_OK | MB_ICONINFORMATION, kCaption);
}

// The entry whose settings run for this one, looked up in the function group now: a cached source
// may belong to an entry that has been deleted since.
rg_PaiBanGongNeng& CurrentSource(rg_PaiBanGongNeng& entry, EntryList& group) {
    entry.cachedReuseSource = nullptr;
    return entry.ResolveReuseSource(&group);
}

// Types count from 0, so kFunctionTypeCount itself is already out of range.
bool ValidType(int32_t type) {
    return type >= 0 && type < kFunctionTypeCount;
}

const Text kNoTypeShown = u"当前没有可用的功能类型，请先在功能类型中选择一个功能！";

}  // namespace

GroupTree::GroupTree(RunEngine& engine) : engine_(engine) {}

// ---- rows and entries -----------------------------------------------------------------------------------

int32_t GroupTree::TreeRowToEntryIndex(int32_t row) {
    return engine_.TreeRowToEntryIndex(row);
}

// Counts entry rows from the top, skipping group rows. With rows group, entry, entry, group,
// entry, index 2 gives row 4. An index past the last entry row gives -1, like a negative one.
int32_t GroupTree::EntryIndexToTreeRow(int32_t index) {
    if (index < 0) return -1;
    const int32_t rows = Host().TreeNodeCount();
    for (int32_t r = 0, seen = 0; r < rows; ++r) {
        if (Host().TreeRowTag(r) != 0) continue;
        if (seen++ == index) return r;
    }
    return -1;
}

// The bounds are checked first, so unlike TreeRowToEntryIndex this does not take -1 for the
// selected row.
int32_t GroupTree::GroupRowOf(int32_t row) {
    if (row < 0 || row >= Host().TreeNodeCount()) return -1;
    return IsGroupRow(row) ? row : Host().TreeRowParent(row);
}

Text GroupTree::NewGroupName(int32_t number) {
    return u"新分组" + FormatChineseNumber(number, false);
}

Text GroupTree::StoredGroupName(const Text& rowText) {
    return rowText == DefaultGroupName() ? Text() : rowText;
}

// Compares the texts the rows show, not the stored names, so "默认组" is matched like any other name.
// A row being renamed passes itself as exceptRow, or its own text would count as taken.
Text GroupTree::FreeGroupName(const Text& name, int32_t exceptRow) {
    EngineHost& host = Host();
    const int32_t rows = host.TreeNodeCount();
    const auto taken = [&](const Text& candidate) {
        for (int32_t r = 0; r < rows; ++r)
            if (r != exceptRow && IsGroupRow(r) && host.TreeRowText(r) == candidate) return true;
        return false;
    };
    Text candidate = name;
    // The number goes on the original name each time, so tries run 甲(2), 甲(3) and not 甲(2)(3).
    // There are finitely many rows, so a free name is found.
    for (int32_t n = 2; taken(candidate); ++n) candidate = name + u"(" + IntToText(n) + u")";
    return candidate;
}

// Works in one pass from top to bottom and renames rows as it goes, so later rows are judged
// against names already changed. The tree is redrawn once at the end, and only when something was
// renamed.
std::vector<std::pair<Text, Text>> GroupTree::KeepGroupsApart(int32_t firstRow) {
    EngineHost& host = Host();
    std::vector<std::pair<Text, Text>> renamed;
    // The stored group name of the last group row with entries before this one.
    bool anyBefore = false;
    Text before;
    const int32_t rows = host.TreeNodeCount();
    for (int32_t r = 0; r < rows; ++r) {
        if (!IsGroupRow(r)) continue;
        const Text shown = host.TreeRowText(r);
        const int32_t children = host.TreeChildCount(r);
        bool rename = false;
        // With firstRow given, rows from there on are compared only with the rows above firstRow,
        // not with each other: two new groups of the same name both stay if nothing above shows
        // it.
        if (firstRow >= 0) {
            if (r >= firstRow)
                for (int32_t e = 0; e < firstRow && !rename; ++e) rename = IsGroupRow(e) && host.TreeRowText(e) == shown;
        } else {
            // Only neighbours with entries can merge, so empty groups are passed over. anyBefore
            // is needed because the default group stores an empty name, which would otherwise
            // equal the initial value of before. Three groups 甲, 甲, 甲 with entries become 甲, 甲(2),
            // 甲: the third now follows 甲(2) and needs no change.
            rename = children > 0 && anyBefore && StoredGroupName(shown) == before;
        }
        Text name = shown;
        if (rename) {
            name = FreeGroupName(shown, r);
            host.SetTreeRowText(r, name, false);
            // For a group row the index is that of its first entry minus 1, hence the + 1.
            const int32_t first = TreeRowToEntryIndex(r) + 1;
            for (int32_t k = 0; k < children; ++k)
                if (rg_PaiBanGongNeng* entry = engine_.entryList.At(first + k)) entry->groupName = StoredGroupName(name);
            renamed.emplace_back(shown, name);
        }
        // Remembers the name after any renaming, since that is what the next group will stand
        // beside.
        if (children > 0) {
            anyBefore = true;
            before = StoredGroupName(name);
        }
    }
    if (!renamed.empty()) host.RedrawTree();
    return renamed;
}

rg_PaiBanGongNeng* GroupTree::EntryAtRow(int32_t row) {
    if (!IsEntryRow(row)) return nullptr;
    return engine_.entryList.At(TreeRowToEntryIndex(row));
}

int32_t GroupTree::GroupRowCount() {
    int32_t n = 0;
    const int32_t rows = Host().TreeNodeCount();
    for (int32_t r = 0; r < rows; ++r) n += IsGroupRow(r);
    return n;
}

// ---- commands ---------------------------------------------------------------------------------------------

void GroupTree::InsertNewGroupRow(int32_t before) {
    // The next number, or a later one where a group already has that name.
    int32_t number = GroupRowCount() + 1;
    while (FreeGroupName(NewGroupName(number)) != NewGroupName(number)) ++number;
    const Text name = NewGroupName(number);
    // Only a row is inserted. A group without entries has no trace in entryList, so no index
    // shifts.
    const int32_t row = before < 0 ? Host().InsertTreeRow(-1, name, 1, 3) : Host().InsertTreeRowBefore(before, name, 1, 3);
    if (row < 0) return;
    Host().SelectTreeRow(row);
    Host().BeginEditTreeRow(row);
}

void GroupTree::AddGroup() {
    InsertNewGroupRow(-1);
}

void GroupTree::InsertGroupBefore() {
    const int32_t selected = SelectedRow();
    if (selected < 0) {
        Say(u"选中功能组中的已有功能或分组，才能在后面插入新分组");
        return;
    }
    // With an entry selected, the new row goes above that entry's group row, never between entries
    // of one group.
    InsertNewGroupRow(GroupRowOf(selected));
}

void GroupTree::AddEntry(int32_t variant) {
    if (engine_.IsRunActive()) return;
    const int32_t selected = SelectedRow();
    if (variant == 1 && selected < 0) {
        Say(u"选中功能组中的已有功能，才能在该功能后面插入新功能");
        return;
    }
    rg_PaiBanGongNeng entry;
    // The page is read into a local entry and checked before list or tree is touched, so a refusal
    // leaves both unchanged.
    engine_.ReadEntryFromPanel(entry, -2, 0);
    if (!ValidType(entry.functionType)) {
        Say(kNoTypeShown);
        return;
    }

    EngineHost& host = Host();
    int32_t group = -1;
    if (host.TreeNodeCount() > 0) {
        // Without a selection the entry goes to the first group, whose row is row 0.
        group = selected >= 0 ? GroupRowOf(selected) : 0;
        if (group < 0) return;
        entry.groupName = StoredGroupName(host.TreeRowText(group));
    } else {
        // In an empty tree the entry needs a group row first; the row takes its text from the
        // entry, the reverse of the case above.
        group = host.InsertTreeRow(-1, entry.GetGroupNameOrDefault(), 1, 3);
    }

    EntryList& list = engine_.entryList;
    // Read before the insertion, as the index for appending depends on it.
    const int32_t children = host.TreeChildCount(group);
    int32_t index = 0, before = -1;  // before: the row the new row goes in front of; -1 appends under the group
    if (variant == 1 && IsEntryRow(selected)) {
        index = TreeRowToEntryIndex(selected);
        before = selected;
    } else if (variant == 1) {
        // The right-click form on a group row puts the entry first in that group. If the group is
        // empty, before stays -1 and the row is appended under it, which is the same place.
        index = TreeRowToEntryIndex(group) + 1;
        if (children > 0) before = group + 1;
    } else {
        // Index of the first entry minus 1, plus the entries, plus 1. A group of 2 entries that
        // follows 2 others gives 1 + 2 + 1 = 4, just behind its last entry.
        index = TreeRowToEntryIndex(group) + children + 1;
    }
    index = std::clamp(index, 0, list.Count());
    list.Insert(index, entry);
    // The name is taken from the list's own element after the insertion, so it is worked out with
    // the entry in its place.
    const Text shown = list[index].GetDisplayName(engine_.entryList);
    const int32_t row = before >= 0 ? host.InsertTreeRowBefore(before, shown, 0, 1) : host.InsertTreeRow(group, shown, 0, 1);
    host.SelectTreeRow(row);
}

void GroupTree::ModifyEntry() {
    if (engine_.IsRunActive()) return;
    const int32_t selected = SelectedRow();
    if (selected < 0) {
        Say(u"先选中功能组中的一个功能才能修改！");
        return;
    }
    if (!IsEntryRow(selected)) {
        Say(u"先选择分组下面某个功能，才能修改该功能");
        return;
    }
    EntryList& list = engine_.entryList;
    int32_t i = TreeRowToEntryIndex(selected);
    rg_PaiBanGongNeng* chosen = list.At(i);
    if (!chosen) return;
    rg_PaiBanGongNeng fresh;
    engine_.ReadEntryFromPanel(fresh, -2, 0);
    if (!ValidType(fresh.functionType)) {
        Say(kNoTypeShown);
        return;
    }

    bool asked = false, madeOwn = false;
    // A result of 0 or more means the chosen entry reuses another one. Its settings are not its
    // own, so the user decides which entry the page is written to.
    const int32_t source = chosen->FindReuseSourceIndex(engine_.entryList);
    if (source >= 0) {
        asked = true;
        const int32_t answer = ShowMessageBox(
            u"这是一个复用功能，请选择操作：\r\n\r\n【是】修改到源功能\r\n【否】放弃复用，修改为新功能\r\n【取消】放弃修改动作\r\n\r\n"
            u"(右击复用功能可跳转到源功能)",
            MB_YESNOCANCEL | MB_ICONINFORMATION, kCaption);
        if (answer == IDYES) {
            // From here on i means the source, and the rest of the method changes that entry
            // instead of the selected one.
            i = source;
        } else if (answer == IDNO) {
            // Must come before keptReuse is read below, or the old mark would be put back after
            // AssignFields.
            chosen->reuseMark = 0;
            madeOwn = true;
        } else {
            return;
        }
    }

    // Position, group, check state and reuse marks belong to the entry and not to the page, so
    // they are saved here and restored after AssignFields.
    rg_PaiBanGongNeng& entry = list[i];
    const int32_t keptType = entry.functionType;
    const Text keptName = entry.name;
    const Text keptGroup = entry.groupName;
    const int32_t keptEnabled = entry.enabled;
    const int64_t keptSource = entry.sourceMark;
    // A mark in state 3 (shown as " #无效复用") is dropped, so the entry runs on the settings it now
    // receives. The state has to be asked before the fields are overwritten.
    const int64_t keptReuse = entry.GetReuseState(engine_.entryList) == 3 ? 0 : entry.reuseMark;

    entry.AssignFields(fresh);
    entry.cachedReuseSource = nullptr;
    entry.groupName = keptGroup;
    entry.enabled = keptEnabled;
    entry.reuseMark = keptReuse;
    entry.sourceMark = keptSource;

    // A new type, or an entry turned from reuse into its own, takes the page's name, and its row
    // must show it. Otherwise the name it had is put back in the else branch and the row text
    // still fits.
    if (entry.functionType != keptType || madeOwn) {
        EngineHost& host = Host();
        // After the question i may be the source, whose row is not the selected one, so the row is
        // looked up again.
        host.SetTreeRowText(asked ? EntryIndexToTreeRow(i) : selected, entry.GetDisplayName(engine_.entryList), true);
        if (entry.GetReuseState(engine_.entryList) == 1) {
            // In state 1 other entries reuse this one: each of them takes the new name too. Their
            // rows are set without a redraw, and one redraw follows the loop.
            for (int32_t k = 0; k < list.Count(); ++k) {
                if (k == i || list[k].reuseMark != entry.sourceMark) continue;
                list[k].name = entry.name;
                host.SetTreeRowText(EntryIndexToTreeRow(k), list[k].GetDisplayName(engine_.entryList), false);
            }
            host.RedrawTree();
        }
    } else {
        entry.name = keptName;
    }
    Host().ShowTemporaryCaption(149, u"已修改", 0);
}

void GroupTree::DeleteSelection() {
    if (engine_.IsRunActive()) return;
    const int32_t selected = SelectedRow();
    if (selected < 0) {
        Say(u"先选中功能组中的一个功能才能删除！");
        return;
    }
    EngineHost& host = Host();
    EntryList& list = engine_.entryList;
    // An empty group is removed without a question, since no entry is lost with it.
    if (IsGroupRow(selected)) {
        const int32_t n = host.TreeChildCount(selected);
        if (n > 0) {
            const Text question = u"确定要删除【" + host.TreeRowText(selected) + u"】分组吗？分组下还有 " +
                                  IntToText(n) + u" 个功能将会一起删除";
            if (ShowMessageBox(question, MB_OKCANCEL, kCaption) != IDOK) return;
            const int32_t first = TreeRowToEntryIndex(selected) + 1;
            // The same index is removed n times, because each removal moves the next entry of the
            // group into it. The list is emptied before the row goes, while the row still yields
            // the index.
            for (int32_t k = 0; k < n && first < list.Count(); ++k) list.Remove(first);
        }
    } else if (IsEntryRow(selected)) {
        list.Remove(TreeRowToEntryIndex(selected));
    }
    host.RemoveTreeRow(selected);
    // Two groups of one name that the removed rows kept apart stay apart.
    KeepGroupsApart();
    // The row now selected shows its own settings, so that 修改 never writes the deleted entry's
    // page into it.
    ShowEntryOfRow(SelectedRow());
}

void GroupTree::MoveSelectionUp() {
    if (engine_.IsRunActive()) return;
    const int32_t r = SelectedRow();
    if (r < 0) {
        Say(u"先选中功能组中的一个功能才能上移！");
        return;
    }
    EngineHost& host = Host();
    EntryList& list = engine_.entryList;
    if (IsGroupRow(r)) {
        int32_t p = r - 1;
        while (p >= 0 && !IsGroupRow(p)) --p;
        if (p < 0) return;  // the first group stays first
        const int32_t count = host.TreeChildCount(r);
        // The block of this group's entries moves in front of the previous group's. With that
        // group at row 0 holding 2 entries and this one at row 3 holding 3, entries 2 to 4 go to
        // index 0. If either group is empty, the entry order is already right.
        if (count > 0 && host.TreeChildCount(p) > 0)
            MoveEntryBlock(list, TreeRowToEntryIndex(r) + 1, count, TreeRowToEntryIndex(p) + 1);
        host.SwapTreeRows(p, r, true);
        host.SelectTreeRow(p);
        KeepGroupsApart();
        return;
    }
    if (!IsEntryRow(r) || r <= 1) return;  // row 1, the first entry of the first group, stays
    rg_PaiBanGongNeng* entry = EntryAtRow(r);
    if (!entry) return;
    // The entry is the first of its group and passes over the group row to the end of the group
    // above. Its index stays the same, so only its group name changes. With 甲, a, 乙, b, moving b
    // up gives 甲, a, b, 乙, and the list is a, b both times.
    if (IsGroupRow(r - 1)) {
        // Row r - 2 ends the group above: it is that group's last entry, or the group row itself
        // when the group is empty. The check for r <= 1 ensures that the row exists.
        const int32_t previousGroup = IsGroupRow(r - 2) ? r - 2 : host.TreeRowParent(r - 2);
        entry->groupName = StoredGroupName(host.TreeRowText(previousGroup));
    } else {
        const int32_t i = TreeRowToEntryIndex(r);
        if (i >= 1 && i < list.Count()) list.Swap(i, i - 1);
    }
    host.SwapTreeRows(r - 1, r, false);
    host.SelectTreeRow(r - 1);
    // Taking the last entry out of a group can bring its two neighbours together, so entry moves
    // need this as well.
    KeepGroupsApart();
}

void GroupTree::MoveSelectionDown() {
    if (engine_.IsRunActive()) return;
    const int32_t r = SelectedRow();
    if (r < 0) {
        Say(u"先选中功能组中的一个功能才能下移！");
        return;
    }
    EngineHost& host = Host();
    EntryList& list = engine_.entryList;
    if (IsGroupRow(r)) {
        const int32_t x = host.TreeChildCount(r);
        // The next group row stands just behind this group's x entries, if there is one.
        const int32_t q = r + x + 1;
        if (!IsGroupRow(q)) return;  // the last group stays last
        const int32_t y = host.TreeChildCount(q);
        // Moving the next group's entries up in front of this group's has the same effect as
        // moving this block down.
        if (x > 0 && y > 0) MoveEntryBlock(list, TreeRowToEntryIndex(q) + 1, y, TreeRowToEntryIndex(r) + 1);
        host.SwapTreeRows(r, q, true);
        // Equals r + y + 1: the other group now fills y + 1 rows from r on. With r = 0, x = 2, q =
        // 3 and y = 3 this is row 4.
        host.SelectTreeRow(q + y - x);
        KeepGroupsApart();
        return;
    }
    if (!IsEntryRow(r) || r >= host.TreeNodeCount() - 1) return;
    rg_PaiBanGongNeng* entry = EntryAtRow(r);
    if (!entry) return;
    // Crossing a group row makes the entry the first of the next group; as in moving up, its index
    // stays and only the name changes.
    if (IsGroupRow(r + 1)) {
        entry->groupName = StoredGroupName(host.TreeRowText(r + 1));
    } else {
        const int32_t i = TreeRowToEntryIndex(r);
        if (i >= 0 && i + 1 < list.Count()) list.Swap(i, i + 1);
    }
    host.SwapTreeRows(r, r + 1, false);
    host.SelectTreeRow(r + 1);
    KeepGroupsApart();
}

void GroupTree::CopyEntries(int32_t variant) {
    const int32_t selected = SelectedRow();
    if (selected < 0) {
        Say(u"先选中一个功能或分组才能复制！");
        return;
    }
    EngineHost& host = Host();
    // A copy as reuse marks its sources in the group, which a run holds as it found it: not now.
    if (variant == 1 && engine_.IsRunActive()) {
        host.ShowTemporaryCaption(145, u"运行中", 0);
        return;
    }
    EntryList& copied = engine_.copiedEntries;

    // A source mark made for the previous copy as reuse that nothing reuses goes again; while a run
    // holds the group it stays (closing the program drops such marks too).
    bool cleared = false;
    // Has to run before copied is refilled, as the old copies are the only way back to the sources
    // marked for them.
    for (auto& item : copied) {
        if (engine_.IsRunActive()) break;
        if (item->reuseMark == 0) continue;
        rg_PaiBanGongNeng& source = CurrentSource(*item, engine_.entryList);
        // An entry that resolves to itself has no source to clean up. State 4 (shown as " #等待复用")
        // is a marked source that no entry in the group reuses; one in state 1 keeps its mark,
        // because pasted entries depend on it.
        if (&source != item.get() && source.GetReuseState(engine_.entryList) == 4) {
            source.sourceMark = 0;
            cleared = true;
        }
    }

    if (IsGroupRow(selected)) {
        engine_.CollectFocusGroupEntries(copied, selected, 1, variant == 1 ? 1 : 0);
        if (variant == 1) host.RedrawTree();
    } else if (rg_PaiBanGongNeng* entry = EntryAtRow(selected)) {
        copied.Clear();
        if (variant == 1) {
            // The stub holds no settings of the chosen entry, just the mark that leads to them.
            // Its name is left empty so that it can show its source's name.
            rg_PaiBanGongNeng stub;
            engine_.ReadEntryFromPanel(stub, kNoneType, 0);
            stub.reuseMark = entry->GetEffectiveSourceMark();
            stub.name.clear();
            stub.enabled = entry->enabled;
            copied.Add(stub);
            host.RedrawTree();
        } else {
            copied.Add(*entry);
        }
    } else {
        copied.Clear();
    }
    // A plain copy must not keep the source mark: after pasting, two entries would answer to the
    // same mark.
    if (variant != 1)
        for (auto& item : copied) item->sourceMark = 0;
    if (cleared) host.RedrawTree();
    host.ShowTemporaryCaption(145, u"已复制", 0);
}

void GroupTree::PasteEntries() {
    if (engine_.IsRunActive()) return;
    EntryList& copied = engine_.copiedEntries;
    if (copied.Empty()) {
        Say(u"先复制功能才能粘贴！");
        return;
    }
    const int32_t selected = SelectedRow();
    if (selected < 0) {
        Say(u"先单击要粘贴到的分组才能粘贴！如果你想插入到指定功能前面，就单击该功能再粘贴");
        return;
    }
    EngineHost& host = Host();
    const int32_t group = GroupRowOf(selected);
    if (group < 0) return;
    const Text groupName = StoredGroupName(host.TreeRowText(group));
    // The copies themselves take the target group's name, so the entries inserted below already
    // carry it. The copy is not emptied and can be pasted again elsewhere.
    for (auto& item : copied) item->groupName = groupName;

    EntryList& list = engine_.entryList;
    const bool atGroupEnd = IsGroupRow(selected);
    int32_t index = atGroupEnd ? TreeRowToEntryIndex(group) + host.TreeChildCount(group) + 1
                               : TreeRowToEntryIndex(selected);
    index = std::clamp(index, 0, list.Count());
    // The k-th copy goes to index + k, which keeps the copied order. All are in the list before
    // any row is made, so names are worked out on the finished group.
    for (int32_t k = 0; k < copied.Count(); ++k) list.Insert(index + k, copied[k]);

    host.SetTreeRedrawOnInsert(false);
    int32_t first = -1;
    for (int32_t k = 0; k < copied.Count(); ++k) {
        rg_PaiBanGongNeng& entry = list[index + k];
        const Text shown = entry.GetDisplayName(engine_.entryList);
        const int32_t check = entry.enabled ? 1 : 0;
        // Each inserted row pushes the selected one down by 1, so selected + k still points at it.
        // With row 5 selected, three copies land in rows 5, 6 and 7.
        const int32_t row = atGroupEnd ? host.InsertTreeRow(group, shown, 0, check)
                                       : host.InsertTreeRowBefore(selected + k, shown, 0, check);
        if (k == 0) first = row;
    }
    host.SetTreeRedrawOnInsert(true);
    host.RedrawTree();
    host.SelectTreeRow(first);
}

// ---- events -----------------------------------------------------------------------------------------------

void GroupTree::SetEnabledRange(int32_t from, int32_t to, bool enabled) {
    EngineHost& host = Host();
    EntryList& list = engine_.entryList;
    // The index is looked up once and then counted along with the entry rows. A group row yields
    // its first entry minus 1, so 1 is added to start at the first entry below it.
    int32_t next = TreeRowToEntryIndex(from) + (IsEntryRow(from) ? 0 : 1);
    for (int32_t r = from; r <= to; ++r) {
        if (!IsEntryRow(r)) continue;
        host.SetTreeRowChecked(r, enabled, false);
        if (rg_PaiBanGongNeng* entry = list.At(next)) entry->enabled = enabled ? 1 : 0;
        ++next;
    }
    host.RedrawTree();
}

int32_t GroupTree::OnTreeRowSelected(int32_t row, int32_t userFlag) {
    // Without a selection there is no anchor, so the next row selected starts afresh and cannot
    // set a range.
    if (row == -1) {
        selectionAnchorRow = -1;
        return 0;
    }
    if (userFlag != 0) ShowEntryOfRow(row);
    if (row != selectionAnchorRow && selectionAnchorRow != -1) {
        // Shift checks; Alt, or Ctrl+Shift where the window manager keeps Alt-clicks, unchecks.
        int32_t mode = 0;  // 1 check, 2 uncheck
        // Shift is tested first, so Alt counts only without it: Shift with Alt checks, unless Ctrl
        // is held too.
        if (IsKeyDown(kKeyShift))
            mode = IsKeyDown(kKeyControl) ? 2 : 1;
        else if (IsKeyDown(kKeyAlt))
            mode = 2;
        // Not while a run holds the group, nor while the one-function run mode leaves it unused (its
        // tree is greyed out then).
        if (mode != 0 && !engine_.IsRunActive() && !Host().IsRunModeButtonDown(RunMode::CurrentFunction))
            SetEnabledRange(std::min(row, selectionAnchorRow), std::max(row, selectionAnchorRow), mode == 1);
    }
    // Updated on every selection, with or without a range, so successive ranges join end to end.
    selectionAnchorRow = row;
    return 0;
}

void GroupTree::ShowEntryOfRow(int32_t row) {
    rg_PaiBanGongNeng* entry = EntryAtRow(row);
    if (!entry) return;
    rg_PaiBanGongNeng& source = CurrentSource(*entry, engine_.entryList);
    // A source whose type is out of range is not loaded, and the page keeps what it shows.
    if (ValidType(source.functionType)) engine_.LoadEntryToPanel(source, 0);
}

int32_t GroupTree::OnTreeRowChecked(int32_t row) {
    if (rg_PaiBanGongNeng* entry = EntryAtRow(row)) entry->enabled = Host().TreeRowChecked(row) ? 1 : 0;
    return 0;
}

int32_t GroupTree::OnTreeRowRenamed(int32_t row, Text& text) {
    EngineHost& host = Host();
    if (IsGroupRow(row)) {
        const int32_t n = host.TreeChildCount(row);
        const int32_t first = TreeRowToEntryIndex(row) + 1;
        // An emptied name becomes the default one before the search for a free name, so a second
        // default group is shown as "默认组(2)" and stores that text instead of an empty name.
        if (text.empty()) text = DefaultGroupName();
        // A name another group has gets a number: groups of one name side by side would become one
        // at the next start.
        text = FreeGroupName(text, row);
        const Text stored = StoredGroupName(text);
        for (int32_t k = 0; k < n; ++k)
            if (rg_PaiBanGongNeng* entry = engine_.entryList.At(first + k)) entry->groupName = stored;
        return 0;
    }
    rg_PaiBanGongNeng* entry = EntryAtRow(row);
    if (!entry) return 0;
    // Text equal to the type's caption is stored as no name, so the row goes on following the
    // type. The row's text is then filled in again from the display name.
    if (text == FunctionTypeCaption(entry->functionType)) text.clear();
    entry->name = text;
    if (text.empty()) text = entry->GetDisplayName(engine_.entryList);
    // Entries that reuse this one and have no name of their own show its name, so their rows
    // change with it; those with a name are left alone.
    if (entry->GetReuseState(engine_.entryList) == 1) {
        EntryList& list = engine_.entryList;
        for (int32_t k = 0; k < list.Count(); ++k)
            if (list[k].reuseMark == entry->sourceMark && list[k].name.empty())
                host.SetTreeRowText(EntryIndexToTreeRow(k), text, false);
    }
    return 0;
}

int32_t GroupTree::GetTreeRowColour(int32_t row, int32_t storedColour) {
    rg_PaiBanGongNeng* entry = EntryAtRow(row);
    if (!entry) return storedColour;
    // Slot 0 doubles as the "not yet made" sign, which works because its colour is not 0.
    if (reuseColourCache[0] == 0) {
        reuseColourCache[0] = HexTextToColour(u"#ab2323");
        reuseColourCache[1] = HexTextToColour(u"#7524b3");
        reuseColourCache[2] = HexTextToColour(u"#c69e6e");
    }
    // The states match the markers in GetReuseMarker: 1 source, 2 reusing, 3 invalid reuse, 4
    // waiting to be reused. State 3 has a fixed colour, so state 4 takes slot 2 of the cache.
    switch (entry->GetReuseState(engine_.entryList)) {
        case 1: return reuseColourCache[0];
        case 2: return reuseColourCache[1];
        case 3: return 0x008000;  // red 0, green 128, blue 0
        case 4: return reuseColourCache[2];
        default: return storedColour;
    }
}

int32_t GroupTree::GetReuseMarker(int32_t row, Text& suffix) {
    rg_PaiBanGongNeng* entry = EntryAtRow(row);
    if (!entry) return 0;
    static const char16_t* const kMarkers[] = {u"", u" #源", u" #复", u" #无效复用", u" #等待复用"};
    const int32_t state = entry->GetReuseState(engine_.entryList);
    // The state is the index into kMarkers; state 0 and anything past 4 leave suffix as it came.
    if (state > 0 && state <= 4) suffix += kMarkers[state];
    return 0;
}

int32_t GroupTree::OnTreeRowRightClick() {
    const int32_t selected = SelectedRow();
    rg_PaiBanGongNeng* entry = EntryAtRow(selected);
    if (!entry) return 0;
    const int32_t i = TreeRowToEntryIndex(selected);
    const int32_t source = entry->FindReuseSourceIndex(engine_.entryList);
    // Both ends of the jump are kept as entry indexes. A second right click leads back only from
    // the source reached last; on another source it does nothing.
    if (source >= 0) {
        Host().SelectTreeRow(EntryIndexToTreeRow(source));
        jumpFromIndex = i;
        jumpSourceIndex = source;
    } else if (entry->GetReuseState(engine_.entryList) == 1 && i == jumpSourceIndex) {
        const int32_t back = EntryIndexToTreeRow(jumpFromIndex);
        if (back >= 0) Host().SelectTreeRow(back);
    }
    return 0;
}
