#include "engine/Startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "base/core/Files.h"
#include "base/core/FolderInstances.h"
#include "base/core/LeftoverRecord.h"
#include "base/core/MessageBox.h"
#include "base/core/NativePath.h"
#include "base/core/PathHelpers.h"
#include "base/core/SafeWrite.h"
#include "engine/Config.h"
#include "engine/RunEngine.h"
#include "text/FileNames.h"

namespace fs = std::filesystem;

namespace {
rg_startup_class* g_program = nullptr;

// The side files that start-up checks in full against the settings file's record are those up to this
// size; a larger one (a saved source text of hundreds of megabytes) has its size checked then, and its
// content as it is read.
constexpr uint64_t kSideFilesHashedAtStart = uint64_t(1) << 20;

constexpr char16_t kSettingsFileName[] = u"软件配置.ini";
constexpr char16_t kOlderInstallFolder[] = u"Varnix·Morvane";
constexpr char16_t kSideFileFolder[] = u"ini";
constexpr char16_t kSchemeFolder[] = u"排版方案";

constexpr char16_t kDescription[] =
    u"本软件用于批量排版和清理文章。\r\n\r\n"
    u"把替换、网页清理、关键词插入、段落处理、转换、删除、提取、去重排序、换行标点、词替换、图片替换等"
    u"功能按需组合成功能组，先在主界面预览效果，再对文件夹中的网页和文本文件按选定的编码批量处理。\r\n\r\n"
    u"处理结果保存在源文件旁的“排版结果”文件夹，原文件可备份到“原文件备份”文件夹；功能组可导出为排版方案，"
    u"随时导入使用。";

Text FreeAsideStem(const Text& settingsPath, const Text& label);

// A name for a file of the new settings folder that a copy from the older installation would
// replace: in "ini", the long text under the prefix `sideAside` (a stem from FreeAsideStem); elsewhere
// the file's own name with ".迁移前" before its extension, numbered until no file has it.
Text MigrationAsideName(const Text& path, const Text& sideFolder, const Text& sideAside) {
    const Text folder = GetFolderPart(path);
    const Text name = GetFileNamePart(path);
    if (EnsureTrailingBackslash(folder) == sideFolder) return EnsureTrailingBackslash(folder) + GetFileNamePart(sideAside) + name;
    const size_t dot = name.rfind(u'.');
    const Text stem = dot == Text::npos || dot == 0 ? name : name.substr(0, dot);
    const Text extension = dot == Text::npos || dot == 0 ? Text() : name.substr(dot);
    Text aside = EnsureTrailingBackslash(folder) + stem + u".迁移前" + extension;
    for (int32_t n = 2; PathExists(aside) && n < 1000; ++n)
        aside = EnsureTrailingBackslash(folder) + stem + u".迁移前 (" + IntToText(n) + u")" + extension;
    return aside;
}

// What copying an older installation did with files already in the new settings folder.
struct MigrationReport {
    Text sideFolder;  // the new folder's "ini/", whose long texts in the way go aside under one prefix
    Text sideAside;   // that prefix (FreeAsideStem), found when first needed
    Text settingsPath;
    Text setAside;    // "file → its new name" lines
    Text notCopied;   // lines of files of the older installation left uncopied, with why
};

// Copies a file of the older installation without replacing anything: a file in the way in the new
// folder is renamed first, never written over, and a copy that still finds its name taken is left
// out. A cut-short copy never stands in for the file (it is written under a temporary name).
void CopyOneFile(const Text& from, const Text& to, MigrationReport& report) {
    ByteBuffer bytes;
    if (!ReadWholeFile(from, bytes)) return;
    // A link (the settings file kept among dotfiles) stays one: the file is made where it leads,
    // only where none is there yet.
    KeptLink link;
    if (const LinkLeads leads = WhereLinkLeads(to, link); leads != LinkLeads::NotALink) {
        if (leads != LinkLeads::ToMissingFile || !WriteFileAtomically(to, bytes))
            report.notCopied += u"\r\n" + ShownName(from) + u"（新文件夹中的 " + ShownName(to) + u" 是一个链接，保持原样）";
        return;
    }
    if (PathExists(to)) {
        if (report.sideAside.empty() && EnsureTrailingBackslash(GetFolderPart(to)) == report.sideFolder)
            report.sideAside = FreeAsideStem(report.settingsPath, u"迁移前");
        const Text aside = MigrationAsideName(to, report.sideFolder, report.sideAside);
        if (FileResult moved = MoveFileNoReplace(to, aside); !moved) {
            report.notCopied += u"\r\n" + ShownName(from) + u"（新文件夹中已有 " + ShownName(to) + u"，未能把它改名移开：" +
                                moved.message + u"）";
            return;
        }
        report.setAside += u"\r\n" + ShownName(to) + u" → " + ShownName(GetFileNamePart(aside));
    }
    StagedFile staged;
    FileResult copied = staged.Stage(to, bytes, true);
    if (copied) copied = staged.Commit(to, false);
    if (!copied && copied.error == EEXIST)
        report.notCopied += u"\r\n" + ShownName(from) + u"（新文件夹中刚刚又有了 " + ShownName(to) + u"，保持原样）";
}

// Copies every file and subfolder of `from` into `to`, skipping whatever fails.
void CopyFolderContents(const Text& from, const Text& to, MigrationReport& report) {
    const fs::path source(ToUtf8(from));
    const fs::path target(ToUtf8(to));
    std::error_code ec;
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(source);
        const Text dest = ToText((target / relative).string());
        std::error_code kind;
        if (it->is_directory(kind))
            (void)CreateFolders(dest);  // a folder that cannot be made fails its files' copies
        else if (it->is_regular_file(kind))
            CopyOneFile(ToText(it->path().string()), dest, report);
    }
}

