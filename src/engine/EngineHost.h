// What the run engine asks of the windows: the function-group tree, the function type selector, the
// run-mode buttons, the settings pages, saving the window state and the title tip. The main window
// implements it; tests fake it; a run without windows (a command-line batch) uses these defaults: an empty tree, the current-function mode, no pages.
#pragma once

#include <cstdint>

#include "base/core/Text.h"

class ImageCheckStatus;
class rg_PaiBanGongNeng;
class rg_VarnixWangYeFangWenLei;

// The three run-mode buttons, by the value the run-mode setter uses.
enum class RunMode : int32_t {
    CurrentFunction = 0,
    FunctionGroup = 1,
    FocusGroup = 2,
};

class EngineHost {
  public:
    virtual ~EngineHost() = default;

    // The function-group tree: group rows (tag 1) with their entry rows (tag 0) below them, the entry
    // rows in the order of the function group.
    virtual int32_t TreeNodeCount() { return 0; }
    // The selected row as the tree holds it (-1 = none; may be out of range).
    virtual int32_t TreeSelectedRow() { return -1; }
    // Selects a row (-1 = none), scrolls it into view and reports the change.
    virtual void SelectTreeRow(int32_t row) {}
    virtual int32_t TreeRowTag(int32_t row) { return -1; }     // -1 out of range
    virtual int32_t TreeRowParent(int32_t row) { return -1; }  // -1 for a top-level row
    virtual int32_t TreeChildCount(int32_t row) { return 0; }  // rows under the row
    virtual bool TreeRowChecked(int32_t row) { return false; }
    virtual void ClearTree() {}
    // Appends a row under parent (-1 = top level) and returns its index. checkState: 3 for group rows
    // (no check box), 1 or 0 for entry rows.
    virtual int32_t InsertTreeRow(int32_t parent, const Text& text, int32_t tag, int32_t checkState) { return -1; }
    // While off, inserting rows does not redraw the tree.
    virtual void SetTreeRedrawOnInsert(bool on) {}
    virtual void RedrawTree() {}
    virtual void ExpandTreeRow(int32_t row) {}
    // The editing calls of the group commands (GroupTree). Rows are the tree's nodes in order; a row
    // of tag 1 is at the top level, a row of tag 0 one level below.
    virtual Text TreeRowText(int32_t row) { return Text(); }  // empty out of range
    // redraw false leaves the repaint to a later RedrawTree.
    virtual void SetTreeRowText(int32_t row, const Text& text, bool redraw) {}
    virtual void SetTreeRowChecked(int32_t row, bool checked, bool redraw) {}
    // Inserts a row before row `before`, at that row's level, and returns its index; -1 when there is
    // no such row.
    virtual int32_t InsertTreeRowBefore(int32_t before, const Text& text, int32_t tag, int32_t checkState) {
        return -1;
    }
    // Removes the row and the rows under it.
    virtual void RemoveTreeRow(int32_t row) {}
    // Exchanges the two rows, each with the rows under it when withChildren is set, else alone (each
    // keeps its level, so an entry row swapped with the group row above it joins the group before).
    virtual void SwapTreeRows(int32_t a, int32_t b, bool withChildren) {}
    // Starts editing the row's text in place; its end comes back as GroupTree::OnTreeRowRenamed.
    virtual void BeginEditTreeRow(int32_t row) {}

    // The command's button (145 copy, 146 export, 149 modify) shows caption for 500 ms while messages
    // are pumped, then its own caption again; then pumps a further afterMs.
    virtual void ShowTemporaryCaption(int32_t buttonId, const Text& caption, int32_t afterMs) {}
    // The modal input box: content in its text area, description and window caption; 1 when the user
    // confirms, the edited text then in inOut; 0 when cancelled (or already open).
    virtual int32_t RunInputBox(const Text& content, const Text& description, const Text& caption, Text& inOut,
                                int32_t height) {
        return 0;
    }
    // Pops up the first popup of a menu definition text at the cursor moved 3 pixels right and 3 down,
    // owned by the main window; the chosen item's id, 0 when none.
    virtual int32_t PopUpMenu(const Text& definition) { return 0; }
    // The window that owns the file dialogs of the commands (the main window's); null: none.
    virtual void* DialogOwner() { return nullptr; }
    // False until the main window has finished creating its controls.
    virtual bool WindowReady() { return true; }

    // The function type selector: one cell per function type; its selected index is the type shown.
    virtual int32_t ShownFunctionType() { return 0; }
    virtual int32_t FunctionTypeCellCount() { return 15; }
    // Sets the selected index as given (no range check) and lays the cells out again.
    virtual void SetShownFunctionType(int32_t type) {}

    // The run-mode buttons; setting one redraws it when its state changes.
    virtual bool IsRunModeButtonDown(RunMode mode) { return mode == RunMode::CurrentFunction; }
    virtual void SetRunModeButtonDown(RunMode mode, bool down) {}

    // The settings pages, one per function type (13 has no fields).
    virtual bool PageExists(int32_t type) { return false; }
    // Makes the type the one shown and shows its page, creating it when needed.
    virtual void ShowPage(int32_t type) {}
    // Copies page `type`'s controls into the entry's settings of that type, and back.
    virtual void ReadPage(int32_t type, rg_PaiBanGongNeng& entry) {}
    virtual void WritePage(int32_t type, const rg_PaiBanGongNeng& entry) {}

    // The image replacement page's web access object and status label, which the image checks use;
    // nullptr: the engine's own (a web access object with the program's defaults, a status nobody sees).
    virtual rg_VarnixWangYeFangWenLei* ImageCheckWebAccess() { return nullptr; }
    virtual ImageCheckStatus* ImageCheckStatusLabel() { return nullptr; }

    // Mode 1 saves the window state and the function group to the configuration and writes the
    // settings file when it changed (the source text only when skipSource is 0); mode 0 loads them.
    virtual void SaveOrLoadUiState(int32_t mode, int32_t skipSource) {}
    // Progress in the main window's title; an empty text restores the title.
    virtual void SetTitleTip(const Text& tip) {}
    // A function of the run could not do its work on the current article (a pattern that does not
    // compile, a match limit hit) and left it unchanged; the message says which and why. Shown in
    // the status of the window.
    virtual void ReportRunProblem(const Text& message) {}
};
