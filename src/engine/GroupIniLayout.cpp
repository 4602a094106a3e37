// The function group in an ini configuration (the settings file or a scheme file): section "功能组"
// with four head keys and, per entry n, the keys n + "_" + the six entry keys and the keys of the
// entry's own type; then one section "索引" + t per created settings page.
#include <algorithm>

#include "engine/RunEngine.h"

namespace {

const Text kGroupSection = u"功能组";
const Text kCountKey = u"功能数";
const Text kSelectedRowKey = u"功能组选中项";
const Text kShownTypeKey = u"功能索引";
const Text kRunModeKey = u"启用多功能";
const Text kEntryKeys[] = {u"启用", u"索引", u"名称", u"分组名", u"源头标记值", u"复用标记值"};

// A hand-made or damaged file cannot make a load create more entries than this.
constexpr int32_t kMaxLoadedEntries = 10000;

Text PageSection(int32_t type) {
    return u"索引" + IntToText(type);
}

Text RunModeText(RunMode mode) {
    return mode == RunMode::FunctionGroup ? u"1" : mode == RunMode::FocusGroup ? u"2" : u"0";
}

// Whether the current section holds any entry key under the prefix.
bool HasEntryKeys(const rg_VarnixPeiZhiLei& config, const Text& prefix) {
    auto section = config.sectionIndex.find(config.currentSection);
    if (section == config.sectionIndex.end()) return false;
    const TextToTextMap* keys = config.MapAt(section->second);
    if (!keys) return false;
    return std::any_of(std::begin(kEntryKeys), std::end(kEntryKeys),
                       [&](const Text& key) { return keys->count(prefix + key) != 0; });
}

}  // namespace

FileResult RunEngine::SaveSettingsWithGroup(rg_VarnixPeiZhiLei& config) {
    SafeWriteBatch files(SafeWriteBatch::Placement::Together, config.filePath);
    return SaveSettingsWithGroup(config, files);
}

FileResult RunEngine::SaveSettingsWithGroup(rg_VarnixPeiZhiLei& config, SafeWriteBatch& files) {
    // What this instance remembers writing is no guide to files another one wrote since.
    if (files.MainFileSavedElsewhere()) config.ForgetWrittenFiles();
    FileResult saved = SaveFunctionGroup(config, 0, &files);
    Text path;
    if (saved) saved = config.SaveToFile(path, files);
    if (saved) saved = files.Commit();
    return saved;
}

FileResult RunEngine::SaveFunctionGroup(rg_VarnixPeiZhiLei& config, int32_t focusOnly, SafeWriteBatch* batch) {
    // No entry of an earlier, longer group survives, nor a list of an entry that is gone or changed type.
    config.DeleteValue(kGroupSection, Text());
    config.RewriteSideFilesOf(kGroupSection);

    int32_t first = 0, count = entryList.Count();
    int32_t selectedRow = ValidSelectedRow();
    int32_t groupRow = -1, focusFirst = 0, focusCount = 0;
    if (focusOnly && FocusGroup(selectedRow, groupRow, focusFirst, focusCount)) {
        first = std::clamp(focusFirst, 0, entryList.Count());
        count = std::clamp(focusCount, 0, entryList.Count() - first);
        // Stored as the row in the tree that loading the exported group builds, whose row 0 is the
        // group row.
        selectedRow -= groupRow;
    }

    config.currentSection = kGroupSection;
    config.WriteInt(kCountKey, count);
    config.WriteInt(kSelectedRowKey, selectedRow);
    const int32_t shown = host_.ShownFunctionType();
    config.WriteInt(kShownTypeKey, shown > host_.FunctionTypeCellCount() - 1 ? -1 : shown);
    config.WriteText(kRunModeKey, RunModeText(CurrentRunMode()));

    // Every key is written even after a side file failed; the first failure is the result. The side
    // files go to the disk together at the end, each still replaced whole or not at all.
    FileResult result;
    auto keep = [&](FileResult r) {
        if (result && !r) result = std::move(r);
    };
    SafeWriteBatch ownBatch;
    SafeWriteBatch& sideFiles = batch ? *batch : ownBatch;
    ConfigIniAccess ini(config, &sideFiles);
    for (int32_t k = 0; k < count; ++k) {
        const rg_PaiBanGongNeng& entry = entryList[first + k];
        const Text prefix = IntToText(k) + u"_";
        keep(entry.WriteIni(ini, prefix));
        entry.VisitSettings(entry.functionType, [&](const auto& settings) { keep(settings.WriteIni(ini, prefix)); });
    }

    rg_PaiBanGongNeng pages;
    ReadEntryFromPanel(pages, -1, 0);
    for (int32_t t = 0; t < kFunctionTypeCount; ++t) {
        if (t == kNoneType) continue;
        config.currentSection = PageSection(t);
        if (!host_.PageExists(t)) continue;  // a page never shown keeps its saved section
        pages.VisitSettings(t, [&](const auto& settings) { keep(settings.WriteIni(ini)); });
    }
    if (!batch) keep(sideFiles.Commit());
    return result;
}

