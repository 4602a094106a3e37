#include "engine/Schemes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/core/NativePath.h"
#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/core/PathHelpers.h"
#include "engine/BatchPaths.h"
#include "engine/GlobalTables.h"
#include "services/FolderWalker.h"
#include "text/FileNames.h"
#include "text/TextHelpers.h"

namespace {

const Text kSchemeCaption = u"信息:";
const Text kSchemeFilter = u"ini配置文件|*.ini";

void SayOnScheme(const Text& text, int32_t icon = MB_ICONINFORMATION) {
    ShowMessageBox(text, MB_OK | icon, kSchemeCaption);
}

// A menu caption shows "&" as an access key and cannot hold a line break.
Text MenuCaption(Text caption) {
    for (char16_t& c : caption)
        if (c == u'\n' || c == u'\r') c = u' ';
    TextReplace(caption, u"&", u"&&");
    return caption;
}

// How many side files of the scheme (ini/<name>[…) lead out of the scheme's folder through a link:
// they are not read.
int32_t SideFilesLeadingOut(const Text& schemePath) {
    const Text folder = GetFolderPart(schemePath);
    const std::string prefix = ToUtf8(GetFileNameWithoutExtension(schemePath) + u"[");
    int32_t count = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(PathToNative(folder + u"/ini"), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && !LiesWithinFolder(PathFromNative(it->path().string()), folder))
            ++count;
    }
    return count;
}

Text MenuItemLines(int32_t level, const Text& caption, const Text& name, int32_t id) {
    return u"\n" + IntToText(level) + u"\n" + caption + u"\n" + name + u"\n" + IntToText(id) + u"\n\n\n0\n0\n0\n0\n0";
}

}  // namespace

const Text& DynamicMenuDefinition() {
    static const Text definition =
        u"1" + MenuItemLines(0, u"动态顶级菜单", u"动态顶级菜单", kSchemeMenuTopId) +
        MenuItemLines(1, u"子菜单", u"子菜单", kSchemeMenuPlaceholderId);
    return definition;
}

Schemes::Schemes(RunEngine& engine, GroupTree& tree) : engine_(engine), tree_(tree) {}

Text Schemes::SchemeFolder() {
    const Text program = ProgramFolder();
    return program.empty() ? Text() : program + u"/排版方案";
}

Text Schemes::GetGroupNameForExport(int32_t focusOnly) {
    EngineHost& host = Host();
    Text name;
    const int32_t selected = engine_.ValidSelectedRow();
    if (focusOnly && selected >= 0)
        name = host.TreeRowText(tree_.GroupRowOf(selected));
    else if (host.TreeNodeCount() > 0)
        name = host.TreeRowText(0);
    return name == DefaultGroupName() ? Text() : name;
}

FileResult Schemes::ExportTo(const Text& path, int32_t focusOnly) {
    // A failed export leaves no folder of its own making behind: the side files' folder it made
    // goes again when it is empty (on a full stick, say, nothing was written into it).
    const Text sideFolder = EnsureTrailingBackslash(GetFolderPart(path)) + u"ini";
    const bool hadSideFolder = PathExists(sideFolder);
    FileResult written = WriteScheme(path, focusOnly);
    if (!written && !hadSideFolder) (void)::rmdir(PathToNative(sideFolder).c_str());
    return written;
}

FileResult Schemes::WriteScheme(const Text& path, int32_t focusOnly) {
    // The scheme file and its side files land together or not at all: a scheme never names lists
    // of another group, nor an old scheme new lists. The batch holds the folder's save lock from
    // here on, so that no other instance saves there meanwhile.
    SafeWriteBatch files(SafeWriteBatch::Placement::Together, path);
    // An earlier export to this file that was cut off is completed or undone first.
    if (FileResult finished = FinishInterruptedSave(path); !finished) return finished;
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(path);  // keeps the sections the group does not write
    if (FileResult sides = engine_.SaveFunctionGroup(config, focusOnly ? 1 : 0, &files); !sides) return sides;
    Text target = path;
    if (FileResult staged = config.SaveToFile(target, files); !staged) return staged;
    return files.Commit();
}

void Schemes::ReportExport(const Text& path, const FileResult& written) {
    if (written) {
        Host().ShowTemporaryCaption(146, u"已导出", 500);
        return;
    }
    SayOnScheme(u"导出失败，方案没有保存：\r\n" + ShownName(path) + u"\r\n\r\n" + written.message, MB_ICONERROR);
}

void Schemes::ExportScheme(int32_t variant) {
    Text path = GetGroupNameForExport(variant);
    if (!ShowFileDialog(Host().DialogOwner(), path, kSchemeFilter, u"导出功能组，下次可以导入", true)) return;
    const Text chosen = GetLastDialogPath();
    ReportExport(chosen, ExportTo(chosen, variant));
}