void AddSettingsNotice(const Text& text) {
    Text& notice = SettingsFileNotice();
    notice += (notice.empty() ? Text() : Text(u"\r\n\r\n")) + text;
}

void ClearSettingsLeftovers(const Text& folder) {
    Text kept;
    for (const Text& at : {folder, EnsureTrailingBackslash(folder) + kSideFileFolder}) {
        const LeftoverClearing cleared = ClearLeftoverTemporaryFiles(at);
        for (const auto& [path, why] : cleared.kept) kept += u"\r\n" + ShownName(path) + u"（" + why + u"）";
    }
    if (!kept.empty())
        AddSettingsNotice(u"设置文件夹中有以下隐藏文件，名称像本程序的临时文件，但不能证明是本程序留下的，所以没有删除："
                          u"\r\n" + kept.substr(2) + u"\r\n\r\n不需要的话可以自己删除。");
}

// What batches that were killed left, wherever they wrote, goes by their records (LeftoverRecord.h);
// what cannot go is named.
void ClearKilledBatchLeftovers() {
    const LeftoverSweep sweep = ClearLeftoversOfKilledRuns();
    Text kept;
    for (const auto& [path, why] : sweep.kept) kept += u"\r\n" + ShownName(path) + u"（" + why + u"）";
    if (!kept.empty())
        AddSettingsNotice(u"上次被中断的批量处理留下了以下隐藏文件，没有删除：\r\n" + kept.substr(2) +
                          u"\r\n\r\n不需要的话可以自己删除。");
}

// The settings folder this instance marked, and the other instances it has been told about.
Text& MarkedSettingsFolder() {
    static Text marked;
    return marked;
}
std::vector<long>& KnownOtherWindows() {
    static std::vector<long> known;
    return known;
}

