// Folders: existence checks, making folders, and where the program keeps its settings.
#include "base/core/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/core/FileInternals.h"
#include "base/core/NativePath.h"

namespace fs = std::filesystem;
using file_internals::FlushFolder;
using file_internals::Native;

namespace {
std::mutex g_programFolderLock;
Text g_programFolderOverride;
Text g_executableFolderOverride;

fs::path ToPath(const Text& p) {
    return fs::path(Native(p));
}
}  // namespace

bool FileExists(const Text& path) {
    std::error_code ec;
    return fs::is_regular_file(ToPath(path), ec);
}

bool FolderExists(const Text& path) {
    std::error_code ec;
    return fs::is_directory(ToPath(path), ec);
}

namespace {
// The path with every link resolved as far as it exists; the rest that does not exist yet (which can
// hold no link) follows as it is. Empty when it cannot be resolved.
std::string ResolvedAsFarAsItExists(const std::string& path) {
    std::string real = file_internals::RealPath(path);
    std::string rest;
    for (std::string above = path; real.empty();) {
        const std::string up = file_internals::FolderOf(above);
        if (up == above) return std::string();
        rest = fs::path(above).filename().string() + (rest.empty() ? "" : "/" + rest);
        above = up;
        real = file_internals::RealPath(above);
    }
    return rest.empty() ? real : (real == "/" ? real : real + "/") + rest;
}
}  // namespace

bool LiesWithinFolder(const Text& path, const Text& folder) {
    const std::string base = ResolvedAsFarAsItExists(Native(folder));
    std::string p = Native(path);
    // The file a link at the end leads to, also one that does not exist yet.
    if (base.empty() || file_internals::ResolveLinks(p) != 0) return false;
    const std::string real = ResolvedAsFarAsItExists(p);
    return !real.empty() && (real == base || real.compare(0, base.size() + 1, base == "/" ? base : base + "/") == 0);
}

namespace {
// CreateFolders with the mode (less the umask) of the folders it makes.
FileResult CreateFoldersWithMode(const Text& path, bool flush, mode_t mode) {
    const fs::path target = ToPath(path);
    std::error_code ec;
    if (fs::is_directory(target, ec)) return FileResult::Success();
    // Made one level at a time, from the first missing one down, so each can be flushed.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) return FileResult::Failure(errno);
        if (flush) FlushFolder(it->has_parent_path() ? it->parent_path().string() : std::string("."));
    }
    if (fs::is_directory(target, ec)) return FileResult::Success();
    return FileResult::Failure(ENOTDIR);
}
}  // namespace

FileResult CreateFolders(const Text& path, bool flush) {
    return CreateFoldersWithMode(path, flush, 0777);
}

Text ExecutableFolder() {
    {
        std::lock_guard<std::mutex> lock(g_programFolderLock);
        if (!g_executableFolderOverride.empty()) return g_executableFolderOverride;
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return u".";
    return ToText(exe.parent_path().string());
}

Text ChooseUserSettingsFolder(const UserFolderSources& from) {
    auto absolute = [](const char* folder) { return folder && folder[0] == '/'; };
    // A folder given with a slash at its end (HOME=/ above all) gets no second one.
    auto below = [](const char* folder, const char16_t* rest) {
        Text path = ToText(folder);
        while (!path.empty() && path.back() == u'/') path.pop_back();
        return path + rest;
    };
    if (absolute(from.configHome)) return below(from.configHome, u"/zeltrac");
    if (absolute(from.home)) return below(from.home, u"/.config/zeltrac");
    if (absolute(from.accountHome)) return below(from.accountHome, u"/.config/zeltrac");
    if (absolute(from.runtimeDir)) return below(from.runtimeDir, u"/zeltrac");
    return Text();
}

UserSettingsFolderChoice ChooseExistingUserSettingsFolder(UserFolderSources from) {
    UserSettingsFolderChoice choice;
    if (from.configHome && from.configHome[0] == '/') {
        choice.folder = ChooseUserSettingsFolder(from);
        return choice;
    }
    Text missing;
    for (const char** home : {&from.home, &from.accountHome}) {
        if (!*home || (*home)[0] != '/' || FolderExists(ToText(*home))) continue;
        if (missing.empty()) missing = ToText(*home);
        *home = nullptr;
    }
    choice.folder = ChooseUserSettingsFolder(from);
    if (missing.empty()) return choice;
    if (choice.folder.empty()) {
        choice.notice = u"主文件夹不存在：" + missing + u"，也没有设置 XDG_RUNTIME_DIR。";
    } else if (from.home || from.accountHome) {
        choice.notice = u"HOME 所指的文件夹不存在：" + missing + u"\r\n\r\n设置保存在 " + choice.folder + u"。";
    } else {
        choice.notice = u"主文件夹不存在：" + missing + u"\r\n\r\n本次的设置保存在 " + choice.folder +
                        u"。这个文件夹在退出登录后会被清空，设置不会保留到下次登录。要长久保存设置，请建立主文件夹"
                        u"（或者把 XDG_CONFIG_HOME 设为一个可以写入的文件夹），然后重新启动程序。";
    }
    return choice;
}

namespace {
// The user's settings folder and why it is not the usual one, found once.
const UserSettingsFolderChoice& UserSettingsFolder() {
    static const UserSettingsFolderChoice choice = [] {
        UserFolderSources sources;
        sources.configHome = std::getenv("XDG_CONFIG_HOME");
        sources.home = std::getenv("HOME");
        sources.runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        // Without HOME (a service, a cleared environment), or with one that does not exist, the
        // account database still knows the home.
        std::string accountHome;
        if (!sources.home || sources.home[0] != '/' || !FolderExists(ToText(sources.home))) {
            std::vector<char> buffer(16384);
            struct passwd entry {};
            struct passwd* found = nullptr;
            if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
                found->pw_dir)
                accountHome = found->pw_dir;
            sources.accountHome = accountHome.c_str();
        }
        UserSettingsFolderChoice found = ChooseExistingUserSettingsFolder(sources);
        // A folder that cannot be made shows when settings are saved. Made readable by its owner
        // only, as the desktop's folders of settings are: no other user can see the settings, or
        // place a lock in the folder that would pass for another window on them.
        if (!found.folder.empty()) (void)CreateFoldersWithMode(found.folder, false, 0700);
        return found;
    }();
    return choice;
}

// The executable's folder when it holds the settings file (a portable install), else empty; found once.
const Text& PortableFolder() {
    static const Text folder = [] {
        Text exeFolder = ExecutableFolder();
        return FileExists(exeFolder + u"/软件配置.ini") ? exeFolder : Text();
    }();
    return folder;
}
}  // namespace

Text ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(g_programFolderLock);
        if (!g_programFolderOverride.empty()) return g_programFolderOverride;
    }
    return !PortableFolder().empty() ? PortableFolder() : UserSettingsFolder().folder;
}

Text ProgramFolderNotice() {
    {
        std::lock_guard<std::mutex> lock(g_programFolderLock);
        if (!g_programFolderOverride.empty()) return Text();
    }
    return !PortableFolder().empty() ? Text() : UserSettingsFolder().notice;
}

void SetExecutableFolderForTests(const Text& folder) {
    std::lock_guard<std::mutex> lock(g_programFolderLock);
    g_executableFolderOverride = folder;
}

void SetProgramFolderForTests(const Text& folder) {
    std::lock_guard<std::mutex> lock(g_programFolderLock);
    g_programFolderOverride = folder;
    while (g_programFolderOverride.size() > 1 && g_programFolderOverride.back() == u'/')
        g_programFolderOverride.pop_back();
}