Text Schemes::CheckSchemeName(Text& name) {
    Text withoutControls;
    for (char16_t c : name)
        if (c >= 0x20) withoutControls += c;
    SanitizeFileName(name);
    const Text fileName = name + u".ini";
    if (name.size() != withoutControls.size() || FileNameBytes(fileName) > 255)
        return u"方案名称太长：文件名最多 255 个字节（一个汉字占 3 个字节），请换一个短一些的名称！";
    if (name.find_first_not_of(u". \u3000") == Text::npos) return u"方案名称不能为空，也不能只有点号，请重新输入！";
    return Text();
}

void Schemes::QuickExportScheme(int32_t variant) {
    const Text proposed = GetGroupNameForExport(variant);
    if (!Host().RunInputBox(proposed, Text(), u"输入本次导出的排版方案的名称：", quickExportNameText, 200)) return;
    Text name = quickExportNameText;
    if (const Text refusal = CheckSchemeName(name); !refusal.empty()) {
        SayOnScheme(refusal);
        return;
    }
    const Text folder = SchemeFolder();
    const FileResult made = folder.empty() ? FileResult::Failure(ENOENT, u"没有可用的程序文件夹") : CreateFolders(folder);
    if (!made) {
        SayOnScheme(u"无法创建【排版方案】文件夹，方案没有保存：\r\n" + ShownName(folder) + u"\r\n\r\n" + made.message,
                    MB_ICONERROR);
        return;
    }
    const Text target = folder + u"/" + name + u".ini";
    if (PathExists(target) &&
        ShowMessageBox(u"【排版方案】文件夹下已有方案【" + ShownName(name) + u"】，要用当前功能组替换它吗？",
                       MB_OKCANCEL | MB_ICONQUESTION, kSchemeCaption) != IDOK)
        return;
    ReportExport(target, ExportTo(target, variant));
}

void Schemes::ImportSchemeWithDialog() {
    Text path;
    if (!ShowFileDialog(Host().DialogOwner(), path, kSchemeFilter, u"将之前导出的功能组配置文件导入：", false)) return;
    ImportSchemeFile(path);
}