// Marks the settings folder as used by this instance for the rest of the process; true when another
// live instance uses it too.
bool MarkSettingsInUse(const Text& folder) {
    static std::unique_ptr<FolderUse> use;
    static std::unique_ptr<FolderInstanceMark> mark;
    if (use && MarkedSettingsFolder() == folder) return false;
    const bool others = FolderUsedElsewhere(folder, FolderUseKind::Settings);
    use = std::make_unique<FolderUse>(folder, FolderUseKind::Settings);
    mark = std::make_unique<FolderInstanceMark>(folder, FolderUseKind::Settings);
    MarkedSettingsFolder() = folder;
    // Those there already are in the start-up notice. Without any, the processes are not looked
    // through (a look at every process of the machine, at every start): a window that marks the
    // folder from now on is a newcomer.
    KnownOtherWindows() = others ? InstancesUsingFolder(folder, FolderUseKind::Settings) : std::vector<long>();
    return others;
}
}  // namespace

rg_startup_class::rg_startup_class(MainWindowCreator createMainWindow)
    : createMainWindow_(std::move(createMainWindow)) {
    g_program = this;
}

rg_startup_class::~rg_startup_class() {
    if (g_program == this) g_program = nullptr;
}

bool rg_startup_class::CreateMainWindow() {
    return createMainWindow_ && createMainWindow_();
}

int rg_startup_class::StartProgram() {
    // The Windows program bound system libraries here; this build links what it needs.
    ProductDescription() = kDescription;
    const Text settingsPath = SettingsFilePath();
    if (settingsPath.empty()) {
        // No folder of this user is known; a shared fallback would let other users see or plant
        // the settings.
        const Text why = ProgramFolderNotice();
        ShowMessageBox(u"找不到保存设置的文件夹：" +
                           (why.empty() ? Text(u"没有设置 HOME，系统中也查不到当前用户的主文件夹。") : why),
                       MB_OK | MB_ICONERROR, u"错误");
        return 0;
    }
    Text migrationNotice;
    const bool migrated = MigrateOlderInstallation(ProgramFolder(), &migrationNotice);
    const Text folder = GetFolderPart(settingsPath);
    const bool anotherWindow = MarkSettingsInUse(folder);
    // The settings file and the group's side files (read as the window is made) are read as one
    // save: no other instance saves them meanwhile.
    FolderSaveLock reading(folder);
    // A save on close that was cut off (the process killed) is completed or undone before the load.
    Text ignoredRecord;
    // A lock that could not be had is the reason itself: the mending would only wait for it again.
    const FileResult finished = reading.Result() ? FinishInterruptedSave(settingsPath, &ignoredRecord) : reading.Result();
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    // A side file that does not hold what the settings file records is set aside, never used.
    config.setAsideSideFiles = true;
    // The user's own settings file may be a link (kept among dotfiles): it stays one.
    config.keepLinkedFile = true;
    // One the user made read-only is not replaced.
    config.keepReadOnlyFile = true;
    KeptLink link;
    const LinkLeads leads = WhereLinkLeads(settingsPath, link);
    const bool leadsNowhere = leads == LinkLeads::IntoMissingFolder || leads == LinkLeads::ElsewhereThanAFile;
    const bool missing = leads == LinkLeads::ToMissingFile || (leads == LinkLeads::NotALink && !PathExists(settingsPath));
    config.LoadFromFile(settingsPath);
    if (!finished)
        RefuseSettingsSaves(settingsPath, finished, reading.Result().ok);
    else if (leadsNowhere)
        RefuseLinkLeadingNowhere(settingsPath, link, leads);
    else
        SetAsideUnreadableSettings(settingsPath);
    // (Long texts copied from an older installation without its settings file are its own, as they
    // always were.)
    if (finished && missing && !migrated) SetAsideSideFilesOfMissingSettings(settingsPath, link);
    if (!migrationNotice.empty()) AddSettingsNotice(migrationNotice);
    // What a save killed before its commit left in the settings folder (lists written ahead, a list
    // being removed) goes, where it bears the program's mark; anything else of that form is named.
    // Not while another window of this user saves there: its hidden files are no leftovers.
    if (finished && reading.Result() && !anotherWindow) ClearSettingsLeftovers(folder);
    // Another window's batch holds its record: only those of batches that were killed are cleared.
    ClearKilledBatchLeftovers();
    if (!ignoredRecord.empty()) AddSettingsNotice(ignoredRecord);
    // Settings kept elsewhere than the home folder, which is missing.
    if (const Text elsewhere = ProgramFolderNotice(); !elsewhere.empty()) AddSettingsNotice(elsewhere);
    if (anotherWindow)
        AddSettingsNotice(u"另一个窗口也在使用同一份设置：\r\n" + settingsPath +
                          u"\r\n\r\n两个窗口可以同时使用。每个窗口关闭时（以及预览、批量处理之前）保存的都是它自己的设置和功能组，"
                          u"后保存的整份替换先保存的，不会混在一起。要保留在哪个窗口中所做的更改，就最后关闭哪个窗口。");
    mainWindowCreated_ = CreateMainWindow();
    // The window has read the group's lists by now; the texts it has not read (the tool windows', the
    // pages' lists) are checked now, so that every one set aside is named at once.
    config.CheckUnreadSideFiles(kSideFilesHashedAtStart);
    NoteSideFileMismatches();
    return 1;
}