void RunEngine::ReadRunModeKey(rg_VarnixPeiZhiLei& config) {
    Text value = config.ReadText(kRunModeKey, RunModeText(CurrentRunMode()));
    if (value == u"真" || AsciiLowerText(value) == u"true") value = u"1";
    const int32_t n = TextToInt(value);
    for (RunMode mode : {RunMode::CurrentFunction, RunMode::FunctionGroup, RunMode::FocusGroup}) {
        const bool down = n == int32_t(mode);  // any other number leaves all three up
        if (host_.IsRunModeButtonDown(mode) != down) host_.SetRunModeButtonDown(mode, down);
    }
}

void RunEngine::RebuildTreeRows(int32_t firstNewEntry) {
    Text lastGroup;
    int32_t groupRow = -1;
    for (int32_t i = firstNewEntry; i < entryList.Count(); ++i) {
        rg_PaiBanGongNeng& entry = entryList[i];
        const Text group = entry.GetGroupNameOrDefault();
        if (groupRow < 0 || group != lastGroup) {
            lastGroup = group;
            groupRow = host_.InsertTreeRow(-1, group, 1, 3);
        }
        host_.InsertTreeRow(groupRow, entry.GetDisplayName(entryList), 0, entry.enabled ? 1 : 0);
    }
}

bool RunEngine::LoadFunctionGroup(rg_VarnixPeiZhiLei& config, int32_t keepExisting, int32_t type, int32_t fromScheme) {
    if (type != -1) {
        LoadPageSection(config, type);
        return true;
    }
    if (runActive_) return false;

    config.currentSection = kGroupSection;
    const int32_t count = std::min(config.ReadInt(kCountKey, 0), kMaxLoadedEntries);
    const int32_t selectedRow = config.ReadInt(kSelectedRowKey, ValidSelectedRow());
    int32_t shown = host_.ShownFunctionType();
    if (shown > host_.FunctionTypeCellCount() - 1) shown = -1;
    const int32_t storedShown = config.ReadInt(kShownTypeKey, shown);  // beyond the cells: none, as saved
    host_.SetShownFunctionType(storedShown >= -1 && storedShown < kFunctionTypeCount ? storedShown : -1);
    if (!fromScheme) ReadRunModeKey(config);

    host_.SetTreeRedrawOnInsert(false);
    if (!keepExisting) {
        entryList.Clear();
        host_.ClearTree();
    }
    const int32_t firstNew = entryList.Count();

    // One working entry for the whole load, never reset: a missing settings key keeps what the
    // previous entry left there. The six entry keys have fixed defaults.
    ConfigIniAccess ini(config);
    rg_PaiBanGongNeng working;
    for (int32_t i = 0; i < count; ++i) {
        const Text prefix = IntToText(i) + u"_";
        if (!HasEntryKeys(config, prefix)) break;  // past the stored entries
        working.ReadIni(ini, prefix, IniMissingKey::TakeDefault);
        // A scheme from elsewhere may name a type this program does not have: such an entry is skipped.
        if (fromScheme && (working.functionType < 0 || working.functionType >= kFunctionTypeCount)) continue;
        if (!working.name.empty() && working.name == FunctionTypeCaption(working.functionType)) working.name.clear();
        working.VisitSettings(working.functionType, [&](auto& settings) { settings.ReadIni(ini, prefix); });
        entryList.Add(working);
    }
    if (keepExisting) RenewAppendedSourceMarks(entryList, firstNew);

    const int32_t firstNewRow = host_.TreeNodeCount();
    RebuildTreeRows(firstNew);
    // The groups a scheme brought in open, so that its functions are in view.
    if (fromScheme)
        for (int32_t row = firstNewRow; row < host_.TreeNodeCount(); ++row)
            if (host_.TreeRowTag(row) == 1) host_.ExpandTreeRow(row);
    host_.SetTreeRedrawOnInsert(true);
    host_.RedrawTree();
    if (!keepExisting && CurrentRunMode() != RunMode::CurrentFunction) {
        host_.SelectTreeRow(selectedRow >= 0 && selectedRow < host_.TreeNodeCount() ? selectedRow : -1);
        if (host_.TreeRowTag(selectedRow) == 1) host_.ExpandTreeRow(selectedRow);
    } else if (host_.TreeNodeCount() > 0) {
        host_.ExpandTreeRow(0);
    }
    return true;
}

