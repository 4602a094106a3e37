// Schemes: the function group (or only the focus group) exported into an ini file of the settings
// file's layout, and imported back, replacing the group or, with Ctrl held, appended to it. Quick
// export and quick import use the scheme folder "排版方案" in the program folder.
//
// Each command works on a configuration of its own: it loads the target file first, so that an
// existing file keeps the sections the group does not write, and writes it back safely (the old file
// stays whole when a write fails). Failures are reported with their reason; "已导出" is shown only for
// a scheme that was written completely, side files included. An import refuses a file cut short
// (see LoadFromFile), loads what it can of an otherwise damaged file, says what it skipped, and
// leaves the group as it was when nothing loads.
#pragma once

#include <cstdint>

#include "base/core/Files.h"
#include "engine/GroupTree.h"
#include "text/TextList.h"

class Schemes {
  public:
    Schemes(RunEngine& engine, GroupTree& tree);

    // ProgramFolder() + "/排版方案".
    static Text SchemeFolder();
    // The scheme name proposed for an export: with focusOnly and a selection, the selected row's
    // group; else the first group; empty for "默认组" and for an empty tree.
    Text GetGroupNameForExport(int32_t focusOnly);

    // ---- commands (variant 1, the right click: the focus group only) ----
    void ExportScheme(int32_t variant);       // into a file chosen in the save dialog
    void QuickExportScheme(int32_t variant);  // into a named scheme of the scheme folder
    void ImportSchemeWithDialog();
    void ShowQuickImportMenu();
    // The main window's menu command: an id of the quick-import menu imports that scheme. Returns 0.
    int32_t OnSchemeMenuCommand(int32_t id);
    // Imports one scheme file (appending with Ctrl held); true when something was loaded.
    bool ImportSchemeFile(const Text& path);

    // ---- what the commands are made of ----
    // Writes the group (focusOnly: the focus group) into the ini file, keeping the file's other
    // sections; the first failure, of the file or of a side file.
    FileResult ExportTo(const Text& path, int32_t focusOnly);
    // Makes an entered name a scheme file name (file-name safe characters, as SanitizeFileName) and
    // checks it: the refusal message, or empty when the name can be used.
    static Text CheckSchemeName(Text& name);
    // The quick-import menu for the files (bare names): the top item 30000, then "方案：" + name with id
    // 30002 + i for the i-th file.
    static Text QuickImportMenuDefinition(const rg_VarnixWenBenShuZuLei& files);

    // The bare file names of the scheme folder's "*.ini" files, refilled for each quick-import menu.
    rg_VarnixWenBenShuZuLei schemeFileList;
    // The quick-export button's name text: the input box's in/out text.
    Text quickExportNameText;

  private:
    // The scheme file and its side files, written as one save.
    FileResult WriteScheme(const Text& path, int32_t focusOnly);
    EngineHost& Host() { return engine_.Host(); }
    void ReportExport(const Text& path, const FileResult& written);

    RunEngine& engine_;
    GroupTree& tree_;
};

// The definition text of the quick-import popup menu class: the top item "动态顶级菜单" (id 30000) and
// its placeholder sub-item "子菜单" (id 30001), behind which the scheme items go.
const Text& DynamicMenuDefinition();
// Menu ids of the quick-import menu.
constexpr int32_t kSchemeMenuTopId = 30000;
constexpr int32_t kSchemeMenuPlaceholderId = 30001;
constexpr int32_t kSchemeMenuFirstId = 30002;