Text NewWindowsOnSettingsNotice() {
    if (MarkedSettingsFolder().empty()) return Text();
    std::vector<long>& known = KnownOtherWindows();
    Text newcomers;
    for (const long pid : InstancesUsingFolder(MarkedSettingsFolder(), FolderUseKind::Settings)) {
        if (std::find(known.begin(), known.end(), pid) != known.end()) continue;
        known.push_back(pid);
        newcomers += (newcomers.empty() ? u"" : u"、") + IntToText(int64_t(pid));
    }
    if (newcomers.empty()) return Text();
    return u"另一个窗口（进程 " + newcomers + u"）刚刚打开了同一份设置：\r\n" + SettingsFilePath() +
           u"\r\n\r\n两个窗口可以同时使用。每个窗口关闭时（以及预览、批量处理之前）保存的都是它自己的设置和功能组，"
           u"后保存的整份替换先保存的，不会混在一起。要保留在哪个窗口中所做的更改，就最后关闭哪个窗口。";
}

void NoteSideFileMismatches() {
    const Text lines = GlobalConfiguration().TakeSideFileMismatchText();
    if (lines.empty()) return;
    AddSettingsNotice(u"以下长文本文件与设置文件中的记录不符，没有使用（相应的内容按空白载入），其余设置和功能照常载入：\r\n" +
                      lines + u"\r\n\r\n改名的文件原样留在 ini 文件夹中。");
}

namespace {
bool g_settingsSaveRefused = false;

// A name beside the settings file for what is set aside, without its extension: "软件配置." + label,
// or that numbered ("软件配置.未能读出 (2)") where a file of that name (".ini") or a long text in "ini"
// under that prefix exists, so that nothing set aside before is ever replaced or mixed with it.
Text FreeAsideStem(const Text& settingsPath, const Text& label) {
    const Text stem = settingsPath.size() > 4 && settingsPath.substr(settingsPath.size() - 4) == u".ini"
                          ? settingsPath.substr(0, settingsPath.size() - 4)
                          : settingsPath;
    const auto taken = [&](const Text& candidate) {
        if (PathExists(candidate + u".ini")) return true;
        const Text prefix = GetFileNamePart(candidate) + u"[";
        std::error_code ec;
        for (fs::directory_iterator it(fs::path(ToUtf8(GetFolderPart(settingsPath) + u"/ini")), ec), end; !ec && it != end;
             it.increment(ec))
            if (ToText(it->path().filename().string()).compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    };
    Text name = stem + u"." + label;
    for (int32_t n = 2; taken(name) && n < 1000; ++n) name = stem + u"." + label + u" (" + IntToText(n) + u")";
    return name;
}

// The settings file's long texts in "ini" ("[section]key", no prefix: any kind of file) are renamed under
// the prefix `aside` (a stem from FreeAsideStem), each never over another file, so that they stay
// together and no save of this session removes or replaces them. Counts those moved and those that
// could not be.
struct MovedSideFiles {
    int32_t moved = 0;
    int32_t failed = 0;
};
MovedSideFiles MoveSideFilesOf(const Text& settingsPath, const Text& aside) {
    const Text folder = GetFolderPart(settingsPath) + u"/ini/";
    const Text prefix = GetFileNamePart(aside);
    std::vector<Text> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(ToUtf8(folder)), ec), end; !ec && it != end; it.increment(ec)) {
        const Text name = ToText(it->path().filename().string());
        if (!name.empty() && name.front() == u'[') names.push_back(name);
    }
    MovedSideFiles count;
    for (const Text& name : names) {
        if (MoveFileNoReplace(folder + name, folder + prefix + name))
            ++count.moved;
        else
            ++count.failed;
    }
    return count;
}