StoredGroupSummary SummarizeStoredGroup(rg_VarnixPeiZhiLei& config) {
    StoredGroupSummary summary;
    config.currentSection = kGroupSection;
    summary.stated = config.ReadInt(kCountKey, 0);
    const int32_t count = std::min(summary.stated, kMaxLoadedEntries);
    for (int32_t i = 0; i < count; ++i) {
        const Text prefix = IntToText(i) + u"_";
        if (!HasEntryKeys(config, prefix)) break;
        ++summary.stored;
        const int32_t type = config.ReadInt(prefix + kEntryKeys[1], 0);
        if (type < 0 || type >= kFunctionTypeCount) ++summary.badType;
    }
    return summary;
}

Text IncompleteGroupReason(rg_VarnixPeiZhiLei& config) {
    auto section = config.sectionIndex.find(kGroupSection);
    const TextToTextMap* keys = section == config.sectionIndex.end() ? nullptr : config.MapAt(section->second);
    if (!keys || keys->empty()) return Text();
    if (!keys->count(kCountKey)) return u"功能组缺少功能数";
    const StoredGroupSummary stored = SummarizeStoredGroup(config);
    if (std::min(stored.stated, kMaxLoadedEntries) > stored.stored)
        return u"功能组记录了 " + IntToText(stored.stated) + u" 个功能，只找到 " + IntToText(stored.stored) + u" 个";
    return Text();
}

Text CheckStoredGroupSideFiles(rg_VarnixPeiZhiLei& config) {
    config.currentSection = kGroupSection;
    const int32_t count = std::min(config.ReadInt(kCountKey, 0), kMaxLoadedEntries);
    ConfigIniAccess ini(config);
    rg_PaiBanGongNeng working;
    for (int32_t i = 0; i < count; ++i) {
        const Text prefix = IntToText(i) + u"_";
        if (!HasEntryKeys(config, prefix)) break;
        working.ReadIni(ini, prefix, IniMissingKey::TakeDefault);
        if (working.functionType < 0 || working.functionType >= kFunctionTypeCount) continue;
        working.VisitSettings(working.functionType, [&](auto& settings) { settings.ReadIni(ini, prefix); });
    }
    return config.TakeSideFileMismatchText();
}

void RunEngine::LoadPageSection(rg_VarnixPeiZhiLei& config, int32_t type) {
    config.currentSection = PageSection(type);
    rg_PaiBanGongNeng working;
    ReadEntryFromPanel(working, type, 0);  // the page's present values are the defaults
    ConfigIniAccess ini(config);
    working.VisitSettings(type, [&](auto& settings) { settings.ReadIni(ini); });
    LoadEntryToPanel(working, 1);
}