bool Schemes::ImportSchemeFile(const Text& path) {
    if (engine_.IsRunActive()) {
        SayOnScheme(u"正在处理中，完成或停止之后才能导入方案！");
        return false;
    }
    if (!FileExists(path)) {
        // A pipe or a device is there, but it is no scheme file (and reading it could wait for ever).
        struct stat st {};
        if (::stat(PathToNative(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            SayOnScheme(u"没有导入方案：" + NotRegularFileMessage(st.st_mode) + u"，功能组没有改变：\r\n" +
                        ShownName(path));
        else
            SayOnScheme(u"找不到方案文件，功能组没有改变：\r\n" + ShownName(path));
        return false;
    }
    // An export to this file that was cut off is completed or undone first: its lists and the
    // scheme are read as one, under the folder's save lock.
    FolderSaveLock reading(GetFolderPart(path));
    if (!reading.Result()) {
        // Said at once: the mending below would only wait for the same lock again.
        SayOnScheme(u"没有导入这个方案，功能组没有改变：\r\n" + ShownName(path) + u"\r\n\r\n" + reading.Result().message,
                    MB_ICONERROR);
        return false;
    }
    Text ignoredRecord;
    if (FileResult finished = FinishInterruptedSave(path, &ignoredRecord); !finished) {
        SayOnScheme(u"方案文件上次写入时被中断，未能恢复完整，功能组没有改变：\r\n" + ShownName(path) + u"\r\n\r\n" +
                        finished.message,
                    MB_ICONERROR);
        return false;
    }
    rg_VarnixPeiZhiLei config;
    config.LoadFromFile(path);
    // Part of a group is not the scheme: a file cut short is not imported at all.
    if (const FileResult read = config.ReadFailure(path); read.error == kFileCutShort) {
        SayOnScheme(u"没有导入这个方案，功能组没有改变：\r\n" + ShownName(path) + u"\r\n\r\n" + read.message +
                        u"\r\n\r\n如有这个方案完好的副本，可以导入副本。",
                    MB_ICONERROR);
        return false;
    }
    // A list that does not hold what the scheme file records (cut, missing, of another export, a
    // pipe…) would mix the group: such a scheme is not imported at all. The load below takes each
    // list as this check read it: a file changed since is not read again.
    config.HoldLongTexts(true);
    if (const Text mismatches = CheckStoredGroupSideFiles(config); !mismatches.empty()) {
        SayOnScheme(u"没有导入这个方案，功能组没有改变：\r\n" + ShownName(path) +
                        u"\r\n\r\n它的长文本文件与方案文件中的记录不符：\r\n" + mismatches +
                        u"\r\n\r\n方案可能没有复制完整（包括名称以 .zt 开头的隐藏文件），或者已被改动。如有这个方案完好的副本，可以导入副本。",
                    MB_ICONERROR);
        return false;
    }
    const bool keep = IsKeyDown(kKeyControl);
    const StoredGroupSummary stored = SummarizeStoredGroup(config);
    const int32_t loadable = stored.stored - stored.badType;
    if (loadable <= 0) {
        SayOnScheme(u"【" + ShownName(GetFileNameWithoutExtension(path)) +
            u"】中没有可以导入的功能：它不是导出的排版方案，或者已经损坏。当前功能组没有改变。");
        return false;
    }
    const int32_t outsideLinks = SideFilesLeadingOut(path);
    const int32_t firstNewRow = Host().TreeNodeCount();
    if (!engine_.LoadFunctionGroup(config, keep ? 1 : 0, -1, 1)) return false;
    // An appended group whose name a group already has takes a number: side by side, two groups of
    // one name would become one at the next start.
    const auto renamed = keep ? tree_.KeepGroupsApart(firstNewRow) : std::vector<std::pair<Text, Text>>();
    Host().SaveOrLoadUiState(1, 0);

    const int32_t selected = engine_.ValidSelectedRow();
    if (Host().TreeRowTag(selected) == 0) {
        if (rg_PaiBanGongNeng* entry = engine_.entryList.At(tree_.TreeRowToEntryIndex(selected))) {
            engine_.LoadEntryToPanel(entry->ResolveReuseSource(&engine_.entryList), 0);
        }
    }

    if (stored.badType > 0 || stored.stated > stored.stored || !renamed.empty() || outsideLinks > 0 ||
        !ignoredRecord.empty()) {
        Text note = u"已导入 " + IntToText(loadable) + u" 个功能。";
        if (stored.badType > 0)
            note += u"\r\n跳过了 " + IntToText(stored.badType) + u" 个无法识别的功能（功能类型不在 0-14 之内）。";
        if (stored.stated > stored.stored)
            note += u"\r\n方案中记录了 " + IntToText(stored.stated) + u" 个功能，文件里只有 " + IntToText(stored.stored) + u" 个。";
        for (const auto& [from, to] : renamed)
            note += u"\r\n功能组中已有分组【" + from + u"】，导入的同名分组改名为【" + to + u"】。";
        if (outsideLinks > 0)
            note += u"\r\n方案的 ini 文件夹中有 " + IntToText(outsideLinks) +
                    u" 个长文本文件是指向方案文件夹之外的链接，为免读入别处的文件，没有导入它们的内容。";
        if (!ignoredRecord.empty()) note += u"\r\n" + ignoredRecord;
        SayOnScheme(note);
    }
    return true;
}

Text Schemes::QuickImportMenuDefinition(const rg_VarnixWenBenShuZuLei& files) {
    Text definition = u"1" + MenuItemLines(0, u"动态顶级菜单", u"动态顶级菜单", kSchemeMenuTopId);
    for (int32_t i = 0; i < files.ItemCount(); ++i) {
        // Rows of look-alike file names read apart, as in messages.
        const Text caption = MenuCaption(u"方案：" + ShownName(GetFileNameWithoutExtension(files.GetItem(i))));
        definition += MenuItemLines(1, caption, Text(), kSchemeMenuFirstId + i);
    }
    return definition;
}

void Schemes::ShowQuickImportMenu() {
    schemeFileList = rg_VarnixWenBenShuZuLei();
    const Text folder = SchemeFolder();
    if (!folder.empty()) ListFolderEntries(folder, u"*.ini", schemeFileList, false, true);
    schemeFileList.ItemPrefix.clear();
    if (schemeFileList.ItemCount() == 0) {
        SayOnScheme(u"【排版方案】文件夹下还没有导出的方案！请先导出方案或手动复制配置文件(.ini)到软件目录【排版方案】文件夹下！\r\n\r\n"
            u"导出功能的右边按钮，可以快速导出到【排版方案】下");
        return;
    }
    const int32_t chosen = Host().PopUpMenu(QuickImportMenuDefinition(schemeFileList));
    if (chosen != 0) OnSchemeMenuCommand(chosen);
}

int32_t Schemes::OnSchemeMenuCommand(int32_t id) {
    if (id > kSchemeMenuPlaceholderId && id <= kSchemeMenuPlaceholderId + schemeFileList.ItemCount() &&
        Host().WindowReady())
        ImportSchemeFile(SchemeFolder() + u"/" + schemeFileList.GetItem(id - kSchemeMenuFirstId));
    return 0;
}