// Whether <folder>/ini holds a file whose name begins with `start`.
bool HasSideFilesStarting(const Text& folder, const Text& start) {
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(ToUtf8(folder + u"/ini")), ec), end; !ec && it != end; it.increment(ec)) {
        const Text name = ToText(it->path().filename().string());
        if (name.size() > start.size() && name.compare(0, start.size(), start) == 0) return true;
    }
    return false;
}

// What shows that a settings file that reads whole lost its function group: it has no bytes, or no
// group, while "ini" holds the group's lists (a crash leaves files of no bytes on some file systems;
// an older file without the head line may be cut just before its group). Empty when nothing shows.
// The file is the one the user's link leads to (its long texts lie beside the link, where the saves
// write them).
Text LostGroupReason(const Text& settingsPath, rg_VarnixPeiZhiLei& config) {
    const Text folder = GetFolderPart(settingsPath);
    struct stat st {};
    if (::stat(PathToNative(settingsPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Text();
    if (st.st_size == 0 && HasSideFilesStarting(folder, u"["))
        return u"文件是空的（0 字节），而 ini 文件夹中有它的长文本文件";
    if (config.sectionIndex.count(u"功能组") == 0 && HasSideFilesStarting(folder, u"[功能组]"))
        return u"文件中没有功能组，而 ini 文件夹中有功能组的长文本文件";
    return Text();
}

}  // namespace

void SetAsideUnreadableSettings(const Text& settingsPath) {
    rg_VarnixPeiZhiLei& config = GlobalConfiguration();
    g_settingsSaveRefused = false;
    FileResult failure = config.ReadFailure(settingsPath);
    if (failure) {
        // Whole to the store, yet a function group that cannot be whole: cut short at a line end.
        Text reason = IncompleteGroupReason(config);
        if (reason.empty()) reason = LostGroupReason(settingsPath, config);
        if (!reason.empty()) {
            failure = FileResult::Failure(kFileCutShort, u"文件不完整：" + reason);
            config.NoteReadResult(settingsPath, failure);
        }
    }
    if (failure) return;
    // A settings file kept as a link (among dotfiles) is the file it leads to: that file goes aside,
    // beside the link where its long texts are, and the link stays, leading to where this session's
    // saves put the new file.
    KeptLink link;
    const bool linked = IsLinkToFile(settingsPath, link);
    const Text file = linked ? link.target : settingsPath;
    const Text aside = FreeAsideStem(settingsPath, u"未能读出") + u".ini";
    const FileResult moved = MoveFileNoReplace(file, aside);
    if (moved) {
        const int32_t sideFilesLost = MoveSideFilesOf(settingsPath, GetFileNameWithoutExtension(aside)).failed;
        // No file is there now: the store starts empty and saves this session's settings.
        config.LoadFromFile(settingsPath);
        SettingsFileNotice() = u"未能读出设置文件（" + failure.message + u"）：\r\n" + ShownName(file) +
                               (linked ? u"\r\n（" + ShownName(settingsPath) + u" 是指向它的链接）" : Text()) +
                               u"\r\n\r\n它已原样保留，改名为：\r\n" + ShownName(aside) +
                               (linked ? u"\r\n\r\n链接保持不变，之后的设置保存到它指向的文件：\r\n" + ShownName(file) : Text()) +
                               (sideFilesLost == 0 ? Text()
                                                   : u"\r\n（ini 文件夹中有 " + IntToText(sideFilesLost) +
                                                         u" 个长文本未能随它改名，仍在原处。）") +
                               u"\r\n\r\n本次以默认设置启动，之后的设置保存到新的设置文件。如有这个文件完好的备份，"
                               u"可以退出程序，用备份替换新的设置文件，再启动。";
        return;
    }
    // It stays where it is, and is not written over: this session's settings are not saved.
    g_settingsSaveRefused = true;
    SettingsFileNotice() = u"未能读出设置文件（" + failure.message + u"）：\r\n" + ShownName(file) +
                           u"\r\n\r\n也未能把它改名移开（" + moved.message +
                           u"）。为免丢失其中的内容，本次以默认设置启动，所作的更改不会保存。\r\n\r\n"
                           u"请检查这个文件及其文件夹的权限，或者把它移到别处，然后重新启动程序。";
}

void SetAsideSideFilesOfMissingSettings(const Text& settingsPath, const KeptLink& link) {
    const Text aside = FreeAsideStem(settingsPath, u"缺失");
    const MovedSideFiles count = MoveSideFilesOf(settingsPath, aside);
    if (count.moved == 0 && count.failed == 0) return;
    const bool linked = !link.target.empty();
    Text notice = u"设置文件不见了：" + ShownName(settingsPath) +
                  (linked ? u"\r\n（它是指向 " + ShownName(link.target) + u" 的链接，那里没有文件）" : Text()) +
                  u"\r\n\r\nini 文件夹中留有它的长文本文件（功能组的列表、原文等），没有设置文件就无法使用。";
    if (count.moved > 0)
        notice += u"为免保存设置时删掉它们，" + Text(count.failed > 0 ? u"其中 " : u"这 ") + IntToText(count.moved) +
                  u" 个已原样改名，名称前加上了“" +
                  GetFileNamePart(aside) + u"”：\r\n" + ShownName(GetFolderPart(settingsPath) + u"/ini/" + GetFileNamePart(aside)) +
                  u"[…]";
    if (count.failed > 0) {
        // They stay under their names, which this session's saves would replace or remove.
        g_settingsSaveRefused = true;
        notice += u"\r\n\r\n其中 " + IntToText(count.failed) +
                  u" 个未能改名，仍在原处。为免丢失它们，本次所作的更改不会保存；请检查 ini 文件夹的权限，然后重新启动程序。";
    }
    notice += u"\r\n\r\n本次以默认设置启动。如果设置文件只是暂时不在，请退出程序，把它放回原处，"
              u"再把这些长文本文件改回原来的名称，然后启动。";
    AddSettingsNotice(notice);
}

void RefuseLinkLeadingNowhere(const Text& settingsPath, const KeptLink& link, LinkLeads leads) {
    const Text why = leads == LinkLeads::IntoMissingFolder
                         ? u"它所在的文件夹 " + ShownName(GetFolderPart(link.target)) + u" 不存在（也许在还没有挂载的磁盘上）"
                         : Text(u"那不是普通文件（或者链接绕成了圈）");
    // The file is where the link leads, out of reach: nothing of this session may take its place.
    GlobalConfiguration().NoteReadResult(settingsPath, FileResult::Failure(ENOENT, why));
    g_settingsSaveRefused = true;
    SettingsFileNotice() = u"设置文件是一个链接：\r\n" + ShownName(settingsPath) + u"\r\n它指向 " + ShownName(link.target) +
                           u"，而" + why + u"。\r\n\r\n本次以默认设置启动，所作的更改不会保存，链接和 ini 文件夹中的长文本文件都原样保留。"
                           u"\r\n\r\n请让它指向的文件可用（例如挂载那个磁盘）后重新启动程序；不再使用它时，可以删除这个链接，再启动。";
}

void RefuseSettingsSaves(const Text& settingsPath, const FileResult& why, bool interrupted) {
    // The settings file and its side files may be mixed: neither is written over this session.
    GlobalConfiguration().NoteReadResult(settingsPath, why);
    g_settingsSaveRefused = true;
    if (!interrupted) {
        SettingsFileNotice() = u"无法使用保存设置的文件夹（" + SettingsFolderProblem(settingsPath, why) + u"）：\r\n" +
                               ShownName(GetFolderPart(settingsPath)) +
                               u"\r\n\r\n本次所作的更改不会保存。\r\n\r\n"
                               u"请检查这个文件夹的权限和磁盘空间（或者把 XDG_CONFIG_HOME 设为一个可以写入的文件夹），"
                               u"然后重新启动程序。";
        return;
    }
    SettingsFileNotice() = u"设置文件上次保存时被中断，未能恢复完整（" + why.message + u"）：\r\n" +
                           ShownName(settingsPath) +
                           u"\r\n\r\n为免丢失其中的内容，本次所作的更改不会保存。\r\n\r\n"
                           u"请检查这个文件夹的权限和磁盘空间，然后重新启动程序。";
}

Text SettingsFolderProblem(const Text& settingsPath, const FileResult& failed) {
    if (failed.ok) return Text();
    // The folder and its "ini" are made by the program; the nearest of them (or of their parents)
    // that exists tells whether this user may write there.
    if (failed.Missing() || failed.error == EACCES || failed.error == EPERM) {
        const Text folder = GetFolderPart(settingsPath);
        for (Text at : {folder + u"/" + kSideFileFolder, folder}) {
            while (!at.empty() && !PathExists(at)) at = GetFolderPart(at);
            if (FolderExists(at) && ::access(PathToNative(at).c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM))
                return FileErrorMessage(EACCES);
        }
    }
    return failed.message;
}

Text SettingsSaveFailureText(const FileResult& failed) {
    const Text settingsPath = SettingsFilePath();
    return u"设置未能保存：" + SettingsFolderProblem(settingsPath, failed) + u"\r\n设置文件夹：" +
           ShownName(GetFolderPart(settingsPath));
}

Text& SettingsFileNotice() {
    static Text notice;
    return notice;
}

bool SettingsSaveRefused() {
    return g_settingsSaveRefused;
}

rg_startup_class* ProgramObject() {
    return g_program;
}

Text& ProductDescription() {
    static Text description;
    return description;
}

Text SettingsFilePath() {
    const Text folder = ProgramFolder();
    if (folder.empty()) return Text();
    return EnsureTrailingBackslash(folder) + kSettingsFileName;
}

bool MigrateOlderInstallation(const Text& programFolder, Text* notice) {
    const Text folder = EnsureTrailingBackslash(programFolder);
    const Text settingsPath = folder + kSettingsFileName;
    if (FileExists(settingsPath)) return false;
    const Text older =
        EnsureTrailingBackslash(GetFolderPart(GetFolderPart(folder))) + kOlderInstallFolder + u"/";
    if (!FolderExists(older)) return false;

    MigrationReport report;
    report.sideFolder = folder + kSideFileFolder + u"/";
    report.settingsPath = settingsPath;
    const Text olderSettings = older + kSettingsFileName;
    if (FileExists(olderSettings)) {
        (void)CreateFolders(GetFolderPart(settingsPath));  // the copy tells
        CopyOneFile(olderSettings, settingsPath, report);
    }
    for (const char16_t* sub : {kSideFileFolder, kSchemeFolder}) {
        (void)CreateFolders(folder + sub);  // best effort: the copy needs it, the program does not
        if (FolderExists(older + sub)) CopyFolderContents(older + sub, folder + sub, report);
    }
    if (notice && !report.setAside.empty())
        *notice += u"从旧版本的设置文件夹 " + ShownName(older) +
                   u" 复制设置时，新的设置文件夹中已有同名的文件。它们没有被覆盖，已原样改名保留：" + report.setAside;
    if (notice && !report.notCopied.empty())
        *notice += Text(notice->empty() ? u"" : u"\r\n\r\n") + u"旧版本的以下文件没有复制过来，仍在原处：" + report.notCopied;
    return true;
}
